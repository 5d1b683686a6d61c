#pragma once
// How console bytes (code page 437) reach a terminal: as their glyphs in UTF-8 on a
// UTF-8 terminal, as printable ASCII or "?" on any other. No control byte of the data
// ever reaches a terminal raw.

#include <string>
#include <string_view>

#include "platform/cp437.h"

namespace vk {

using platform::cp437_glyph;
using platform::locale_is_utf8;

// Appends the terminal form of bytes to out.
void append_for_terminal(std::string& out, std::string_view bytes, bool utf8);

// Appends the terminal form of one of the program's own texts to out: its line feeds
// stay line ends, every other byte shows as its glyph.
void append_text_for_terminal(std::string& out, std::string_view text, bool utf8);

}  // namespace vk
