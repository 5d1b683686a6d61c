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

void Console::go_to(int col, int row) {
  if (col < 1 || col > columns || row < 1 || row > rows) return;
  col_ = col;
  row_ = row;
  if (view_) view_->on_go_to(col, row);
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

void Console::write_text(std::string_view bytes) {
  // The usual text ends within the row and leaves the cursor there.
  if (!bytes.empty() && bytes.size() <= static_cast<std::size_t>(columns - col_)) {
    std::memcpy(&grid_[row_ - 1][col_ - 1], bytes.data(), bytes.size());
    if (view_) view_->on_text(bytes);
    col_ += static_cast<int>(bytes.size());
    return;
  }
  while (!bytes.empty()) {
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
  if (view_) view_->on_end_line();
  next_row();
}

void Console::bell() {
  bell_rung_ = true;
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
  std::string out;
  for (int r = 1; r <= last; ++r) {
    out.append(grid_[r - 1], static_cast<std::size_t>(row_length(r)));
    out.push_back('\n');
  }
  return out;
}

}  // namespace vk
