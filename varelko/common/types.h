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

// The line being worked on, split by read_log_line; overwritten by every read. The
// texts are pieces of the line as read, not copies: they stay valid until the next
// line is read (or, for a line split from a text of the caller's, as long as that
// text). The split cuts each to its width: the line 255 characters, the stamp 10, the
// code 4, the text 78.
struct LogLine {
  std::string_view raw_line;
  std::string_view stamp;
  std::uint8_t channel = 0;
  std::string_view code;
  std::string_view text;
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
