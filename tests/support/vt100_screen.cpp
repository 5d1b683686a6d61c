/*
 * Interprets terminal output byte by byte and keeps the grid of cells it leaves on the screen.
 * feed is a state machine: text goes to put, while sequence_ gathers either a CSI sequence, handed
 * to csi at its final byte, or a UTF-8 character, handed on when utf8_left_ reaches zero. Rows and
 * columns count from 1, as in the cursor sequence, but cells_ is indexed from 0. After a fault
 * reading goes on, so one run can report several.
 */
#include "vt100_screen.h"

#include <cstdio>

namespace testing_support {
namespace {

std::string hex(unsigned char b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", b);
  return buf;
}

// The numbers of a CSI sequence's parameters ("4;25" gives 4 and 25); empty ones 0.
// False when the parameters hold anything but digits and ";".
bool parameters(std::string_view text, std::vector<int>& out) {
  // Starting with one zero means that csi can read p[0] unchecked: "" gives {0} and ";5" gives {0,
  // 5}.
  out.assign(1, 0);
  for (char c : text) {
    if (c == ';') {
      out.push_back(0);
    } else if (c >= '0' && c <= '9') {
      out.back() = out.back() * 10 + (c - '0');
      // Checked after each digit, so the number never passes 99999 and cannot overflow.
      if (out.back() > 9999) return false;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

Vt100Screen::Vt100Screen(int columns, int rows, bool utf8)
    : columns_(columns),
      rows_(rows),
      utf8_(utf8),
      cells_(static_cast<std::size_t>(rows), std::vector<std::string>(static_cast<std::size_t>(columns), " ")) {}

void Vt100Screen::fault(std::string what) { faults_.push_back(std::move(what)); }

// The column stays where it is; only a carriage return or a wrap takes it back to 1. On the last
// row the top row is dropped and a blank one added, so the grid keeps its size.
void Vt100Screen::line_feed() {
  wrap_pending_ = false;
  if (row_ < rows_) {
    ++row_;
    return;
  }
  ++scrolls_;
  cells_.erase(cells_.begin());
  cells_.emplace_back(static_cast<std::size_t>(columns_), " ");
}

void Vt100Screen::put(std::string glyph) {
  // Like a VT100, the wrap after the last column waits for the next character.
  if (wrap_pending_) {
    ++self_wraps_;
    col_ = 1;
    line_feed();
  }
  cells_[static_cast<std::size_t>(row_ - 1)][static_cast<std::size_t>(col_ - 1)] = std::move(glyph);
  // On 80 columns the 80th character leaves col_ at 80 with the wrap pending. A carriage return or
  // line feed then cancels it, so a full row followed by CR LF leaves no blank row.
  if (col_ == columns_) {
    wrap_pending_ = true;
  } else {
    ++col_;
  }
}

void Vt100Screen::csi(char final_byte) {
  std::vector<int> p;
  if (!parameters(sequence_, p)) {
    fault("CSI " + sequence_ + final_byte);
    return;
  }
  switch (final_byte) {
    case 'H': {
      // A missing or zero number means 1: "H" goes to the top left, "4;25H" to row 4, column 25.
      const int r = p[0] == 0 ? 1 : p[0];
      const int c = p.size() < 2 || p[1] == 0 ? 1 : p[1];
      if (p.size() > 2 || r > rows_ || c > columns_) fault("cursor position " + sequence_);
      // A position off the screen is a fault, but the cursor is still held inside the grid, since
      // put uses it as an index.
      row_ = r > rows_ ? rows_ : r;
      col_ = c > columns_ ? columns_ : c;
      wrap_pending_ = false;
      return;
    }
    case 'J':
      // Only the form with 2 is allowed; the break leads to the fault after the switch. Clearing
      // does not move the cursor.
      if (p.size() != 1 || p[0] != 2) break;
      for (auto& line : cells_) line.assign(static_cast<std::size_t>(columns_), " ");
      ++clears_;
      return;
    case 'K':
      if (p.size() != 1 || p[0] != 0) break;
      for (int c = col_; c <= columns_; ++c) cells_[static_cast<std::size_t>(row_ - 1)][static_cast<std::size_t>(c - 1)] = " ";
      return;
    default:
      break;
  }
  fault("CSI " + sequence_ + final_byte);
}

void Vt100Screen::feed(std::string_view bytes) {
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    switch (state_) {
      case State::escape:
        if (ch == '[') {
          state_ = State::csi;
          sequence_.clear();
        } else {
          fault("ESC " + hex(b));
          state_ = State::text;
        }
        continue;
      case State::csi:
        // Bytes from 0x40 to 0x7E end a sequence and those from 0x20 to 0x3F belong to it. So ESC
        // [ ? 2 5 l is read whole and becomes one fault in csi, where "?" is no parameter.
        if (b >= 0x40 && b <= 0x7E) {
          csi(ch);
          state_ = State::text;
        } else if (b >= 0x20 && b < 0x40) {
          sequence_.push_back(ch);
        } else {
          fault("control byte " + hex(b) + " in CSI " + sequence_);
          state_ = State::text;
        }
        continue;
      case State::utf8:
        if ((b & 0xC0) == 0x80) {
          sequence_.push_back(ch);
          if (--utf8_left_ == 0) {
            state_ = State::text;
            const auto second = static_cast<unsigned char>(sequence_[1]);
            // U+0080 to U+009F are the C1 controls: never text.
            if (static_cast<unsigned char>(sequence_[0]) == 0xC2 && second < 0xA0) {
              fault("C1 control " + hex(second));
            } else {
              put(sequence_);
            }
          }
          continue;
        }
        fault("broken UTF-8 before " + hex(b));
        state_ = State::text;
        break;  // the byte is read again as text
      case State::text:
        break;
    }
    if (b == 0x1B) {
      state_ = State::escape;
    } else if (b == '\r') {
      col_ = 1;
      wrap_pending_ = false;
    } else if (b == '\n') {
      line_feed();
    } else if (b == 0x07) {
      ++bells_;
    } else if (b < 0x20 || b == 0x7F) {
      fault("control byte " + hex(b));
    } else if (b < 0x80) {
      put(std::string(1, ch));
    } else if (!utf8_) {
      fault("byte " + hex(b) + " on an ASCII terminal");
    } else if (b >= 0xC2 && b <= 0xF4) {
      state_ = State::utf8;
      sequence_.assign(1, ch);
      // The first byte tells how many follow: 0xC3 one, 0xE2 two, 0xF0 three.
      utf8_left_ = b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    } else {
      fault("byte " + hex(b) + " is not UTF-8");
    }
  }
}

// r must lie in 1 to rows_. Spaces the program wrote at the end of a row are dropped too, as they
// look the same as untouched cells.
std::string Vt100Screen::row(int r) const {
  const auto& line = cells_[static_cast<std::size_t>(r - 1)];
  std::size_t len = line.size();
  while (len > 0 && line[len - 1] == " ") --len;
  std::string out;
  for (std::size_t c = 0; c < len; ++c) out += line[c];
  return out;
}

std::string Vt100Screen::screen() const {
  // Blank rows between others are kept: "a", "" and "b" give "a\n\nb\n". A blank screen gives an
  // empty string.
  int last = rows_;
  while (last > 0 && row(last).empty()) --last;
  std::string out;
  for (int r = 1; r <= last; ++r) out += row(r) + "\n";
  return out;
}

}  // namespace testing_support
