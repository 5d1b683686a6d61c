#include "config.h"

#include <cerrno>

#include "common/failure.h"
#include "platform/files.h"
#include "messages.h"

namespace vk {
namespace {

// The characters before the first blank, or the whole line.
std::string_view first_word(std::string_view line) {
  std::size_t b = pos(" ", line);
  return b == 0 ? line : copy(line, 1, static_cast<long>(b) - 1);
}

void read_port_line(std::string_view line, Config& config, int port) {
  std::size_t comma = pos(",", line);
  if (comma == 0) {
    config.port_names[port].clear();
    config.port_labels[port] = copy(line, 1, 10);
  } else {
    config.port_names[port] = copy(line, 1, static_cast<long>(comma) - 1);
    config.port_labels[port] = copy(line, static_cast<long>(comma) + 1, 10);
  }
}

}  // namespace

void read_config(Config& config, LineReader& reader) {
  for (int p = 1; p <= all_ports_slot; ++p) config.port_labels[p] = " ";
  for (int p = 1; p <= max_port; ++p) config.port_names[p] = std::string_view(&"12345678"[p - 1], 1);

  const std::string name(config_name);
  if (!reader.open(platform::look_up(name), name)) {
    if (!platform::counts_as_missing(errno)) throw open_failure(name, errno);
    throw FatalError{5, errno};
  }
  // Saved by a Linux editor, it is UTF-8: read as the code page 437 text it stands for.
  reader.take_utf8_as_cp437();

  Text<255> line;
  if (reader.at_input_end()) throw FatalError{6};
  reader.read_line(line);
  config.bbs_call = first_word(line);
  if (reader.at_input_end()) throw FatalError{6};

  // One line per port from port 0 on, up to a "***" line or the ninth port.
  int port = 0;
  for (;;) {
    reader.read_line(line);
    if (copy(line, 1, 3) == "***") break;
    read_port_line(line, config, port);
    ++port;
    if (reader.at_input_end()) break;
    if (port > max_port) break;
  }

  if (reader.at_input_end()) throw FatalError{6};
  reader.read_line(line);
  std::string_view display = pos(" ", line) == 0 ? copy(line, 1, 3) : copy(first_word(line), 1, 3);
  // OUI or NON names one of two ways of drawing the console; both draw the same cells
  // here, so the answer is only checked.
  if (display != "OUI" && display != "NON") throw FatalError{6};
  reader.close();
}

void show_title(Console& console, const Config& config) {
  console.clear_screen();
  console.write_text(msg::title_start);
  console.write_text(config.bbs_call);
  console.write_text(msg::title_version);
  console.write_text(msg::title_credit);
  console.end_line();
  console.write_text(" ");
  console.end_line();
}

}  // namespace vk
