#pragma once
// What the fuzz targets share: a scratch directory per input, whole-file reads and
// writes, and the stop on a broken promise. A failed check aborts, so the fuzzing
// engine keeps the input that broke it like any crash.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

[[noreturn]] inline void broken(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "broken promise: %s", what);
  if (!detail.empty()) {
    std::fprintf(stderr, " [");
    for (char c : detail) {
      const auto b = static_cast<unsigned char>(c);
      if (b >= 32 && b < 127) std::fputc(b, stderr);
      else std::fprintf(stderr, "\\x%02x", b);
    }
    std::fprintf(stderr, "]");
  }
  std::fprintf(stderr, "\n");
  std::abort();
}

#define FUZZ_CHECK(cond, ...) \
  do {                        \
    if (!(cond)) ::fuzz::broken(#cond __VA_OPT__(, ) __VA_ARGS__); \
  } while (0)

inline void write_file(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) broken("cannot create a scratch file", path);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put <= 0) broken("cannot write a scratch file", path);
    done += static_cast<std::size_t>(put);
  }
  ::close(fd);
}

// The whole file; false when it cannot be opened.
inline bool read_file(const std::string& path, std::string& bytes) {
  bytes.clear();
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  char buf[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buf, sizeof buf);
    if (got < 0) broken("cannot read back a file", path);
    if (got == 0) break;
    bytes.append(buf, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return true;
}

inline std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
  }
  return names;
}

// Removes the files of a flat directory, then the directory.
inline void remove_dir(const std::string& dir) {
  for (const std::string& name : entries(dir)) ::unlink((dir + "/" + name).c_str());
  ::rmdir(dir.c_str());
}

// Under $TMPDIR, else in memory (/dev/shm) when there is one, else /tmp: a fuzz run
// makes and removes a directory per input, which a disk would make the slow part.
inline std::string make_temp_dir(const char* tag) {
  const char* env = std::getenv("TMPDIR");
  struct stat st;
  std::string base = env != nullptr && *env != '\0' ? env
                     : ::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && ::access("/dev/shm", W_OK) == 0
                         ? "/dev/shm"
                         : "/tmp";
  std::string tmpl = base + "/" + tag + "-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (::mkdtemp(buf.data()) == nullptr) broken("mkdtemp failed");
  return buf.data();
}

// A fresh directory made the current one for the life of the object; afterwards the
// old current directory is back and the directory is gone with all it holds.
class ScratchDir {
 public:
  explicit ScratchDir(const char* tag) : path_(make_temp_dir(tag)) {
    old_ = ::open(".", O_RDONLY | O_DIRECTORY);
    if (old_ < 0 || ::chdir(path_.c_str()) != 0) broken("cannot enter the scratch directory");
  }
  ~ScratchDir() {
    if (::fchdir(old_) != 0) broken("cannot leave the scratch directory");
    ::close(old_);
    remove_dir(path_);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int old_ = -1;
};

}  // namespace fuzz
