/*
 * Converts between code page 437 bytes and UTF-8 through one table of 256 glyphs, and tells from
 * the environment whether the locale names UTF-8. Outward, a byte indexes the table; inward,
 * Utf8Decoder assembles a character and a sorted reverse table, built from the same glyphs on
 * first use, gives its byte. The display form loses information, since 0x00, 0x20 and 0xFF all
 * become blanks; the data form keeps every byte distinct, which is what lets append_utf8_as_cp437
 * undo it.
 */
#include "cp437.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace platform {
namespace {

// Code page 437 glyphs in UTF-8; the control codes have their screen glyphs too.
constexpr const char* glyph_table[256] = {
    " ", "\xE2\x98\xBA", "\xE2\x98\xBB", "\xE2\x99\xA5", "\xE2\x99\xA6", "\xE2\x99\xA3", "\xE2\x99\xA0", "\xE2\x80\xA2",  // 0x00
    "\xE2\x97\x98", "\xE2\x97\x8B", "\xE2\x97\x99", "\xE2\x99\x82", "\xE2\x99\x80", "\xE2\x99\xAA", "\xE2\x99\xAB", "\xE2\x98\xBC",  // 0x08
    "\xE2\x96\xBA", "\xE2\x97\x84", "\xE2\x86\x95", "\xE2\x80\xBC", "\xC2\xB6", "\xC2\xA7", "\xE2\x96\xAC", "\xE2\x86\xA8",  // 0x10
    "\xE2\x86\x91", "\xE2\x86\x93", "\xE2\x86\x92", "\xE2\x86\x90", "\xE2\x88\x9F", "\xE2\x86\x94", "\xE2\x96\xB2", "\xE2\x96\xBC",  // 0x18
    " ", "!", "\"", "#", "$", "%", "&", "'",  // 0x20
    "(", ")", "*", "+", ",", "-", ".", "/",  // 0x28
    "0", "1", "2", "3", "4", "5", "6", "7",  // 0x30
    "8", "9", ":", ";", "<", "=", ">", "?",  // 0x38
    "@", "A", "B", "C", "D", "E", "F", "G",  // 0x40
    "H", "I", "J", "K", "L", "M", "N", "O",  // 0x48
    "P", "Q", "R", "S", "T", "U", "V", "W",  // 0x50
    "X", "Y", "Z", "[", "\\", "]", "^", "_",  // 0x58
    "`", "a", "b", "c", "d", "e", "f", "g",  // 0x60
    "h", "i", "j", "k", "l", "m", "n", "o",  // 0x68
    "p", "q", "r", "s", "t", "u", "v", "w",  // 0x70
    "x", "y", "z", "{", "|", "}", "~", "\xE2\x8C\x82",  // 0x78
    "\xC3\x87", "\xC3\xBC", "\xC3\xA9", "\xC3\xA2", "\xC3\xA4", "\xC3\xA0", "\xC3\xA5", "\xC3\xA7",  // 0x80
    "\xC3\xAA", "\xC3\xAB", "\xC3\xA8", "\xC3\xAF", "\xC3\xAE", "\xC3\xAC", "\xC3\x84", "\xC3\x85",  // 0x88
    "\xC3\x89", "\xC3\xA6", "\xC3\x86", "\xC3\xB4", "\xC3\xB6", "\xC3\xB2", "\xC3\xBB", "\xC3\xB9",  // 0x90
    "\xC3\xBF", "\xC3\x96", "\xC3\x9C", "\xC2\xA2", "\xC2\xA3", "\xC2\xA5", "\xE2\x82\xA7", "\xC6\x92",  // 0x98
    "\xC3\xA1", "\xC3\xAD", "\xC3\xB3", "\xC3\xBA", "\xC3\xB1", "\xC3\x91", "\xC2\xAA", "\xC2\xBA",  // 0xA0
    "\xC2\xBF", "\xE2\x8C\x90", "\xC2\xAC", "\xC2\xBD", "\xC2\xBC", "\xC2\xA1", "\xC2\xAB", "\xC2\xBB",  // 0xA8
    "\xE2\x96\x91", "\xE2\x96\x92", "\xE2\x96\x93", "\xE2\x94\x82", "\xE2\x94\xA4", "\xE2\x95\xA1", "\xE2\x95\xA2", "\xE2\x95\x96",  // 0xB0
    "\xE2\x95\x95", "\xE2\x95\xA3", "\xE2\x95\x91", "\xE2\x95\x97", "\xE2\x95\x9D", "\xE2\x95\x9C", "\xE2\x95\x9B", "\xE2\x94\x90",  // 0xB8
    "\xE2\x94\x94", "\xE2\x94\xB4", "\xE2\x94\xAC", "\xE2\x94\x9C", "\xE2\x94\x80", "\xE2\x94\xBC", "\xE2\x95\x9E", "\xE2\x95\x9F",  // 0xC0
    "\xE2\x95\x9A", "\xE2\x95\x94", "\xE2\x95\xA9", "\xE2\x95\xA6", "\xE2\x95\xA0", "\xE2\x95\x90", "\xE2\x95\xAC", "\xE2\x95\xA7",  // 0xC8
    "\xE2\x95\xA8", "\xE2\x95\xA4", "\xE2\x95\xA5", "\xE2\x95\x99", "\xE2\x95\x98", "\xE2\x95\x92", "\xE2\x95\x93", "\xE2\x95\xAB",  // 0xD0
    "\xE2\x95\xAA", "\xE2\x94\x98", "\xE2\x94\x8C", "\xE2\x96\x88", "\xE2\x96\x84", "\xE2\x96\x8C", "\xE2\x96\x90", "\xE2\x96\x80",  // 0xD8
    "\xCE\xB1", "\xC3\x9F", "\xCE\x93", "\xCF\x80", "\xCE\xA3", "\xCF\x83", "\xC2\xB5", "\xCF\x84",  // 0xE0
    "\xCE\xA6", "\xCE\x98", "\xCE\xA9", "\xCE\xB4", "\xE2\x88\x9E", "\xCF\x86", "\xCE\xB5", "\xE2\x88\xA9",  // 0xE8
    "\xE2\x89\xA1", "\xC2\xB1", "\xE2\x89\xA5", "\xE2\x89\xA4", "\xE2\x8C\xA0", "\xE2\x8C\xA1", "\xC3\xB7", "\xE2\x89\x88",  // 0xF0
    "\xC2\xB0", "\xE2\x88\x99", "\xC2\xB7", "\xE2\x88\x9A", "\xE2\x81\xBF", "\xC2\xB2", "\xE2\x96\xA0", " ",  // 0xF8
};

// Tries each word at every position, folding ASCII letters only: "fr_FR.UTF-8" matches at index 6.
// The bound is written as a sum because a subtraction would wrap round for a value shorter than
// the word.
bool names_utf8(std::string_view value) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  for (std::string_view word : {std::string_view("utf-8"), std::string_view("utf8")}) {
    for (std::size_t i = 0; i + word.size() <= value.size(); ++i) {
      std::size_t k = 0;
      while (k < word.size() && lower(value[i + k]) == word[k]) ++k;
      if (k == word.size()) return true;
    }
  }
  return false;
}

// The characters of bytes 0x80 to 0xFE, sorted, with their bytes: each decoded once from
// the table above, and looked up by halves.
struct UpperHalf {
  struct Entry {
    char32_t c;
    unsigned char byte;
  };
  // 0x7F entries cover 0x80 to 0xFE. 0xFF stays out because its glyph is a plain space, which
  // would decode to U+0020; cp437_byte_of handles it apart.
  Entry entries[0x7F];
  UpperHalf() {
    for (int b = 0x80; b < 0xFF; ++b) {
      Utf8Decoder d;
      int got = Utf8Decoder::more;
      // Only the last result counts: for 0x82 the glyph bytes C3 A9 give more, then 0xE9.
      for (char g : std::string_view(glyph_table[b])) got = d.feed(static_cast<unsigned char>(g));
      entries[b - 0x80] = Entry{static_cast<char32_t>(got), static_cast<unsigned char>(b)};
    }
    // byte_of searches by halves, so the entries must be in character order, not byte order.
    std::sort(std::begin(entries), std::end(entries), [](const Entry& x, const Entry& y) { return x.c < y.c; });
  }
  int byte_of(char32_t c) const {
    const Entry* at = std::lower_bound(std::begin(entries), std::end(entries), c,
                                       [](const Entry& e, char32_t v) { return e.c < v; });
    // lower_bound stops at the first entry not below c, which may be a different character or the
    // end, hence both tests.
    return at != std::end(entries) && at->c == c ? at->byte : -1;
  }
};

// Built on the first call and shared afterwards; the language guarantees a single initialisation
// even when threads arrive together.
const UpperHalf& upper_half() {
  static const UpperHalf table;
  return table;
}

}  // namespace

std::string_view cp437_glyph(unsigned char byte) { return glyph_table[byte]; }

std::string cp437_glyphs(std::string_view bytes) {
  std::string out;
  // Without the cast, a byte from 0x80 up would be a negative index where char is signed.
  for (char c : bytes) out += glyph_table[static_cast<unsigned char>(c)];
  return out;
}

std::string without_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 1);
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass unchanged, so UTF-8 sequences survive as well as code page 437
    // letters, and the length stays the same.
    out.push_back(b < 0x20 || b == 0x7F ? '?' : c);
  }
  return out;
}

int cp437_byte_of(char32_t c) {
  if (c == 0xA0) return 0xFF;
  if (c < 0x80) return -1;
  // Glyphs of control codes are not in this table: U+00B6, shown for 0x14, gives -1.
  return upper_half().byte_of(c);
}

int Utf8Decoder::feed(unsigned char b) {
  if (left_ > 0) {
    if (b < low_ || b > high_) {
      // The sequence is dropped and the offending byte consumed with it; the next byte fed starts
      // afresh.
      left_ = 0;
      return invalid;
    }
    // Each continuation byte adds six bits: E2 94 80 goes from 2 to 0x94 to 0x2500.
    value_ = (value_ << 6) | (b & 0x3F);
    // The narrowed bounds hold for the second byte alone; later ones may be anything from 0x80 to
    // 0xBF.
    low_ = 0x80;
    high_ = 0xBF;
    if (--left_ > 0) return more;
    return static_cast<int>(value_);
  }
  if (b < 0x80) return b;
  low_ = 0x80;
  high_ = 0xBF;
  // The first byte tells the length, and the bounds of the second byte keep out the
  // overlong forms (E0, F0), the surrogates (ED) and what lies past U+10FFFF (F4).
  if (b >= 0xC2 && b <= 0xDF) {
    left_ = 1;
    value_ = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    left_ = 2;
    value_ = b & 0x0F;
    if (b == 0xE0) low_ = 0xA0;
    if (b == 0xED) high_ = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    left_ = 3;
    value_ = b & 0x07;
    if (b == 0xF0) low_ = 0x90;
    if (b == 0xF4) high_ = 0x8F;
  } else {
    // Reached by a continuation byte with no sequence open, by C0 and C1, which could only begin
    // overlong forms, and by F5 and above.
    return invalid;
  }
  return more;
}

void append_cp437_as_utf8(std::string& out, std::string_view bytes) {
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      out.push_back(c);
    } else if (b == 0xFF) {
      // The table's blank would make 0xFF indistinguishable from 0x20 when the text is read back.
      out.append("\xC2\xA0");
    } else {
      out.append(glyph_table[b]);
    }
  }
}

bool append_utf8_as_cp437(std::string& out, std::string_view utf8) {
  Utf8Decoder d;
  for (char ch : utf8) {
    const auto b = static_cast<unsigned char>(ch);
    // Inside a sequence an ASCII byte must go to the decoder, which rejects it; copying it here
    // would hide the cut character.
    if (b < 0x80 && !d.within()) {
      // The ASCII characters, the control codes and 0x7F stand for their own bytes.
      out.push_back(ch);
      continue;
    }
    const int got = d.feed(b);
    if (got == Utf8Decoder::more) continue;
    if (got == Utf8Decoder::invalid) return false;
    const int byte = cp437_byte_of(static_cast<char32_t>(got));
    if (byte < 0) return false;
    out.push_back(static_cast<char>(byte));
  }
  // A text that ends in mid-sequence, such as a lone C3, fails here although no byte was refused.
  return !d.within();
}

bool locale_is_utf8() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    // The first non-empty variable decides alone, even when it does not name UTF-8: LC_ALL=C with
    // LANG=fr_FR.UTF-8 gives false.
    if (value != nullptr && *value != '\0') return names_utf8(value);
  }
  return false;
}

}  // namespace platform
