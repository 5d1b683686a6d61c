#pragma once
// Interpretation of one log line into the tables, for the pass of run.current_port.

#include "common/types.h"
#include "tables.h"

namespace vk {

void process_line(Tables& t, Work& w, const LogLine& line, const RunState& run);

namespace line_kind {
// What the letter of column 13 makes of a line in the pass filter.
enum : std::uint8_t { never = 0, connection = 1, in_session = 2, always = 3 };
inline constexpr auto of_letter = [] {
  struct Kinds {
    std::uint8_t k[256] = {};
  } kinds;
  auto kind = [&kinds](char letter) -> std::uint8_t& { return kinds.k[static_cast<unsigned char>(letter)]; };
  kind('C') = connection;
  kind('D') = kind('M') = kind('X') = kind('Y') = in_session;
  kind('S') = always;
  return kinds;
}();
}  // namespace line_kind

// The channel of two digit characters, looked up by the pair (the first in the low
// byte) at once: the channel plus one, or 0 when either is not a digit.
inline constexpr auto channel_of_digits = [] {
  struct Channels {
    std::uint8_t c[1 << 16] = {};
  } channels;
  for (int d1 = 0; d1 <= 9; ++d1) {
    for (int d2 = 0; d2 <= 9; ++d2) channels.c[('0' + d1) | ('0' + d2) << 8] = static_cast<std::uint8_t>(d1 * 10 + d2 + 1);
  }
  return channels;
}();

// False only when process_line would change nothing for the line as read (raw, not
// yet split) in the pass of current_port: a connection of another port, a line on
// a channel without a session of this port, a code that is not interpreted. Lines of
// any other shape get true and go through process_line. Called for every line of every
// pass, so that the lines of the other ports cost next to nothing.
inline bool line_may_count(const Tables& t, std::string_view raw, std::uint8_t current_port) {
  // The code letter is column 13 only when no leading byte is dropped and the channel
  // (columns 11 and 12) holds two digits; a blank within the first 12 columns would
  // leave the code empty, and then process_line changes nothing either.
  if (raw.size() < 14) return true;
  const auto* s = reinterpret_cast<const unsigned char*>(raw.data());
  const unsigned channel_plus_one = channel_of_digits.c[s[10] | s[11] << 8];
  if (s[0] <= 32 || channel_plus_one == 0) return true;
  // D, M, X and Y count within a session of this port, S always, any other letter (or
  // a blank) never.
  switch (line_kind::of_letter.k[s[12]]) {
    case line_kind::in_session:
      check_slot(t, static_cast<int>(channel_plus_one - 1));
      return t.channel_port[channel_plus_one - 1] == current_port;
    case line_kind::connection:
      // A blank right after C leaves the code without its port letter.
      return s[13] == ' ' || port_of(raw.substr(13, 1)) == current_port;
    case line_kind::always:
      return true;
    default:
      return false;
  }
}

// Seconds from the start stamp of the channel's session to the stamp given, on the
// time of day only (a session past midnight gets a day added).
std::int32_t session_seconds(const Tables& t, int channel, std::string_view stamp);

// Adds the time of every session of the current port still open, up to stamp. Frees
// no slot.
void close_sessions(Tables& t, Work& w, std::string_view stamp, const RunState& run);

// Forward accounting of one message of w.call_sign in w.direction.
void count_forward(Tables& t, Work& w, const LogLine& line);
// The same once w.bbs_index holds find_bbs of w.call_sign.
void count_forward_of_row(Tables& t, Work& w, const LogLine& line);

// The size between the first "[" and the first "]" of a text; 0 when unreadable.
std::int32_t message_size_of(std::string_view text);

}  // namespace vk
