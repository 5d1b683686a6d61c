#include "record.h"

#include <cstring>

namespace kv {
namespace {

// The bytes that end a text field of the BBS: one every 8 bytes from 14 to 70, then
// eleven more. A field the BBS left unterminated is thus ended within its place.
constexpr std::array<std::size_t, 19> terminators = {
    14, 22, 30, 38, 46, 54, 62, 70, 89, 102, 163, 194, 207, 220, 232, 245, 260, 276, 289};

constexpr std::size_t bounded_long_offset = 294;  // 0 .. 100000, else 0
constexpr std::size_t bounded_byte_a = 261;       // 4 .. 50, else 25
constexpr std::size_t bounded_byte_b = 263;       // 0 .. 9, else 1

std::int8_t signed_byte(unsigned char b) { return static_cast<std::int8_t>(b); }

}  // namespace

std::int32_t get_int32(const inf_record& record, std::size_t offset) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v |= std::uint32_t{record[offset + i]} << (8 * i);
  return static_cast<std::int32_t>(v);
}

void put_int32(inf_record& record, std::size_t offset, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) record[offset + i] = static_cast<unsigned char>(v >> (8 * i));
}

std::int32_t time_of_last_use(const inf_record& record) {
  return get_int32(record, last_use_offset);
}

std::string_view call_sign_text(const inf_record& record) {
  const void* zero = std::memchr(record.data(), 0, record.size());
  const std::size_t length =
      zero == nullptr ? record.size()
                      : static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - record.data());
  return {reinterpret_cast<const char*>(record.data()), length};
}

void check(inf_record& record) {
  for (std::size_t offset : terminators) record[offset] = 0;
  const std::int32_t value = get_int32(record, bounded_long_offset);
  if (value < 0 || value > 100000) put_int32(record, bounded_long_offset, 0);
  const std::int8_t a = signed_byte(record[bounded_byte_a]);
  if (a < 4 || a > 50) record[bounded_byte_a] = 25;
  const std::int8_t b = signed_byte(record[bounded_byte_b]);
  if (b < 0 || b > 9) record[bounded_byte_b] = 1;
}

}  // namespace kv
