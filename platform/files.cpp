#include "files.h"

#include <dirent.h>
#include <limits.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>

#include "layer.h"
#include "temporaries.h"

namespace platform {
namespace {

long call_count = 0;
long failing_call = 0;
int failing_errno = EIO;
long action_call = 0;
std::function<void()> call_action;
std::size_t read_limit = 0;
std::vector<CallRecord>* call_trace = nullptr;

// Each directory a file was renamed into by its path since the last sync, with that file's
// name.
std::map<std::string, std::string> renamed_into;
// Each folder a file was renamed into through its descriptor since the last sync: a
// descriptor of its own (the folder may be closed before the sync), the folder as shown
// (up to its last slash), and the name of the file last renamed into it.
struct FolderRenamedInto {
  dev_t device;
  ino_t inode;
  int fd;
  std::string folder;
  std::string last;
};
std::vector<FolderRenamedInto> folders_renamed_into;

}  // namespace

namespace layer {

namespace {

// Counts one call and notes it, with the path that path_of() gives, in the trace when one
// is recorded; runs the action set for it; true when it must fail.
template <class PathOf>
bool counted_call(CallKind kind, int fd, const PathOf& path_of) {
  ++call_count;
  if (call_trace != nullptr) call_trace->push_back(CallRecord{kind, fd, path_of()});
  if (action_call != 0 && call_count == action_call && call_action) {
    action_call = 0;
    std::function<void()> action = std::move(call_action);
    call_action = nullptr;
    action();
  }
  if (failing_call != 0 && call_count == failing_call) {
    errno = failing_errno;
    return true;
  }
  return false;
}

}  // namespace

bool injected_failure(CallKind kind, int fd, const std::string& path) {
  return counted_call(kind, fd, [&path] { return path; });
}

bool injected_failure(CallKind kind, int fd, const std::string& folder, const std::string& name) {
  return counted_call(kind, fd, [&folder, &name] { return join(folder, name); });
}

void note_descriptor(int fd) {
  if (call_trace != nullptr && !call_trace->empty()) call_trace->back().fd = fd;
}

void note_descriptor_of(CallKind kind, int fd) {
  if (call_trace == nullptr) return;
  for (auto c = call_trace->rbegin(); c != call_trace->rend(); ++c) {
    if (c->kind == kind) {
      c->fd = fd;
      return;
    }
  }
}

int open_regular_file(int dir_fd, const std::string& name, struct stat* status, int extra_flags) {
  int fd;
  do {
    fd = ::openat(dir_fd, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | extra_flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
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
  // Left non-blocking: an ordinary file's reads never wait anyway, and a file that only
  // looks regular (a kernel log of procfs) then fails its read at once with EAGAIN, where
  // a plain read would wait for ever with the directory's lock held.
  if (status != nullptr) *status = st;
  return fd;
}

int lock_fd(int fd) {
  int r;
  do {
    r = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  return r;
}

}  // namespace layer

namespace {

using layer::injected_failure;
using layer::note_descriptor;

int sync_fd(int fd) {
  int r;
  do {
    r = ::fsync(fd);
  } while (r != 0 && errno == EINTR);
  return r;
}

bool same_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

// The entry of dir (empty: the current one) equal to name ignoring case, the first in
// byte order; empty when none is.
std::string case_blind_entry(const std::string& dir, const std::string& name) {
  if (name.empty()) return {};
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return {};
  std::vector<std::string> matches;
  while (const struct dirent* e = ::readdir(d)) {
    if (same_ignoring_ascii_case(e->d_name, name)) matches.emplace_back(e->d_name);
  }
  ::closedir(d);
  if (matches.empty()) return {};
  // Byte order: std::string compares its characters as unsigned bytes.
  return *std::min_element(matches.begin(), matches.end());
}

std::string directory_of(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// The one write loop of both programs, for their files and their standard output.
ssize_t write_all(int fd, const void* buf, std::size_t n) {
  const auto* p = static_cast<const unsigned char*>(buf);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t put = ::write(fd, p + done, n - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd wait_for{fd, POLLOUT, 0};
        if (::poll(&wait_for, 1, -1) < 0 && errno != EINTR) return -1;
        continue;
      }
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

// Opens directory dir (empty: the current one) to sync or lock it.
int open_directory(const std::string& dir) {
  int fd;
  do {
    fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int sync_directory(const std::string& dir) {
  if (injected_failure(CallKind::sync_directory, -1, dir)) return -1;
  const int fd = open_directory(dir);
  if (fd < 0) return -1;
  const int r = sync_fd(fd);
  const int e = errno;
  ::close(fd);
  errno = e;
  return r;
}

}  // namespace

std::string join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

void ignore_write_signals() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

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

namespace {

// Opens path, whose last name is a symbolic link, through that link when the link may be
// trusted: when its owner is root or the effective user, or else when the file it leads
// to is its owner's (a link of the BBS's user to the BBS's own files, read by a run as
// root). A link of another user to a file not his fails with foreign_link_error: a run as root
// would otherwise read for him a file he may not read. The link is looked at through a
// descriptor of its own, and the file it leads to is checked once open, so a link put in
// its place meanwhile changes nothing.
int open_through_link(const std::string& path, struct stat* st) {
  const std::string::size_type slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  int dir_fd;
  do {
    dir_fd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  } while (dir_fd < 0 && errno == EINTR);
  if (dir_fd < 0) return -1;
  int fd = -1;
  int link_fd;
  do {
    link_fd = ::openat(dir_fd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  } while (link_fd < 0 && errno == EINTR);
  struct stat link {};
  if (link_fd >= 0 && ::fstatat(link_fd, "", &link, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISLNK(link.st_mode)) {
      // No longer a link: the entry as it is now, never followed.
      fd = layer::open_regular_file(dir_fd, name, st, O_NOFOLLOW);
    } else {
      char target[PATH_MAX];
      const ssize_t n = ::readlinkat(link_fd, "", target, sizeof target);
      if (n >= 0 && static_cast<std::size_t>(n) < sizeof target) {
        target[n] = '\0';
        // As the kernel follows it: a relative target from the link's own directory.
        struct stat file {};
        fd = layer::open_regular_file(dir_fd, target, &file, 0);
        const bool trusted = link.st_uid == 0 || link.st_uid == ::geteuid();
        if (fd >= 0 && !trusted && file.st_uid != link.st_uid) {
          ::close(fd);
          fd = -1;
          errno = foreign_link_error;
        }
        if (fd >= 0 && st != nullptr) *st = file;
      } else if (n >= 0) {
        errno = ENAMETOOLONG;
      }
    }
  }
  const int e = errno;
  if (link_fd >= 0) ::close(link_fd);
  ::close(dir_fd);
  errno = e;
  return fd;
}

}  // namespace

int open_read(const std::string& path, struct stat* st) {
  if (injected_failure(CallKind::open_read, -1, path)) return -1;
  // The last name is not followed at first: a symbolic link there is looked at before.
  int fd = layer::open_regular_file(AT_FDCWD, path, st, O_NOFOLLOW);
  if (fd < 0 && errno == ELOOP) fd = open_through_link(path, st);
  note_descriptor(fd);
  return fd;
}

ssize_t read(int fd, void* buf, std::size_t n) {
  if (injected_failure(CallKind::read, fd)) return -1;
  if (read_limit != 0 && n > read_limit) n = read_limit;
  ssize_t got;
  do {
    got = ::read(fd, buf, n);
  } while (got < 0 && errno == EINTR);
  return got;
}

namespace {

// Reads until n bytes or the end of the file, going on after a partial or interrupted read:
// from the file's position, or from offset when it is not negative.
ssize_t read_until_full(int fd, void* buf, std::size_t n, off_t offset) {
  auto* p = static_cast<unsigned char*>(buf);
  std::size_t done = 0;
  while (done < n) {
    std::size_t want = n - done;
    if (read_limit != 0 && want > read_limit) want = read_limit;
    const ssize_t got = offset < 0 ? ::read(fd, p + done, want)
                                   : ::pread(fd, p + done, want, offset + static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

}  // namespace

ssize_t read_full(int fd, void* buf, std::size_t n) {
  if (injected_failure(CallKind::read, fd)) return -1;
  return read_until_full(fd, buf, n, -1);
}

ssize_t read_at(int fd, void* buf, std::size_t n, off_t offset) {
  if (injected_failure(CallKind::read, fd)) return -1;
  if (offset < 0) {
    errno = EINVAL;
    return -1;
  }
  return read_until_full(fd, buf, n, offset);
}

off_t seek(int fd, off_t offset) {
  if (injected_failure(CallKind::seek, fd)) return -1;
  return ::lseek(fd, offset, SEEK_SET);
}

ssize_t write(int fd, const void* buf, std::size_t n) {
  if (injected_failure(CallKind::write, fd)) return -1;
  return write_all(fd, buf, n);
}

void write_all_ignoring_errors(int fd, std::string_view bytes) { (void)write_all(fd, bytes.data(), bytes.size()); }

int close(int fd) {
  if (injected_failure(CallKind::close, fd)) {
    const int e = errno;
    ::close(fd);  // the descriptor is released all the same
    errno = e;
    return -1;
  }
  return ::close(fd);
}

int status(const std::string& path, struct stat& st) {
  if (injected_failure(CallKind::status, -1, path)) return -1;
  return ::stat(path.c_str(), &st);
}

std::string look_up(const std::string& name) {
  // Split after the last slash: the directory part keeps it, so joining gives the name
  // back (with no slash, npos + 1 is 0: no directory, the whole name).
  const std::string::size_type slash = name.rfind('/');
  return look_up(name.substr(0, slash + 1), name.substr(slash + 1));
}

std::string look_up(const std::string& dir, const std::string& name) {
  const std::string exact = join(dir, name);
  struct stat st;
  if (::lstat(exact.c_str(), &st) == 0) return exact;
  const std::string found = case_blind_entry(dir, name);
  return found.empty() ? exact : join(dir, found);
}

int lock_directory(const std::string& dir) {
  if (injected_failure(CallKind::lock, -1, dir)) return -1;
  const int fd = open_directory(dir);
  if (fd < 0) return -1;
  if (layer::lock_fd(fd) != 0) {
    const int e = errno;
    ::close(fd);
    errno = e;
    return -1;
  }
  note_descriptor(fd);
  return fd;
}

void unlock_directory(int fd) {
  if (fd >= 0) ::close(fd);
}

int set_mode(int fd, mode_t mode) {
  if (injected_failure(CallKind::set_mode, fd)) return -1;
  return ::fchmod(fd, mode & 0777);
}

int set_owner(int fd, uid_t owner, gid_t group) {
  if (injected_failure(CallKind::set_owner, fd)) return -1;
  if (::fchown(fd, owner, group) == 0) return 0;
  // A user who may not give the file away may still give it a group of his.
  return ::fchown(fd, static_cast<uid_t>(-1), group);
}

int Replacement::create(const std::string& path, mode_t mode) { return create_file(AT_FDCWD, path, "", mode, false); }

int Replacement::create_in(int dir_fd, const std::string& name, const std::string& folder_shown) {
  return create_file(dir_fd, name, folder_shown, 0666, true);
}

int Replacement::create_file(int dir_fd, const std::string& name, const std::string& folder_shown, mode_t mode,
                             bool keep_old_mode) {
  abandon();
  name_ = name;
  folder_shown_ = folder_shown;
  if (injected_failure(CallKind::create, -1, folder_shown_, name_)) return errno;
  if (dir_fd != AT_FDCWD) {
    // A descriptor of its own: the temporary is removed through it on a signal, and the
    // folder synced through it after the rename, whoever closes the folder meanwhile.
    dir_fd_ = ::fcntl(dir_fd, F_DUPFD_CLOEXEC, 0);
    if (dir_fd_ < 0) {
      dir_fd_ = AT_FDCWD;
      return errno;
    }
  }
  // The permission bits of the regular file replaced, never of what a link points to, and
  // never write permission for others, whoever gave it to the old file or through the
  // umask: a report that anybody may change is worth nothing to those who read it.
  struct stat old;
  const bool old_regular =
      keep_old_mode && ::fstatat(dir_fd_, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);
  const mode_t created_mode = old_regular ? 0600 : keep_old_mode ? (mode & ~mode_t{S_IWOTH}) : mode;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string suffix;
    if (const int e = temporaries::random_suffix(&suffix)) {
      abandon();
      return e;
    }
    const std::string candidate = name + "." + suffix;
    fd_ = temporaries::create_noted(dir_fd_, candidate, created_mode, &slot_);
    if (fd_ >= 0) {
      temp_ = candidate;
      break;
    }
    // A name already taken (by chance, or by someone who hoped to guess it): another.
    if (errno != EEXIST) {
      const int e = errno;
      abandon();
      return e;
    }
  }
  if (fd_ < 0) {
    abandon();
    return EEXIST;
  }
  note_descriptor(fd_);
  if (old_regular && ::fchmod(fd_, old.st_mode & 0777 & ~mode_t{S_IWOTH}) != 0) {
    const int e = errno;
    abandon();
    return e;
  }
  return 0;
}

int Replacement::write(const void* buf, std::size_t n) {
  if (platform::write(fd_, buf, n) < 0) {
    const int e = errno;
    abandon();
    return e;
  }
  return 0;
}

int Replacement::commit() {
  if (fd_ < 0) return EBADF;
  int e = 0;
  if (injected_failure(CallKind::sync, fd_) || sync_fd(fd_) != 0) e = errno;
  const int fd = fd_;
  fd_ = -1;
  if (platform::close(fd) != 0 && e == 0) e = errno;
  if (e == 0) {
    if (injected_failure(CallKind::rename, -1, folder_shown_, name_) || ::renameat(dir_fd_, temp_.c_str(), dir_fd_, name_.c_str()) != 0) {
      e = errno;
    }
  }
  if (e != 0) {
    abandon();
    return e;
  }
  temporaries::forget(slot_);
  slot_ = -1;
  temp_.clear();
  if (dir_fd_ == AT_FDCWD) {
    renamed_into[directory_of(name_)] = name_;
    return 0;
  }
  // The folder's own descriptor waits for the sync, once for each folder.
  struct stat folder {};
  const int kept = dir_fd_;
  dir_fd_ = AT_FDCWD;
  if (::fstat(kept, &folder) == 0) {
    for (FolderRenamedInto& f : folders_renamed_into) {
      if (f.device == folder.st_dev && f.inode == folder.st_ino) {
        f.last = name_;
        ::close(kept);
        return 0;
      }
    }
  }
  folders_renamed_into.push_back(
      FolderRenamedInto{folder.st_dev, folder.st_ino, kept, directory_of(join(folder_shown_, name_)), name_});
  return 0;
}

void Replacement::abandon() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (slot_ >= 0) {
    // The clean-up that keeps the directory as it was: never made to fail.
    temporaries::remove(slot_);
    slot_ = -1;
  }
  temp_.clear();
  if (dir_fd_ != AT_FDCWD) {
    ::close(dir_fd_);
    dir_fd_ = AT_FDCWD;
  }
}

int replace_file(const std::string& path, std::string_view bytes) {
  Replacement r;
  if (const int e = r.create(path)) return e;
  if (const int e = r.write(bytes)) return e;
  return r.commit();
}

int sync_directories(std::string* file) {
  int result = 0;
  for (const auto& [dir, last] : renamed_into) {
    // A directory removed since has no names left to keep.
    if (sync_directory(dir) != 0 && errno != ENOENT && result == 0) {
      result = errno;
      if (file != nullptr) *file = last;
    }
  }
  renamed_into.clear();
  for (const FolderRenamedInto& f : folders_renamed_into) {
    int r = -1;
    if (!injected_failure(CallKind::sync_directory, f.fd, f.folder)) r = sync_fd(f.fd);
    if (r != 0 && result == 0) {
      result = errno;
      if (file != nullptr) *file = join(f.folder, f.last);
    }
    ::close(f.fd);
  }
  folders_renamed_into.clear();
  return result;
}

long calls() { return call_count; }
void reset_calls() { call_count = 0; }
void fail_at(long n, int error_number) {
  failing_call = n;
  failing_errno = error_number;
}
void at_call(long n, std::function<void()> action) {
  action_call = action ? n : 0;
  call_action = std::move(action);
}
void limit_reads(std::size_t n) { read_limit = n; }
void record_calls(std::vector<CallRecord>* trace) { call_trace = trace; }
void fail_random_source(int error_number) { temporaries::fail_random_source(error_number); }

}  // namespace platform
