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
  line.raw_line = raw.substr(0, 255);
  line.stamp = copy(raw, 1, 10);
  // Only the low 8 bits of the channel's number remain.
  line.channel = static_cast<std::uint8_t>(static_cast<std::uint32_t>(two_digit_number(copy(raw, 11, 2))) & 0xFFu);
  // The code: the characters from column 13 before the first blank (to the end of the
  // line when there is none), at most four; the text: at most 78 characters after that
  // blank.
  const std::size_t blank = raw.find(' ');
  if (blank == std::string_view::npos) {
    line.code = copy(raw, 13, 4);
    line.text = {};
  } else {
    line.code = copy(raw, 13, std::min<long>(4, static_cast<long>(blank) - 12));
    line.text = raw.substr(blank + 1, 78);
  }
}

}  // namespace vk
