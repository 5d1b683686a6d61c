// Code page 437 in UTF-8, and the locale test of both programs.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>

#include "platform/cp437.h"

namespace {

TEST(Cp437, EveryGlyphIsPrintableAndOnlyTheBlanksRepeat) {
  std::set<std::string> seen;
  for (int b = 0; b < 256; ++b) {
    const std::string g(platform::cp437_glyph(static_cast<unsigned char>(b)));
    ASSERT_FALSE(g.empty()) << b;
    const auto first = static_cast<unsigned char>(g[0]);
    // No C0 control, no DEL, no C1 control (U+0080..U+009F is C2 80..C2 9F).
    EXPECT_FALSE(first < 0x20 || first == 0x7F) << b;
    EXPECT_FALSE(g.size() == 2 && first == 0xC2 && static_cast<unsigned char>(g[1]) < 0xA0) << b;
    if (b != 0x00 && b != 0xFF) {
      EXPECT_TRUE(seen.insert(g).second) << b;
    }
  }
  EXPECT_EQ(platform::cp437_glyph(0x00), " ");
  EXPECT_EQ(platform::cp437_glyph(0xFF), " ");
  EXPECT_EQ(platform::cp437_glyph(0x82), "\xC3\xA9");  // é
  EXPECT_EQ(platform::cp437_glyph(0x01), "\xE2\x98\xBA");  // the smiling face
}

TEST(Cp437, DataKeepsItsControlBytesAndGivesNoBreakSpaceFor0xFF) {
  std::string out;
  platform::append_cp437_as_utf8(out, std::string_view("a\x01\x7F\x82\xFF", 5));
  EXPECT_EQ(out, "a\x01\x7F\xC3\xA9\xC2\xA0");
}

// Sets the three locale variables for one test and puts them back.
class Locale {
 public:
  Locale(const char* all, const char* ctype, const char* lang) {
    for (int i = 0; i < 3; ++i) {
      const char* old = std::getenv(names_[i]);
      if (old != nullptr) saved_[i] = old;
    }
    set(0, all);
    set(1, ctype);
    set(2, lang);
  }
  ~Locale() {
    for (int i = 0; i < 3; ++i) set(i, saved_[i] ? saved_[i]->c_str() : nullptr);
  }

 private:
  void set(int i, const char* v) {
    if (v == nullptr) {
      ::unsetenv(names_[i]);
    } else {
      ::setenv(names_[i], v, 1);
    }
  }
  const char* names_[3] = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::optional<std::string> saved_[3];
};

struct LocaleCase {
  const char* all;
  const char* ctype;
  const char* lang;
  bool utf8;
};

TEST(Locale, FirstNonEmptyVariableDecides) {
  const LocaleCase cases[] = {
      {nullptr, nullptr, "fr_FR.UTF-8", true},
      {"", "", "fr_FR.UTF-8", true},
      {"C", nullptr, "fr_FR.UTF-8", false},
      {nullptr, "en_US.utf8", "C", true},
      {"fr_FR.ISO-8859-1", "C.UTF-8", "C.UTF-8", false},
      {"", "POSIX", "fr_FR.UTF-8", false},
      {nullptr, nullptr, nullptr, false},
      {"C.Utf-8", nullptr, nullptr, true},
  };
  for (const LocaleCase& c : cases) {
    Locale l(c.all, c.ctype, c.lang);
    EXPECT_EQ(platform::locale_is_utf8(), c.utf8)
        << (c.all ? c.all : "-") << " " << (c.ctype ? c.ctype : "-") << " " << (c.lang ? c.lang : "-");
  }
}

}  // namespace

namespace {

// Each sequence fed whole: the characters it gives, "!" for a byte that cannot stand
// where it does (it is taken with the sequence it cuts), "+" when a sequence is left cut
// at its end.
std::string decoded(const std::string& bytes) {
  platform::Utf8Decoder d;
  std::string out;
  for (char b : bytes) {
    const int c = d.feed(static_cast<unsigned char>(b));
    if (c == platform::Utf8Decoder::invalid) {
      out += "!";
    } else if (c != platform::Utf8Decoder::more) {
      out += "U" + std::to_string(c) + " ";
    }
  }
  if (d.within()) out += "+";
  return out;
}

TEST(Utf8Decoder, TakesWellFormedUtf8Only) {
  const std::pair<std::string, std::string> cases[] = {
      {"a", "U97 "},
      {"\xC3\xA9", "U233 "},                 // é
      {"\xE2\x82\xAC", "U8364 "},            // €
      {"\xF0\x9F\x98\x80", "U128512 "},      // the four-byte form
      {"\xF4\x8F\xBF\xBF", "U1114111 "},     // U+10FFFF, the last character
      {"\xC2\x80", "U128 "},                 // the first two-byte character
      {"\xC0\xAF", "!!"},                    // overlong forms
      {"\xC1\xBF", "!!"},
      {"\xE0\x80\xAF", "!!"},
      {"\xF0\x8F\xBF\xBF", "!!!"},
      {"\xED\xA0\x80", "!!"},                // a surrogate
      {"\xF4\x90\x80\x80", "!!!"},           // past U+10FFFF
      {"\xF5\x80", "!!"},
      {"\x80", "!"},                         // a continuation alone
      {"\xC3", "+"},                         // cut
      {"\xE2\x82", "+"},
      {"\xC3" "a" "b", "!U98 "},             // cut by a character, taken with it
      {"\xE0\x80\xC3\xA9", "!U233 "},        // the bounds of E0 do not stay after it
  };
  for (const auto& [bytes, expected] : cases) EXPECT_EQ(decoded(bytes), expected) << bytes;
}

TEST(Utf8Decoder, CodePage437BytesOfTheUpperHalf) {
  EXPECT_EQ(platform::cp437_byte_of(0xE9), 0x82);    // é
  EXPECT_EQ(platform::cp437_byte_of(0xC9), 0x90);    // É
  EXPECT_EQ(platform::cp437_byte_of(0x2591), 0xB0);  // the light shade
  EXPECT_EQ(platform::cp437_byte_of(0xA0), 0xFF);    // the no-break space
  EXPECT_EQ(platform::cp437_byte_of(0x20AC), -1);    // € is not in code page 437
  EXPECT_EQ(platform::cp437_byte_of(0x263A), -1);    // the glyph of 0x01 is no text
  EXPECT_EQ(platform::cp437_byte_of(0x2302), -1);    // nor that of 0x7F
  // Every byte of the upper half is found from its own glyph.
  for (int b = 0x80; b < 0xFF; ++b) {
    platform::Utf8Decoder d;
    int c = 0;
    for (char g : platform::cp437_glyph(static_cast<unsigned char>(b))) c = d.feed(static_cast<unsigned char>(g));
    EXPECT_EQ(platform::cp437_byte_of(static_cast<char32_t>(c)), b) << b;
  }
}

// UTF-8 back to code page 437, as LOG.json's reader takes its texts: every byte from
// the text it was written as, and nothing that was never written.
TEST(Utf8Decoder, CodePage437BackFromTheDataText) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::string utf8;
  platform::append_cp437_as_utf8(utf8, all);
  std::string back;
  ASSERT_TRUE(platform::append_utf8_as_cp437(back, utf8));
  EXPECT_EQ(back, all);
  for (const char* refused : {"\xE2\x82\xAC",   // € is not in code page 437
                              "\xE2\x98\xBA",   // the glyph of 0x01 is no text
                              "\xE2\x8C\x82",   // nor that of 0x7F
                              "a\xC3",           // cut
                              "\xC3\x28",        // ill-formed
                              "\xED\xA0\x80"}) {  // a surrogate
    std::string out;
    EXPECT_FALSE(platform::append_utf8_as_cp437(out, refused)) << refused;
  }
}

}  // namespace
