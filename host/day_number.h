// Day numbers: the host's dates, counted in the proleptic Gregorian calendar
// with 0001-01-01 as day 1 (2014-01-01 is day 735234). Consecutive days differ
// by 1; no date is day 0, so 0 or less means "no date".
//
// The calculation keeps some days in REALs (f_I$); a REAL becomes a day number
// only through truncateDay(), never implicitly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host {

struct CivilDate {
  int64_t year;
  int month;  // 1..12
  int day;    // 1..31
};

// The calendar parts of a day number (any value, also 0 or less).
CivilDate civil(int64_t dayNumber);
inline int64_t YEAR(int64_t d) { return civil(d).year; }
inline int MONTH(int64_t d) { return civil(d).month; }
inline int DAY(int64_t d) { return civil(d).day; }

// The day number of a calendar date; requires a valid month and day.
int64_t dayNumber(int64_t year, int month, int day);

// The whole part of a REAL day number, cut toward zero; values beyond the
// LONG range are clamped to it.
int32_t truncateDay(double day);

// Days from `from` to `to`, both included, in months of 30 days:
//   (years) x 360 + (months) x 30 + (days of month) + 1.
// A 31st counts as 31 unless capEndAt30 is set, which counts a 31st at the
// end as the 30th (the start day is never capped).
int64_t count360(int64_t from, int64_t to, bool capEndAt30 = false);

// "dd.mm.yyyy"; a day of 0 or less is an empty text.
std::string dateText(int64_t dayNumber);

// Parses an ISO date "YYYY-MM-DD" (a real calendar date, year 1..9999).
std::optional<int32_t> parseIsoDate(std::string_view text);
// "YYYY-MM-DD" of a day number of 1 or more.
std::string isoDate(int64_t dayNumber);

// Today's day number, by the local calendar.
int32_t todayDayNumber();
// The local time of day in hundredths of a second since midnight, plus 1.
int32_t timeOfDayNow();

}  // namespace host
