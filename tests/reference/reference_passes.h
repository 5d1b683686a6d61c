#pragma once
// VARELKO's figures as they are defined: one pass over the whole log for each port,
// each with its own channel table, the station table growing pass after pass. Kept in
// the tests only, as the definition the program's one accounting pass is compared with,
// and as the plain interpretation of one line that the unit tests of the events drive.
// Written plainly: every look-up by name, no value kept beside the tables.

#include <string>
#include <string_view>

#include "common/log_line.h"
#include "common/types.h"
#include "run/console.h"
#include "stats/events.h"
#include "stats/tables.h"

namespace vk::reference {

// The session open on a channel; free when its call sign is empty.
struct ChannelSlot {
  Text<10> slot_port;
  Text<10> slot_stamp;
  Text<10> slot_call;
};

// The port of the session open in a slot; no_port when the slot counts as free.
inline std::uint8_t session_port(const ChannelSlot& slot) {
  return slot.slot_call.empty() ? static_cast<std::uint8_t>(no_port) : port_of(slot.slot_port);
}

// The sessions of one pass: the session open on each channel.
struct Sessions {
  ChannelSlot channel_table[channel_slots];
};

// The start of a port's pass: its slice of the tables cleared, every channel free.
void start_pass(Tables& t, Sessions& s);

// Interprets one log line in the pass of run.current_port.
void process_line(Tables& t, Sessions& s, const LogLine& line, const RunState& run);

// Adds the time of every session of the current port still open, up to stamp.
void close_sessions(Tables& t, const Sessions& s, std::string_view stamp, const RunState& run);

// Seconds from the start stamp of the channel's session to the stamp given, on the
// time of day only (a session past midnight gets a day added).
std::int32_t session_seconds(const Sessions& s, int channel, std::string_view stamp);

// Forward accounting of one message exchanged with the station call_sign, counted in
// the forward grid at cell; gives the station's row.
std::uint16_t count_forward(Tables& t, std::string_view call_sign, Direction direction, GridCell cell,
                            const LogLine& line);

// Runs VARELKO as one pass per port would, in the current directory, on the log named
// by log_word: LOGTUK.CNF, the pre-scan, the passes with their screen rows and reports,
// LOG.T, then LOG.json and LOG.html when asked. Returns 0 after a complete run, -1 when
// the run stopped (the reference knows only logs that read whole); console holds the
// final screen.
int run(const std::string& log_word, Console& console, bool json, bool html);

}  // namespace vk::reference
