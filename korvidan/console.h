#pragma once
// KORVIDAN's standard output and standard error. Its texts are code page 437 bytes; they
// reach the user in the form of the locale and the output (platform/terminal.h): in the
// glyph forms a byte from INF.SYS never acts as a control, only the program's own line
// ends and carriage returns do. Write errors (a closed pipe) are dropped: the
// maintenance run must not stop because nobody reads it.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/terminal.h"

namespace kv {

// The form of what a console writes (platform::text_form).
using Output = platform::TextForm;

class Console {
 public:
  // Every console gets its text in whole blocks; a live one (a terminal) also gets each
  // progress figure as it is shown.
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
  // Everything written so far reaches the descriptor: before the answer is read, before
  // a line on standard error and at the end, so that the texts keep their order.
  void flush();
  // The progress figure just written reaches a terminal now, where the operator watches it.
  void show_progress() {
    if (live_) flush();
  }

 private:
  void put(std::string_view bytes, bool own);
  void append(char c);
  void append(std::string_view bytes);

  int fd_;
  Output mode_;
  bool live_;
  // Texts are gathered here, so a long run makes no allocation for its messages.
  char buffer_[16384];
  std::size_t used_ = 0;
  std::string shown_;  // a text in its form, on its way into buffer_
};

}  // namespace kv
