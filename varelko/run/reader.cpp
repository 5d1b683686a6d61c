#include "reader.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

// The hash compiled here, inlined into the reading of each buffer: its steps on a buffer
// then take fewer instructions than the library's calls (its plain form, library_hash.h).
#define XXH_INLINE_ALL
#include <xxhash.h>

#include "common/failure.h"
#include "library_hash.h"
#include "messages.h"
#include "platform/files.h"

namespace vk {
namespace {
constexpr char ctrl_z = 26;
constexpr char cr = 13;
constexpr char lf = 10;
XXH3_state_t* state_of(void* hash) { return static_cast<XXH3_state_t*>(hash); }
}  // namespace

LineReader::~LineReader() {
  if (fd_ >= 0) platform::close(fd_);
  delete[] buf_;
  XXH3_freeState(state_of(hash_));
#ifdef VK_CHECK_CACHES
  library_hash::stop(plain_hash_);
#endif
}

void LineReader::start_hash() {
  if (hash_ == nullptr) {
    hash_ = XXH3_createState();
    if (hash_ == nullptr) fail(ENOMEM);
  }
  XXH3_64bits_reset(state_of(hash_));
  hash_done_ = false;
#ifdef VK_CHECK_CACHES
  library_hash::stop(plain_hash_);
  plain_hash_ = library_hash::start();
  if (plain_hash_ == nullptr) fail(ENOMEM);
#endif
}

std::uint64_t LineReader::bytes_hash() const { return hash_ == nullptr ? 0 : XXH3_64bits_digest(static_cast<const XXH3_state_t*>(hash_)); }

bool LineReader::open(const std::string& path, const std::string& name, LineEnds ends) {
  if (fd_ >= 0) close();
  int fd = platform::open_read(path, &status_);
  if (fd < 0) return false;
  if (buf_ == nullptr) buf_ = new char[buffer_size + search_margin]();
  fd_ = fd;
  name_ = name;
  pos_ = end_ = limit_ = 0;
  base_ = 0;
  line_start_ = 0;
  bounded_ = false;
  utf8_ = false;
  utf8_head_ = true;
  decoder_ = platform::Utf8Decoder();
  at_end_ = false;
  ends_ = ends;
  fast_end_ = 0;
  last_ = {};
  start_hash();
  return true;
}

std::uint64_t LineReader::bytes_taken() const {
  return limit_ < end_ ? base_ + limit_ + 1 : base_ + end_;
}

void LineReader::rewind(std::uint64_t bytes) {
  if (platform::seek(fd_, 0) < 0) fail(errno);
  pos_ = end_ = limit_ = 0;
  base_ = 0;
  bounded_ = true;
  budget_ = bytes;
  at_end_ = false;
  fast_end_ = 0;
  last_ = {};
  start_hash();
}

bool LineReader::take_utf8_as_cp437() {
  platform::Utf8Decoder d;
  bool above_127 = false;
  bool well_formed = true;
  bool at_ctrl_z = false;
  char chunk[1 << 14];
  while (well_formed && !at_ctrl_z) {
    const ssize_t got = platform::read(fd_, chunk, sizeof chunk);
    if (got < 0) fail(errno);
    if (got == 0) break;
    for (ssize_t i = 0; i < got; ++i) {
      const auto b = static_cast<unsigned char>(chunk[i]);
      if (b == static_cast<unsigned char>(ctrl_z) && !d.within()) {
        at_ctrl_z = true;
        break;
      }
      above_127 = above_127 || b > 127;
      if (d.feed(b) == platform::Utf8Decoder::invalid) {
        well_formed = false;
        break;
      }
    }
  }
  if (d.within()) well_formed = false;  // a sequence cut by the end
  if (platform::seek(fd_, 0) < 0) fail(errno);
  utf8_ = above_127 && well_formed;
  return utf8_;
}

ssize_t LineReader::read_some(char* p, std::size_t n) {
  if (!utf8_) return platform::read(fd_, p, n);
  for (;;) {
    const ssize_t got = platform::read(fd_, p, n);
    if (got <= 0) return got;
    // Each character becomes one byte in the place of its first: the text only shrinks.
    std::size_t out = 0;
    for (ssize_t i = 0; i < got; ++i) {
      const int c = decoder_.feed(static_cast<unsigned char>(p[i]));
      if (c == platform::Utf8Decoder::more) continue;
      const bool head = utf8_head_;
      utf8_head_ = false;
      if (c == 0xFEFF && head) continue;  // the mark some editors put first
      if (c == platform::Utf8Decoder::invalid) {
        p[out++] = '?';  // only past a Ctrl-Z, or in a file changed since it was looked at
      } else if (c < 0x80) {
        p[out++] = static_cast<char>(c);
      } else {
        const int b = platform::cp437_byte_of(static_cast<char32_t>(c));
        p[out++] = b < 0 ? '?' : static_cast<char>(b);
      }
    }
    if (out > 0) return static_cast<ssize_t>(out);
  }
}

void LineReader::close() {
  if (fd_ < 0) return;
  int fd = fd_;
  fd_ = -1;
  if (platform::close(fd) != 0) fail(errno);
}

void LineReader::fail(int error_number) const { throw IoFailure{name_, error_number}; }

void LineReader::refill() {
  if (at_end_) return;
  // The last line may still be wanted after the buffer is overwritten.
  const auto at = reinterpret_cast<std::uintptr_t>(last_.data());
  const auto start = reinterpret_cast<std::uintptr_t>(buf_);
  if (!last_.empty() && at >= start && at < start + buffer_size) {
    kept_ = last_;
    last_ = kept_.view();
  }
  base_ += end_;
  pos_ = end_ = 0;
  // The first read of a file whose line ends are not known goes on until it holds the
  // bytes that tell them: the whole look, or fewer when the file, a Ctrl-Z or a
  // carriage return ends it sooner. A file read in full at once (as a regular file is)
  // is read with the same calls as without the look.
  auto look_goes_on = [this] {
    return ends_ == LineEnds::not_looked && end_ < look_size && std::memchr(buf_, ctrl_z, end_) == nullptr &&
           std::memchr(buf_, cr, end_) == nullptr;
  };
  do {
    std::size_t want = buffer_size - end_;
    if (bounded_) {
      const std::uint64_t left = budget_ - base_ - end_;
      if (left == 0) {
        at_end_ = true;
        break;
      }
      if (left < want) want = static_cast<std::size_t>(left);
    }
    const ssize_t got = read_some(buf_ + end_, want);
    if (got < 0) fail(errno);
    if (got == 0) {
      if (bounded_) throw IoFailure{name_, EIO, std::string(msg::log_shortened)};
      at_end_ = true;
      break;
    }
    end_ += static_cast<std::size_t>(got);
  } while (look_goes_on());
  buf_[end_] = 0;  // the line search's stop: a byte that starts no line
  // One search per buffer for a Ctrl-Z, so that the line search need not look for it.
  const void* z = std::memchr(buf_, ctrl_z, end_);
  limit_ = z ? static_cast<std::size_t>(static_cast<const char*>(z) - buf_) : end_;
  // The bytes taken: up to and with the first Ctrl-Z, nothing after it.
  if (!hash_done_) {
    XXH3_64bits_update(state_of(hash_), buf_, limit_ < end_ ? limit_ + 1 : end_);
    hash_done_ = limit_ < end_;
#ifdef VK_CHECK_CACHES
    library_hash::add(plain_hash_, buf_, limit_ < end_ ? limit_ + 1 : end_);
#endif
    VK_CHECK_PLAIN(XXH3_64bits_digest(state_of(hash_)) == library_hash::digest(plain_hash_), "the hash compiled inline");
  }
  if (ends_ == LineEnds::not_looked) {
    const std::size_t looked = limit_ < look_size ? limit_ : look_size;
    const bool unix_style = std::memchr(buf_, lf, looked) != nullptr && std::memchr(buf_, cr, looked) == nullptr;
    ends_ = unix_style ? LineEnds::unix_style : LineEnds::dos;
  }
  fast_end_ = ends_ != LineEnds::unix_style ? cr : std::memchr(buf_, cr, limit_) == nullptr ? lf : 0;
}

const char* LineReader::find_line_end(const char* p, std::size_t n) const {
  const void* hit = std::memchr(p, cr, n);
  // A line feed ends a line of a Unix file as a carriage return does.
  if (ends_ == LineEnds::unix_style) {
    const std::size_t before = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - p) : n;
    if (const void* feed = std::memchr(p, lf, before)) hit = feed;
  }
  return static_cast<const char*>(hit);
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
  line_start_ = base_ + pos_;
  if (peek() >= 0) line_start_ = base_ + pos_;
  for (;;) {
    if (peek() < 0) break;
    // Take a run of bytes up to the next line end or Ctrl-Z in one go.
    const char* start = buf_ + pos_;
    std::size_t avail = end_ - pos_;
    const char* hit_end = find_line_end(start, avail);
    std::size_t run = hit_end ? static_cast<std::size_t>(hit_end - start) : avail;
    const void* hit_z = std::memchr(start, ctrl_z, run);
    if (hit_z) run = static_cast<std::size_t>(static_cast<const char*>(hit_z) - start);
    std::size_t take = run < sizeof kept - n ? run : sizeof kept - n;
    std::memcpy(kept + n, start, take);
    n += take;
    pos_ += run;
    if (hit_z) break;  // peek() will stop in front of it from now on
    if (hit_end) {
      // A line feed right after a carriage return belongs to its line end.
      ended_by_cr = buf_[pos_] == cr;
      ++pos_;
      break;
    }
  }
  if (ended_by_cr && peek() == lf) ++pos_;
  line.assign(std::string_view(kept, n));
}

bool LineReader::skip_to_next_line() {
  for (;;) {
    int c = peek();
    if (c < 0) return true;
    if (c > 32) return false;
    ++pos_;
  }
}

std::uint64_t LineReader::offset_of(std::string_view line) const {
  if (buf_ != nullptr && line.data() >= buf_ && line.data() <= buf_ + end_) {
    return base_ + static_cast<std::uint64_t>(line.data() - buf_);
  }
  return line_start_;
}

std::uint64_t LineReader::line_number_at(std::uint64_t offset) const {
  if (fd_ < 0) return 0;
  std::uint64_t number = 1;
  std::uint64_t at = 0;
  bool after_cr = false;
  char chunk[1 << 14];
  while (at < offset) {
    const std::uint64_t left = offset - at;
    const std::size_t want = left < sizeof chunk ? static_cast<std::size_t>(left) : sizeof chunk;
    const ssize_t got = platform::read_at(fd_, chunk, want, static_cast<off_t>(at));
    if (got <= 0) return 0;
    for (ssize_t i = 0; i < got; ++i) {
      const char c = chunk[i];
      if (c == cr || (c == lf && ends_ == LineEnds::unix_style && !after_cr)) ++number;
      after_cr = c == cr;
    }
    at += static_cast<std::uint64_t>(got);
  }
  return number;
}

std::string_view LineReader::read_raw_line() {
  read_line(kept_);
  last_ = kept_.view();
  return last_;
}

}  // namespace vk
