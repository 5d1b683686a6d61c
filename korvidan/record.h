#pragma once
// The user record of INF.SYS: 298 bytes, no header, no separator. KORVIDAN reads the
// call sign and the time of last use, and repairs a few bytes of the BBS just before a
// record is written; every other byte goes from INF.SYS to INF.NEW unchanged.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kv {

inline constexpr std::size_t record_size = 298;
using inf_record = std::array<unsigned char, record_size>;

// The time of the user's last use of the BBS: seconds since 1 January 1970, signed
// 32-bit little-endian at offset 222.
inline constexpr std::size_t last_use_offset = 222;
std::int32_t time_of_last_use(const inf_record& record);

// The bytes that end a text field of the BBS: one every 8 bytes from 14 to 70, then
// eleven more. check() sets each to zero, so a field the BBS left unterminated is ended
// within its place.
inline constexpr std::array<std::size_t, 19> terminator_offsets = {
    14, 22, 30, 38, 46, 54, 62, 70, 89, 102, 163, 194, 207, 220, 232, 245, 260, 276, 289};

// The three bounded values check() brings back to their defaults when out of range: a
// signed 32-bit little-endian value at 294 (0 to 100000, else 0), and two signed bytes,
// at 261 (4 to 50, else 25) and at 263 (0 to 9, else 1).
struct BoundedField {
  std::size_t offset;
  std::int32_t low, high, fallback;
};
inline constexpr BoundedField bounded_long = {294, 0, 100000, 0};
inline constexpr BoundedField bounded_byte_a = {261, 4, 50, 25};
inline constexpr BoundedField bounded_byte_b = {263, 0, 9, 1};

// The call-sign text: the bytes from offset 0 up to the first zero byte; a record
// without any zero byte is all call sign. Never reaches beyond the record.
std::string_view call_sign_text(const inf_record& record);

// Repairs the record in place: the nineteen bytes that end text fields of the BBS are
// forced to zero and the three bounded values are brought back to their defaults when
// out of range. No other byte is touched.
void check(inf_record& record);

// Little-endian signed 32-bit values inside a record.
std::int32_t get_int32(const inf_record& record, std::size_t offset);
void put_int32(inf_record& record, std::size_t offset, std::int32_t value);

}  // namespace kv
