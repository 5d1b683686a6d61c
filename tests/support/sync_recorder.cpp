// Loaded into a program under test (LD_PRELOAD): notes, in the file that VK_SYNC_LOG
// names, every rename that succeeds, as the directory it put a name into, and every fsync
// or fdatasync of a directory, as that directory, each line "rename DEV INO" or "sync DEV
// INO" in the order they were made. A test reads it to know that a directory really
// reached the disk after the last rename into it: the calls are the C library's, beneath
// anything the program itself counts. Each call goes to the kernel itself, and nothing
// here allocates, so it can be loaded under the sanitizers' runtime.

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

void note(const char* what, const struct stat& st) {
  const char* log = ::getenv("VK_SYNC_LOG");
  if (log == nullptr) return;
  char line[96];
  const int n = ::snprintf(line, sizeof line, "%s %llu %llu\n", what, static_cast<unsigned long long>(st.st_dev),
                           static_cast<unsigned long long>(st.st_ino));
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof line) return;
  const int fd = static_cast<int>(::syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
  if (fd < 0) return;
  (void)::syscall(SYS_write, fd, line, static_cast<std::size_t>(n));
  (void)::syscall(SYS_close, fd);
}

void note_if_directory(const char* what, int fd) {
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) note(what, st);
}

// The directory that a successful rename put new_path into.
void note_rename(int new_dir, const char* new_path) {
  char parent[PATH_MAX];
  const char* slash = ::strrchr(new_path, '/');
  if (slash == nullptr) {
    ::strcpy(parent, ".");
  } else {
    const std::size_t length = slash == new_path ? 1 : static_cast<std::size_t>(slash - new_path);
    if (length >= sizeof parent) return;
    ::memcpy(parent, new_path, length);
    parent[length] = '\0';
  }
  struct stat st {};
  if (::fstatat(new_dir, parent, &st, 0) == 0) note("rename", st);
}

int renamed(int result, int new_dir, const char* new_path) {
  if (result == 0) note_rename(new_dir, new_path);
  return result;
}

}  // namespace

extern "C" int fsync(int fd) {
  const int r = static_cast<int>(::syscall(SYS_fsync, fd));
  if (r == 0) note_if_directory("sync", fd);
  return r;
}

extern "C" int fdatasync(int fd) {
  const int r = static_cast<int>(::syscall(SYS_fdatasync, fd));
  if (r == 0) note_if_directory("sync", fd);
  return r;
}

extern "C" int renameat2(int old_dir, const char* old_path, int new_dir, const char* new_path, unsigned flags) {
  return renamed(static_cast<int>(::syscall(SYS_renameat2, old_dir, old_path, new_dir, new_path, flags)), new_dir, new_path);
}

extern "C" int renameat(int old_dir, const char* old_path, int new_dir, const char* new_path) {
  return renameat2(old_dir, old_path, new_dir, new_path, 0);
}

extern "C" int rename(const char* old_path, const char* new_path) {
  return renameat2(AT_FDCWD, old_path, AT_FDCWD, new_path, 0);
}
