/*
 * Turns field text into a signed 32-bit number, and a number into decimal text. Neither function
 * reports an error: text that cannot be read gives 0, which a caller cannot tell from a real zero.
 */
#include "number.h"

namespace vk {

std::int32_t to_number(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == s.size()) return 0;
  // The magnitude may reach 2^31 only for a negative value.
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  std::int64_t value = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return 0;
    }
    value = value * base + digit;
    // Testing after each digit keeps value within 2^31, so the next step cannot overflow 64 bits
    // however many digits follow: "2147483648" gives 0, "-2147483648" is kept.
    if (value > limit) return 0;
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

NumberText decimal(std::int64_t value) {
  // The longest result, the lowest value with its sign, has 20 characters, which also just fills a
  // NumberText.
  char buf[24];
  char* const end = buf + sizeof buf;
  char* p = end;
  // Work on the unsigned magnitude so that the lowest value has no overflow.
  std::uint64_t mag = value < 0 ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
  do {
    *--p = static_cast<char>('0' + mag % 10);
    mag /= 10;
  } while (mag != 0);
  if (value < 0) *--p = '-';
  return NumberText(std::string_view(p, static_cast<std::size_t>(end - p)));
}

}  // namespace vk
