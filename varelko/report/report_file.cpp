#include "report_file.h"

#include <cstring>

#include "common/failure.h"
#include "outputs.h"

namespace vk {

ReportFile::ReportFile(std::string name) : name_(std::move(name)) {
  if (const int e = file_.create(name_)) fail(e);
}

// Destroyed without close() only when a failure is on its way up: the Replacement then
// removes the temporary file, and the name keeps the file it held.
ReportFile::~ReportFile() = default;

void ReportFile::fail(int error_number) {
  file_.abandon();
  throw IoFailure{name_, error_number};
}

void ReportFile::flush() {
  if (used_ == 0) return;
  if (const int e = file_.write(buf_, used_)) fail(e);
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
  if (const int e = file_.commit()) fail(e);
}

}  // namespace vk
