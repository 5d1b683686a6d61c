#pragma once
// The progress count of a pass or of the pre-scan as the console shows it.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/number.h"
#include "common/plain_check.h"

namespace vk {

// A count of lines, a multiple of ten, as its decimal digits followed by a fixed text:
// what the progress writes every 10 or 20 lines, the count then followed by " / " and
// the line count, or by a blank. The digits are kept as text and only added to, so each
// showing changes its tens digit in place (seldom more) instead of writing the whole
// number anew. The view is decimal(count) followed by the text.
class ShownCount {
 public:
  explicit ShownCount(std::string_view after) {
    text_[digits_end] = '0';
    const std::size_t n = after.size() < sizeof text_ - digits_end - 1 ? after.size() : sizeof text_ - digits_end - 1;
    std::memcpy(text_ + digits_end + 1, after.data(), n);
    length_ = digits_end + 1 + n;
  }
  // Adds tens times ten (tens at most 9).
  void add_tens(int tens) {
#ifdef VK_CHECK_CACHES
    checked_count_ += 10 * tens;
#endif
    // Nearly always only the tens digit changes.
    if (first_ < digits_end && text_[digits_end - 1] + tens <= '9') {
      text_[digits_end - 1] = static_cast<char>(text_[digits_end - 1] + tens);
      return;
    }
    std::size_t i = digits_end;
    char carry = static_cast<char>(tens);
    while (carry != 0) {
      if (i == first_) {
        // One digit more; a 32-bit count has at most ten.
        if (first_ == 0) return;
        text_[--first_] = '0';
      }
      --i;
      text_[i] = static_cast<char>(text_[i] + carry);
      carry = 0;
      if (text_[i] > '9') {
        text_[i] = static_cast<char>(text_[i] - 10);
        carry = 1;
      }
    }
  }
  std::string_view view() const {
    const std::string_view shown(text_ + first_, length_ - first_);
    // The plain form: the decimal form of the count, before the text.
    VK_CHECK_PLAIN(shown.substr(0, digits_end + 1 - first_) == decimal(checked_count_).view(), "ShownCount");
    return shown;
  }

 private:
  static constexpr std::size_t digits_end = 11;  // the tens and above, before the last "0"
  char text_[64] = {};
  std::size_t first_ = digits_end;  // no digit yet: the count is 0
  std::size_t length_ = 0;
#ifdef VK_CHECK_CACHES
  std::int64_t checked_count_ = 0;
#endif
};

}  // namespace vk
