#include "json_reader.h"

#include "platform/cp437.h"

namespace vk {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The bytes that stand for themselves in a JSON text, ASCII but the controls, the quote
// and the backslash: one look-up per byte in the texts, nearly all of which are keys.
struct PlainBytes {
  bool plain[256] = {};
  constexpr PlainBytes() {
    for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
  }
};
constexpr PlainBytes plain_bytes;
bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The length of the UTF-8 sequence that begins at text[at], a byte above 0x7F, as RFC 3629
// has it: 0 when it is ill-formed, the length its first byte gives when the text ends
// before it does. Out of the loop over a text's bytes, which nearly always are ASCII.
[[gnu::noinline]] std::size_t utf8_length(std::string_view text, std::size_t at) {
  const auto first = static_cast<unsigned char>(text[at]);
  platform::Utf8Decoder decoder;
  if (decoder.feed(first) == platform::Utf8Decoder::invalid) return 0;
  const std::size_t n = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : 2;
  if (at + n > text.size()) return n;
  for (std::size_t i = 1; i < n; ++i) {
    if (decoder.feed(static_cast<unsigned char>(text[at + i])) == platform::Utf8Decoder::invalid) return 0;
  }
  return n;
}

}  // namespace

// Whatever was expected, a text that ends there is a document cut short.
void JsonReader::fail(std::string_view cause) const {
  throw JsonFault{at_ >= text_.size() ? std::string("document coup\x82") : std::string(cause), at_};
}

void JsonReader::blanks() {
  while (at_ < text_.size() && is_blank(text_[at_])) ++at_;
}

bool JsonReader::take(char c) {
  if (at_ < text_.size() && text_[at_] == c) {
    ++at_;
    return true;
  }
  return false;
}

void JsonReader::expect(char c) {
  if (!take(c)) fail("JSON mal form\x82");
}

void JsonReader::enter() {
  if (++depth_ > max_depth) fail("imbrication trop profonde");
}

char JsonReader::next_kind() {
  blanks();
  if (at_ >= text_.size()) fail("document coup\x82");
  switch (text_[at_]) {
    case '{': return 'o';
    case '[': return 'a';
    case '"': return 's';
    case 't':
    case 'f': return 'b';
    case 'n': return 'z';
    default:
      if (text_[at_] == '-' || is_digit(text_[at_])) return 'n';
      fail("JSON mal form\x82");
  }
}

std::size_t JsonReader::read_string(std::string* out) {
  ++at_;  // the opening quote
  std::size_t chars = 0;
  for (;;) {
    // A run of plain characters, as nearly every text of ours is, is taken at once.
    std::size_t plain_end = at_;
    while (plain_end < text_.size() && plain_bytes.plain[static_cast<unsigned char>(text_[plain_end])]) ++plain_end;
    if (plain_end != at_) {
      chars += plain_end - at_;
      if (out) out->append(text_.data() + at_, plain_end - at_);
      at_ = plain_end;
    }
    if (at_ >= text_.size()) fail("document coup\x82");
    const auto c = static_cast<unsigned char>(text_[at_]);
    if (c == '"') {
      ++at_;
      return chars;
    }
    ++chars;
    if (c < 0x20) fail("caract\x8Are de contr\x93le dans un texte");
    if (c == '\\') {
      if (at_ + 1 >= text_.size()) fail("document coup\x82");
      const char e = text_[at_ + 1];
      at_ += 2;
      char plain = 0;
      switch (e) {
        case '"': plain = '"'; break;
        case '\\': plain = '\\'; break;
        case '/': plain = '/'; break;
        case 'b': plain = '\b'; break;
        case 'f': plain = '\f'; break;
        case 'n': plain = '\n'; break;
        case 'r': plain = '\r'; break;
        case 't': plain = '\t'; break;
        case 'u': break;
        default: fail("\x82" "chappement inconnu");
      }
      if (plain != 0) {
        if (out) *out += plain;
        continue;
      }
      auto four = [this]() {
        if (at_ + 4 > text_.size()) fail("document coup\x82");
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
          const int h = hex_value(text_[at_ + static_cast<std::size_t>(i)]);
          if (h < 0) fail("\x82" "chappement inconnu");
          v = v * 16 + static_cast<std::uint32_t>(h);
        }
        at_ += 4;
        return v;
      };
      std::uint32_t cp = four();
      if (cp >= 0xDC00 && cp <= 0xDFFF) fail("UTF-16 mal form\x82");
      if (cp >= 0xD800 && cp <= 0xDBFF) {
        if (at_ + 2 > text_.size() || text_[at_] != '\\' || text_[at_ + 1] != 'u') fail("UTF-16 mal form\x82");
        at_ += 2;
        const std::uint32_t low = four();
        if (low < 0xDC00 || low > 0xDFFF) fail("UTF-16 mal form\x82");
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      }
      if (out) append_utf8(*out, cp);
      continue;
    }
    if (c < 0x80) {
      if (out) *out += static_cast<char>(c);
      ++at_;
      continue;
    }
    // A UTF-8 sequence, nothing cut; a fault is told at its first byte.
    const std::size_t n = utf8_length(text_, at_);
    if (n == 0) fail("UTF-8 mal form\x82");
    if (at_ + n > text_.size()) fail("document coup\x82");
    if (out) out->append(text_.data() + at_, n);
    at_ += n;
  }
}

std::string JsonReader::string(std::size_t max_chars) {
  if (next_kind() != 's') fail("texte attendu");
  const std::size_t start = at_;
  std::string out;
  if (read_string(&out) > max_chars) {
    at_ = start;
    fail("texte trop long");
  }
  return out;
}

void JsonReader::skip_number() {
  take('-');
  if (take('0')) {
  } else if (at_ < text_.size() && is_digit(text_[at_])) {
    while (at_ < text_.size() && is_digit(text_[at_])) ++at_;
  } else {
    fail("nombre mal form\x82");
  }
  if (take('.')) {
    if (at_ >= text_.size() || !is_digit(text_[at_])) fail("nombre mal form\x82");
    while (at_ < text_.size() && is_digit(text_[at_])) ++at_;
  }
  if (take('e') || take('E')) {
    if (!take('+')) take('-');
    if (at_ >= text_.size() || !is_digit(text_[at_])) fail("nombre mal form\x82");
    while (at_ < text_.size() && is_digit(text_[at_])) ++at_;
  }
}

std::int64_t JsonReader::integer(std::int64_t lo, std::int64_t hi) {
  if (next_kind() != 'n') fail("nombre attendu");
  const std::size_t start = at_;
  skip_number();
  std::string_view written = text_.substr(start, at_ - start);
  at_ = start;
  const bool negative = !written.empty() && written[0] == '-';
  std::string_view digits = written.substr(negative ? 1 : 0);
  for (char c : digits) {
    if (!is_digit(c)) fail("nombre non entier");
  }
  // Eighteen digits fit in 64 bits whatever they are; no figure of ours has as many.
  if (digits.size() > 18) fail("nombre hors limites");
  std::int64_t v = 0;
  for (char c : digits) v = v * 10 + (c - '0');
  if (negative) v = -v;
  if (v < lo || v > hi) fail("nombre hors limites");
  at_ = start + written.size();
  return v;
}

bool JsonReader::boolean() {
  if (next_kind() != 'b') fail("vrai ou faux attendu");
  if (text_[at_] == 't') {
    literal("true");
    return true;
  }
  literal("false");
  return false;
}

bool JsonReader::null_here() {
  if (next_kind() != 'z') return false;
  literal("null");
  return true;
}

void JsonReader::literal(std::string_view word) {
  if (text_.substr(at_, word.size()) != word) {
    if (text_.size() - at_ < word.size() && word.substr(0, text_.size() - at_) == text_.substr(at_)) {
      at_ = text_.size();
      fail("document coup\x82");
    }
    fail("JSON mal form\x82");
  }
  at_ += word.size();
}

// Without recursion: the containers open are kept on a small stack, the closing byte
// each waits for. A value passed over is checked as strictly as one read.
void JsonReader::skip() {
  char closers[max_depth + 1];
  int open = 0;
  const int depth_before = depth_;
  for (;;) {
    // A value.
    blanks();
    if (at_ >= text_.size()) fail("document coup\x82");
    const char c = text_[at_];
    bool opened = false;
    if (c == '{' || c == '[') {
      ++at_;
      enter();
      closers[open++] = c == '{' ? '}' : ']';
      blanks();
      if (take(closers[open - 1])) {
        --open;
        leave();
      } else {
        opened = true;
      }
    } else if (c == '"') {
      read_string(nullptr);
    } else if (c == '-' || is_digit(c)) {
      skip_number();
    } else if (c == 't') {
      literal("true");
    } else if (c == 'f') {
      literal("false");
    } else if (c == 'n') {
      literal("null");
    } else {
      fail("JSON mal form\x82");
    }
    // What follows it: a key when an object was just opened or goes on, a value when an
    // array was just opened or goes on, the end of containers.
    bool key = opened && closers[open - 1] == '}';
    if (!opened) {
      for (;;) {
        if (open == 0) {
          depth_ = depth_before;
          return;
        }
        blanks();
        if (take(',')) {
          key = closers[open - 1] == '}';
          break;
        }
        expect(closers[open - 1]);
        --open;
        leave();
      }
    }
    if (key) {
      blanks();
      if (at_ >= text_.size() || text_[at_] != '"') fail("cl\x82 attendue");
      read_string(nullptr);
      blanks();
      expect(':');
    }
  }
}

void JsonReader::end() {
  blanks();
  if (at_ != text_.size()) fail("donn\x82" "es apr\x8As le document");
}

}  // namespace vk
