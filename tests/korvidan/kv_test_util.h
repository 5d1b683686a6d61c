#pragma once
// Records and in-process runs for the KORVIDAN tests.

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <termios.h>
#include <sys/wait.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korvidan.h"
#include "platform/files.h"
#include "record.h"

namespace kvtest {

// The record's size and the places of its fields, from the record's own header.
inline constexpr std::size_t rec = kv::record_size;
using kv::terminator_offsets;
inline constexpr std::size_t last_use_at = kv::last_use_offset;
inline constexpr std::size_t long_at = kv::bounded_long.offset;
inline constexpr std::size_t byte_a_at = kv::bounded_byte_a.offset;
inline constexpr std::size_t byte_b_at = kv::bounded_byte_b.offset;

inline void put32(std::string& r, std::size_t at, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (std::size_t i = 0; i < 4; ++i) r[at + i] = static_cast<char>((u >> (8 * i)) & 0xFF);
}

inline void put_call(std::string& r, std::string_view call) {
  r.replace(0, call.size(), call);
  r[call.size()] = '\0';
}

// A record that needs no repair: a distinct byte pattern per seed, the terminators at
// zero and the three bounded values inside their ranges (at their limits for some seeds).
inline std::string sound_record(std::string_view call, std::int32_t last_use, int seed = 0) {
  std::string r(rec, '\0');
  for (std::size_t i = 0; i < rec; ++i) {
    r[i] = static_cast<char>(1 + (i * 13 + static_cast<std::size_t>(seed) * 7) % 254);
  }
  put_call(r, call);
  for (std::size_t o : terminator_offsets) r[o] = '\0';
  r[byte_a_at] = static_cast<char>(seed % 2 == 0 ? 4 : 50);
  r[byte_b_at] = static_cast<char>(seed % 2 == 0 ? 9 : 0);
  put32(r, long_at, seed % 2 == 0 ? 100000 : seed);
  put32(r, last_use_at, last_use);
  return r;
}

// A record of letters A (65) around its call sign and time: every repaired byte is wrong.
inline std::string dirty_record(std::string_view call, std::int32_t last_use) {
  std::string r(rec, 'A');
  put_call(r, call);
  put32(r, last_use_at, last_use);
  return r;
}

// What the repair makes of dirty_record, worked out by hand: zero at the nineteen
// terminators, 0 in the four bytes of the bounded long (65 65 65 65 is far above
// 100000), 25 in the first bounded byte and 1 in the second (65 is above 50 and above 9).
inline std::string repaired_dirty_record(std::string_view call, std::int32_t last_use) {
  std::string r = dirty_record(call, last_use);
  for (std::size_t o : terminator_offsets) r[o] = '\0';
  r.replace(long_at, 4, 4, '\0');
  r[byte_a_at] = 25;
  r[byte_b_at] = 1;
  return r;
}

inline std::string read_fd(int fd) {
  std::string s;
  ::lseek(fd, 0, SEEK_SET);
  char buf[4096];
  ssize_t got;
  while ((got = ::read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<std::size_t>(got));
  return s;
}

// How many descriptors this process has open: a run must leave as many as it found.
inline std::size_t open_descriptors() {
  std::size_t n = 0;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (::readdir(d) != nullptr) ++n;
    ::closedir(d);
  }
  return n;
}

struct InProcessResult {
  int status = -1;
  std::string out;
  std::string err;
};

// One run of KORVIDAN in directory dir at time now, with input on its standard input;
// standard output and error are files. failing_allocation is the Settings' test hook.
inline InProcessResult run_in_process(const std::string& dir, const std::string& input,
                                      std::int64_t now, std::vector<std::string> args = {},
                                      long failing_allocation = 0) {
  std::FILE* in = std::tmpfile();
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  if (!in || !out || !err) throw std::runtime_error("tmpfile");
  if (!input.empty() && ::write(fileno(in), input.data(), input.size()) !=
                            static_cast<ssize_t>(input.size())) {
    throw std::runtime_error("write input");
  }
  ::lseek(fileno(in), 0, SEEK_SET);
  kv::Settings s;
  s.in_fd = fileno(in);
  s.out_fd = fileno(out);
  s.err_fd = fileno(err);
  s.dir = dir;
  s.clock = [now] { return now; };
  s.failing_allocation = failing_allocation;
  std::vector<const char*> argv{"KORVIDAN"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  InProcessResult r;
  r.status = kv::korvidan_main(static_cast<int>(argv.size() - 1), argv.data(), s);
  r.out = read_fd(fileno(out));
  r.err = read_fd(fileno(err));
  std::fclose(in);
  std::fclose(out);
  std::fclose(err);
  return r;
}

// One run as run_in_process makes it, with every call of the file layer it made.
struct TracedRun {
  InProcessResult result;
  std::vector<platform::CallRecord> calls;
};
inline TracedRun traced_run(const std::string& dir, const std::string& input, std::int64_t now) {
  TracedRun t;
  platform::record_calls(&t.calls);
  t.result = run_in_process(dir, input, now);
  platform::record_calls(nullptr);
  return t;
}

// The texts of the run, in code page 437, written out here rather than taken from the
// program's header.
inline const std::string title = "KORVIDAN V 1.2\n\n";
inline const std::string question = "Creation INF.NEW (o/n) : ";
inline std::string inserted(const std::string& c) { return "Ins\x8Are <" + c + ">\n"; }
inline std::string duplicate(const std::string& c) { return "rej\x8Ate <" + c + "> : deja insere\n"; }
inline std::string not_used(const std::string& c) {
  return "rej\x8Ate <" + c + "> : Indicatif inusit\x82\n";
}
inline std::string incorrect(const std::string& c) {
  return "rej\x8Ate <" + c + "> : Indicatif incorrect\n";
}
inline std::string summary(int inserted_count, int rejected_count, bool created) {
  std::string s = std::to_string(inserted_count) + " indicatifs ins\x82r\x82s\n" +
                  std::to_string(rejected_count) + " indicatifs rejet\x82s\n";
  if (created) s += "\nFichier INF.NEW cr\x82\x82\n\n";
  s += "\nReboot du serveur obligatoire si modification de INF.SYS !!\n";
  s += std::string(59, '-') + "\n\n";
  return s;
}

// One in-process run whose standard output is a pseudo-terminal (its output processing
// off, so the bytes arrive as the program writes them), under LC_ALL=lc_all, the answer
// coming from a file; expects the exit status 0 and returns what reached the terminal.
inline std::string run_on_terminal(const std::string& dir, const char* lc_all, std::int32_t now,
                                   const char* answer) {
  const char* old = std::getenv("LC_ALL");
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  ::setenv("LC_ALL", lc_all, 1);
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) throw std::runtime_error("no pseudo-terminal");
  const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  if (slave < 0) throw std::runtime_error("no pseudo-terminal");
  termios t{};
  ::tcgetattr(slave, &t);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // the bytes as the program writes them
  ::tcsetattr(slave, TCSANOW, &t);
  std::FILE* in = std::tmpfile();
  std::fputs(answer, in);
  std::fflush(in);
  ::lseek(fileno(in), 0, SEEK_SET);
  kv::Settings s;
  s.in_fd = fileno(in);
  s.out_fd = slave;
  s.err_fd = slave;
  s.dir = dir;
  s.clock = [now] { return std::int64_t{now}; };
  const char* argv[] = {"KORVIDAN", nullptr};
  // The terminal is drained while the run writes, so a long output cannot fill it.
  std::string got;
  const int status = [&] {
    pid_t reader = -1;
    int drained[2];
    if (::pipe(drained) != 0) throw std::runtime_error("pipe");
    reader = ::fork();
    if (reader == 0) {
      // Reads until the run's end closes the terminal: the master then reads EIO.
      ::close(drained[0]);
      ::close(slave);
      char buf[4096];
      ssize_t n;
      while ((n = ::read(master, buf, sizeof buf)) > 0) {
        if (::write(drained[1], buf, static_cast<std::size_t>(n)) != n) break;
      }
      ::_exit(0);
    }
    ::close(drained[1]);
    const int st = kv::korvidan_main(1, argv, s);
    ::close(slave);
    char buf[4096];
    ssize_t n;
    while ((n = ::read(drained[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(n));
    ::close(drained[0]);
    ::waitpid(reader, nullptr, 0);
    return st;
  }();
  ::close(master);
  std::fclose(in);
  if (saved) {
    ::setenv("LC_ALL", saved->c_str(), 1);
  } else {
    ::unsetenv("LC_ALL");
  }
  if (status != 0) throw std::runtime_error("the run on a terminal ended with " + std::to_string(status));
  return got;
}

}  // namespace kvtest
