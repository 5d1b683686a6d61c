#pragma once
// What a log line means: its class, a connection's port and call sign, the pre-scan's
// entries, a forwarded message's size. The lines are counted by the accounting pass
// (accounting.h).

#include "common/log_line.h"
#include "common/types.h"
#include "tables.h"

namespace vk {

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

// The pre-scan's entries: the call sign of a connection line in user_table (into the
// overflow row once the table is full), and the day of a stamp (its first four
// characters) in day_table, giving its row (0 for a day that no longer fits).
void enter_user(Tables& t, const LogLine& line);
std::uint8_t enter_day(Tables& t, std::string_view day);
// Whether enter_day(t, day) would change nothing: the day has its row, or the table is
// full and its overflow row is named.
bool day_entered(const Tables& t, std::string_view day);

// The grid cell of a line: its day row (0 for none) and its hour.
struct GridCell {
  std::uint8_t day = 0;
  std::int32_t hour = 0;
};

// The direction of a forwarded message, the second index of the station tables.
enum Direction : int { received = 0, sent = 1 };

// The size between the first "[" and the first "]" of a text; 0 when unreadable.
std::int32_t message_size_of(std::string_view text);
// The same read by the plain steps: the piece found, then read as a number.
std::int32_t message_size_of_plain(std::string_view text);

}  // namespace vk
