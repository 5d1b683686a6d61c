/*
 * Gathers texts, user-file bytes and numbers in one fixed buffer. text and data pass through put,
 * which converts them unless the mode is bytes; number appends its digits directly. A full buffer
 * is written out by the next append.
 */
#include "console.h"

#include <algorithm>
#include <cstring>

#include "platform/files.h"

namespace kv {

void Console::append(char c) {
  if (used_ == sizeof buffer_) flush();
  buffer_[used_++] = c;
}

void Console::append(std::string_view bytes) {
  while (!bytes.empty()) {
    // Leaves at least one byte free, so n is never 0 and the loop ends.
    if (used_ == sizeof buffer_) flush();
    const std::size_t n = std::min(bytes.size(), sizeof buffer_ - used_);
    std::memcpy(buffer_ + used_, bytes.data(), n);
    used_ += n;
    bytes.remove_prefix(n);
  }
}

void Console::put(std::string_view bytes, bool own) {
  // The bytes as they are, or in the output's form.
  if (mode_ == Output::bytes) return append(bytes);
  shown_.clear();
  if (own) {
    platform::append_text(shown_, bytes, mode_);
  } else {
    platform::append_cells(shown_, bytes, mode_);
  }
  append(shown_);
}

void Console::text(std::string_view own) { put(own, true); }
void Console::data(std::string_view bytes) { put(bytes, false); }

void Console::number(long value) {
  char digits[24];
  std::size_t n = 0;
  // In unsigned arithmetic, so the most negative value has its digits too.
  unsigned long magnitude = value < 0 ? 0UL - static_cast<unsigned long>(value)
                                      : static_cast<unsigned long>(value);
  // Lowest digit first, at least once so that 0 prints: -42 stores 2, 4 and is appended as -, 4,
  // 2.
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) append('-');
  while (n > 0) append(digits[--n]);
}

void Console::flush() {
  platform::write_all_ignoring_errors(fd_, std::string_view(buffer_, used_));
  // Emptied even after a failed write, since append counts on the room.
  used_ = 0;
}

}  // namespace kv
