#include "host/day_number.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace host {
namespace {
// Days from 1970-01-01 to 0001-01-01 is -719162; day 1 is 0001-01-01.
constexpr int64_t kUnixEpochDay = 719163;

// Days since 1970-01-01 of a civil date (H. Hinnant's algorithm).
int64_t daysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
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
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (m <= 2), m, d};
}

int64_t dayNumber(int64_t year, int month, int day) {
  return daysFromCivil(year, month, day) + kUnixEpochDay;
}

int32_t truncateDay(double day) {
  if (std::isnan(day)) return 0;
  const double t = std::trunc(day);
  if (t >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (t <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(t);
}

int64_t count360(int64_t from, int64_t to, bool capEndAt30) {
  const CivilDate a = civil(from);
  const CivilDate b = civil(to);
  const int endDay = (capEndAt30 && b.day == 31) ? 30 : b.day;
  return (b.year - a.year) * 360 + (b.month - a.month) * 30 + endDay - a.day + 1;
}

std::string dateText(int64_t dayNumber) {
  if (dayNumber <= 0) return {};
  const CivilDate c = civil(dayNumber);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04lld", c.day, c.month, static_cast<long long>(c.year));
  return buf;
}

std::optional<int32_t> parseIsoDate(std::string_view t) {
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
  auto digits = [&](size_t at, size_t n, int& out) {
    out = 0;
    for (size_t i = at; i < at + n; ++i) {
      if (t[i] < '0' || t[i] > '9') return false;
      out = out * 10 + (t[i] - '0');
    }
    return true;
  };
  int y, m, d;
  if (!digits(0, 4, y) || !digits(5, 2, m) || !digits(8, 2, d)) return std::nullopt;
  if (y < 1 || m < 1 || m > 12 || d < 1) return std::nullopt;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  const int last = kDays[m - 1] + (m == 2 && leap ? 1 : 0);
  if (d > last) return std::nullopt;
  return static_cast<int32_t>(dayNumber(y, m, d));
}

std::string isoDate(int64_t dayNumber) {
  const CivilDate c = civil(dayNumber);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04lld-%02d-%02d", static_cast<long long>(c.year), c.month, c.day);
  return buf;
}

}  // namespace host
