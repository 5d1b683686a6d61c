/*
 * Wraps the POSIX file calls so that interrupted calls to open, read, write and fsync are retried,
 * partial transfers are completed and a failure reaches the caller as -1 with errno set. The
 * descriptor and rename operations first pass through one shared call counter, which can make a
 * chosen call fail before the real work is tried; look_up and remove stay outside it. The counter,
 * the failure setting and the suffix generator are plain globals without locking.
 */
#include "files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string_view>
#include <vector>

namespace kv::files {
namespace {

long call_count = 0;
long failing_call = 0;
int failing_errno = EIO;

// Counts one call; true when this is the one that must fail.
bool injected_failure() {
  // Counted even when no failure is armed, so a first run can measure how many calls there are to
  // fail one by one.
  ++call_count;
  if (failing_call != 0 && call_count == failing_call) {
    errno = failing_errno;
    return true;
  }
  return false;
}

bool same_ignoring_ascii_case(std::string_view a, std::string_view b) {
  // Equal lengths are needed before the loop, which indexes b by the length of a.
  if (a.size() != b.size()) return false;
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

// A different suffix on every attempt, so a name left by another run is stepped over.
std::uint64_t suffix_state = 0;

std::string next_suffix() {
  if (suffix_state == 0) {
    // Seeded once per process from its number and the time; later calls only step the generator.
    suffix_state = (static_cast<std::uint64_t>(::getpid()) << 32) ^
                   static_cast<std::uint64_t>(std::time(nullptr)) ^ 0x9E3779B97F4A7C15ULL;
  }
  suffix_state = suffix_state * 6364136223846793005ULL + 1442695040888963407ULL;
  static constexpr char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // The low bits of such a multiply-and-add generator repeat soonest, so the lowest 16 are
  // dropped.
  std::uint64_t bits = suffix_state >> 16;
  std::string s;
  for (int i = 0; i < 6; ++i) {
    s.push_back(alphabet[bits % 62]);
    bits /= 62;
  }
  return s;
}

}  // namespace

std::string join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

int open_read(const std::string& path, struct stat* status) {
  if (injected_failure()) return -1;
  int fd;
  do {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer before its type could be checked.
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st;
  // The status is taken from the descriptor, not the path, so it describes the file actually
  // opened even if the name changes meanwhile.
  if (::fstat(fd, &st) != 0) {
    // close may overwrite errno, so the cause is kept across it.
    const int e = errno;
    ::close(fd);
    errno = e;
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
    return -1;
  }
  // A regular file never blocks; reads are plain reads.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  if (status != nullptr) *status = st;
  return fd;
}

int create_temporary(const std::string& base, std::string& path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Each attempt counts as a call, so a name collision shifts the numbers of the calls after it.
    if (injected_failure()) return -1;
    const std::string candidate = base + "." + next_suffix();
    int fd;
    do {
      fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      path = candidate;
      return fd;
    }
    // Only a name already taken earns another try; path is left untouched unless a file was
    // created.
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

int set_mode(int fd, mode_t mode) {
  if (injected_failure()) return -1;
  // The mask drops the set-user-ID, set-group-ID and sticky bits: 04755 becomes 0755.
  return ::fchmod(fd, mode & 0777);
}

int set_owner(int fd, uid_t owner, gid_t group) {
  if (injected_failure()) return -1;
  if (::fchown(fd, owner, group) == 0) return 0;
  // A user who may not give the file away may still give it a group of his.
  return ::fchown(fd, static_cast<uid_t>(-1), group);
}

int sync(int fd) {
  if (injected_failure()) return -1;
  int r;
  do {
    r = ::fsync(fd);
  } while (r != 0 && errno == EINTR);
  return r;
}

int sync_directory(const std::string& dir) {
  if (injected_failure()) return -1;
  int fd;
  do {
    fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  const int r = ::fsync(fd);
  const int e = errno;
  ::close(fd);
  errno = e;
  return r;
}

ssize_t read(int fd, void* buf, std::size_t n) {
  if (injected_failure()) return -1;
  auto* p = static_cast<unsigned char*>(buf);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = ::read(fd, p + done, n - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    // With n = 512, reads of 200 and 312 give 512; a read of 200 followed by end of file gives
    // 200.
    done += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

off_t seek(int fd, off_t offset) {
  if (injected_failure()) return -1;
  return ::lseek(fd, offset, SEEK_SET);
}

ssize_t write(int fd, const void* buf, std::size_t n) {
  if (injected_failure()) return -1;
  const auto* p = static_cast<const unsigned char*>(buf);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t put = ::write(fd, p + done, n - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    // No progress and no error would loop for ever, so it becomes a failure.
    if (put == 0) {
      errno = EIO;
      return -1;
    }
    done += static_cast<std::size_t>(put);
  }
  return static_cast<ssize_t>(done);
}

int close(int fd) {
  if (injected_failure()) {
    const int e = errno;
    ::close(fd);  // the descriptor must not stay open, whatever the test asked
    errno = e;
    return -1;
  }
  // Not retried on EINTR: on Linux the descriptor is already released, and its number may belong
  // to another file.
  return ::close(fd);
}

int rename(const std::string& from, const std::string& to) {
  if (injected_failure()) return -1;
  return std::rename(from.c_str(), to.c_str());
}

void remove(const std::string& path) { ::unlink(path.c_str()); }

std::string look_up(const std::string& dir, const std::string& name) {
  const std::string exact = join(dir, name);
  struct stat st;
  // lstat does not follow links, so even a dangling symbolic link counts as the exact name.
  if (::lstat(exact.c_str(), &st) == 0) return exact;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return exact;
  std::vector<std::string> matches;
  while (const struct dirent* e = ::readdir(d)) {
    if (same_ignoring_ascii_case(e->d_name, name)) matches.emplace_back(e->d_name);
  }
  ::closedir(d);
  if (matches.empty()) return exact;
  // readdir promises no order, so the smallest name makes the choice repeatable: "Inf.sys" wins
  // over "inf.sys", as 'I' is 73 and 'i' is 105.
  return join(dir, *std::min_element(matches.begin(), matches.end()));
}

long calls() { return call_count; }
// An armed failure survives the reset and applies to the new count.
void reset_calls() { call_count = 0; }
void fail_at(long n, int error_number) {
  failing_call = n;
  failing_errno = error_number;
}

}  // namespace kv::files
