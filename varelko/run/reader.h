#pragma once
// Reading VARELKO's text inputs (the log and LOGTUK.CNF) line by line.
//
// A file is a DOS file or a Unix file, as its first bytes show. In a DOS file a
// carriage return ends a line and one line feed right after it is skipped; a lone line
// feed stays in the line, so a stray one in a text never splits its line. In a Unix
// file (edited on Linux, or written there by the BBS) a line feed ends a line as well.
// A Ctrl-Z ends the file wherever it stands: nothing after it is ever read. The file is
// read through one fixed buffer, so nothing is allocated per line and the log is never
// held in memory.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/plain_check.h"
#include "common/text.h"
#include "platform/cp437.h"

namespace vk {

// How the lines of a file end. A Unix file holds at least one line feed and no carriage
// return among its first look_size bytes (those before its first Ctrl-Z); any other
// file is a DOS file.
enum class LineEnds : unsigned char { not_looked, dos, unix_style };

class LineReader {
 public:
  LineReader() = default;
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The bytes from the start of a file that tell its line ends.
  static constexpr std::size_t look_size = 65536;

  // Opens the file at path; false (errno set) when it cannot be opened. name is what a
  // failure report calls the file. Its line ends are found in its first bytes, or are
  // those given: every pass reads the log as the first reading found it.
  bool open(const std::string& path, const std::string& name, LineEnds ends = LineEnds::not_looked);
  // Looks at the whole of the file just opened, up to its first Ctrl-Z: when those bytes
  // hold at least one above 127 and are all well-formed UTF-8 (as a Linux editor saves a
  // text), the file is read from now on as the same text in code page 437, each
  // character above U+007F as its byte or "?", a mark of UTF-8 at its head left out;
  // any other file as it is. Returns whether the file is read so. A failure of the
  // reading is an input/output failure.
  bool take_utf8_as_cp437();
  // Closes the file; a failed close is an input/output failure.
  void close();
  // The bytes the reading has taken from the file so far: up to and with its first
  // Ctrl-Z, or to its end. After a whole reading, the bytes every later reading reads.
  std::uint64_t bytes_taken() const;
  // Starts reading the open file again from its start, through the same descriptor, with
  // the same line ends, and taking exactly bytes from it: lines added to the file since
  // are never read. A file that now gives fewer is an input/output failure (number 5,
  // "fichier raccourci pendant le traitement").
  void rewind(std::uint64_t bytes);
  // A 64-bit hash (XXH3) of the bytes the reading has taken since the open or the last
  // rewind, computed as they are read: two readings that give the same hash read the
  // same bytes.
  std::uint64_t bytes_hash() const;
  // The status of the file as it was opened (its time of last change among it).
  const struct stat& file_status() const { return status_; }
  // The line ends of the file, known from its first read on.
  LineEnds line_ends() const { return ends_; }
  // The number, counted from 1 as an editor counts, of the line of the open file that
  // starts offset bytes in: one more than the line ends before it (carriage returns, and
  // in a Unix file the line feeds that follow none), read through the same descriptor
  // without moving the reading. 0 when the file can no longer be read.
  std::uint64_t line_number_at(std::uint64_t offset) const;

  // The next line, at most 255 characters kept; the rest of a longer line is skipped.
  void read_line(Text<255>& line);

  // Skips every character of code 0 to 32; true when the file ends there (physically
  // or at a Ctrl-Z), false when a character above 32 follows (it stays unread).
  bool at_input_end() {
    // The test made after every line: nearly always the next line starts right here.
    if (pos_ < limit_ && static_cast<unsigned char>(buf_[pos_]) > 32) return false;
    return skip_to_next_line();
  }

  // The next line as read_line reads it (at most 255 characters), kept in the reader.
  // Valid until the next line is read.
  std::string_view read_raw_line();
  // Reads every line from here to the end of the file and hands each to on_line, as
  //   do { on_line(read_raw_line()); } while (!at_input_end());
  // would, the first line read without the end test. The usual case, a whole line in
  // the buffer followed by the first byte of the next one, runs on local copies of the
  // buffer's bounds, so a pass over the log spends little more than the line search on
  // a line it does not count. on_line must not read from this reader.
  template <typename OnLine>
  void each_line(OnLine&& on_line);

  // The line read last (by read_raw_line or each_line), kept until the next line is
  // read, whatever the end test does to the buffer in between: a pass that does not
  // split every line still finds the last one here.
  std::string_view last_line() const { return last_; }

  // Where in the file a line handed out last (by read_raw_line or each_line) starts:
  // the number of bytes before it.
  std::uint64_t offset_of(std::string_view line) const;

 private:
  // The end test past its usual case.
  bool skip_to_next_line();
  // The next byte without taking it; -1 at the end of the file or at a Ctrl-Z.
  int peek();
  void refill();
  // One read of the file into p: up to n bytes, fewer at its end (0) or when the file
  // gives fewer at once; a file read as UTF-8 gives its code page 437 bytes.
  ssize_t read_some(char* p, std::size_t n);
  // The first line end among the n bytes from p (a carriage return, or in a Unix file a
  // line feed as well), or nullptr.
  const char* find_line_end(const char* p, std::size_t n) const;
  [[noreturn]] void fail(int error_number) const;
  // Starts the hash of the bytes taken anew.
  void start_hash();

  // A large buffer: a pass over the log costs one read per quarter megabyte, and the
  // memory of a run does not depend on the size of the log.
  static constexpr std::size_t buffer_size = 1 << 18;
  static_assert(buffer_size >= look_size, "the first read holds the whole look");
  // Bytes past the buffer that the search of carriage returns may look at (and ignore):
  // at least its window of 48.
  static constexpr std::size_t search_margin = 64;
  int fd_ = -1;
  struct stat status_ {};
  std::string name_;
  char* buf_ = nullptr;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::uint64_t base_ = 0;   // the place in the file of buf_[0]
  bool bounded_ = false;     // only the first budget_ bytes of the file are read
  std::uint64_t budget_ = 0;
  // The first Ctrl-Z of the buffer, or end_: the fast paths never look at or past it.
  std::size_t limit_ = 0;
  bool at_end_ = false;  // the physical end, or a Ctrl-Z, has been reached
  LineEnds ends_ = LineEnds::not_looked;
  // The one byte that ends every line of the buffer, for each_line's search: a carriage
  // return in a DOS file, a line feed in a Unix file whose buffer holds no carriage
  // return; 0 for a buffer of a Unix file that holds both, whose lines are all read by
  // read_raw_line.
  char fast_end_ = 0;
  std::uint64_t line_start_ = 0;  // where the line read by read_line starts
  bool utf8_ = false;             // the file is UTF-8, read as code page 437
  bool utf8_head_ = true;         // nothing of it has been read yet
  platform::Utf8Decoder decoder_;
  void* hash_ = nullptr;          // the hash's state (XXH3), of the bytes taken
  bool hash_done_ = false;        // the bytes up to the first Ctrl-Z are all in it
#ifdef VK_CHECK_CACHES
  void* plain_hash_ = nullptr;    // the same hash through the library's functions
#endif
  std::string_view last_;  // into buf_, or into kept_
  Text<255> kept_;         // the last line, when it is not (or no longer) in the buffer
};

// The bytes equal to b among the 48 bytes from p, one bit each (bit i for p[i]). Two
// forms that give the same bits: the portable one works on eight bytes at a time, the
// other on sixteen with the processor's vector compare where the target has it.
inline constexpr int line_window = 48;

inline std::uint64_t bytes_in_window_portable(const char* p, char b) {
  const std::uint64_t bs = 0x0101010101010101ull * static_cast<unsigned char>(b);
  std::uint64_t bits = 0;
  for (int i = 0; i < line_window / 8; ++i) {
    std::uint64_t v;
    std::memcpy(&v, p + 8 * i, 8);
    // The top bit of each byte of x is set where p holds b, and only there: no borrow
    // runs from one byte into the next.
    const std::uint64_t y = v ^ bs;
    const std::uint64_t x = ~(((y & 0x7F7F7F7F7F7F7F7Full) + 0x7F7F7F7F7F7F7F7Full) | y) & 0x8080808080808080ull;
    // Gathers the eight top bits into one byte, byte k's bit as bit k.
    const std::uint64_t byte_bits = ((x >> 7) * 0x0102040810204080ull) >> 56;
    bits |= byte_bits << (8 * i);
  }
  return bits;
}

inline std::uint64_t bytes_in_window(const char* p, char b) {
#if defined(__SSE2__)
  const __m128i bs = _mm_set1_epi8(b);
  auto sixteen = [&bs, p](int at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, bs))));
  };
  return sixteen(0) | sixteen(16) << 16 | sixteen(32) << 32;
#else
  return bytes_in_window_portable(p, b);
#endif
}

template <typename OnLine>
void LineReader::each_line(OnLine&& on_line) {
  for (;;) {
    const char* p = buf_ + pos_;
    // The fast path takes the line ends before stop only: those have the byte after
    // them in the buffer, before any Ctrl-Z. The byte at the limit is a Ctrl-Z or the
    // zero put after the data, so one test of the byte after a line end tells whether
    // the next line starts there.
    const char* const stop = buf_ + (limit_ < end_ ? limit_ : end_ - (end_ > 0 ? 1 : 0));
    std::string_view line;
    bool whole = false;
    // The lines of the buffer from p, up to the first one the fast path leaves to
    // read_raw_line, each ended by the buffer's one line end byte (given as a constant).
    auto fast_lines = [&](auto end_byte) {
      while (p < stop) {
        // The line ends of the line_window bytes from the start of the line (the buffer
        // has room for them past its end). Nearly every log line ends there: the search
        // costs a few instructions and seldom takes a turn the processor could not
        // foresee.
        const std::uint64_t bits = bytes_in_window(p, end_byte());
        const char* e;
        if (bits != 0) {
          e = p + static_cast<unsigned>(std::countr_zero(bits));
          // One found at or past stop is left to the slow path.
          if (e >= stop) break;
        } else {
          // A longer line.
          const auto room = static_cast<std::size_t>(stop - p);
          const void* hit = room > line_window ? std::memchr(p + line_window, end_byte(), room - line_window) : nullptr;
          if (hit == nullptr) break;
          e = static_cast<const char*>(hit);
        }
        // The plain form: the first line end byte from the start of the line.
        VK_CHECK_PLAIN(std::memchr(p, end_byte(), static_cast<std::size_t>(stop - p)) == e, "bytes_in_window");
        const auto n = static_cast<std::size_t>(e - p);
        line = std::string_view(p, n < 255 ? n : 255);
        // A line feed after a carriage return belongs to its line end; after a line feed
        // it ends an empty line, which the end test below passes over as it passes over
        // every byte of code 0 to 32, so it is skipped here too.
        p = e + (e[1] == '\n' ? 2 : 1);
        on_line(line);
        // The end test's usual case: the next line starts right here.
        if (static_cast<unsigned char>(*p) <= 32) {
          whole = true;
          break;
        }
      }
    };
    if (fast_end_ == '\n') {
      fast_lines(std::integral_constant<char, '\n'>{});
    } else if (fast_end_ == '\r') {
      fast_lines(std::integral_constant<char, '\r'>{});
    }
    pos_ = static_cast<std::size_t>(p - buf_);
    if (whole) {
      last_ = line;
    } else {
      on_line(read_raw_line());
    }
    if (at_input_end()) return;
  }
}


}  // namespace vk
