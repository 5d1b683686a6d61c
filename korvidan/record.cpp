/*
 * Works on the record's raw bytes by fixed offsets. Values are assembled byte by byte, so neither
 * the host's byte order nor alignment matters, and check() writes a bounded field only when its
 * value is out of range.
 */
#include "record.h"

#include <cstring>

namespace kv {
namespace {

// A byte of 0x80 or more counts as negative: 0xC8 is -56, below both low bounds, so bound_byte
// replaces it.
std::int8_t signed_byte(unsigned char b) { return static_cast<std::int8_t>(b); }

void bound_byte(inf_record& record, const BoundedField& f) {
  const std::int8_t v = signed_byte(record[f.offset]);
  if (v < f.low || v > f.high) record[f.offset] = static_cast<unsigned char>(f.fallback);
}

}  // namespace

std::int32_t get_int32(const inf_record& record, std::size_t offset) {
  std::uint32_t v = 0;
  // Widened to unsigned before the shift, so a top byte of 0x80 or more never overflows a signed
  // int. A0 86 01 00 gives 0x186A0, 100000.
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

// The view points into the record itself, so it must not outlive it.
std::string_view call_sign_text(const inf_record& record) {
  const void* zero = std::memchr(record.data(), 0, record.size());
  const std::size_t length =
      zero == nullptr ? record.size()
                      : static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - record.data());
  return {reinterpret_cast<const char*>(record.data()), length};
}

void check(inf_record& record) {
  for (std::size_t offset : terminator_offsets) record[offset] = 0;
  const std::int32_t value = get_int32(record, bounded_long.offset);
  if (value < bounded_long.low || value > bounded_long.high) put_int32(record, bounded_long.offset, bounded_long.fallback);
  bound_byte(record, bounded_byte_a);
  bound_byte(record, bounded_byte_b);
}

}  // namespace kv
