#pragma once
// Code page 437, the character set of every text both programs read and write, and its
// characters in UTF-8: on a terminal, and in the page and the data written for other
// programs; and whether the locale asks for UTF-8.

#include <string>
#include <string_view>

namespace platform {

// The UTF-8 glyph of one code page 437 byte as the screen shows it: the control codes
// have their screen glyphs too, and 0x00 and 0xFF show as a blank.
std::string_view cp437_glyph(unsigned char byte);

// Code page 437 bytes as the screen shows them, in UTF-8 (each byte its cp437_glyph): the
// form of a name or a text from the log or the configuration in a page or a table.
std::string cp437_glyphs(std::string_view bytes);

// text with each control byte (below 0x20, and 0x7F) shown as "?": the form of a name or
// a text where a control byte would act (a terminal, a line of standard error, a cell).
std::string without_controls(std::string_view text);

// Appends the UTF-8 text of code page 437 bytes to out. For data, each control byte
// (0x00 to 0x1F and 0x7F) becomes the control character of the same code, so that a
// program reading it sees the bytes that were there; 0xFF is the no-break space.
void append_cp437_as_utf8(std::string& out, std::string_view bytes);

// The code page 437 byte of a character above U+007F, 0x80 to 0xFF (0xFF the no-break
// space); -1 for a character code page 437 does not have there. The glyphs of the
// control codes are left out: a character of a text never becomes a control byte.
int cp437_byte_of(char32_t c);

// The exact inverse of append_cp437_as_utf8: appends the code page 437 bytes of a UTF-8
// text to out, and returns false (out then holding the bytes before the fault) when the
// text is no well-formed UTF-8 or holds a character that append_cp437_as_utf8 never
// writes (a glyph of a control code, a character code page 437 does not have).
bool append_utf8_as_cp437(std::string& out, std::string_view utf8);

// Reads UTF-8 (RFC 3629) one byte at a time, across pieces of a text: no overlong form,
// no surrogate, nothing above U+10FFFF.
class Utf8Decoder {
 public:
  enum Result { more = -1, invalid = -2 };
  // The character that byte completes, more while a sequence goes on, or invalid (the
  // byte cannot stand there; a byte that starts a sequence may follow anew).
  int feed(unsigned char byte);
  // Whether a sequence is cut at this point.
  bool within() const { return left_ != 0; }

 private:
  int left_ = 0;         // continuation bytes still wanted
  char32_t value_ = 0;   // the character so far
  unsigned char low_ = 0x80, high_ = 0xBF;  // the bounds of the next byte
};

// True when the first non-empty of LC_ALL, LC_CTYPE and LANG names UTF-8 (ignoring
// case, "utf-8" or "utf8" anywhere in it). The programs never call setlocale with "":
// this test is the whole of their locale.
bool locale_is_utf8();

}  // namespace platform
