/*
 * Pins down the text and number helpers at their edges: fixed-capacity strings, 1-based substring
 * and search, byte order, and conversion between decimal text and integers. Conversion is driven
 * by a table of cases, the rest by direct calls. The progress counter is checked against decimal
 * itself, so a fault in decimal could show up in both tests.
 */
#include <gtest/gtest.h>

#include "common/number.h"
#include "common/text.h"
#include "run/shown_count.h"
#include "test_support.h"

namespace vk {
namespace {

TEST(Text, KeepsItsFirstCharacters) {
  Text<6> t = "Q1ABCDEF";
  EXPECT_EQ(t.view(), "Q1ABCD");
  t.append("XYZ");
  EXPECT_EQ(t.view(), "Q1ABCD");
  // A piece of the text itself.
  t = t.view().substr(2);
  // The source overlaps the destination here: dropping two of the six characters kept must leave
  // the other four intact.
  EXPECT_EQ(t.view(), "ABCD");
}

TEST(Text, OneBasedOperations) {
  EXPECT_EQ(copy("abcdef", 3, 2), "cd");
  // A start past the end, or a count of zero or less, gives an empty text; a count too large stops
  // at the end.
  EXPECT_EQ(copy("abc", 4, 2), "");
  EXPECT_EQ(copy("abc", 2, 0), "");
  EXPECT_EQ(copy("abc", 2, -1), "");
  EXPECT_EQ(copy("abc", 2, 99), "bc");
  EXPECT_EQ(pos("-", "Q1ABC-1"), 6u);
  EXPECT_EQ(pos("x", "abc"), 0u);
  // An empty text is found at 1, but only if the searched text has a character; 0 means not found.
  EXPECT_EQ(pos("", "abc"), 1u);
  EXPECT_EQ(pos("", ""), 0u);
  EXPECT_EQ(pos('-', "Q1ABC-1"), 6u);
  EXPECT_EQ(pos('-', "Q1ABC"), 0u);
  EXPECT_EQ(pos('-', ""), 0u);
}

TEST(Text, Order) {
  EXPECT_LT(text_compare("Q1A", "Q1AB"), 0);   // a prefix comes first
  EXPECT_LT(text_compare("Q12A", "Q1A"), 0);   // digits before capitals
  EXPECT_LT(text_compare("QZ", "Qa"), 0);      // capitals before small letters
  // 0x82 is 130, above 'z' at 122, but would be negative as a signed char and sort first.
  EXPECT_GT(text_compare("\x82", "z"), 0);     // bytes compare unsigned
  EXPECT_EQ(text_compare("ab", "ab"), 0);
  EXPECT_NE(text_compare("ab", "AB"), 0);
}

struct NumberCase {
  const char* text;
  std::int32_t value;
};

class NumberConversion : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberConversion, GivesTheValueOrZero) {
  EXPECT_EQ(to_number(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

// Leading blanks are skipped, while a trailing blank or a tab gives 0. The magnitude 2147483648 is
// accepted only with a minus sign, in decimal and in hexadecimal.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberConversion,
    ::testing::Values(NumberCase{"512", 512}, NumberCase{"  512", 512}, NumberCase{"512 ", 0},
                      NumberCase{"5a12", 0}, NumberCase{"", 0}, NumberCase{"   ", 0},
                      NumberCase{"+7", 7}, NumberCase{"-7", -7}, NumberCase{"-", 0},
                      NumberCase{"$1f", 31}, NumberCase{"$1F", 31}, NumberCase{"$", 0},
                      NumberCase{"-$10", -16}, NumberCase{"2147483647", 2147483647},
                      NumberCase{"2147483648", 0},
                      NumberCase{"-2147483648", -2147483647 - 1},
                      NumberCase{"$7FFFFFFF", 2147483647}, NumberCase{"$80000000", 0},
                      NumberCase{"-$80000000", -2147483647 - 1}, NumberCase{"99999999999999999999", 0},
                      NumberCase{"\t5", 0}, NumberCase{"0x10", 0}, NumberCase{"999999999", 999999999},
                      NumberCase{"0012", 12}, NumberCase{"1234567890", 1234567890}, NumberCase{"12:", 0}),
    testing_support::named_by([](const NumberCase& c) { return std::string(c.text); }));

TEST(Decimal, PlainText) {
  EXPECT_EQ(decimal(0).view(), "0");
  EXPECT_EQ(decimal(-125).view(), "-125");
  EXPECT_EQ(decimal(-2147483648LL).view(), "-2147483648");
}

// The progress count kept as text shows what decimal writes, followed by its text, at
// every step of 10 or 20 lines, across every carry up to seven digits.
TEST(ShownCount, ShowsTheDecimalCountAndItsText) {
  for (int tens : {1, 2}) {
    ShownCount shown(" / 123");
    std::int64_t count = 0;
    EXPECT_EQ(shown.view(), "0 / 123");
    // 120000 steps reach 1200000 by tens and 2400000 by twenties.
    for (int i = 0; i < 120000; ++i) {
      shown.add_tens(tens);
      count += 10 * tens;
      ASSERT_EQ(shown.view(), std::string(decimal(count).view()) + " / 123") << count;
    }
  }
  ShownCount shown(" ");
  // Nine steps of 90 make 810, with carries from steps larger than the loop above uses.
  for (int i = 0; i < 9; ++i) shown.add_tens(9);
  EXPECT_EQ(shown.view(), "810 ");
}

}  // namespace
}  // namespace vk
