#include "files.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace vk::files {
namespace {

long call_count = 0;
long failing_call = 0;
int failing_errno = EIO;

// Counts one call; true when this is the one that must fail.
bool injected_failure() {
  ++call_count;
  if (failing_call != 0 && call_count == failing_call) {
    errno = failing_errno;
    return true;
  }
  return false;
}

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

}  // namespace

int open_read(const std::string& path) {
  if (injected_failure()) return -1;
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    int e = errno;
    ::close(fd);
    errno = e;
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
    return -1;
  }
  // Regular files never block; clear the flag all the same for plain reads.
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

int create(const std::string& path) {
  if (injected_failure()) return -1;
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

ssize_t read(int fd, void* buf, std::size_t n) {
  if (injected_failure()) return -1;
  ssize_t got;
  do {
    got = ::read(fd, buf, n);
  } while (got < 0 && errno == EINTR);
  return got;
}

ssize_t write(int fd, const void* buf, std::size_t n) {
  if (injected_failure()) return -1;
  const char* p = static_cast<const char*>(buf);
  std::size_t done = 0;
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
  if (injected_failure()) {
    int e = errno;
    ::close(fd);  // the descriptor must not leak, whatever the test says
    errno = e;
    return -1;
  }
  return ::close(fd);
}

std::string look_up(const std::string& name) {
  struct stat st;
  if (::lstat(name.c_str(), &st) == 0) return name;
  std::string::size_type slash = name.rfind('/');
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
  std::sort(matches.begin(), matches.end());
  return slash == std::string::npos ? matches.front() : dir + matches.front();
}

long calls() { return call_count; }
void reset_calls() { call_count = 0; }
void fail_at(long n, int error_number) {
  failing_call = n;
  failing_errno = error_number;
}

}  // namespace vk::files
