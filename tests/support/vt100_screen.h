#pragma once
// A small VT100 terminal for the tests: it takes what a program wrote to its terminal
// and keeps the screen that a terminal would show. It knows exactly what the programs
// may send to a terminal (printable text, carriage return, line feed, bell, and the
// sequences for clear screen, cursor position and erase to end of line); every other
// byte or sequence is noted as a fault, so a stray control byte of the data is caught
// rather than obeyed.

#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

class Vt100Screen {
 public:
  // utf8: text is decoded as UTF-8, one character a cell; otherwise only printable
  // ASCII is text and any other byte is a fault.
  Vt100Screen(int columns, int rows, bool utf8 = true);

  // Takes the next bytes; a sequence may be split between two calls.
  void feed(std::string_view bytes);

  // Row r (from 1): its cells in order, trailing blanks removed.
  std::string row(int r) const;
  // Rows 1 .. the last non-blank row, each followed by a line feed: the form of the
  // last screen a program writes to a file.
  std::string screen() const;

  int cursor_col() const { return col_; }
  int cursor_row() const { return row_; }
  int bells() const { return bells_; }
  int clears() const { return clears_; }
  // Times the terminal had to go to the next row by itself (a character written past
  // the last column), and times it scrolled (a line feed on the last row).
  int self_wraps() const { return self_wraps_; }
  int scrolls() const { return scrolls_; }
  // Everything received that a terminal would not show as text or obey as one of the
  // allowed controls.
  const std::vector<std::string>& faults() const { return faults_; }

 private:
  void put(std::string glyph);
  void line_feed();
  void csi(char final_byte);
  void fault(std::string what);

  int columns_;
  int rows_;
  bool utf8_;
  std::vector<std::vector<std::string>> cells_;
  int col_ = 1;
  int row_ = 1;
  bool wrap_pending_ = false;  // a character went into the last column
  int bells_ = 0;
  int clears_ = 0;
  int self_wraps_ = 0;
  int scrolls_ = 0;
  std::vector<std::string> faults_;

  enum class State { text, escape, csi, utf8 } state_ = State::text;
  std::string sequence_;  // the escape sequence or UTF-8 character being read
  std::size_t utf8_left_ = 0;
};

}  // namespace testing_support
