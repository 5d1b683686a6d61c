// The log reader alone, against a plain model of the line rules: a file whose first
// 65,536 bytes before any Ctrl-Z hold a line feed and no carriage return is a Unix file,
// any other a DOS file; a carriage return ends a line and one line feed right after it
// is skipped; in a Unix file a line feed ends a line too, in a DOS file a lone line
// feed stays in the line; at most 255 characters are kept, a Ctrl-Z ends the file
// wherever it stands, the end test skips every byte of code 0 to 32; then the split of
// each line into stamp, channel, code and text. The file is read both ways the run
// reads it: with the end test before the first line (the pre-scan, LOGTUK.CNF) and
// without (a port pass).
//
// The first input byte chooses a filler of log lines put in front of the rest: none
// below 0xA0; from 0xA0 on, one that ends 0 to 360 bytes before 64, 128 or 256 KiB,
// its lines ended by line feeds alone from 0xA0 to 0xCF and by CR LF from 0xD0 on, so
// that lines, line ends and Ctrl-Z of the input fall across the end of the reader's
// buffer (a quarter megabyte), of its first reads, or of the first 65,536 bytes that
// tell the line ends. From 0x80 to 0x9F it makes every read deliver at most 1 to 3008
// bytes instead, as a read may.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "common/number.h"
#include "common/log_line.h"
#include "fuzz_support.h"
#include "run/reader.h"

namespace {

bool low(char c) { return static_cast<unsigned char>(c) <= 32; }

// Number conversion: blanks, an optional sign, decimal digits or "$" and hex digits;
// anything else, no digit or a value outside signed 32 bits gives 0.
std::int32_t model_number(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool minus = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) minus = s[i++] == '-';
  unsigned base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == s.size()) return 0;
  unsigned long long v = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    unsigned d = 99;
    if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
    if (base == 16 && c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
    if (base == 16 && c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
    if (d >= base) return 0;
    v = v * base + d;
    if (v > 2147483648ULL) return 0;
  }
  if (!minus && v == 2147483648ULL) return 0;
  return minus ? static_cast<std::int32_t>(-static_cast<long long>(v)) : static_cast<std::int32_t>(v);
}

struct ModelLine {
  std::string raw, stamp, code, text;
  std::uint8_t channel = 0;
};

ModelLine model_split(std::string raw) {
  while (!raw.empty() && low(raw[0])) raw = raw.substr(1, 250);
  ModelLine m;
  m.raw = raw;
  m.stamp = raw.substr(0, 10);
  const std::string chan = raw.size() > 10 ? raw.substr(10, 2) : std::string();
  m.channel = static_cast<std::uint8_t>(static_cast<std::uint32_t>(model_number(chan)) & 0xFF);
  const std::size_t blank = raw.find(' ');
  const std::string from13 = raw.size() > 12 ? raw.substr(12) : std::string();
  if (blank == std::string::npos) {
    m.code = from13.substr(0, 4);
  } else {
    m.code = blank > 12 ? raw.substr(12, std::min<std::size_t>(4, blank - 12)) : std::string();
    m.text = raw.substr(blank + 1, 78);
  }
  return m;
}

// The file as the model reads it.
class ModelReader {
 public:
  explicit ModelReader(std::string_view bytes) : b_(bytes.substr(0, bytes.find('\x1a'))) {
    const std::string_view look = b_.substr(0, 65536);
    unix_style = look.find('\n') != std::string_view::npos && look.find('\r') == std::string_view::npos;
  }
  bool unix_style = false;
  bool at_end() {
    while (at_ < b_.size() && low(b_[at_])) ++at_;
    return at_ == b_.size();
  }
  std::string line() {
    const std::size_t start = at_;
    at_ = std::min(unix_style ? b_.find_first_of("\r\n", at_) : b_.find('\r', at_), b_.size());
    std::string l(b_.substr(start, std::min<std::size_t>(255, at_ - start)));
    if (at_ < b_.size()) {
      const bool by_cr = b_[at_] == '\r';
      ++at_;
      if (by_cr && at_ < b_.size() && b_[at_] == '\n') ++at_;
    }
    return l;
  }

 private:
  std::string_view b_;
  std::size_t at_ = 0;
};

void compare(const vk::LogLine& got, const ModelLine& want) {
  FUZZ_CHECK(got.raw_line == want.raw, want.raw);
  FUZZ_CHECK(got.stamp == want.stamp, want.raw);
  FUZZ_CHECK(got.channel == want.channel, want.raw);
  FUZZ_CHECK(got.code == want.code, want.raw);
  FUZZ_CHECK(got.text == want.text, want.raw);
  FUZZ_CHECK(vk::to_number(got.text) == model_number(want.text), want.text);
}

// The log, a file of a directory in memory where there is one (see make_temp_dir), opened
// by its path like any log. A link to it, such as /proc/self/fd/N, would not do: the
// reader follows a link only to a file it can name.
struct MemoryFile {
  std::string path = fuzz::make_temp_dir("log-reader") + "/TUKLOG.12";
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  MemoryFile() = default;
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  ~MemoryFile() {
    ::close(fd);
    fuzz::remove_dir(path.substr(0, path.rfind('/')));
  }
  void fill(std::string_view bytes) const {
    if (fd < 0 || ::ftruncate(fd, 0) != 0) fuzz::broken("cannot reset the memory file");
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t put = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
      if (put <= 0) fuzz::broken("cannot fill the memory file");
      done += static_cast<std::size_t>(put);
    }
  }
};

// Overlong log lines (cut at 255 characters, the rest skipped), so that the filler
// costs few lines.
std::string filler(std::size_t length, bool unix_style) {
  std::string line = "0415103022" "03CA Q1ABC-1 ";
  line.append(1000, 'x');
  line.append(unix_style ? "\n" : "\r\n");
  std::string s;
  while (s.size() < length) s.append(line);
  s.resize(length);
  return s;
}

// A pass through each_line, the file opened with the line ends given (not_looked: found
// in its first bytes): every line the model reads, in order, then the end; the line read
// last kept, and the line ends those of the model.
void each_line_pass(const std::string& path, std::string_view bytes, vk::LineEnds open_with,
                    vk::LineEnds model_ends) {
  vk::LineReader reader;
  FUZZ_CHECK(reader.open(path, "TUKLOG.12", open_with));
  ModelReader model(bytes);
  bool first = true;
  std::string last;
  reader.each_line([&](std::string_view raw) {
    // Another line means the end test after the one before said no.
    if (!first) FUZZ_CHECK(!model.at_end());
    first = false;
    vk::LogLine line;
    vk::split_log_line(raw, line);
    compare(line, model_split(model.line()));
    last = std::string(raw);
  });
  FUZZ_CHECK(model.at_end());
  FUZZ_CHECK(reader.last_line() == last);
  FUZZ_CHECK(reader.line_ends() == model_ends);
  reader.close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned top = data[0] >> 4;
  const bool unix_filler = top >= 0xA && top < 0xD;
  const std::size_t far = top >= 0xA ? (std::size_t{1} << (16 + top - (unix_filler ? 0xA : 0xD))) -
                                           24 * static_cast<std::size_t>(data[0] & 0xF)
                                     : 0;
  const std::string bytes = filler(far, unix_filler) + std::string(reinterpret_cast<const char*>(data) + 1, size - 1);
  platform::limit_reads(top == 0x8 || top == 0x9 ? 1 + 97 * static_cast<std::size_t>(data[0] & 0x1F) : 0);
  const vk::LineEnds model_ends = ModelReader(bytes).unix_style ? vk::LineEnds::unix_style : vk::LineEnds::dos;
  static const MemoryFile file;
  file.fill(bytes);
  const std::string& path = file.path;

  // The split alone, on the raw input as one line.
  {
    vk::LogLine line;
    const std::string_view raw(bytes.data(), std::min<std::size_t>(255, bytes.size()));
    vk::split_log_line(raw, line);
    compare(line, model_split(std::string(raw)));
  }

  // End test first, as the pre-scan and the configuration read.
  {
    vk::LineReader reader;
    FUZZ_CHECK(reader.open(path, "TUKLOG.12"));
    ModelReader model(bytes);
    vk::LogLine line;
    for (;;) {
      const bool end = reader.at_input_end();
      FUZZ_CHECK(reader.line_ends() == model_ends);
      FUZZ_CHECK(end == model.at_end());
      if (end) break;
      vk::split_log_line(reader.read_raw_line(), line);
      compare(line, model_split(model.line()));
    }
    FUZZ_CHECK(reader.at_input_end());
    reader.close();
  }

  // A port pass: the first line is read at once, without the end test.
  {
    vk::LineReader reader;
    FUZZ_CHECK(reader.open(path, "TUKLOG.12"));
    ModelReader model(bytes);
    vk::LogLine line;
    do {
      vk::split_log_line(reader.read_raw_line(), line);
      compare(line, model_split(model.line()));
      const bool end = reader.at_input_end();
      FUZZ_CHECK(end == model.at_end());
      if (end) break;
    } while (true);
    reader.close();
  }

  // The same pass through each_line, then a later pass opened with the line ends the
  // first reading found: the same lines.
  each_line_pass(path, bytes, vk::LineEnds::not_looked, model_ends);
  each_line_pass(path, bytes, model_ends, model_ends);
  platform::limit_reads(0);
  return 0;
}
