#include "terminal_mirror.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "glyphs.h"
#include "screen_output.h"

namespace vk {
namespace {

constexpr std::string_view clear_sequence = "\x1b[H\x1b[2J";
constexpr std::string_view erase_to_end = "\x1b[K";
constexpr std::string_view line_end = "\r\n";

void append_number(std::string& out, int n) {
  char digits[12];
  int len = 0;
  do {
    digits[len++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0 && len < 11);
  while (len > 0) out.push_back(digits[--len]);
}

}  // namespace

std::optional<int> live_terminal_rows(int fd) {
  if (!::isatty(fd)) return std::nullopt;
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0) return std::nullopt;
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return std::nullopt;
  if (size.ws_col < Console::columns || size.ws_row < Console::rows) return std::nullopt;
  return static_cast<int>(size.ws_row);
}

TerminalMirror::TerminalMirror(const Console& console, int fd, bool utf8, int terminal_rows)
    : console_(console), fd_(fd), utf8_(utf8), terminal_rows_(terminal_rows) {}

void TerminalMirror::move_to(int col, int row) {
  if (col == term_col_ && row == term_row_) return;
  pending_.append("\x1b[");
  append_number(pending_, row);
  pending_.push_back(';');
  append_number(pending_, col);
  pending_.push_back('H');
  term_col_ = col;
  term_row_ = row;
}

void TerminalMirror::append_cells(int row, int from_col, int count) {
  for (int c = from_col; c < from_col + count; ++c) {
    const char cell = console_.cell(c, row);
    append_for_terminal(pending_, std::string_view(&cell, 1), utf8_);
  }
  term_col_ += count;
  // A glyph in the last column leaves a terminal about to wrap: the next output must
  // place the cursor itself.
  if (term_col_ > Console::columns) term_col_ = term_row_ = 0;
}

void TerminalMirror::draw_all_rows() {
  for (int r = 1; r <= Console::rows; ++r) {
    const int len = console_.row_length(r);
    move_to(1, r);
    append_cells(r, 1, len);
    if (len < Console::columns) pending_.append(erase_to_end);
  }
  redraw_due_ = false;
}

void TerminalMirror::start_drawing() {
  pending_.append(clear_sequence);
  term_col_ = term_row_ = 1;
  drawing_ = true;
  redraw_due_ = false;
}

void TerminalMirror::on_clear() {
  start_drawing();
  flush();
}

void TerminalMirror::on_go_to(int, int) {
  // Plain lines have no fixed place on the terminal: a position is only meaningful on
  // the drawn grid, so a move before the first clear starts the drawing there.
  if (!drawing_) {
    start_drawing();
    draw_all_rows();
  }
  flush();
}

void TerminalMirror::on_clear_to_eol() {
  if (drawing_) {
    if (!redraw_due_) {
      move_to(console_.cursor_col(), console_.cursor_row());
      pending_.append(erase_to_end);
    }
  } else {
    pending_.append(erase_to_end);
  }
  flush();
}

void TerminalMirror::on_text(std::string_view bytes) {
  // The console hands over one piece of a row at a time, the cells already written and
  // its cursor still at the piece's first cell.
  const int col = console_.cursor_col();
  const int row = console_.cursor_row();
  const int count = static_cast<int>(bytes.size());
  if (drawing_) {
    if (redraw_due_) return;  // the coming redraw shows these cells
    move_to(col, row);
    append_cells(row, col, count);
    return;
  }
  append_for_terminal(pending_, bytes, utf8_);
  // The console goes on at the next row after column 80; the terminal is told so.
  if (col + count > Console::columns) pending_.append(line_end);
}

void TerminalMirror::on_end_line() {
  if (!drawing_) pending_.append(line_end);
  flush();
}

void TerminalMirror::on_scroll() {
  // Plain lines scroll with the terminal, as a line end at its bottom does.
  if (drawing_) redraw_due_ = true;
}

void TerminalMirror::on_bell() {
  if (bell_sent_) return;
  bell_sent_ = true;
  pending_.push_back('\a');
  flush();
}

void TerminalMirror::flush() {
  if (redraw_due_) draw_all_rows();
  write_all_ignoring_errors(fd_, pending_);
  pending_.clear();
}

void TerminalMirror::finish() {
  if (!drawing_) {
    if (console_.cursor_col() != 1) pending_.append(line_end);
    flush();
    return;
  }
  if (redraw_due_) draw_all_rows();
  int last = Console::rows;
  while (last > 0 && console_.row_length(last) == 0) --last;
  if (last < terminal_rows_) {
    move_to(1, last + 1);
  } else {
    // The grid fills the whole terminal: one line end makes the row below, as a
    // terminal does once the run is over.
    move_to(1, terminal_rows_);
    pending_.append(line_end);
  }
  flush();
}

}  // namespace vk
