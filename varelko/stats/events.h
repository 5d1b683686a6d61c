#pragma once
// Interpretation of one log line into the tables, for the pass of run.current_port.

#include "common/types.h"
#include "tables.h"

namespace vk {

// Port index of a port letter; an empty letter is port @, anything outside the
// alphabet is no_port.
std::uint8_t port_of(std::string_view letter);

void process_line(Tables& t, Work& w, const LogLine& line, const RunState& run);

// Seconds from the start stamp of the channel's session to the stamp given, on the
// time of day only (a session past midnight gets a day added).
std::int32_t session_seconds(const Tables& t, int channel, std::string_view stamp);

// Adds the time of every session of the current port still open, up to stamp. Frees
// no slot.
void close_sessions(Tables& t, Work& w, std::string_view stamp, const RunState& run);

// Forward accounting of one message of w.call_sign in w.direction.
void count_forward(Tables& t, Work& w, const LogLine& line);

// The size between the first "[" and the first "]" of a text; 0 when unreadable.
std::int32_t message_size_of(std::string_view text);

}  // namespace vk
