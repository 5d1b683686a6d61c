#pragma once
// A report file being written: lines end with CR LF and go through one buffer; every
// write and the close are checked, and a failure stops the run as an input/output
// failure naming the file.

#include <cstddef>
#include <string>
#include <string_view>

namespace vk {

class ReportFile {
 public:
  explicit ReportFile(std::string name);
  ~ReportFile();
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;

  void write_line(std::string_view line);
  // Bytes as they are, without a line end.
  void write_bytes(std::string_view bytes);
  // Writes what the buffer still holds and closes the file.
  void close();

 private:
  void flush();
  [[noreturn]] void fail(int error_number);

  std::string name_;
  int fd_ = -1;
  static constexpr std::size_t buffer_size = 8192;
  char buf_[buffer_size];
  std::size_t used_ = 0;
};

}  // namespace vk
