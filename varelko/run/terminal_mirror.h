#pragma once
// The console drawn live on a terminal, as the run goes. Until the program first clears
// the screen it writes plain lines at the terminal's own cursor, so an error found while
// the configuration is read appears under the command that was typed. From the first
// clear on, the terminal shows the 80x25 console in its top rows, drawn with three
// VT100 sequences only (clear screen, cursor position, erase to end of line). A terminal
// of 24 rows shows the console's rows 1 to 24 until something is written on row 25, and
// rows 2 to 25 from then on, as a terminal that had scrolled once would. The terminal is
// never left to wrap or scroll by itself: rows are broken at column 80 here, and when
// the console scrolls its rows are drawn again.
//
// The console changes at every step of the run, far more often than anyone can read:
// the terminal is drawn at most 25 times a second, each time with the rows that differ
// from what it shows, and once more when the run ends, so it always ends on the final
// console exactly.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console.h"
#include "platform/terminal.h"

namespace vk {

// The fewest rows of a terminal drawn on live: the default window of most terminal
// programs is 80x24, one row short of the console.
constexpr int live_terminal_min_rows = 24;

// The number of rows of the terminal on fd when the console can be drawn on it live:
// a terminal whose TERM is set and not "dumb" and whose window is at least 80 columns
// by live_terminal_min_rows. Empty for any other output, which gets the last screen
// when the run ends.
std::optional<int> live_terminal_rows(int fd);

class TerminalMirror final : public ConsoleView {
 public:
  // A steady clock in nanoseconds; tests give their own.
  using Clock = std::int64_t (*)();
  static std::int64_t steady_clock_now();

  // The shortest time between two drawings while the run goes: 25 a second.
  static constexpr std::int64_t draw_interval_ns = 40'000'000;

  // Draws console on fd, a terminal of terminal_rows rows (live_terminal_min_rows or
  // more), its cells in form (a terminal's: UTF-8 glyphs, or printable ASCII and "?").
  TerminalMirror(const Console& console, int fd, platform::TextForm form, int terminal_rows,
                 Clock clock = steady_clock_now);

  void on_clear() override;
  void on_go_to(int col, int row) override;
  void on_clear_to_eol() override;
  void on_text(std::string_view bytes) override;
  void on_end_line() override;
  void on_scroll() override;
  void on_bell() override;

  // Shows the console now, whatever the time since the last drawing: plain lines sent,
  // or the terminal's rows made equal to the console's.
  void flush();

  // At the end of the run: the console shown, and the terminal's cursor at column 1 of
  // the row below the last row used, where the shell's prompt will go.
  void finish();

 private:
  void start_drawing();
  // A cell changed: the terminal is drawn if the last drawing is old enough.
  void changed() {
    if (--changes_to_clock_ > 0) return;
    read_clock();
  }
  void read_clock();
  [[gnu::noinline]] void draw();
  [[gnu::noinline]] void plain_text(std::string_view bytes);
  void draw_row(int terminal_row, const char* cells);
  void move_to(int col, int row);
  void append_cells(const char* cells, int count);
  void send();
  int shown_rows() const { return terminal_rows_ < Console::rows ? terminal_rows_ : Console::rows; }
  // The console row shown on terminal row 1.
  int first_shown_row() const { return lower_rows_written_ ? Console::rows - shown_rows() + 1 : 1; }

  const Console& console_;
  int fd_;
  platform::TextForm form_;
  int terminal_rows_;
  Clock clock_;
  std::int64_t interval_;
  std::int64_t last_draw_;
  // The progress counts change millions of times a second, far faster than the clock
  // ticks: while a reading finds the clock where the last one left it, it is read only
  // at every 2nd, 4th, ... up to every max_clock_stride-th change; once it has moved,
  // at every change again.
  static constexpr int max_clock_stride = 16;
  std::int64_t last_clock_;
  int clock_stride_ = 1;
  int changes_to_clock_ = 1;
  bool drawing_ = false;             // the first clear came: the terminal shows the grid
  bool lower_rows_written_ = false;  // a row below the terminal's last one was written
  bool bell_sent_ = false;
  // Where the terminal's cursor is, 0 when not known (after a glyph in column 80).
  int term_col_ = 0;
  int term_row_ = 0;
  // What the terminal's rows show while drawing: row t of the terminal holds shown_[t-1].
  char shown_[Console::rows][Console::columns];
  std::string pending_;
};

}  // namespace vk
