#pragma once
// The console drawn live on a terminal, as the run goes. Until the program first clears
// the screen it writes plain lines at the terminal's own cursor, so an error found while
// the configuration is read appears under the command that was typed. From the first
// clear on, rows 1 to 25 of the terminal show the 80x25 console, drawn with three VT100
// sequences only (clear screen, cursor position, erase to end of line). The terminal is
// never left to wrap or scroll by itself: rows are broken at column 80 here, and when
// the console scrolls its rows are drawn again.

#include <optional>
#include <string>
#include <string_view>

#include "console.h"

namespace vk {

// The number of rows of the terminal on fd when the console can be drawn on it live:
// a terminal whose TERM is set and not "dumb" and whose window is at least 80x25.
// Empty for any other output, which gets the last screen when the run ends.
std::optional<int> live_terminal_rows(int fd);

class TerminalMirror final : public ConsoleView {
 public:
  // Draws console on fd, a terminal of terminal_rows rows (25 or more). utf8: the
  // terminal shows UTF-8, so every byte goes as its code page 437 glyph; otherwise as
  // printable ASCII or "?".
  TerminalMirror(const Console& console, int fd, bool utf8, int terminal_rows);

  void on_clear() override;
  void on_go_to(int col, int row) override;
  void on_clear_to_eol() override;
  void on_text(std::string_view bytes) override;
  void on_end_line() override;
  void on_scroll() override;
  void on_bell() override;

  // Sends what is waiting. Text is held until the console next moves, clears, ends a
  // line or rings, so a progress count costs one write, not one per piece of it.
  void flush();

  // At the end of the run: everything sent, and the terminal's cursor at column 1 of
  // the row below the last row used, where the shell's prompt will go.
  void finish();

 private:
  void start_drawing();
  void draw_all_rows();
  void move_to(int col, int row);
  void append_cells(int row, int from_col, int count);

  const Console& console_;
  int fd_;
  bool utf8_;
  int terminal_rows_;
  bool drawing_ = false;      // the first clear came: the terminal shows the grid
  bool redraw_due_ = false;   // the console scrolled since the rows were last drawn
  bool bell_sent_ = false;
  // Where the terminal's cursor is, 0 when not known (after a glyph in column 80).
  int term_col_ = 0;
  int term_row_ = 0;
  std::string pending_;
};

}  // namespace vk
