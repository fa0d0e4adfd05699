/*
 * Checks the conversions between calendar dates, their texts and a running day count, and the
 * counting of days in 30-day months. The last test builds on the ISO parser, so a fault there
 * shows up in both.
 */
#include "host/day_number.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(DayNumber, CountsFromTheFirstOfJanuaryOfYearOne) {
  EXPECT_EQ(dayNumber(1, 1, 1), 1);
  EXPECT_EQ(dayNumber(2014, 1, 1), 735234);
  EXPECT_EQ(dayNumber(2014, 6, 30), 735414);
  EXPECT_EQ(dayNumber(2014, 12, 31), 735598);
  for (int64_t d : {1LL, 735234LL, 735414LL, 730179LL /* 2000-02-29 */, 3652059LL /* 9999-12-31 */}) {
    const CivilDate c = civil(d);
    EXPECT_EQ(dayNumber(c.year, c.month, c.day), d);
  }
  // The round trip above would also pass if both directions shared an error; this pins the leap
  // day itself.
  EXPECT_EQ(civil(730179).month, 2);
  EXPECT_EQ(civil(730179).day, 29);
}

TEST(DayNumber, DateTextAndIsoParsing) {
  EXPECT_EQ(dateText(dayNumber(2014, 7, 1)), "01.07.2014");
  EXPECT_EQ(dateText(0), "");
  EXPECT_EQ(dateText(-5), "");
  EXPECT_EQ(parseIsoDate("2014-02-28"), dayNumber(2014, 2, 28));
  EXPECT_EQ(parseIsoDate("2016-02-29"), dayNumber(2016, 2, 29));
  for (const char* bad : {"2014-02-29", "2014-13-01", "2014-00-10", "14-01-01", "2014/01/01", "", "2014-01-32"})
    EXPECT_FALSE(parseIsoDate(bad).has_value()) << bad;
  EXPECT_EQ(isoDate(735234), "2014-01-01");
}

TEST(DayNumber, TruncatesRealsTowardZero) {
  EXPECT_EQ(truncateDay(735234.9), 735234);
  EXPECT_EQ(truncateDay(-1.5), -1);
  // Too large a REAL stops at the 32-bit maximum, and a NaN gives 0.
  EXPECT_EQ(truncateDay(1e300), 2147483647);
  EXPECT_EQ(truncateDay(0.0 / 0.0), 0);
}

TEST(Count360, MonthsOfThirtyDaysBothEndsIncluded) {
  struct Case {
    const char *from, *to;
    bool cap;
    int64_t want;
  };
  // Months apart times 30, plus the difference of the days, plus 1: 1 July to 31 December gives
  // 5*30 + 30 + 1 = 181. Capped, an end on the 31st counts as the 30th: 9*30 + 29 + 1 = 300.
  const Case cases[] = {
      {"2014-01-01", "2014-06-30", false, 180}, {"2014-01-31", "2014-06-30", false, 150},  // the 31st counts as 31
      {"2013-07-01", "2014-06-30", false, 360}, {"2014-06-29", "2014-06-30", false, 2},
      {"2014-07-01", "2014-12-31", false, 181},  // a 31st at the end counts too
      {"2014-03-01", "2014-12-31", true, 300},   // unless capped at 30
      {"2014-07-01", "2014-06-30", false, 0},    // a start after the end gives 0 or less
  };
  for (const Case& c : cases)
    EXPECT_EQ(count360(*parseIsoDate(c.from), *parseIsoDate(c.to), c.cap), c.want) << c.from << " " << c.to;
}

}  // namespace
}  // namespace host
