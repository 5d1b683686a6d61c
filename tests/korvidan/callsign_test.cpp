// Call-sign validation and the ordered list of kept call signs.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "callsign.h"
#include "kv_test_util.h"
#include "test_support.h"

namespace {

// Builds a record whose text ends in a zero byte and whose remaining bytes are all z, so a write
// past the text shows up in a comparison. The text must be shorter than the record, because the
// zero goes at index call_text.size().
kv::inf_record record_with(const std::string& call_text) {
  kv::inf_record r{};
  r.fill('z');
  std::memcpy(r.data(), call_text.data(), call_text.size());
  r[call_text.size()] = 0;
  return r;
}

struct CallCase {
  const char* text;
  bool valid;
  const char* after;  // the call-sign text as the validation leaves it
};

// Test names show the other bytes as \xNN, so each case keeps a readable name.
void PrintTo(const CallCase& c, std::ostream* os) {
  static const char hex[] = "0123456789ABCDEF";
  *os << '"';
  for (const char* p = c.text; *p != '\0'; ++p) {
    // The shift and mask need an unsigned value: where char is signed, 0x82 would be negative and
    // hex[b >> 4] would index before the table. As it is, 0x82 gives the digits 8 and 2. A space
    // (0x20) is escaped too.
    const auto b = static_cast<unsigned char>(*p);
    if (b > 0x20 && b < 0x7F) {
      *os << *p;
    } else {
      *os << "\\x" << hex[b >> 4] << hex[b & 15];
    }
  }
  *os << '"';
}

class CallSign : public ::testing::TestWithParam<CallCase> {};

TEST_P(CallSign, ValidatesAndUpperCasesUpToTheFirstOtherCharacter) {
  const CallCase c = GetParam();
  kv::inf_record r = record_with(c.text);
  const kv::inf_record before = r;
  EXPECT_EQ(kv::upper_case_and_validate_call_sign(r), c.valid);
  EXPECT_EQ(std::string(kv::call_sign_text(r)), c.after);
  // Nothing past the call-sign text changes.
  for (std::size_t i = std::strlen(c.text); i < r.size(); ++i) ASSERT_EQ(r[i], before[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CallSign,
    ::testing::Values(
        // length 3 to 6
        CallCase{"q1abc", true, "Q1ABC"}, CallCase{"Q1ABCD", true, "Q1ABCD"},
        CallCase{"q1abcde", false, "Q1ABCDE"}, CallCase{"Q1A", true, "Q1A"},
        CallCase{"Q1", false, "Q1"}, CallCase{"1A", false, "1A"}, CallCase{"", false, ""},
        // one or two digits, anywhere but last
        CallCase{"QABCD", false, "QABCD"}, CallCase{"Q1B", true, "Q1B"}, CallCase{"QA12C", true, "QA12C"},
        CallCase{"1AB", true, "1AB"}, CallCase{"12AB", true, "12AB"}, CallCase{"123AB", false, "123AB"},
        CallCase{"Q12A3B", false, "Q12A3B"}, CallCase{"Q1A2B3", false, "Q1A2B3"},
        CallCase{"QA12", false, "QA12"}, CallCase{"qab1", false, "QAB1"},
        // letters are the 26 ASCII letters in either case; the rest stops the walk
        CallCase{"q1aB", true, "Q1AB"}, CallCase{"q1ab-2", false, "Q1AB-2"},
        CallCase{"q1 ab", false, "Q1 ab"}, CallCase{"q1\x82" "b", false, "Q1\x82" "b"},
        CallCase{"q1\xE1", false, "Q1\xE1"}, CallCase{"q1@b", false, "Q1@b"},
        CallCase{"q1[b", false, "Q1[b"}, CallCase{"q1`b", false, "Q1`b"}, CallCase{"q1{b", false, "Q1{b"},
        CallCase{"q/1ab", false, "Q/1ab"}, CallCase{"q:1ab", false, "Q:1ab"},
        CallCase{"q1\tab", false, "Q1\tab"}),
    testing_support::named_by([](const CallCase& c) { return std::string(c.text); }));

TEST(CallSignLong, RecordWithoutZeroIsOneLongInvalidCallSignAndNothingBeyondIsRead) {
  kv::inf_record r{};
  r.fill('k');
  EXPECT_FALSE(kv::upper_case_and_validate_call_sign(r));
  EXPECT_EQ(std::string(kv::call_sign_text(r)), std::string(298, 'K'));
}

TEST(CallSignLong, LengthIsNotCountedInASmallWrappingCounter) {
  // 260 letters and digits: a counter of 8 bits would see 4 and take it as valid.
  kv::inf_record r{};
  r.fill(0);
  for (std::size_t i = 0; i < 260; ++i) r[i] = 'A';
  r[1] = '1';
  EXPECT_FALSE(kv::upper_case_and_validate_call_sign(r));
}

// A fresh list, with the console on a temporary file.
class ListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kv::start_list(list_);
    file_ = std::tmpfile();
    console_ = std::make_unique<kv::Console>(fileno(file_), kv::Output::bytes);
  }
  void TearDown() override {
    console_.reset();
    std::fclose(file_);
  }
  std::string output() {
    console_->flush();
    return kvtest::read_fd(fileno(file_));
  }
  std::vector<std::pair<std::string, std::int32_t>> list() {
    kv::order_list(list_);
    std::vector<std::pair<std::string, std::int32_t>> v;
    for (const kv::call_node& n : list_.nodes) {
      v.emplace_back(std::string(n.call_sign, ::strnlen(n.call_sign, sizeof n.call_sign)), n.record_number);
    }
    return v;
  }
  kv::Console& out() { return *console_; }

  kv::CallList list_;

 private:
  std::FILE* file_ = nullptr;
  std::unique_ptr<kv::Console> console_;
};

using Entries = std::vector<std::pair<std::string, std::int32_t>>;

TEST_F(ListTest, DigitsComeBeforeLettersAndShorterBeforeLonger) {
  kv::insere(list_, out(), "Q1B", 0);
  kv::insere(list_, out(), "Q1AB", 1);
  kv::insere(list_, out(), "Q1A", 2);
  kv::insere(list_, out(), "Q12A", 5);
  EXPECT_EQ(list(), (Entries{{"Q12A", 5}, {"Q1A", 2}, {"Q1AB", 1}, {"Q1B", 0}}));
  EXPECT_EQ(output(), "Ins\x8Are <Q1B>\nIns\x8Are <Q1AB>\nIns\x8Are <Q1A>\nIns\x8Are <Q12A>\n");
  EXPECT_EQ(list_.nbindic, 4);
  EXPECT_EQ(list_.rejet, 0);
}

TEST_F(ListTest, DuplicateIsReportedCountedAndNotAllocated) {
  kv::insere(list_, out(), "Q1B", 0);
  kv::insere(list_, out(), "Q1A", 1);
  const long allocated = list_.allocations;
  kv::insere(list_, out(), "Q1A", 7);
  EXPECT_EQ(list_.allocations, allocated);
  EXPECT_EQ(list(), (Entries{{"Q1A", 1}, {"Q1B", 0}}));
  EXPECT_EQ(output(), "Ins\x8Are <Q1B>\nIns\x8Are <Q1A>\nrej\x8Ate <Q1A> : deja insere\n");
  EXPECT_EQ(list_.nbindic, 2);
  EXPECT_EQ(list_.rejet, 1);
}

TEST_F(ListTest, LowerCaseDuplicateIsCaughtAfterTheValidation) {
  kv::inf_record first = record_with("Q1A");
  kv::inf_record second = record_with("q1a");
  ASSERT_TRUE(kv::upper_case_and_validate_call_sign(first));
  kv::insere(list_, out(), kv::call_sign_text(first), 0);
  ASSERT_TRUE(kv::upper_case_and_validate_call_sign(second));
  kv::insere(list_, out(), kv::call_sign_text(second), 1);
  EXPECT_EQ(list(), (Entries{{"Q1A", 0}}));
  EXPECT_EQ(list_.rejet, 1);
}

TEST_F(ListTest, FullMemoryStopsBeforeTheInsertMessageAndLeavesTheListAlone) {
  kv::insere(list_, out(), "Q1B", 0);
  list_.failing_allocation = list_.allocations + 1;
  EXPECT_THROW(kv::insere(list_, out(), "Q1A", 1), kv::OutOfMemory);
  EXPECT_EQ(list(), (Entries{{"Q1B", 0}}));
  EXPECT_EQ(output(), "Ins\x8Are <Q1B>\n");
  EXPECT_EQ(list_.nbindic, 1);
}

// The index against the plain rule: many call signs in a shuffled order, a third of them
// again; the list comes out as the sorted set of the first ones, and each repeat is
// reported as a duplicate where it comes.
TEST_F(ListTest, IndexFilesAsTheSortedListWould) {
  std::mt19937 random(7);
  const std::string chars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::set<std::string> model;
  std::map<std::string, std::int32_t> first_record;
  std::string expected;
  for (std::int32_t r = 0; r < 20000; ++r) {
    std::string c = "Q1";
    const std::size_t length = 3 + random() % 4;
    while (c.size() < length) c += chars[10 + random() % 26];
    if (model.insert(c).second) {
      first_record[c] = r;
      expected += "Ins\x8Are <" + c + ">\n";
    } else {
      expected += "rej\x8Ate <" + c + "> : deja insere\n";
    }
    kv::insere(list_, out(), c, r);
  }
  Entries want;
  for (const std::string& c : model) want.emplace_back(c, first_record[c]);
  EXPECT_EQ(list(), want);
  EXPECT_EQ(output(), expected);
  EXPECT_EQ(list_.nbindic, static_cast<std::int16_t>(model.size()));
}

TEST_F(ListTest, CountersWrapAsSigned16Bit) {
  kv::insere(list_, out(), "Q1A", 0);
  list_.nbindic = 32767;
  list_.rejet = 32767;
  kv::insere(list_, out(), "Q1A", 1);
  kv::insere(list_, out(), "Q1B", 2);
  EXPECT_EQ(list_.nbindic, -32768);
  EXPECT_EQ(list_.rejet, -32768);
}

// Call signs that a slip in the index's numbering of call signs would take for one
// another: a digit and a letter side by side in the numbering (9 and A), a last
// character against a carry into the one before it (F1AZ and F1B), and every character
// at one place. Each is a call sign of its own: all are kept, none is a duplicate.
TEST_F(ListTest, CallSignsThatDifferInOneCharacterAreAllKept) {
  std::vector<std::string> calls = {"F1AB", "F19B", "F1AZ", "F1B", "Q9A", "QA9A"};
  for (const char c : std::string("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ")) calls.push_back(std::string("K1") + c + "B");
  std::string expected;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    kv::insere(list_, out(), calls[i], static_cast<std::int32_t>(i));
    expected += "Ins\x8Are <" + calls[i] + ">\n";
  }
  EXPECT_EQ(output(), expected);
  EXPECT_EQ(list_.nbindic, static_cast<std::int16_t>(calls.size()));
  EXPECT_EQ(list_.rejet, 0);
  EXPECT_EQ(list().size(), calls.size());
}

}  // namespace
