#pragma once
// Reading VARELKO's text inputs (the log and LOGTUK.CNF) line by line.
//
// A carriage return ends a line and one line feed right after it is skipped; a lone
// line feed stays in the line. A Ctrl-Z ends the file wherever it stands: nothing after
// it is ever read. The file is read through one fixed buffer, so nothing is allocated
// per line and the log is never held in memory.

#include <cstddef>
#include <string>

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
  bool at_input_end();

  // The next line as it stands in the buffer, when the whole of it and its carriage
  // return lie before the end of the buffer and before any Ctrl-Z: the view is valid
  // until the next call of the reader, and the line is taken (with one line feed after
  // its carriage return). False, with nothing taken, when the line must go through
  // read_line instead (it crosses the end of the buffer, or ends at a Ctrl-Z or at the
  // end of the file). The view holds the whole line, even beyond 255 characters.
  bool take_buffered_line(std::string_view& line);

 private:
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
};

// Reads the next log line and splits it into the fields of line.
void read_log_line(LineReader& reader, LogLine& line);

// Splits the line already in raw (as read) into the fields of line.
void split_log_line(std::string_view raw, LogLine& line);

}  // namespace vk
