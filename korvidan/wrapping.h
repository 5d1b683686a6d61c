#pragma once
// KORVIDAN's fixed-width arithmetic: its counters are signed 16-bit, record numbers and
// times signed 32-bit, and a sum or a difference that leaves the range wraps round as on
// the BBS, without undefined behaviour (computed unsigned, converted back).

#include <cstdint>

namespace kv {

inline std::int16_t plus_one(std::int16_t counter) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(counter) + 1U);
}

inline std::int32_t plus_one(std::int32_t value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + 1U);
}

inline std::int32_t wrapping_difference(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

}  // namespace kv
