#include "glyphs.h"

#include <cstdlib>

namespace vk {
namespace {

bool names_utf8(const char* value) {
  std::string_view v(value);
  for (std::size_t i = 0; i + 3 < v.size() + 1; ++i) {
    std::string_view rest = v.substr(i);
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    auto starts = [&](std::string_view word) {
      if (rest.size() < word.size()) return false;
      for (std::size_t k = 0; k < word.size(); ++k) {
        if (lower(rest[k]) != word[k]) return false;
      }
      return true;
    };
    if (starts("utf-8") || starts("utf8")) return true;
  }
  return false;
}

}  // namespace

bool locale_is_utf8() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return names_utf8(value);
  }
  return false;
}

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
    if (end < text.size()) out.push_back('\n');
    start = end + 1;
  }
}

}  // namespace vk
