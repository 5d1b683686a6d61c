#pragma once
// A strict JSON reader (RFC 8259) for the stored weeks of the history, led by the reader
// of the format: the caller asks for the value it expects where it expects it, and the
// values it does not need are checked and passed over without being built. A week's
// document is a few hundred kilobytes, nearly all of it the day-by-hour grids that the
// history never reads; passing over them without building anything is what lets ten
// years of weeks be read in a fraction of a second.
//
// Every fault of the text (a cut document, a stray byte, ill-formed UTF-8, a number out
// of the range asked for, nesting deeper than any document of ours) throws JsonFault
// with its cause in French (code page 437) and the byte offset where it was found.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vk {

struct JsonFault {
  std::string cause;    // code page 437
  std::size_t offset;   // from the start of the text
};

class JsonReader {
 public:
  // Documents of ours nest six deep; anything past this is not one of them, and the
  // limit keeps the reader's recursion small whatever the file holds.
  static constexpr int max_depth = 16;

  explicit JsonReader(std::string_view text, std::size_t start = 0) : text_(text), at_(start) {}

  // What the next value is: 'o' object, 'a' array, 's' string, 'n' number, 'b' true or
  // false, 'z' null.
  char next_kind();

  // Reads an object, calling member(key) with the read position on each member's value;
  // member must read or skip that value. Keys are compared as given (escapes resolved).
  template <typename F>
  void object(F&& member);
  // Reads an array, calling item(index) with the read position on each item.
  template <typename F>
  void array(F&& item);

  // A string of at most max_chars characters, in UTF-8.
  std::string string(std::size_t max_chars);
  // An integer written without fraction or exponent, from lo to hi.
  std::int64_t integer(std::int64_t lo, std::int64_t hi);
  bool boolean();
  // Reads a null when one is next.
  bool null_here();
  // Checks and passes over any value.
  void skip();
  // Only blanks may follow the document.
  void end();

  std::size_t offset() const { return at_; }

  [[noreturn]] void fail(std::string_view cause) const;

 private:
  void blanks();
  void expect(char c);
  bool take(char c);
  // Reads the string at the read position into out (when not null), checking it;
  // returns its count of characters.
  std::size_t read_string(std::string* out);
  void skip_number();
  void literal(std::string_view word);
  void enter();
  void leave() { --depth_; }

  std::string_view text_;
  std::size_t at_ = 0;
  int depth_ = 0;
};

template <typename F>
void JsonReader::object(F&& member) {
  blanks();
  expect('{');
  enter();
  blanks();
  if (take('}')) {
    leave();
    return;
  }
  for (;;) {
    blanks();
    if (at_ >= text_.size() || text_[at_] != '"') fail("cl\x82 attendue");
    std::string key;
    read_string(&key);
    blanks();
    expect(':');
    member(std::string_view(key));
    blanks();
    if (take(',')) continue;
    expect('}');
    break;
  }
  leave();
}

template <typename F>
void JsonReader::array(F&& item) {
  blanks();
  expect('[');
  enter();
  blanks();
  if (take(']')) {
    leave();
    return;
  }
  for (std::size_t i = 0;; ++i) {
    item(i);
    blanks();
    if (take(',')) continue;
    expect(']');
    break;
  }
  leave();
}

}  // namespace vk
