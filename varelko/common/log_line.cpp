#include "log_line.h"

#include <algorithm>

#include "number.h"
#include "text.h"

namespace vk {

void split_log_line(std::string_view raw, LogLine& line) {
  // Every leading byte of code 0 to 32 goes, each drop keeping at most the next 250
  // characters, so the first line of a pass (read without the end test) is split like
  // the same line in the pre-scan.
  while (!raw.empty() && static_cast<unsigned char>(raw[0]) <= 32) {
    raw = raw.substr(1, 250);
  }
  const char* p = raw.data();
  const std::size_t n = raw.size();
  line.raw_line = raw.substr(0, 255);
  line.stamp = std::string_view(p, n < 10 ? n : 10);
  line.channel = static_cast<std::uint8_t>(static_cast<std::uint32_t>(two_digit_number(copy(raw, 11, 2))) & 0xFFu);
  // The code: at most four characters from column 13, up to the first blank; the text:
  // at most 78 characters after that blank.
  const std::size_t blank = index_of_either(std::string_view(p, n), ' ', ' ');
  const std::size_t code_end = blank < n ? blank : n;
  line.code = code_end > 12 ? std::string_view(p + 12, std::min<std::size_t>(4, code_end - 12)) : std::string_view();
  if (blank + 1 < n) {
    line.text = std::string_view(p + blank + 1, std::min<std::size_t>(78, n - blank - 1));
  } else {
    line.text = {};
  }
}

bool fields_in_place(std::string_view raw) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  return raw.size() >= 13 && static_cast<unsigned char>(raw[0]) > 32 && digit(raw[10]) && digit(raw[11]);
}

}  // namespace vk
