/*
 * Converts between day numbers, calendar dates and their texts, and reads the local clock. The
 * calendar work rests on a pair of inverse steps, civil and dayNumber, which count in 400-year
 * eras of 146097 days; the date texts and count360 take a day apart through civil. Parsing has its
 * own direct day count, which must agree with dayNumber. Nothing is kept between calls.
 */
#include "host/day_number.h"

#include <sys/time.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

namespace host {
namespace {
// Days from 1970-01-01 to 0001-01-01 is -719162; day 1 is 0001-01-01.
constexpr int64_t kUnixEpochDay = 719163;

// Days since 1970-01-01 of a civil date (H. Hinnant's algorithm).
int64_t daysFromCivil(int64_t y, int m, int d) {
  // January and February count with the year before, so a leap day falls at the end of the counted
  // year. 2014-01-01 becomes year 2013, doy 306, doe 5054 in era 5, which is 16071 days after
  // 1970-01-01 and so day 735234.
  y -= m <= 2;
  // Division cuts toward zero, so a negative year is lowered first to land in the era below.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}
}  // namespace

CivilDate civil(int64_t dayNumber) {
  const int64_t z = dayNumber - kUnixEpochDay + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes out the leap days before dividing by 365. The last term keeps the era's final day, doe
  // 146096, in year 399 instead of 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // mp counts months from March as 0, so 10 and 11 are January and February, which belong to the
  // next calendar year.
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (m <= 2), m, d};
}

int64_t dayNumber(int64_t year, int month, int day) { return daysFromCivil(year, month, day) + kUnixEpochDay; }

int32_t truncateDay(double day) {
  if (std::isnan(day)) return 0;
  const double t = std::trunc(day);
  // The limits are tested before the cast, because converting an out-of-range double to an integer
  // is undefined.
  if (t >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (t <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(t);
}

int64_t count360(int64_t from, int64_t to, bool capEndAt30) {
  const CivilDate a = civil(from);
  const CivilDate b = civil(to);
  // January 1 to December 31 of one year gives 330 + 31 - 1 + 1 = 361, or 360 with the cap. A
  // February end is not stretched to 30.
  const int endDay = (capEndAt30 && b.day == 31) ? 30 : b.day;
  return (b.year - a.year) * 360 + static_cast<int64_t>(b.month - a.month) * 30 + endDay - a.day + 1;
}

namespace {
// Two digits of 0..99 at `at`.
void twoDigits(char* at, int v) {
  at[0] = static_cast<char>('0' + v / 10);
  at[1] = static_cast<char>('0' + v % 10);
}
}  // namespace

std::string dateText(int64_t dayNumber) {
  if (dayNumber <= 0) return {};
  const CivilDate c = civil(dayNumber);
  if (c.year <= 9999) {
    char buf[10];
    twoDigits(buf, c.day);
    buf[2] = '.';
    twoDigits(buf + 3, c.month);
    buf[5] = '.';
    twoDigits(buf + 6, static_cast<int>(c.year / 100));
    twoDigits(buf + 8, static_cast<int>(c.year % 100));
    return std::string(buf, sizeof buf);
  }
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04lld", c.day, c.month, static_cast<long long>(c.year));
  return buf;
}

std::optional<int32_t> parseIsoDate(std::string_view t) {
  // The length test comes first, so every fixed position read below exists.
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
  // A character that is not a digit gives a place above 9.
  auto place = [&](size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(t[i])) - '0'; };
  const unsigned y0 = place(0), y1 = place(1), y2 = place(2), y3 = place(3);
  const unsigned m0 = place(5), m1 = place(6), d0 = place(8), d1 = place(9);
  if ((y0 > 9) | (y1 > 9) | (y2 > 9) | (y3 > 9) | (m0 > 9) | (m1 > 9) | (d0 > 9) | (d1 > 9)) return std::nullopt;
  const unsigned y = y0 * 1000 + y1 * 100 + y2 * 10 + y3;
  const unsigned m = m0 * 10 + m1;
  const unsigned d = d0 * 10 + d1;
  // The month must be known to be 1 to 12 before it indexes the tables.
  if (y < 1 || m < 1 || m > 12 || d < 1) return std::nullopt;
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  static constexpr unsigned kBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  const unsigned last = kDays[m - 1] + (m == 2 && leap ? 1 : 0);
  if (d > last) return std::nullopt;
  // Day 1 is 0001-01-01: the days of the whole years before, of the whole
  // months before, and the day itself.
  const unsigned before = y - 1;
  // For 2014-01-01: 734745 + 503 - 20 + 5 + 0 + 0 + 1 = 735234.
  const unsigned days =
      before * 365 + before / 4 - before / 100 + before / 400 + kBefore[m - 1] + (m > 2 && leap ? 1 : 0) + d;
  return static_cast<int32_t>(days);
}

std::string isoDate(int64_t dayNumber) {
  const CivilDate c = civil(dayNumber);
  // Unlike dateText, a day of 0 or less still gives a date: day 0 is 0000-12-31.
  if (c.year >= 0 && c.year <= 9999) {
    char buf[10];
    twoDigits(buf, static_cast<int>(c.year / 100));
    twoDigits(buf + 2, static_cast<int>(c.year % 100));
    buf[4] = '-';
    twoDigits(buf + 5, c.month);
    buf[7] = '-';
    twoDigits(buf + 8, c.day);
    return std::string(buf, sizeof buf);
  }
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04lld-%02d-%02d", static_cast<long long>(c.year), c.month, c.day);
  return buf;
}

int32_t todayDayNumber() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return static_cast<int32_t>(dayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday));
}

int32_t timeOfDayNow() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  std::tm local{};
  const std::time_t seconds = tv.tv_sec;
  localtime_r(&seconds, &local);
  // Midnight gives 1 and 23:59:59.99 gives 8640000, so 0 is never returned.
  const int32_t sinceMidnight =
      (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) * 100 + static_cast<int32_t>(tv.tv_usec / 10000);
  return sinceMidnight + 1;
}

}  // namespace host
