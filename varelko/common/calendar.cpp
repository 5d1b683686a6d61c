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

bool digits(std::string_view s, std::size_t from, std::size_t n) {
  for (std::size_t i = from; i < from + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
  }
  return true;
}

int two_digits(std::string_view s, std::size_t at) { return (s[at] - '0') * 10 + (s[at + 1] - '0'); }

}  // namespace

std::optional<CivilDay> parse_iso_date(std::string_view s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-' || !digits(s, 0, 4) || !digits(s, 5, 2) || !digits(s, 8, 2)) {
    return std::nullopt;
  }
  const CivilDay d{two_digits(s, 0) * 100 + two_digits(s, 2), two_digits(s, 5), two_digits(s, 8)};
  if (d.year < 1 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > days_in_month(d.year, d.month)) {
    return std::nullopt;
  }
  return d;
}

std::string iso_date(const CivilDay& d) {
  char s[32];
  std::snprintf(s, sizeof s, "%04d-%02d-%02d", d.year, d.month, d.day);
  return s;
}

// Days from the civil date and back, by eras of 400 years (146097 days each), the year
// taken to begin on 1 March so that the leap day ends it.
std::int64_t day_number(const CivilDay& day) {
  std::int64_t y = day.year;
  const std::int64_t m = day.month, d = day.day;
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

CivilDay civil_day(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp + (mp < 10 ? 3 : -9);
  const std::int64_t y = yoe + era * 400 + (m <= 2);
  return CivilDay{static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

bool is_utc_stamp(std::string_view s) {
  return s.size() == 20 && parse_iso_date(s.substr(0, 10)) && s[10] == 'T' && digits(s, 11, 2) && s[13] == ':' &&
         digits(s, 14, 2) && s[16] == ':' && digits(s, 17, 2) && s[19] == 'Z' && two_digits(s, 11) < 24 &&
         two_digits(s, 14) < 60 && two_digits(s, 17) < 61;
}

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
  return iso_date(CivilDay{year, day->month, day->day});
}

bool is_iso_date(std::string_view s) { return parse_iso_date(s).has_value(); }

std::int64_t day_number(std::string_view date) {
  const std::optional<CivilDay> d = parse_iso_date(date);
  return d ? day_number(*d) : 0;
}

std::string date_of_day(std::int64_t day) { return iso_date(civil_day(day)); }

std::string shown_date(std::string_view iso) {
  if (iso.size() != 10) return std::string(iso);
  std::string s;
  s.reserve(10);
  s.append(iso.substr(8, 2)).append("/").append(iso.substr(5, 2)).append("/").append(iso.substr(0, 4));
  return s;
}

namespace {

// The seconds since 1970 of a time that is_utc_stamp accepts.
std::int64_t seconds_of_stamp(std::string_view stamp) {
  return day_number(stamp.substr(0, 10)) * 86400 + two_digits(stamp, 11) * 3600 + two_digits(stamp, 14) * 60 +
         two_digits(stamp, 17);
}

}  // namespace

std::string local_date_of_stamp(std::string_view stamp) {
  if (!is_utc_stamp(stamp)) return "";
  const std::optional<CivilDay> day = local_day(seconds_of_stamp(stamp));
  if (!day || day->year < 1 || day->year > 9999) return "";
  return iso_date(*day);
}

std::optional<ShownTime> shown_local_time(std::string_view stamp) {
  if (!is_utc_stamp(stamp)) return std::nullopt;
  const auto t = static_cast<std::time_t>(seconds_of_stamp(stamp));
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr || tm.tm_year + 1900 < 1 || tm.tm_year + 1900 > 9999) return std::nullopt;
  // The offset in whole minutes: a zone's seconds (a local mean time of old) are dropped,
  // as they are from the time shown.
  const long offset = tm.tm_gmtoff;
  const long minutes = (offset < 0 ? -offset : offset) / 60;
  char date[32];
  char time[32];
  char zone[32];
  std::snprintf(date, sizeof date, "%02d/%02d/%04d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
  std::snprintf(time, sizeof time, "%02d:%02d", tm.tm_hour, tm.tm_min);
  std::snprintf(zone, sizeof zone, "UTC%c%02ld:%02ld", offset < 0 ? '-' : '+', minutes / 60 % 100, minutes % 60);
  return ShownTime{date, time, zone};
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
