#pragma once
// Interpretation of one log line into the tables, for the pass of run.current_port.

#include "common/log_line.h"
#include "common/types.h"
#include "tables.h"

namespace vk {

void process_line(Tables& t, const LogLine& line, const RunState& run);

// The classes of log lines, by the first letter of their code: the one list of the
// letters that count in a pass. Any other letter, and an empty code, count nowhere.
enum class LineClass : std::uint8_t { none, connection, file_area, message, system, disconnection, yapp };
constexpr LineClass line_class(char letter) {
  switch (letter) {
    case 'C': return LineClass::connection;
    case 'D': return LineClass::file_area;
    case 'M': return LineClass::message;
    case 'S': return LineClass::system;
    case 'X': return LineClass::disconnection;
    case 'Y': return LineClass::yapp;
    default: return LineClass::none;
  }
}

// The port letter of a connection line, the second character of its code (empty when
// the code has one character), and the call sign it brings: "SYSOP" on port @, else
// the part of the text before its first "-" (empty when there is none), of which the
// working value call_sign keeps 6 characters.
inline std::string_view port_letter(const LogLine& line) { return copy(line.code, 2, 1); }
std::string_view connection_call_sign(const LogLine& line);

// line_class of every byte, for the pass filter, which asks it of every line of every
// pass: one load in place of the choice among the letters (see channel_of_digits for
// what the two tables save together).
inline constexpr auto line_classes = [] {
  struct Classes {
    LineClass of[256] = {};
  } classes;
  for (int c = 0; c < 256; ++c) classes.of[c] = line_class(static_cast<char>(c));
  return classes;
}();

// False only when process_line would change nothing for the line as read (raw, not
// yet split) in the pass of current_port: a connection of another port, a line on a
// channel without a session of this port, a code that is not interpreted. A line whose
// fields are not in place gets true and goes through process_line. Called for every
// line of every pass, so that the lines of the other ports cost next to nothing.
inline bool line_may_count(const Tables& t, std::string_view raw, std::uint8_t current_port) {
  if (!fields_in_place(raw)) return true;
  switch (line_classes.of[static_cast<unsigned char>(code_letter_in_place(raw))]) {
    case LineClass::none: return false;
    case LineClass::system: return true;
    case LineClass::connection: return port_of(port_letter_in_place(raw)) == current_port;
    default: {
      const std::uint8_t channel = channel_in_place(raw);
      check_slot(t, channel);
      return t.channel_port[channel] == current_port;
    }
  }
}

// The pre-scan's entries: the call sign of a connection line in user_table (into the
// overflow row once the table is full), and the day of a stamp (its first four
// characters) in day_table, giving its row (0 for a day that no longer fits).
void enter_user(Tables& t, const LogLine& line);
std::uint8_t enter_day(Tables& t, std::string_view day);

// Seconds from the start stamp of the channel's session to the stamp given, on the
// time of day only (a session past midnight gets a day added).
std::int32_t session_seconds(const Tables& t, int channel, std::string_view stamp);

// Adds the time of every session of the current port still open, up to stamp. Frees
// no slot.
void close_sessions(Tables& t, std::string_view stamp, const RunState& run);

// The grid cell of a line: its day row (0 for none) and its hour.
struct GridCell {
  std::uint8_t day = 0;
  std::int32_t hour = 0;
};

// The direction of a forwarded message, the second index of the station tables.
enum Direction : int { received = 0, sent = 1 };

// Forward accounting of one message exchanged with the station call_sign, counted in
// the forward grid at cell; gives the station's row.
std::uint16_t count_forward(Tables& t, std::string_view call_sign, Direction direction, GridCell cell,
                            const LogLine& line);

// The size between the first "[" and the first "]" of a text; 0 when unreadable.
std::int32_t message_size_of(std::string_view text);

}  // namespace vk
