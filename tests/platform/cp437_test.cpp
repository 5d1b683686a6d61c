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
