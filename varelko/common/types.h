#pragma once
// The values every part of VARELKO shares: the port alphabet, the configuration and
// the run state.

#include <cstdint>
#include <optional>
#include <string_view>

#include "calendar.h"

#include "text.h"

namespace vk {

// Port index p is the character p + 1 of the alphabet: port 0 is @, port 1 is A, ...
inline constexpr std::string_view port_alphabet = "@ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The ports the tables hold: @ to H.
inline constexpr int max_port = 8;
inline constexpr std::string_view table_ports = port_alphabet.substr(0, max_port + 1);

// The port slot that stands for all ports together, after the ports 0 to 8.
inline constexpr int all_ports_slot = 9;

// What LOGTUK.CNF says (ports 0 to 8, and the all-ports slot).
struct Config {
  Text<6> bbs_call;
  Text<10> port_names[all_ports_slot + 1];
  Text<10> port_labels[all_ports_slot + 1];
};

struct RunState {
  std::uint8_t current_port = 0;
  std::uint8_t port_count = 0;
  std::int32_t line_count = 0;
  // What gives the log's days their year (common/calendar.h): the local day the log was
  // last written, or the year of its last day given with the log.
  std::optional<YearRule> log_written_on;
};

}  // namespace vk
