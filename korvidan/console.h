#pragma once
// KORVIDAN's standard output. A pipe or a file gets the code page 437 bytes as they
// are. A terminal gets glyphs: UTF-8 when the locale names it, plain ASCII with "?"
// otherwise; there a byte from INF.SYS never acts as a control, only the program's own
// line ends and carriage returns do. Write errors (a closed pipe) are dropped: the
// maintenance run must not stop because nobody reads it.

#include <cstddef>
#include <string_view>

namespace kv {

enum class Output { bytes, utf8_terminal, ascii_terminal };

// What standard output is: a terminal (and which kind) or anything else.
Output output_for(int fd);

class Console {
 public:
  Console(int fd, Output mode) : fd_(fd), mode_(mode) {}
  ~Console() { flush(); }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // The program's own texts: their line ends and carriage returns stay controls.
  void text(std::string_view own);
  // Bytes from the user file: on a terminal every byte shows as its glyph.
  void data(std::string_view bytes);
  // A number in plain decimal, "-" first when negative.
  void number(long value);
  // Everything written so far reaches the descriptor; done before reading the answer.
  void flush();

 private:
  void put(std::string_view bytes, bool own);
  void append(char c);

  int fd_;
  Output mode_;
  // Texts are gathered here, so a long run makes no allocation for its messages.
  char buffer_[4096];
  std::size_t used_ = 0;
};

// Writes every byte, retrying interrupted and partial writes; errors are dropped.
void write_all_ignoring_errors(int fd, std::string_view bytes);

}  // namespace kv
