#pragma once
// Number conversion for the channel, the stamp fields and the message sizes, and the
// decimal form of a number.

#include <cstdint>
#include <string_view>

#include "text.h"

namespace vk {

// Leading blanks (code 32) are skipped, then an optional "+" or "-", then decimal
// digits or "$" and hexadecimal digits. Anything else, no digit at all, or a value
// outside signed 32 bits gives 0.
std::int32_t to_number(std::string_view s);

// The same for a field of two characters, the stamp's hour, minute and second: two
// digits, as nearly every stamp holds, are read at once.
inline std::int32_t two_digit_number(std::string_view s) {
  if (s.size() == 2 && s[0] >= '0' && s[0] <= '9' && s[1] >= '0' && s[1] <= '9') {
    return (s[0] - '0') * 10 + (s[1] - '0');
  }
  return to_number(s);
}

// Plain decimal text of a value: no blanks, "-" for a negative value.
using NumberText = Text<20>;
NumberText decimal(std::int64_t value);

}  // namespace vk
