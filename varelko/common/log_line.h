#pragma once
// The log line: its fields as the split gives them, and the few questions the pre-scan
// and the pass filter ask of a line as read, before (or instead of) splitting it. The
// columns of a log line are read here and nowhere else.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "number.h"
#include "plain_check.h"
#include "text.h"

namespace vk {

// The line being worked on, split by split_log_line; overwritten by every split. The
// texts are pieces of the line as read, not copies: they stay valid as long as that
// line (until the reader reads the next one, or as long as a caller's text). The split
// cuts each to its width: the line 255 characters, the stamp 10, the code 4, the text 78.
struct LogLine {
  std::string_view raw_line;
  std::string_view stamp;
  std::uint8_t channel = 0;
  std::string_view code;
  std::string_view text;
};

// Splits a line as read into the fields of line.
void split_log_line(std::string_view raw, LogLine& line);

// The stamp, ten characters: month, day, hour, minute and second, two digits each
// ("1214093005" is 14 December, 09:30:05). The pre-scan refuses a log with a line whose
// stamp is anything else; a pass reads the fields of any stamp it meets as below.
//
// The digits at the head of a stamp: ten for a stamp the pre-scan takes, fewer when a
// character that is no digit stands at that place or the stamp is cut short there.
inline std::size_t stamp_leading_digits(std::string_view stamp) {
  std::size_t k = 0;
  while (k < stamp.size() && stamp[k] >= '0' && stamp[k] <= '9') ++k;
  return k;
}
// Whether a stamp is ten digits, the one kind the pre-scan takes.
inline bool stamp_is_ten_digits(std::string_view stamp) {
  return stamp.size() == 10 && stamp_leading_digits(stamp) == 10;
}
// The day, columns 1 to 4, month then day ("1214"): the key of the day table.
inline std::string_view stamp_day(std::string_view stamp) { return copy(stamp, 1, 4); }
// The hour, minute and second, columns 5 and 6, 7 and 8, 9 and 10, read as numbers
// (two_digit_number): an hour may read above 23 when the log holds one.
inline std::int32_t stamp_hour(std::string_view stamp) { return two_digit_number(copy(stamp, 5, 2)); }
inline std::int32_t stamp_minute(std::string_view stamp) { return two_digit_number(copy(stamp, 7, 2)); }
inline std::int32_t stamp_second(std::string_view stamp) { return two_digit_number(copy(stamp, 9, 2)); }
// The seconds from the start of the day of a stamp's time: hour, minute and second as
// above. A stamp of ten characters (every stamp of a log the pre-scan took) has its
// fields read in place.
inline std::int32_t stamp_time_of_day(std::string_view stamp) {
  if (stamp.size() == 10) {
    const char* p = stamp.data();
    return two_digit_number(std::string_view(p + 4, 2)) * 3600 + two_digit_number(std::string_view(p + 6, 2)) * 60 +
           two_digit_number(std::string_view(p + 8, 2));
  }
  return stamp_hour(stamp) * 3600 + stamp_minute(stamp) * 60 + stamp_second(stamp);
}
// The month and the day of the month of a day as the day table keeps it ("1214": "12"
// and "14").
inline std::string_view day_month(std::string_view day) { return copy(day, 1, 2); }
inline std::string_view day_of_month(std::string_view day) { return copy(day, 3, 2); }

// The questions asked of a line as read. A line has its fields in place when the split
// drops no leading byte of code 0 to 32 and its channel columns (11 and 12) hold two
// digits: then its stamp and channel are columns 1 to 10 and 11 to 12, and its code,
// unless a blank stands within the stamp (a line the pre-scan refuses, and an empty
// code), starts at column 13. The questions below read those columns; any other line
// must be split.
//
// Both readings ask whether the fields are in place, and the accounting which channel, of
// every line: the two channel columns are looked up at once, as one 16-bit index (the
// first in the low byte), in a table that gives the channel plus one for two digits and
// 0 for anything else: one load in the place of the four digit tests, whose outcome the
// processor cannot foresee on a line whose channel is not two digits.
inline constexpr auto channel_of_digits = [] {
  struct Channels {
    std::uint8_t c[1 << 16] = {};
  } channels;
  for (int d1 = 0; d1 <= 9; ++d1) {
    for (int d2 = 0; d2 <= 9; ++d2) channels.c[('0' + d1) | ('0' + d2) << 8] = static_cast<std::uint8_t>(d1 * 10 + d2 + 1);
  }
  return channels;
}();
// The plain form: the four digit tests.
inline std::uint8_t channel_plus_one_plain(std::string_view raw) {
  const char a = raw[10], b = raw[11];
  return a >= '0' && a <= '9' && b >= '0' && b <= '9' ? static_cast<std::uint8_t>((a - '0') * 10 + (b - '0') + 1) : 0;
}
inline std::uint8_t channel_plus_one(std::string_view raw) {
  const std::uint8_t c = channel_of_digits.c[static_cast<unsigned char>(raw[10]) | static_cast<unsigned char>(raw[11]) << 8];
  VK_CHECK_PLAIN(c == channel_plus_one_plain(raw), "channel_of_digits");
  return c;
}
inline bool fields_in_place(std::string_view raw) {
  return raw.size() >= 13 && static_cast<unsigned char>(raw[0]) > 32 && channel_plus_one(raw) != 0;
}

// For a line with its fields in place:
// whether its stamp is ten digits, as stamp_is_ten_digits says of stamp_in_place: the
// ten bytes tested eight and two at a time (a byte is a digit when its high half is 3
// and stays 3 once 6 is added; a byte that fails the first test makes the whole false,
// so the carry of the second past a byte never matters). The pre-scan asks it of every
// line.
inline bool stamp_digits_in_place(std::string_view raw) {
  std::uint64_t head;
  std::uint16_t tail;
  std::memcpy(&head, raw.data(), 8);
  std::memcpy(&tail, raw.data() + 8, 2);
  constexpr std::uint64_t high = 0xF0F0F0F0F0F0F0F0ull, three = 0x3030303030303030ull, six = 0x0606060606060606ull;
  const bool digits = (head & high) == three && ((head + six) & high) == three &&
                      (tail & static_cast<std::uint16_t>(high)) == static_cast<std::uint16_t>(three) &&
                      ((tail + static_cast<std::uint16_t>(six)) & static_cast<std::uint16_t>(high)) ==
                          static_cast<std::uint16_t>(three);
  VK_CHECK_PLAIN(digits == stamp_is_ten_digits(raw.substr(0, 10)), "stamp_digits_in_place");
  return digits;
}
// the stamp, columns 1 to 10;
inline std::string_view stamp_in_place(std::string_view raw) { return raw.substr(0, 10); }
// The pre-scan's test of a line: its fields in place and a stamp of ten digits, that is
// its first twelve bytes digits and at least thirteen bytes. A line of sixteen bytes or
// more has its twelve bytes tested at once, by one vector compare where the target has
// it; the plain form is the two tests one after the other.
inline bool head_digits_in_place(std::string_view raw) {
#if defined(__SSE2__)
  if (raw.size() >= 16) {
    const __m128i v = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(raw.data())), _mm_set1_epi8('0'));
    // A digit is a byte whose distance from '0', taken without sign, is at most 9.
    const int digits = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(9)), v));
    const bool all = (digits & 0xFFF) == 0xFFF;
    VK_CHECK_PLAIN(all == (fields_in_place(raw) && stamp_digits_in_place(raw)), "head_digits_in_place");
    return all;
  }
#endif
  return fields_in_place(raw) && stamp_digits_in_place(raw);
}

// the channel, columns 11 and 12;
inline std::uint8_t channel_in_place(std::string_view raw) {
  return static_cast<std::uint8_t>(channel_plus_one(raw) - 1);
}
// the first character of the code, column 13 (a blank when the code is empty);
inline char code_letter_in_place(std::string_view raw) { return raw[12]; }
// the second character of the code, column 14: a connection's port letter (empty when
// the code has one character).
inline std::string_view port_letter_in_place(std::string_view raw) {
  return raw.size() > 13 && raw[13] != ' ' ? raw.substr(13, 1) : std::string_view();
}

// split_log_line for a line as read whose fields are in place and whose stamp holds no
// blank, as every line of a log the pre-scan took: the same fields, the first blank
// sought from column 13 on rather than over the whole line.
inline void split_in_place(std::string_view raw, LogLine& line) {
  line.raw_line = raw.substr(0, 255);
  line.stamp = raw.substr(0, 10);
  line.channel = channel_in_place(raw);
  std::size_t blank = 12;
  while (blank < raw.size() && raw[blank] != ' ') ++blank;
  if (blank == raw.size()) {
    line.code = raw.substr(12, 4);
    line.text = {};
  } else {
    line.code = raw.substr(12, blank - 12 < 4 ? blank - 12 : 4);
    line.text = raw.substr(blank + 1, 78);
  }
#ifdef VK_CHECK_CACHES
  // A stamp with a blank (only in a log changed since the pre-scan, which the run then
  // refuses) is the one case the two splits may differ.
  LogLine plain;
  split_log_line(raw, plain);
  VK_CHECK_PLAIN(raw.substr(0, 10).find(' ') != std::string_view::npos ||
                     (plain.raw_line == line.raw_line && plain.stamp == line.stamp && plain.channel == line.channel &&
                      plain.code == line.code && plain.text == line.text),
                 "split_in_place");
#endif
}

}  // namespace vk
