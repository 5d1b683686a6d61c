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

void write_output_file(const std::string& name, std::string_view bytes) {
  if (const int e = platform::replace_file(name, bytes)) throw IoFailure{name, e};
}

void ReportFile::close() {
  flush();
  if (const int e = file_.commit()) fail(e);
}

}  // namespace vk
