#include "report_file.h"

#include <cerrno>
#include <cstring>

#include "common/failure.h"
#include "common/files.h"
#include "outputs.h"

namespace vk {

ReportFile::ReportFile(std::string name) : name_(std::move(name)) {
  fd_ = files::create(name_);
  if (fd_ < 0) fail(errno);
}

ReportFile::~ReportFile() {
  // Only reached without close() when a failure is on its way up: the file stays as
  // far as it got.
  if (fd_ >= 0) files::close(fd_);
}

void ReportFile::fail(int error_number) {
  if (fd_ >= 0) {
    int fd = fd_;
    fd_ = -1;
    files::close(fd);
  }
  throw IoFailure{name_, error_number};
}

void ReportFile::flush() {
  if (used_ == 0) return;
  if (files::write(fd_, buf_, used_) < 0) fail(errno);
  used_ = 0;
}

void ReportFile::write_line(std::string_view line) {
  if (used_ + line.size() + 2 > buffer_size) flush();
  std::memcpy(buf_ + used_, line.data(), line.size());
  used_ += line.size();
  buf_[used_++] = '\r';
  buf_[used_++] = '\n';
}

void ReportFile::write_bytes(std::string_view bytes) {
  while (!bytes.empty()) {
    if (used_ == buffer_size) flush();
    const std::size_t n = bytes.size() < buffer_size - used_ ? bytes.size() : buffer_size - used_;
    std::memcpy(buf_ + used_, bytes.data(), n);
    used_ += n;
    bytes.remove_prefix(n);
  }
}

void write_output_file(const std::string& name, std::string_view bytes) {
  ReportFile file(name);
  file.write_bytes(bytes);
  file.close();
}

void ReportFile::close() {
  flush();
  int fd = fd_;
  fd_ = -1;
  if (files::close(fd) != 0) throw IoFailure{name_, errno};
}

}  // namespace vk
