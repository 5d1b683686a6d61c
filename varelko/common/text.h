#pragma once
// Texts with a capacity: every text value of VARELKO holds at most N single-byte
// characters; assigning a longer text keeps its first N characters and says nothing.
// The 1-based text operations are free functions on std::string_view.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vk {

// Index of the first byte of s equal to a or to b; s.size() when there is none. The
// fields looked for stand within the first few bytes of a log line: sixteen bytes are
// compared at once with the processor's vector compare where the target has it.
inline std::size_t index_of_either(std::string_view s, char a, char b) {
  const char* p = s.data();
  const std::size_t n = s.size();
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(a);
  const __m128i vb = _mm_set1_epi8(b);
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const auto m = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb))));
    if (m != 0) return i + static_cast<std::size_t>(std::countr_zero(m));
  }
#endif
  for (; i < n; ++i) {
    if (p[i] == a || p[i] == b) return i;
  }
  return n;
}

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
    copy_bytes(buf_, s.data(), n);
    len_ = static_cast<std::uint8_t>(n);
  }

  // The same for another text at least as wide: its first N bytes are copied whole,
  // whatever its length, so the copy takes no branch.
  template <std::size_t M>
  void assign_text(const Text<M>& other) {
    static_assert(M >= N, "the other text is at least as wide");
    std::memcpy(buf_, other.buf_, N);
    len_ = static_cast<std::uint8_t>(other.len_ < N ? other.len_ : N);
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
  // A log line is split into several texts: short ones, the usual case, are copied with
  // a few loads and stores of fixed width. Every load comes before any store, so that s
  // may be a piece of this very text.
  static void copy_bytes(char* d, const char* s, std::size_t n) {
    if constexpr (N >= 16) {
      if (n >= 16) {
        if (n > 32) {
          std::memmove(d, s, n);
          return;
        }
        std::uint64_t a, b, c, e;
        std::memcpy(&a, s, 8);
        std::memcpy(&b, s + 8, 8);
        std::memcpy(&c, s + n - 16, 8);
        std::memcpy(&e, s + n - 8, 8);
        std::memcpy(d, &a, 8);
        std::memcpy(d + 8, &b, 8);
        std::memcpy(d + n - 16, &c, 8);
        std::memcpy(d + n - 8, &e, 8);
        return;
      }
    }
    if constexpr (N >= 8) {
      if (n >= 8) {
        std::uint64_t a, b;
        std::memcpy(&a, s, 8);
        std::memcpy(&b, s + n - 8, 8);
        std::memcpy(d, &a, 8);
        std::memcpy(d + n - 8, &b, 8);
        return;
      }
    }
    if constexpr (N >= 4) {
      if (n >= 4) {
        std::uint32_t a, b;
        std::memcpy(&a, s, 4);
        std::memcpy(&b, s + n - 4, 4);
        std::memcpy(d, &a, 4);
        std::memcpy(d + n - 4, &b, 4);
        return;
      }
    }
    if (n >= 2) {
      std::uint16_t a, b;
      std::memcpy(&a, s, 2);
      std::memcpy(&b, s + n - 2, 2);
      std::memcpy(d, &a, 2);
      std::memcpy(d + n - 2, &b, 2);
    } else if (n == 1) {
      d[0] = s[0];
    }
  }

  template <std::size_t M>
  friend class Text;

  char buf_[N] = {};
  std::uint8_t len_ = 0;
};

template <std::size_t A, std::size_t B>
bool operator==(const Text<A>& a, const Text<B>& b) {
  return a.view() == b.view();
}
template <std::size_t A>
bool operator==(const Text<A>& a, std::string_view b) {
  return a.view() == b;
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
