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

// Appends the UTF-8 text of code page 437 bytes to out. For data, each control byte
// (0x00 to 0x1F and 0x7F) becomes the control character of the same code, so that a
// program reading it sees the bytes that were there; 0xFF is the no-break space.
void append_cp437_as_utf8(std::string& out, std::string_view bytes);

// True when the first non-empty of LC_ALL, LC_CTYPE and LANG names UTF-8 (ignoring
// case, "utf-8" or "utf8" anywhere in it). The programs never call setlocale with "":
// this test is the whole of their locale.
bool locale_is_utf8();

}  // namespace platform
