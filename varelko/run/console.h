#pragma once
// The 80x25 text console VARELKO writes on: a grid of byte cells with a cursor. The
// grid is the truth; what reaches standard output is drawn from it (final_screen) or
// mirrored live by a ConsoleView.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vk {

// Something that shows the console as it changes (the live terminal mirror).
class ConsoleView {
 public:
  virtual ~ConsoleView() = default;
  virtual void on_clear() = 0;
  virtual void on_go_to(int col, int row) = 0;
  virtual void on_clear_to_eol() = 0;
  virtual void on_text(std::string_view bytes) = 0;
  virtual void on_end_line() = 0;
  virtual void on_scroll() = 0;
  virtual void on_bell() = 0;
};

class Console {
 public:
  static constexpr int columns = 80;
  static constexpr int rows = 25;

  Console();

  void clear_screen();
  void go_to(int col, int row) {
    if (col < 1 || col > columns || row < 1 || row > rows) return;
    col_ = col;
    row_ = row;
    if (view_) view_->on_go_to(col, row);
  }
  void clear_to_end_of_row();
  void write_text(std::string_view bytes) {
    // The usual text ends within the row and leaves the cursor there.
    if (!bytes.empty() && bytes.size() <= static_cast<std::size_t>(columns - col_)) {
      std::memcpy(&grid_[row_ - 1][col_ - 1], bytes.data(), bytes.size());
      if (view_) view_->on_text(bytes);
      col_ += static_cast<int>(bytes.size());
      return;
    }
    write_across_rows(bytes);
  }
  void end_line();
  void bell();

  // Only the program's own line ends and the bell are controls: every data byte,
  // control codes included, is a cell.
  char cell(int col, int row) const { return grid_[row - 1][col - 1]; }
  // The columns cells of row, in order.
  const char* row_cells(int row) const { return grid_[row - 1]; }
  // The cells of row up to its last one that is not a blank (code 32); 0 for a blank row.
  int row_length(int row) const;
  int cursor_col() const { return col_; }
  int cursor_row() const { return row_; }

  void set_view(ConsoleView* view) { view_ = view; }

  // Rows 1 to the last non-blank row, each without its trailing blanks and followed by
  // a line feed, bytes as in the cells.
  std::string final_screen() const;

 private:
  void next_row();
  // write_text past its usual case: the text reaches the end of the row.
  void write_across_rows(std::string_view bytes);

  char grid_[rows][columns];
  int col_ = 1;
  int row_ = 1;
  ConsoleView* view_ = nullptr;
};

}  // namespace vk
