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

// Plain decimal text of a value: no blanks, "-" for a negative value.
using NumberText = Text<20>;
NumberText decimal(std::int64_t value);

}  // namespace vk
