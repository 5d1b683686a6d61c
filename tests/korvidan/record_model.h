#pragma once
// A plain reading of KORVIDAN's rules on INF.SYS, written apart from the program, against
// which the hostile tests and the fuzz target check what the program keeps and writes.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace kvmodel {

inline constexpr std::size_t record_size = 298;
inline constexpr std::int32_t age_limit = 15552000;  // 180 days

// The little-endian signed 32-bit value at offset at of a record.
inline std::int32_t get32(const std::string& r, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(r[at + i])) << (8 * i);
  return static_cast<std::int32_t>(v);
}

// The call sign of a record in upper case when it is well formed (3 to 6 letters and
// digits, one or two digits, no digit at its end); empty otherwise.
inline std::string valid_call(const std::string& r) {
  const std::string text = r.substr(0, r.find('\0'));
  std::string up;
  int digits = 0;
  for (const char c : text) {
    const bool digit = c >= '0' && c <= '9';
    if (!digit && !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return {};
    up += c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    digits += digit ? 1 : 0;
  }
  if (up.size() < 3 || up.size() > 6 || digits < 1 || digits > 2 || (up.back() >= '0' && up.back() <= '9')) return {};
  return up;
}

// A record as INF.NEW must hold it: the nineteen terminators at zero, the three bounded
// values brought back into their ranges, every other byte as it was.
inline std::string repaired(std::string r) {
  for (const std::size_t at : {14, 22, 30, 38, 46, 54, 62, 70, 89, 102, 163, 194, 207, 220, 232, 245, 260, 276, 289})
    r[at] = '\0';
  const std::int32_t v = get32(r, 294);
  if (v < 0 || v > 100000) r.replace(294, 4, std::string(4, '\0'));
  if (static_cast<signed char>(r[261]) < 4 || static_cast<signed char>(r[261]) > 50) r[261] = 25;
  if (static_cast<signed char>(r[263]) < 0 || static_cast<signed char>(r[263]) > 9) r[263] = 1;
  return r;
}

struct KeptRecord {
  std::size_t number;
  std::string bytes;  // as read from INF.SYS
};

// The records a run at time now keeps, by call sign (so in the order of INF.NEW): those
// used within the age limit whose call sign is well formed, the first of each call sign.
inline std::map<std::string, KeptRecord> kept_records(const std::string& sys, std::int32_t now) {
  std::map<std::string, KeptRecord> kept;
  const std::size_t records = sys.size() / record_size;
  for (std::size_t n = 0; n < records; ++n) {
    const std::string r = sys.substr(n * record_size, record_size);
    const auto age = static_cast<std::int32_t>(static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(get32(r, 222)));
    if (age > age_limit) continue;
    const std::string call = valid_call(r);
    if (!call.empty()) kept.emplace(call, KeptRecord{n, r});
  }
  return kept;
}

}  // namespace kvmodel
