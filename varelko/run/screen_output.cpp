#include "screen_output.h"

#include <string>

namespace vk {

void write_final_screen(const Console& console, int fd) {
  const bool terminal = platform::is_terminal(fd);
  const platform::TextForm form = platform::text_form(terminal);
  if (form == platform::TextForm::bytes) {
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
    platform::append_cells(out, std::string_view(console.row_cells(r), static_cast<std::size_t>(console.row_length(r))),
                           form);
    out.append(terminal ? "\r\n" : "\n");
  }
  write_all_ignoring_errors(fd, out);
}

}  // namespace vk
