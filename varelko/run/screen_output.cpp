#include "screen_output.h"

#include <unistd.h>

#include <string>

#include "glyphs.h"

namespace vk {

void write_final_screen(const Console& console, int fd) {
  const bool terminal = ::isatty(fd) != 0;
  const bool utf8 = locale_is_utf8();
  if (!terminal && !utf8) {
    write_all_ignoring_errors(fd, console.final_screen());
    return;
  }
  // Every cell shows as its glyph, a line feed of the data included: the rows are taken
  // from the grid, so only the program's own line ends end them. A terminal gets them
  // with a carriage return, as the live view draws them.
  int last = Console::rows;
  while (last > 0 && console.row_length(last) == 0) --last;
  std::string out;
  for (int r = 1; r <= last; ++r) {
    append_for_terminal(out, std::string_view(console.row_cells(r), static_cast<std::size_t>(console.row_length(r))),
                        utf8);
    out.append(terminal ? "\r\n" : "\n");
  }
  write_all_ignoring_errors(fd, out);
}

std::string text_for(int fd, std::string_view text) {
  const bool utf8 = locale_is_utf8();
  if (!utf8 && ::isatty(fd) == 0) return std::string(text);
  std::string out;
  append_text_for_terminal(out, text, utf8);
  return out;
}

std::string diagnostic_for(int fd, std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  const bool utf8 = locale_is_utf8();
  std::string out;
  if (!utf8 && ::isatty(fd) == 0) {
    for (char c : line) {
      const auto b = static_cast<unsigned char>(c);
      out.push_back(b < 0x20 || b == 0x7F ? '?' : c);
    }
  } else {
    append_for_terminal(out, line, utf8);
  }
  out.push_back('\n');
  return out;
}


}  // namespace vk
