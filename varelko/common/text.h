#pragma once
// Texts with a capacity: every text value of VARELKO holds at most N single-byte
// characters; assigning a longer text keeps its first N characters and says nothing.
// The 1-based text operations are free functions on std::string_view.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace vk {

template <std::size_t N>
class Text {
  static_assert(N >= 1 && N <= 255, "a text holds 1 to 255 characters");

 public:
  Text() = default;
  Text(std::string_view s) { assign(s); }  // NOLINT: texts convert like strings
  Text(const char* s) { assign(s); }       // NOLINT

  Text& operator=(std::string_view s) {
    assign(s);
    return *this;
  }
  Text& operator=(const char* s) {
    assign(s);
    return *this;
  }

  void assign(std::string_view s) {
    std::size_t n = s.size() < N ? s.size() : N;
    // s may be a piece of this very text; an empty one may have no bytes at all.
    if (n != 0) std::memmove(buf_, s.data(), n);
    len_ = static_cast<std::uint8_t>(n);
  }

  // Appends what fits; the rest is dropped.
  void append(std::string_view s) {
    std::size_t room = N - len_;
    std::size_t n = s.size() < room ? s.size() : room;
    for (std::size_t i = 0; i < n; ++i) buf_[len_ + i] = s[i];
    len_ = static_cast<std::uint8_t>(len_ + n);
  }

  void clear() { len_ = 0; }
  bool empty() const { return len_ == 0; }
  std::size_t size() const { return len_; }
  static constexpr std::size_t capacity() { return N; }
  std::string_view view() const { return std::string_view(buf_, len_); }
  operator std::string_view() const { return view(); }  // NOLINT

 private:
  char buf_[N] = {};
  std::uint8_t len_ = 0;
};

// Equal texts: the same length and the same bytes. The texts compared are a few
// characters long: they are compared byte by byte.
inline bool same_text(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}
template <std::size_t A, std::size_t B>
bool operator==(const Text<A>& a, const Text<B>& b) {
  return same_text(a.view(), b.view());
}
template <std::size_t A>
bool operator==(const Text<A>& a, std::string_view b) {
  return same_text(a.view(), b);
}

// Characters from position pos (from 1) on, at most count of them. A position past the
// end, or a count of zero or less, gives the empty text.
inline std::string_view copy(std::string_view s, long pos, long count) {
  if (pos < 1 || count <= 0 || static_cast<std::size_t>(pos) > s.size()) return {};
  std::size_t start = static_cast<std::size_t>(pos - 1);
  std::size_t n = static_cast<std::size_t>(count);
  if (n > s.size() - start) n = s.size() - start;
  return s.substr(start, n);
}

// Position (from 1) of the first occurrence of piece in s; 0 when absent. The empty
// piece stands at position 1 of a non-empty text.
inline std::size_t pos(std::string_view piece, std::string_view s) {
  if (s.empty()) return 0;
  std::size_t at = s.find(piece);
  return at == std::string_view::npos ? 0 : at + 1;
}

// The same for a piece of one character, looked for byte by byte: the call signs and
// sizes searched for stand within the first few characters of a text.
inline std::size_t pos(char piece, std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == piece) return i + 1;
  }
  return 0;
}

// The character at position p (from 1), or 0 when the text is shorter.
inline char char_at(std::string_view s, std::size_t p) {
  return (p >= 1 && p <= s.size()) ? s[p - 1] : '\0';
}

// Text order: unsigned bytes over the shorter length, then the shorter text first.
inline int text_compare(std::string_view a, std::string_view b) {
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    auto x = static_cast<unsigned char>(a[i]);
    auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

inline bool text_greater(std::string_view a, std::string_view b) {
  return text_compare(a, b) > 0;
}

}  // namespace vk
