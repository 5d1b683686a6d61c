#pragma once
// The log line: its fields as the split gives them, and the few questions the pre-scan
// and the pass filter ask of a line as read, before (or instead of) splitting it. The
// columns of a log line are read here and nowhere else.

#include <cstdint>
#include <string_view>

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

// The questions asked of a line as read. A line has its fields in place when the split
// drops no leading byte of code 0 to 32 and its channel columns (11 and 12) hold two
// digits: then its stamp and channel are columns 1 to 10 and 11 to 12, and its code,
// unless a blank stands within the stamp (a line the pre-scan refuses, and an empty
// code), starts at column 13. The questions below read those columns; any other line
// must be split.
//
// The pass filter asks whether the fields are in place, and which channel, of every line
// of every pass: the two channel columns are looked up at once, as one 16-bit index (the
// first in the low byte), in a table that gives the channel plus one for two digits and
// 0 for anything else. With the table of line_classes of the pass filter, this saves the
// run about three instructions per byte of the log against the digit tests.
inline constexpr auto channel_of_digits = [] {
  struct Channels {
    std::uint8_t c[1 << 16] = {};
  } channels;
  for (int d1 = 0; d1 <= 9; ++d1) {
    for (int d2 = 0; d2 <= 9; ++d2) channels.c[('0' + d1) | ('0' + d2) << 8] = static_cast<std::uint8_t>(d1 * 10 + d2 + 1);
  }
  return channels;
}();
inline std::uint8_t channel_plus_one(std::string_view raw) {
  return channel_of_digits.c[static_cast<unsigned char>(raw[10]) | static_cast<unsigned char>(raw[11]) << 8];
}
inline bool fields_in_place(std::string_view raw) {
  return raw.size() >= 13 && static_cast<unsigned char>(raw[0]) > 32 && channel_plus_one(raw) != 0;
}

// For a line with its fields in place:
// the stamp, columns 1 to 10;
inline std::string_view stamp_in_place(std::string_view raw) { return raw.substr(0, 10); }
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

}  // namespace vk
