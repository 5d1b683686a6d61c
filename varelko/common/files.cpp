/*
 * Wraps the system's file calls so that a chosen call can be made to fail and the sequence of
 * calls recorded. Opening, reading, writing and closing each pass through one counter before they
 * touch the system; failures come back as -1 with errno set. The counter, the planned failure, the
 * read limit and the trace are plain globals shared by these calls, with no locking. The name
 * search stands apart: it is neither counted nor recorded.
 */
#include "files.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace vk::files {
namespace {

long call_count = 0;
// Counted from 1 since the last reset; 0 plans no failure. Only the call with exactly this number
// fails, so later ones go through again.
long failing_call = 0;
int failing_errno = EIO;
std::size_t read_limit = 0;
std::vector<CallRecord>* call_trace = nullptr;

// Counts one call and notes it; true when this is the one that must fail.
bool injected_failure(CallKind kind, int fd, const std::string& path = std::string()) {
  ++call_count;
  if (call_trace != nullptr) call_trace->push_back(CallRecord{kind, fd, path});
  if (failing_call != 0 && call_count == failing_call) {
    errno = failing_errno;
    return true;
  }
  return false;
}

// An open notes the descriptor it returned once it has it.
void note_descriptor(int fd) {
  // Fills in the record that injected_failure has just added, so no other counted call may come
  // between the two. A failed open leaves -1 there.
  if (call_trace != nullptr && !call_trace->empty()) call_trace->back().fd = fd;
}

// Folds only a to z, whatever the locale; other bytes must match exactly.
bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

int open_regular_file(const std::string& path) {
  int fd;
  do {
    // Without O_NONBLOCK, opening a pipe that has no writer would hang before fstat could reject
    // it.
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    // The close may overwrite errno, so the cause is kept across it.
    int e = errno;
    ::close(fd);
    errno = e;
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    // Both codes are ones that counts_as_missing accepts, so a directory or a device is treated
    // like an absent file.
    errno = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
    return -1;
  }
  // A regular file never blocks; the reads that follow are plain ones.
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

}  // namespace

bool counts_as_missing(int error_number) {
  switch (error_number) {
    case ENOENT:
    case ENOTDIR:
    case EISDIR:
    case ENXIO:
    case ELOOP:
    case ENAMETOOLONG: return true;
    default: return false;
  }
}

int open_read(const std::string& path) {
  if (injected_failure(CallKind::open_read, -1, path)) return -1;
  int fd = open_regular_file(path);
  note_descriptor(fd);
  return fd;
}

int create(const std::string& path) {
  if (injected_failure(CallKind::create, -1, path)) return -1;
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  note_descriptor(fd);
  return fd;
}

ssize_t read(int fd, void* buf, std::size_t n) {
  if (injected_failure(CallKind::read, fd)) return -1;
  // Forces short reads: with a limit of 3, a request for 10 bytes gets at most 3.
  if (read_limit != 0 && n > read_limit) n = read_limit;
  ssize_t got;
  do {
    got = ::read(fd, buf, n);
  } while (got < 0 && errno == EINTR);
  return got;
}

ssize_t write(int fd, const void* buf, std::size_t n) {
  if (injected_failure(CallKind::write, fd)) return -1;
  const char* p = static_cast<const char*>(buf);
  std::size_t done = 0;
  // Goes on after a short write, so the result is either all n bytes or -1; on -1 some bytes may
  // already be written.
  while (done < n) {
    ssize_t put = ::write(fd, p + done, n - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (put == 0) {
      errno = EIO;
      return -1;
    }
    done += static_cast<std::size_t>(put);
  }
  return static_cast<ssize_t>(done);
}

int close(int fd) {
  if (injected_failure(CallKind::close, fd)) {
    int e = errno;
    ::close(fd);  // the descriptor is released all the same
    errno = e;
    return -1;
  }
  return ::close(fd);
}

std::string look_up(const std::string& name) {
  struct stat st;
  // An exact match wins, even a dangling symbolic link, since lstat does not follow it.
  if (::lstat(name.c_str(), &st) == 0) return name;
  std::string::size_type slash = name.rfind('/');
  // The slash stays with the directory, so "/x" searches "/". Only the last part of the path is
  // matched without regard to case.
  std::string dir = slash == std::string::npos ? std::string(".") : name.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  if (base.empty()) return name;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return name;
  std::vector<std::string> matches;
  while (struct dirent* e = ::readdir(d)) {
    if (ascii_equal_ignoring_case(e->d_name, base)) matches.emplace_back(e->d_name);
  }
  ::closedir(d);
  if (matches.empty()) return name;
  // Byte order: std::string compares its characters as unsigned bytes.
  std::sort(matches.begin(), matches.end());
  // With both "LOG" and "Log" present, "log" gives "LOG", as capitals sort first.
  return slash == std::string::npos ? matches.front() : dir + matches.front();
}

long calls() { return call_count; }
void reset_calls() { call_count = 0; }
void fail_at(long n, int error_number) {
  failing_call = n;
  failing_errno = error_number;
}
void limit_reads(std::size_t n) { read_limit = n; }
void record_calls(std::vector<CallRecord>* trace) { call_trace = trace; }

}  // namespace vk::files
