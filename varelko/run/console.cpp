/*
 * Applies each console operation to the grid and reports it to the view, if one is set. The cursor
 * counts from 1 and is back inside the grid when a public call returns. Long text is cut at row
 * ends, and next_row scrolls once the last row is full.
 */
#include "console.h"

#include <cstring>

namespace vk {

Console::Console() { std::memset(grid_, ' ', sizeof grid_); }

void Console::clear_screen() {
  std::memset(grid_, ' ', sizeof grid_);
  col_ = 1;
  row_ = 1;
  if (view_) view_->on_clear();
}

void Console::clear_to_end_of_row() {
  std::memset(&grid_[row_ - 1][col_ - 1], ' ', static_cast<std::size_t>(columns - col_ + 1));
  if (view_) view_->on_clear_to_eol();
}

void Console::next_row() {
  col_ = 1;
  if (row_ < rows) {
    ++row_;
    return;
  }
  std::memmove(grid_[0], grid_[1], sizeof grid_ - sizeof grid_[0]);
  std::memset(grid_[rows - 1], ' ', columns);
  if (view_) view_->on_scroll();
}

void Console::write_across_rows(std::string_view bytes) {
  while (!bytes.empty()) {
    // Ten bytes from column 75 have room for 6; the other 4 go on the next row and leave the
    // cursor in column 5.
    std::size_t room = static_cast<std::size_t>(columns - col_ + 1);
    std::size_t n = bytes.size() < room ? bytes.size() : room;
    std::memcpy(&grid_[row_ - 1][col_ - 1], bytes.data(), n);
    if (view_) view_->on_text(bytes.substr(0, n));
    bytes.remove_prefix(n);
    col_ += static_cast<int>(n);
    // Past column 80 the cursor goes at once to the start of the next row.
    if (col_ > columns) next_row();
  }
}

void Console::end_line() {
  // The view hears of the line end before any scroll that next_row causes.
  if (view_) view_->on_end_line();
  next_row();
}

void Console::bell() {
  if (view_) view_->on_bell();
}

int Console::row_length(int row) const {
  int len = columns;
  while (len > 0 && grid_[row - 1][len - 1] == ' ') --len;
  return len;
}

std::string Console::final_screen() const {
  int last = rows;
  while (last > 0 && row_length(last) == 0) --last;
  // Blank rows above the last filled one stay as bare line feeds.
  std::string out;
  for (int r = 1; r <= last; ++r) {
    out.append(grid_[r - 1], static_cast<std::size_t>(row_length(r)));
    out.push_back('\n');
  }
  return out;
}

}  // namespace vk
