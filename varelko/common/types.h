#pragma once
// The values every part of VARELKO shares: the port alphabet, the current log line,
// the configuration and the run state.

#include <cstdint>
#include <string_view>

#include "text.h"

namespace vk {

// Port index p is the character p + 1 of the alphabet: port 0 is @, port 1 is A, ...
inline constexpr std::string_view port_alphabet = "@ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The ports the tables hold: @ to H.
inline constexpr int max_port = 8;

// The line being worked on, split by read_log_line; overwritten by every read.
struct LogLine {
  Text<255> raw_line;
  Text<10> stamp;
  std::uint8_t channel = 0;
  Text<4> code;
  Text<78> text;
};

// What LOGTUK.CNF says (ports 0 to 9; slot 9 stands for all ports together).
struct Config {
  Text<6> bbs_call;
  Text<10> port_names[10];
  Text<10> port_labels[10];
  bool direct_video = true;
};

struct RunState {
  std::uint8_t current_port = 0;
  std::uint8_t port_count = 0;
  std::int32_t line_count = 0;
  std::uint8_t scope = 0;
};

}  // namespace vk
