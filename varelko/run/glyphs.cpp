/*
 * Rewrites bytes one at a time for a terminal, appending to the caller's string. The text variant
 * cuts at line feeds, so that they alone bypass the conversion.
 */
#include "glyphs.h"

namespace vk {

void append_for_terminal(std::string& out, std::string_view bytes, bool utf8) {
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    if (utf8) {
      out.append(cp437_glyph(b));
    } else {
      out.push_back(b >= 0x20 && b < 0x7F ? c : '?');
    }
  }
}

void append_text_for_terminal(std::string& out, std::string_view text, bool utf8) {
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    append_for_terminal(out, text.substr(start, end - start), utf8);
    // A last line without a line feed gets none.
    if (end < text.size()) out.push_back('\n');
    start = end + 1;
  }
}

}  // namespace vk
