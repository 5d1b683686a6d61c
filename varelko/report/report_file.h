#pragma once
// A report file being written: lines end with CR LF and go through one buffer into a
// temporary file that takes the report's name at close(), so the name always holds a
// whole report, last week's or this week's. Every call is checked, and a failure stops
// the run as an input/output failure naming the file (the temporary file then goes).

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace vk {

class ReportFile {
 public:
  explicit ReportFile(std::string name);
  ~ReportFile();
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;

  void write_line(std::string_view line);
  // Writes what the buffer still holds, and puts the file in place under its name.
  void close();

 private:
  void flush();
  [[noreturn]] void fail(int error_number);

  std::string name_;
  platform::Replacement file_;
  static constexpr std::size_t buffer_size = 8192;
  char buf_[buffer_size];
  std::size_t used_ = 0;
};

// A whole output file (LOG.html, LOG.json) replaced by bytes through the file layer, as a
// report file is: a failure stops the run as an input/output failure naming the file,
// which keeps what it held.
void write_output_file(const std::string& name, std::string_view bytes);

}  // namespace vk
