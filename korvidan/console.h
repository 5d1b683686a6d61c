#pragma once
// KORVIDAN's standard output and standard error. Its texts are code page 437 bytes; they
// reach the user in the locale's form: under a UTF-8 locale each byte as its glyph in
// UTF-8, on a terminal, a pipe or a file alike; under any other locale a terminal gets
// plain ASCII with "?" for the rest, and a pipe or a file the bytes as they are. In the
// glyph forms a byte from INF.SYS never acts as a control, only the program's own line
// ends and carriage returns do. Write errors (a closed pipe) are dropped: the
// maintenance run must not stop because nobody reads it.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/terminal.h"

namespace kv {

using Output = platform::TextForm;

class Console {
 public:
  // A live console (a terminal) gets each text at once; any other, whole blocks.
  Console(int fd, Output mode, bool live = false) : fd_(fd), mode_(mode), live_(live) {}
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
  bool live_;
  // Texts are gathered here, so a long run makes no allocation for its messages.
  char buffer_[4096];
  std::size_t used_ = 0;
  std::string shown_;  // a text in its form, on its way into buffer_
};

}  // namespace kv
