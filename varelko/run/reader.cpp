#include "reader.h"

#include <cerrno>
#include <cstring>

#include "common/failure.h"
#include "common/files.h"
#include "common/number.h"

namespace vk {
namespace {
constexpr char ctrl_z = 26;
constexpr char cr = 13;
constexpr char lf = 10;
bool is_digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

LineReader::~LineReader() {
  if (fd_ >= 0) ::vk::files::close(fd_);
  delete[] buf_;
}

bool LineReader::open(const std::string& path, const std::string& name) {
  if (fd_ >= 0) close();
  int fd = files::open_read(path);
  if (fd < 0) return false;
  if (buf_ == nullptr) buf_ = new char[buffer_size];
  fd_ = fd;
  name_ = name;
  pos_ = end_ = limit_ = 0;
  at_end_ = false;
  return true;
}

void LineReader::close() {
  if (fd_ < 0) return;
  int fd = fd_;
  fd_ = -1;
  if (files::close(fd) != 0) fail(errno);
}

void LineReader::fail(int error_number) const { throw IoFailure{name_, error_number}; }

void LineReader::refill() {
  if (at_end_) return;
  ssize_t got = files::read(fd_, buf_, buffer_size);
  if (got < 0) fail(errno);
  pos_ = 0;
  end_ = static_cast<std::size_t>(got);
  if (got == 0) at_end_ = true;
  // One search per buffer for a Ctrl-Z, so that the line search need not look for it.
  const void* z = std::memchr(buf_, ctrl_z, end_);
  limit_ = z ? static_cast<std::size_t>(static_cast<const char*>(z) - buf_) : end_;
}

int LineReader::peek() {
  if (pos_ == end_) {
    refill();
    if (pos_ == end_) return -1;
  }
  char c = buf_[pos_];
  if (c == ctrl_z) {
    // Nothing after the first Ctrl-Z is ever read.
    at_end_ = true;
    pos_ = end_;
    return -1;
  }
  return static_cast<unsigned char>(c);
}

void LineReader::read_line(Text<255>& line) {
  char kept[255];
  std::size_t n = 0;
  bool ended_by_cr = false;
  for (;;) {
    if (peek() < 0) break;
    // Take a run of bytes up to the next carriage return or Ctrl-Z in one go.
    const char* start = buf_ + pos_;
    std::size_t avail = end_ - pos_;
    const void* hit_cr = std::memchr(start, cr, avail);
    std::size_t run = hit_cr ? static_cast<std::size_t>(static_cast<const char*>(hit_cr) - start) : avail;
    const void* hit_z = std::memchr(start, ctrl_z, run);
    if (hit_z) run = static_cast<std::size_t>(static_cast<const char*>(hit_z) - start);
    std::size_t take = run < sizeof kept - n ? run : sizeof kept - n;
    std::memcpy(kept + n, start, take);
    n += take;
    pos_ += run;
    if (hit_z) break;  // peek() will stop in front of it from now on
    if (hit_cr && pos_ < end_ && buf_[pos_] == cr) {
      ++pos_;
      ended_by_cr = true;
      break;
    }
  }
  if (ended_by_cr && peek() == lf) ++pos_;
  line.assign(std::string_view(kept, n));
}

bool LineReader::take_buffered_line(std::string_view& line) {
  if (pos_ >= limit_) return false;
  const char* start = buf_ + pos_;
  const void* hit = std::memchr(start, cr, limit_ - pos_);
  if (hit == nullptr) return false;
  std::size_t cr_at = static_cast<std::size_t>(static_cast<const char*>(hit) - buf_);
  // Whether a line feed follows is known only when the next byte is in the buffer.
  if (cr_at + 1 >= end_) return false;
  line = std::string_view(start, cr_at - pos_);
  pos_ = cr_at + 1;
  if (buf_[pos_] == lf) ++pos_;
  return true;
}

bool LineReader::at_input_end() {
  // The usual case: the next line starts right here.
  if (pos_ < limit_ && static_cast<unsigned char>(buf_[pos_]) > 32) return false;
  for (;;) {
    int c = peek();
    if (c < 0) return true;
    if (c > 32) return false;
    ++pos_;
  }
}

void split_log_line(std::string_view raw, LogLine& line) {
  // Every leading byte of code 0 to 32 goes, each drop keeping at most the next 250
  // characters, so the first line of a pass (read without the end test) is split like
  // the same line in the pre-scan.
  while (!raw.empty() && static_cast<unsigned char>(raw[0]) <= 32) {
    raw = raw.substr(1, 250);
  }
  line.raw_line = raw;
  line.stamp = raw.substr(0, 10);
  // Two digits, the channel of nearly every line, need no general conversion.
  if (raw.size() >= 12 && is_digit(raw[10]) && is_digit(raw[11])) {
    line.channel = static_cast<std::uint8_t>((raw[10] - '0') * 10 + (raw[11] - '0'));
  } else {
    line.channel = static_cast<std::uint8_t>(static_cast<std::uint32_t>(to_number(copy(raw, 11, 2))) & 0xFFu);
  }
  const void* blank = raw.empty() ? nullptr : std::memchr(raw.data(), ' ', raw.size());
  if (blank == nullptr) {
    line.code = copy(raw, 13, 4);
    line.text.clear();
  } else {
    // b: the column of the first blank, counted from 1.
    long b = static_cast<long>(static_cast<const char*>(blank) - raw.data()) + 1;
    line.code = copy(raw, 13, std::min<long>(4, b - 13));
    line.text = copy(raw, b + 1, 78);
  }
}

void read_log_line(LineReader& reader, LogLine& line) {
  // Nearly every line is split where it lies in the buffer; the rest (a line across
  // the end of the buffer, the last line of the file, a Ctrl-Z) goes the long way.
  std::string_view in_buffer;
  if (reader.take_buffered_line(in_buffer)) {
    // What read_line keeps of a longer line.
    split_log_line(in_buffer.substr(0, 255), line);
    return;
  }
  Text<255> raw;
  reader.read_line(raw);
  split_log_line(raw.view(), line);
}

}  // namespace vk
