#include "console.h"

#include <unistd.h>

#include "platform/cp437.h"
#include "platform/files.h"

namespace kv {

Output output_for(int fd) {
  if (platform::locale_is_utf8()) return Output::utf8;
  return ::isatty(fd) != 0 ? Output::ascii : Output::bytes;
}

void Console::append(char c) {
  if (used_ == sizeof buffer_) flush();
  buffer_[used_++] = c;
}

void Console::put(std::string_view bytes, bool own) {
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (mode_ == Output::bytes || (own && (c == '\n' || c == '\r'))) {
      append(c);
    } else if (mode_ == Output::ascii) {
      append(b >= 0x20 && b < 0x7F ? c : '?');
    } else {
      for (char g : platform::cp437_glyph(b)) append(g);
    }
  }
}

void Console::text(std::string_view own) { put(own, true); }
void Console::data(std::string_view bytes) { put(bytes, false); }

void Console::number(long value) {
  char digits[24];
  std::size_t n = 0;
  // In unsigned arithmetic, so the most negative value has its digits too.
  unsigned long magnitude = value < 0 ? 0UL - static_cast<unsigned long>(value)
                                      : static_cast<unsigned long>(value);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) append('-');
  while (n > 0) append(digits[--n]);
}

void Console::flush() {
  platform::write_all_ignoring_errors(fd_, std::string_view(buffer_, used_));
  used_ = 0;
}

}  // namespace kv
