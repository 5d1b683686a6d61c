// The days of the log with their year: from the day the log was last written, across New
// Year and on 29 February; and the generation time's stamp.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "common/calendar.h"
#include "test_support.h"

namespace {

using vk::CivilDay;

// The last day gets the latest year that does not put it after the day of writing; the key then
// takes that same year, or the year before when its month and day come later in the calendar than
// the last day's. For 1229 with last day 0104 written on 2027-01-05, the last day is 2027-01-04,
// so the key is 2026-12-29.
TEST(Calendar, DaysOfTheLogTakeTheirYearFromTheDayTheLogWasWritten) {
  struct Case {
    const char* what;
    const char* key;
    const char* last_key;
    CivilDay written_on;
    std::string expected;
  };
  // The two roles of 29 February differ. As the last day itself it goes back to the nearest year
  // that has one (written in March 2100 it gives 2096), but before a last day of 0302 its year is
  // already settled, so in 2027 the result is empty. An empty result also answers a key or last
  // day that is no month and day.
  const std::vector<Case> cases = {
      {"a week inside the year", "1214", "1220", {2026, 12, 21}, "2026-12-14"},
      {"the last day written that day", "1220", "1220", {2026, 12, 20}, "2026-12-20"},
      {"a December day of a week across New Year", "1229", "0104", {2027, 1, 5}, "2026-12-29"},
      {"a January day of the same week", "0102", "0104", {2027, 1, 5}, "2027-01-02"},
      {"the last day of December, written in January", "1231", "1231", {2027, 1, 2}, "2026-12-31"},
      {"a log written months after its last day", "0301", "0301", {2027, 2, 10}, "2026-03-01"},
      {"a log whose date is before its last day", "1220", "1220", {2026, 12, 10}, "2025-12-20"},
      {"29 February written that day", "0229", "0229", {2028, 2, 29}, "2028-02-29"},
      {"29 February written a week later", "0229", "0229", {2028, 3, 7}, "2028-02-29"},
      {"29 February written in a year without one", "0229", "0229", {2027, 3, 1}, "2024-02-29"},
      {"29 February and 2100, which has none", "0229", "0229", {2100, 3, 1}, "2096-02-29"},
      {"29 February before the last day, leap year", "0229", "0302", {2028, 3, 3}, "2028-02-29"},
      {"29 February before the last day, no such day", "0229", "0302", {2027, 3, 3}, ""},
      {"28 February before the last day", "0228", "0302", {2027, 3, 3}, "2027-02-28"},
      {"the overflow row", "9999", "1220", {2026, 12, 21}, ""},
      {"a last day that is no day", "1214", "1301", {2026, 12, 21}, ""},
      {"30 February", "0230", "0301", {2028, 3, 5}, ""},
      {"a key of other than figures", "12a4", "1220", {2026, 12, 21}, ""},
      {"a short key", "121", "1220", {2026, 12, 21}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vk::iso_date_of(c.key, c.last_key, c.written_on), c.expected) << c.what;
  }
}

// The year of the last day given (a log copied without its date): whatever the log's
// own date, the last day is of that year, and a day of a later month of the year before.
TEST(Calendar, AGivenYearIsTheLastDaysOwn) {
  struct Case {
    const char* what;
    const char* key;
    const char* last_key;
    int year;
    std::string expected;
  };
  // A given year is never moved to make the last day exist: 0229 in 2025 gives nothing, and a key
  // such as 0223 fails with it because its year hangs on that last day.
  const std::vector<Case> cases = {
      {"a week inside the year", "1214", "1220", 2025, "2025-12-14"},
      {"the last day", "1220", "1220", 1980, "1980-12-20"},
      {"a December day of a week across New Year", "1229", "0104", 2099, "2098-12-29"},
      {"a January day of the same week", "0102", "0104", 2026, "2026-01-02"},
      {"29 February of a leap year", "0229", "0229", 2024, "2024-02-29"},
      {"29 February of a year without one is no day", "0229", "0229", 2025, ""},
      {"and neither is the week it ends", "0223", "0229", 2025, ""},
      {"29 February before the last day, no such day", "0229", "0302", 2027, ""},
      {"the overflow row", "9999", "1220", 2025, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vk::iso_date_of(c.key, c.last_key, vk::YearRule::last_day_in(c.year)), c.expected) << c.what;
  }
}

using Zone = testing_support::InTimeZone;

TEST(Calendar, TheDayTheLogWasWrittenIsALocalDay) {
  // Both zones below read this same instant, so a different day can come only from the zone.
  constexpr std::int64_t new_year_2026_utc = 1767225600;  // 2026-01-01T00:00:00Z
  {
    Zone utc("UTC0");
    const auto d = vk::local_day(new_year_2026_utc);
    ASSERT_TRUE(d);
    EXPECT_EQ((std::vector<int>{d->year, d->month, d->day}), (std::vector<int>{2026, 1, 1}));
  }
  {
    // In a POSIX zone string a positive offset lies west of Greenwich, so midnight UTC is 19:00 on
    // 31 December here.
    Zone west("EST5");  // five hours behind: still the last evening of 2025
    const auto d = vk::local_day(new_year_2026_utc);
    ASSERT_TRUE(d);
    EXPECT_EQ((std::vector<int>{d->year, d->month, d->day}), (std::vector<int>{2025, 12, 31}));
  }
}

TEST(Calendar, UtcStamps) {
  Zone west("EST5");  // the stamp is in UTC whatever the zone
  EXPECT_EQ(vk::utc_stamp(0), "1970-01-01T00:00:00Z");
  EXPECT_EQ(vk::utc_stamp(951782400), "2000-02-29T00:00:00Z");
  EXPECT_EQ(vk::utc_stamp(1767225599), "2025-12-31T23:59:59Z");
  // The first second past 9999-12-31T23:59:59Z needs a fifth year figure, which the stamp has no
  // room for, so the result is empty.
  EXPECT_EQ(vk::utc_stamp(253402300800), "");  // year 10000
}

TEST(Calendar, GenerationTimeIsSourceDateEpochWhenItHoldsSeconds) {
  struct Case {
    const char* value;  // nullptr: not set
    bool from_value;
  };
  // Only plain figures that fit 64 bits are taken, zero included; a sign, a trailing letter, an
  // empty value or an overflow falls back to the clock.
  const std::vector<Case> cases = {
      {"1766275200", true}, {"0", true}, {nullptr, false}, {"", false}, {"12x", false}, {"-5", false},
      {"99999999999999999999", false},
  };
  std::string old;
  const bool had = std::getenv("SOURCE_DATE_EPOCH") != nullptr;
  // Copied into a string because the pointer from getenv may not outlive the setenv and unsetenv
  // calls below.
  if (had) old = std::getenv("SOURCE_DATE_EPOCH");
  for (const Case& c : cases) {
    if (c.value) {
      setenv("SOURCE_DATE_EPOCH", c.value, 1);
    } else {
      unsetenv("SOURCE_DATE_EPOCH");
    }
    // The clock is read on both sides of the call, so a second that passes in between cannot fail
    // the fallback check.
    const std::int64_t before = std::time(nullptr);
    const std::int64_t t = vk::generation_time();
    const std::int64_t after = std::time(nullptr);
    if (c.from_value) {
      EXPECT_EQ(t, std::strtoll(c.value, nullptr, 10)) << c.value;
    } else {
      EXPECT_TRUE(before <= t && t <= after) << (c.value ? c.value : "(not set)");
    }
  }
  // The variable belongs to the whole process, so it is put back for the tests that follow. The
  // loop uses EXPECT, not ASSERT, so a failed case still reaches this point.
  if (had) {
    setenv("SOURCE_DATE_EPOCH", old.c_str(), 1);
  } else {
    unsetenv("SOURCE_DATE_EPOCH");
  }
}

TEST(Calendar, IsoDatesDayNumbersAndStamps) {
  struct Date {
    const char* text;
    bool is_date;
  };
  // The form is strict: ten characters, figures and hyphens in their places. A sign in the year
  // fails even though the length is right, and 1900 is no leap year while 2000 is.
  for (const Date& d : std::vector<Date>{{"2026-12-14", true},  {"2024-02-29", true},  {"2000-02-29", true},
                                         {"2026-02-29", false}, {"1900-02-29", false}, {"2026-04-31", false},
                                         {"2026-13-01", false}, {"2026-00-10", false}, {"2026-01-00", false},
                                         {"0000-01-01", false}, {"2026-1-14", false},  {"2026-12-14 ", false},
                                         {"2026/12/14", false}, {"+026-12-14", false}}) {
    EXPECT_EQ(vk::parse_iso_date(d.text).has_value(), d.is_date) << d.text;
  }
  // The days counted from 1970-01-01, and back, across leap days and centuries.
  EXPECT_EQ(vk::day_number(CivilDay{1970, 1, 1}), 0);
  // From 28 February to 1 March is two days in 2000, which has a 29th, and one in 2100, which has
  // none.
  EXPECT_EQ(vk::day_number(CivilDay{2000, 3, 1}) - vk::day_number(CivilDay{2000, 2, 28}), 2);
  EXPECT_EQ(vk::day_number(CivilDay{2100, 3, 1}) - vk::day_number(CivilDay{2100, 2, 28}), 1);
  EXPECT_EQ(vk::day_number(CivilDay{1969, 12, 31}), -1);
  // The range runs over both 1900 and 2100, the century years without a leap day, as well as 2000.
  for (std::int64_t n = vk::day_number(CivilDay{1899, 12, 25}); n < vk::day_number(CivilDay{2101, 1, 8}); n += 13) {
    const CivilDay d = vk::civil_day(n);
    ASSERT_EQ(vk::day_number(d), n);
    ASSERT_TRUE(vk::parse_iso_date(vk::iso_date(d))) << vk::iso_date(d);
  }
  EXPECT_EQ(vk::iso_date(vk::civil_day(vk::day_number(CivilDay{2026, 12, 28}) + 7)), "2027-01-04");
  // A seconds value of 60 is accepted, as a leap second is written.
  for (const char* stamp : {"2027-01-02T06:00:00Z", "2026-12-31T23:59:60Z"}) EXPECT_TRUE(vk::is_utc_stamp(stamp)) << stamp;
  for (const char* stamp : {"2027-01-02T24:00:00Z", "2027-01-02T06:60:00Z", "2027-02-30T06:00:00Z",
                            "2027-01-02 06:00:00Z", "2027-01-02T06:00:00", "2027-01-02T06:00:00+01:00"}) {
    EXPECT_FALSE(vk::is_utc_stamp(stamp)) << stamp;
  }
}

TEST(Calendar, DayNumbersRoundTripAndShownDatesCarryTheYear) {
  EXPECT_EQ(vk::day_number("1970-01-01"), 0);
  EXPECT_EQ(vk::day_number("2000-03-01") - vk::day_number("2000-02-28"), 2);
  EXPECT_EQ(vk::day_number("2100-03-01") - vk::day_number("2100-02-28"), 1);
  // These bounds stay within years 1 to 9999, so each date has a four-figure year.
  for (std::int64_t d = -719000; d < 2900000; d += 997) EXPECT_EQ(vk::day_number(vk::date_of_day(d)), d);
  EXPECT_EQ(vk::shown_date("2026-12-14"), "14/12/2026");
  // The date depends on the zone of the machine, 31 December or already 1 January, so only its
  // presence is checked.
  EXPECT_EQ(vk::local_date_of_stamp("2026-12-31T23:30:00Z").empty(), false);
  EXPECT_EQ(vk::local_date_of_stamp("2026-02-29T00:00:00Z"), "");
}

}  // namespace
