#include "screen_output.h"

#include <unistd.h>

#include <string>

#include "glyphs.h"
#include "platform/files.h"

namespace vk {

void write_all_ignoring_errors(int fd, std::string_view bytes) { platform::write_all_ignoring_errors(fd, bytes); }

void write_final_screen(const Console& console, int fd) {
  if (!::isatty(fd)) {
    write_all_ignoring_errors(fd, console.final_screen());
    return;
  }
  // On a terminal every cell shows as its glyph, a line feed of the data included: the
  // rows are taken from the grid, so only the program's own line ends end them.
  const bool utf8 = locale_is_utf8();
  int last = Console::rows;
  while (last > 0 && console.row_length(last) == 0) --last;
  std::string out;
  for (int r = 1; r <= last; ++r) {
    for (int c = 1; c <= console.row_length(r); ++c) {
      const char cell = console.cell(c, r);
      append_for_terminal(out, std::string_view(&cell, 1), utf8);
    }
    out.append("\r\n");
  }
  write_all_ignoring_errors(fd, out);
}

}  // namespace vk
