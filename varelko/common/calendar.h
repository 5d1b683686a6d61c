#pragma once
// The days of the log with their year. The log's stamps hold a month and a day only; the
// year comes from when the log was last written: its last day is of the latest year that
// puts it on or before that day (or of the year the operator gives), and a day whose
// month comes after the last day's month is of the year before (a week across New Year).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vk {

struct CivilDay {
  int year = 0;
  int month = 0;
  int day = 0;
};

// The days of a month (1 to 12) of a year of the Gregorian calendar.
int days_in_month(int year, int month);

// A date written "YYYY-MM-DD" (years 0001 to 9999) that is a day of its month; none for
// any other text.
std::optional<CivilDay> parse_iso_date(std::string_view text);

// A day as "YYYY-MM-DD".
std::string iso_date(const CivilDay& day);

// Days since 1970-01-01 (negative before), of the proleptic Gregorian calendar: the gap
// between two days is the difference of their numbers.
std::int64_t day_number(const CivilDay& day);
CivilDay civil_day(std::int64_t day_number);

// Whether a text is a time as utc_stamp writes it, "YYYY-MM-DDTHH:MM:SSZ", of a real day
// (a leap second allowed).
bool is_utc_stamp(std::string_view text);

// The local calendar day of a time (seconds since 1970); none when the time cannot be
// turned into one.
std::optional<CivilDay> local_day(std::int64_t seconds);

// What gives the log's days their year: the local day the log was last written (its
// last day is then of the latest year that puts it on or before that day), or, for a
// log copied without its date, the year of its last day as the operator gives it.
struct YearRule {
  // The usual rule, from the day the log was last written.
  YearRule(const CivilDay& day) : written_on(day) {}  // NOLINT(google-explicit-constructor)
  // The year of the last day, given.
  static YearRule last_day_in(int year) {
    YearRule r(CivilDay{});
    r.last_day_year = year;
    return r;
  }
  CivilDay written_on;
  int last_day_year = 0;  // 0: the day the log was written decides
};

// The date "YYYY-MM-DD" of a day of the log, given as its key "MMDD" (month then day),
// when the log's last day has the key last_key, its year given by rule. Empty when a key
// is no real day of its year (the overflow row's "9999", a 29 February outside a leap
// year).
std::string iso_date_of(std::string_view key, std::string_view last_key, const YearRule& rule);

// The same for a date "YYYY-MM-DD" that is_iso_date accepts (0 for any other text), for
// the lengths of periods and the gaps between weeks.
std::int64_t day_number(std::string_view iso_date);
// The "YYYY-MM-DD" of a day number.
std::string date_of_day(std::int64_t day);
// Whether a text is a real day written "YYYY-MM-DD".
bool is_iso_date(std::string_view s);
// A date "YYYY-MM-DD" as the pages and the messages show it, "DD/MM/YYYY".
std::string shown_date(std::string_view iso_date);
// The local calendar day, "YYYY-MM-DD", of such a time; empty when it has none.
std::string local_date_of_stamp(std::string_view stamp);

// Such a time as the pages show it to a person, in the local time of the run: its day
// "DD/MM/YYYY", its time "HH:MM", and the zone's offset at that instant, "UTC+HH:MM" or
// "UTC-HH:MM" (a zone that is UTC gives "UTC+00:00"). None when the text is no such time
// or its local day falls outside the four-figure years.
struct ShownTime {
  std::string date;
  std::string time;
  std::string offset;
};
std::optional<ShownTime> shown_local_time(std::string_view stamp);

// A time as "YYYY-MM-DDTHH:MM:SSZ", in UTC; empty when out of the four-figure years.
std::string utc_stamp(std::int64_t seconds);

// The time a run says it made its outputs: SOURCE_DATE_EPOCH when it holds a count of
// seconds (so that two runs on the same log give the same bytes), else the clock's.
std::int64_t generation_time();

}  // namespace vk
