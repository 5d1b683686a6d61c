#include "screen_output.h"

#include <cerrno>
#include <unistd.h>

#include <string>

#include "glyphs.h"

namespace vk {

void write_all_ignoring_errors(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

void write_final_screen(const Console& console, int fd) {
  std::string screen = console.final_screen();
  if (!::isatty(fd)) {
    write_all_ignoring_errors(fd, screen);
    return;
  }
  // On a terminal every cell shows as its glyph; the line feeds are the program's own.
  const bool utf8 = locale_is_utf8();
  std::string out;
  std::string_view rest = screen;
  while (!rest.empty()) {
    std::size_t nl = rest.find('\n');
    append_for_terminal(out, rest.substr(0, nl), utf8);
    out.append("\r\n");
    rest.remove_prefix(nl + 1);
  }
  write_all_ignoring_errors(fd, out);
}

}  // namespace vk
