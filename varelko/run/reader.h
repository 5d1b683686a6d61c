#pragma once
// Reading VARELKO's text inputs (the log and LOGTUK.CNF) line by line.
//
// A carriage return ends a line and one line feed right after it is skipped; a lone
// line feed stays in the line. A Ctrl-Z ends the file wherever it stands: nothing after
// it is ever read. The file is read through one fixed buffer, so nothing is allocated
// per line and the log is never held in memory.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "common/text.h"
#include "common/types.h"

namespace vk {

class LineReader {
 public:
  LineReader() = default;
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Opens the file at path; false (errno set) when it cannot be opened. name is what a
  // failure report calls the file.
  bool open(const std::string& path, const std::string& name);
  // Closes the file; a failed close is an input/output failure.
  void close();
  bool is_open() const { return fd_ >= 0; }

  // The next line, at most 255 characters kept; the rest of a longer line is skipped.
  void read_line(Text<255>& line);

  // Skips every character of code 0 to 32; true when the file ends there (physically
  // or at a Ctrl-Z), false when a character above 32 follows (it stays unread).
  bool at_input_end() {
    // The test made after every line: nearly always the next line starts right here.
    if (pos_ < limit_ && static_cast<unsigned char>(buf_[pos_]) > 32) return false;
    return skip_to_next_line();
  }

  // The next line as read_line reads it (at most 255 characters), without a copy when
  // the line lies whole in the buffer. Valid until the next line is read.
  std::string_view read_raw_line() {
    // The usual case, inline: the line and the byte after its carriage return lie in
    // the buffer, before any Ctrl-Z.
    if (pos_ < limit_) {
      const char* start = buf_ + pos_;
      const void* hit = std::memchr(start, '\r', limit_ - pos_);
      if (hit != nullptr) {
        const auto cr_at = static_cast<std::size_t>(static_cast<const char*>(hit) - buf_);
        if (cr_at + 1 < end_) {
          const std::size_t n = cr_at - pos_;
          // One line feed after the carriage return belongs to the line end.
          pos_ = cr_at + 1 + (buf_[cr_at + 1] == '\n' ? 1 : 0);
          // What read_line keeps of a longer line.
          last_ = std::string_view(start, n < 255 ? n : 255);
          return last_;
        }
      }
    }
    return read_raw_line_slowly();
  }
  // The line read last by read_raw_line, kept until the next line is read, whatever the
  // end test does to the buffer in between: a pass that does not split every line
  // still finds the last one here.
  std::string_view last_line() const { return last_; }

 private:
  // The end test past its usual case.
  bool skip_to_next_line();
  // read_raw_line past its usual case: through read_line, into kept_.
  std::string_view read_raw_line_slowly();
  // The next byte without taking it; -1 at the end of the file or at a Ctrl-Z.
  int peek();
  void refill();
  [[noreturn]] void fail(int error_number) const;

  // A large buffer: a pass over the log costs one read per quarter megabyte, and the
  // memory of a run does not depend on the size of the log.
  static constexpr std::size_t buffer_size = 1 << 18;
  int fd_ = -1;
  std::string name_;
  char* buf_ = nullptr;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  // The first Ctrl-Z of the buffer, or end_: the fast paths never look at or past it.
  std::size_t limit_ = 0;
  bool at_end_ = false;  // the physical end, or a Ctrl-Z, has been reached
  std::string_view last_;  // into buf_, or into kept_
  Text<255> kept_;         // the last line, when it is not (or no longer) in the buffer
};

// Reads the next log line and splits it into the fields of line.
void read_log_line(LineReader& reader, LogLine& line);

// Splits the line already in raw (as read) into the fields of line.
void split_log_line(std::string_view raw, LogLine& line);

}  // namespace vk
