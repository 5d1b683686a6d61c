#include "terminal_mirror.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/terminal.h"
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
  if (!platform::is_terminal(fd)) return std::nullopt;
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0) return std::nullopt;
  const std::optional<platform::WindowSize> size = platform::window_size(fd);
  if (!size || size->columns < Console::columns || size->rows < live_terminal_min_rows) return std::nullopt;
  return size->rows;
}

namespace {

// The clock is read as often as the console changes, or nearly, so it must cost next to
// nothing: the coarse one. It moves by whole ticks, so a drawing waits one tick more than
// the interval, and two drawings are never nearer than the interval.
constexpr clockid_t drawing_clock = CLOCK_MONOTONIC_COARSE;

std::int64_t drawing_clock_tick() {
  timespec res{};
  if (::clock_getres(drawing_clock, &res) != 0) return 10'000'000;
  return static_cast<std::int64_t>(res.tv_sec) * 1'000'000'000 + res.tv_nsec;
}

}  // namespace

std::int64_t TerminalMirror::steady_clock_now() {
  timespec now{};
  ::clock_gettime(drawing_clock, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

TerminalMirror::TerminalMirror(const Console& console, int fd, platform::TextForm form, int terminal_rows,
                               Clock clock)
    : console_(console),
      fd_(fd),
      form_(form),
      terminal_rows_(terminal_rows),
      clock_(clock),
      interval_(draw_interval_ns + (clock == steady_clock_now ? drawing_clock_tick() : 0)),
      // The first change after the first clear is drawn at once.
      last_draw_(clock() - interval_),
      last_clock_(last_draw_) {
  std::memset(shown_, ' ', sizeof shown_);
}

void TerminalMirror::read_clock() {
  const std::int64_t now = clock_();
  if (now == last_clock_) {
    if (clock_stride_ < max_clock_stride) clock_stride_ *= 2;
  } else {
    clock_stride_ = 1;
  }
  last_clock_ = now;
  changes_to_clock_ = clock_stride_;
  if (now - last_draw_ >= interval_) draw();
}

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

void TerminalMirror::append_cells(const char* cells, int count) {
  platform::append_cells(pending_, std::string_view(cells, static_cast<std::size_t>(count)), form_);
  term_col_ += count;
  // A glyph in the last column leaves a terminal about to wrap: the next output must
  // place the cursor itself.
  if (term_col_ > Console::columns) term_col_ = term_row_ = 0;
}

// Makes terminal row t show cells (a console row): from the first cell that differs to
// the last, or to the end of the row with an erase where the console's row is blank.
void TerminalMirror::draw_row(int t, const char* cells) {
  char* shown = shown_[t - 1];
  int first = 0;
  while (first < Console::columns && shown[first] == cells[first]) ++first;
  if (first == Console::columns) return;
  int last = Console::columns - 1;
  while (shown[last] == cells[last]) --last;
  int length = Console::columns;
  while (length > 0 && cells[length - 1] == ' ') --length;
  move_to(first + 1, t);
  if (last >= length) {
    if (length > first) append_cells(cells + first, length - first);
    pending_.append(erase_to_end);
  } else {
    append_cells(cells + first, last + 1 - first);
  }
  std::memcpy(shown, cells, Console::columns);
}

void TerminalMirror::draw() {
  const int top = first_shown_row();
  for (int t = 1; t <= shown_rows(); ++t) draw_row(t, console_.row_cells(top + t - 1));
  send();
  last_draw_ = clock_();
}

void TerminalMirror::send() {
  write_all_ignoring_errors(fd_, pending_);
  pending_.clear();
}

void TerminalMirror::start_drawing() {
  pending_.append(clear_sequence);
  std::memset(shown_, ' ', sizeof shown_);
  term_col_ = term_row_ = 1;
  drawing_ = true;
}

void TerminalMirror::on_clear() {
  if (!drawing_) start_drawing();
  changed();
}

void TerminalMirror::on_go_to(int, int) {
  // Plain lines have no fixed place on the terminal: a position is only meaningful on
  // the drawn grid, so a move before the first clear starts the drawing there.
  if (!drawing_) {
    start_drawing();
    draw();
  }
}

void TerminalMirror::on_clear_to_eol() {
  if (drawing_) {
    changed();
    return;
  }
  pending_.append(erase_to_end);
  send();
}

void TerminalMirror::on_text(std::string_view bytes) {
  // The console hands over one piece of a row at a time, its cursor still at the
  // piece's first cell. Every progress count comes this way: the rest is out of line.
  if (!drawing_) return plain_text(bytes);
  if (console_.cursor_row() > terminal_rows_) lower_rows_written_ = true;
  changed();
}

void TerminalMirror::plain_text(std::string_view bytes) {
  platform::append_cells(pending_, bytes, form_);
  // The console goes on at the next row after column 80; the terminal is told so.
  if (console_.cursor_col() + static_cast<int>(bytes.size()) > Console::columns) pending_.append(line_end);
}

void TerminalMirror::on_end_line() {
  if (drawing_) return;
  pending_.append(line_end);
  send();
}

void TerminalMirror::on_scroll() {
  // Plain lines scroll with the terminal, as a line end at its bottom does.
  if (drawing_) changed();
}

void TerminalMirror::on_bell() {
  if (bell_sent_) return;
  bell_sent_ = true;
  // The bell tells that the run is over: what it closes is on the terminal first.
  if (drawing_) draw();
  pending_.push_back('\a');
  send();
}

void TerminalMirror::flush() {
  if (drawing_) {
    draw();
  } else {
    send();
  }
}

void TerminalMirror::finish() {
  if (!drawing_) {
    if (console_.cursor_col() != 1) pending_.append(line_end);
    send();
    return;
  }
  draw();
  int last = Console::rows;
  while (last > 0 && console_.row_length(last) == 0) --last;
  // The last row used, counted on the terminal (0 when none of its rows is used).
  const int last_t = last < first_shown_row() ? 0 : last - first_shown_row() + 1;
  if (last_t < terminal_rows_) {
    move_to(1, last_t + 1);
  } else {
    // The console fills the whole terminal: one line end makes the row below, as a
    // terminal does once the run is over.
    move_to(1, terminal_rows_);
    pending_.append(line_end);
  }
  send();
}

}  // namespace vk
