#include "calendar.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace vk {

int days_in_month(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

namespace {

// A key "MMDD" as month and day; none unless four figures of a month and a day that
// some year has.
std::optional<CivilDay> month_and_day(std::string_view key) {
  if (key.size() != 4) return std::nullopt;
  for (char c : key) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  CivilDay d;
  d.month = (key[0] - '0') * 10 + (key[1] - '0');
  d.day = (key[2] - '0') * 10 + (key[3] - '0');
  if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > days_in_month(2000, d.month)) return std::nullopt;
  return d;
}

bool on_or_before(int month, int day, const CivilDay& limit) {
  return month < limit.month || (month == limit.month && day <= limit.day);
}

}  // namespace

std::optional<CivilDay> local_day(std::int64_t seconds) {
  const auto t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) return std::nullopt;
  return CivilDay{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

std::string iso_date_of(std::string_view key, std::string_view last_key, const YearRule& rule) {
  const std::optional<CivilDay> day = month_and_day(key);
  const std::optional<CivilDay> last = month_and_day(last_key);
  if (!day || !last) return "";
  int year = rule.last_day_year;
  if (year != 0) {
    // A given year is the last day's own: a 29 February outside a leap year is no day.
    if (last->day > days_in_month(year, last->month)) return "";
  } else {
    // The last day's year: the latest that puts it on or before the day the log was
    // written; a 29 February goes back to a leap year.
    const CivilDay& written_on = rule.written_on;
    year = on_or_before(last->month, last->day, written_on) ? written_on.year : written_on.year - 1;
    while (last->day > days_in_month(year, last->month)) --year;
  }
  if (day->month > last->month) --year;
  if (day->day > days_in_month(year, day->month) || year < 1 || year > 9999) return "";
  char s[16];
  std::snprintf(s, sizeof s, "%04d-%02d-%02d", year, day->month, day->day);
  return s;
}

std::string utc_stamp(std::int64_t seconds) {
  const auto t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (gmtime_r(&t, &tm) == nullptr || tm.tm_year + 1900 < 0 || tm.tm_year + 1900 > 9999) return "";
  char s[32];
  std::snprintf(s, sizeof s, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return s;
}

std::int64_t generation_time() {
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
    // Figures only, and few enough for a 64-bit count.
    std::int64_t v = 0;
    bool valid = *epoch != '\0';
    for (const char* p = epoch; *p != '\0' && valid; ++p) {
      if (*p < '0' || *p > '9' || v > (INT64_MAX - 9) / 10) {
        valid = false;
      } else {
        v = v * 10 + (*p - '0');
      }
    }
    if (valid) return v;
  }
  return static_cast<std::int64_t>(std::time(nullptr));
}

}  // namespace vk
