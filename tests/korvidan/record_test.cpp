// The user record: reading its call sign and time, and the repair before writing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "kv_test_util.h"
#include "record.h"
#include "test_support.h"

namespace {

// The nineteen bytes the BBS uses to end its text fields, as the record layout gives
// them, written here apart from the record's header that the repair reads.
const std::vector<std::size_t> terminator_offsets = {
    14, 22, 30, 38, 46, 54, 62, 70, 89, 102, 163, 194, 207, 220, 232, 245, 260, 276, 289};

// Copies exactly as many bytes as the record holds, so the string must be at least that long;
// anything past that is ignored.
kv::inf_record from(const std::string& bytes) {
  kv::inf_record r{};
  std::memcpy(r.data(), bytes.data(), r.size());
  return r;
}

// The length is passed explicitly because a record holds zero bytes, at which a plain C string
// would end.
std::string bytes_of(const kv::inf_record& r) {
  return std::string(reinterpret_cast<const char*>(r.data()), r.size());
}

TEST(Check, AllLettersARecordIsRepairedAtItsTwentyFiveBytesOnly) {
  kv::inf_record r{};
  // 65 puts all three bounded values out of range: it is above 50 at 261 and above 9 at 263, and
  // four of them at 294 read as 1094795585, above 100000. So 19 terminators, 4 bytes of the long
  // value and 2 single bytes change, 25 in all.
  r.fill(65);
  kv::check(r);
  std::set<std::size_t> zero(terminator_offsets.begin(), terminator_offsets.end());
  for (std::size_t i = 294; i < 298; ++i) zero.insert(i);
  for (std::size_t i = 0; i < r.size(); ++i) {
    unsigned char want = 65;
    if (zero.count(i) != 0) want = 0;
    if (i == 261) want = 25;
    if (i == 263) want = 1;
    EXPECT_EQ(r[i], want) << "offset " << i;
  }
}

struct Bound {
  std::size_t offset;
  int width;           // 1 or 4 bytes
  std::int64_t value;  // as stored (a byte from 0 to 255, or a signed 32-bit value)
  std::int64_t after;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the same namespace as Bound.
void PrintTo(const Bound& b, std::ostream* os) {
  *os << "offset" << b.offset << "_" << (b.value < 0 ? "minus" : "") << (b.value < 0 ? -b.value : b.value);
}

class CheckBounds : public ::testing::TestWithParam<Bound> {};

TEST_P(CheckBounds, KeepsTheLimitsAndReplacesWhatLiesOutside) {
  const Bound b = GetParam();
  kv::inf_record r = from(kvtest::sound_record("Q1A", 0, 2));
  if (b.width == 4) {
    kv::put_int32(r, b.offset, static_cast<std::int32_t>(b.value));
  } else {
    r[b.offset] = static_cast<unsigned char>(b.value);
  }
  // Taken after the value under test is stored, so that any later difference comes from check
  // alone.
  const kv::inf_record before = r;
  kv::check(r);
  if (b.width == 4) {
    EXPECT_EQ(kv::get_int32(r, b.offset), b.after);
  } else {
    EXPECT_EQ(r[b.offset], b.after);
  }
  // The bytes outside the field must not move: for offset 294 and width 4, that is all but 294 to
  // 297.
  for (std::size_t i = 0; i < r.size(); ++i) {
    if (i < b.offset || i >= b.offset + static_cast<std::size_t>(b.width)) {
      EXPECT_EQ(r[i], before[i]) << "offset " << i;
    }
  }
}

// Each range is tried at its ends and just beyond: 0 to 100000 at 294, else 0; 4 to 50 at 261,
// else 25; 0 to 9 at 263, else 1. Bytes from 128 up are negative when read as signed, and out of
// range either way.
INSTANTIATE_TEST_SUITE_P(
    Values, CheckBounds,
    ::testing::Values(Bound{294, 4, 100000, 100000}, Bound{294, 4, 0, 0}, Bound{294, 4, 1, 1},
                      Bound{294, 4, 100001, 0}, Bound{294, 4, -1, 0},
                      Bound{294, 4, INT32_MIN, 0}, Bound{294, 4, INT32_MAX, 0},
                      Bound{261, 1, 4, 4}, Bound{261, 1, 50, 50}, Bound{261, 1, 3, 25},
                      Bound{261, 1, 51, 25}, Bound{261, 1, 200, 25}, Bound{261, 1, 0, 25},
                      Bound{261, 1, 127, 25}, Bound{261, 1, 128, 25},
                      Bound{263, 1, 0, 0}, Bound{263, 1, 9, 9}, Bound{263, 1, 10, 1},
                      Bound{263, 1, 255, 1}, Bound{263, 1, 128, 1}, Bound{263, 1, 127, 1}),
    testing_support::named_by([](const Bound& b) { return "at" + std::to_string(b.offset) + "_" + std::to_string(b.value); }));

// The call sign is in lower case on purpose: check must not change it to upper case.
TEST(Check, SoundRecordIsWrittenAsRead) {
  for (int seed = 0; seed < 4; ++seed) {
    const std::string original = kvtest::sound_record("q1abc", 123456789, seed);
    kv::inf_record r = from(original);
    kv::check(r);
    EXPECT_EQ(bytes_of(r), original) << "seed " << seed;
  }
}

TEST(Check, TouchesOnlyItsOwnBytesAndIsIdempotent) {
  std::set<std::size_t> own(terminator_offsets.begin(), terminator_offsets.end());
  own.insert({261, 263, 294, 295, 296, 297});
  // The fixed seed gives the same records on each run with a given standard library, so a failure
  // can be repeated.
  std::mt19937 gen(1234);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 200; ++round) {
    kv::inf_record r{};
    for (auto& b : r) b = static_cast<unsigned char>(byte(gen));
    const kv::inf_record before = r;
    kv::check(r);
    for (std::size_t i = 0; i < r.size(); ++i) {
      if (own.count(i) == 0) {
        ASSERT_EQ(r[i], before[i]) << "offset " << i;
      }
    }
    // The call sign, the time of last use and the byte between the bounded ones stay.
    EXPECT_EQ(r[262], before[262]);
    // The replacements 0, 25 and 1 lie inside their own ranges, so a second pass must find nothing
    // to change.
    const kv::inf_record once = r;
    kv::check(r);
    ASSERT_EQ(r, once);
  }
}

TEST(Record, TimeOfLastUseIsSignedLittleEndianAt222) {
  kv::inf_record r{};
  r[222] = 0x01;
  r[223] = 0x02;
  r[224] = 0x03;
  r[225] = 0x04;
  EXPECT_EQ(kv::time_of_last_use(r), 0x04030201);
  r[222] = 0x00;
  r[223] = 0x00;
  r[224] = 0x00;
  // Only the top bit of the last byte is set, which is the sign bit.
  r[225] = 0x80;
  EXPECT_EQ(kv::time_of_last_use(r), INT32_MIN);
  r[222] = r[223] = r[224] = r[225] = 0xFF;
  EXPECT_EQ(kv::time_of_last_use(r), -1);
}

TEST(Record, CallSignTextEndsAtTheFirstZeroOrTheRecord) {
  kv::inf_record r{};
  // With no zero byte anywhere, only the record's size can end the text.
  r.fill('k');
  EXPECT_EQ(kv::call_sign_text(r), std::string(298, 'k'));
  // Two zeros, the later one set first: the lowest offset counts, so two letters remain.
  r[5] = 0;
  r[2] = 0;
  EXPECT_EQ(kv::call_sign_text(r), "kk");
  r[0] = 0;
  EXPECT_EQ(kv::call_sign_text(r), "");
}

}  // namespace
