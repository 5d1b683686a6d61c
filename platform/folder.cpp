#include "platform/folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <utility>

#include "platform/files.h"
#include "platform/layer.h"

namespace platform {
namespace {

using layer::injected_failure;

// The most links one walk follows, as the kernel's own walk allows.
constexpr int most_links = 40;

// Closes fd and gives the error number of the call that failed before (or e).
int error_after_closing(int fd, int e = 0) {
  if (e == 0) e = errno;
  ::close(fd);
  errno = e;
  return e;
}

// A folder that root has just made (held as fd, opened with O_PATH, so the very one made)
// given the owner and group of the folder above (at): a run as root by hand, then the
// BBS's own user from cron, both write it. 0 or the error number.
int give_to_owner_of(int at, int fd) {
  if (::geteuid() != 0) return 0;
  struct stat above;
  if (::fstat(at, &above) != 0) return errno;
  if (injected_failure(CallKind::set_owner, fd)) return errno;
  if (::fchownat(fd, "", above.st_uid, above.st_gid, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) != 0) return errno;
  return 0;
}

int open_path(int at, const char* name, int flags) {
  int fd;
  do {
    fd = ::openat(at, name, O_PATH | O_CLOEXEC | flags);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// A name still to walk; made is set on the path's own last name when it may be made.
struct Step {
  std::string name;
  bool made;
};

// The folders walked so far, each held open (O_PATH), with its path as walked; ".." goes
// back one of them, so a link's target is left the way the walk came in.
class Walked {
 public:
  Walked() = default;
  ~Walked() { clear(); }
  Walked(const Walked&) = delete;
  Walked& operator=(const Walked&) = delete;

  int start(bool absolute) {
    clear();
    const int fd = open_path(AT_FDCWD, absolute ? "/" : ".", O_DIRECTORY);
    if (fd < 0) return errno;
    levels_.push_back(Level{fd, absolute ? "/" : ""});
    return 0;
  }
  int top() const { return levels_.back().fd; }
  const std::string& shown() const { return levels_.back().shown; }
  void push(int fd, std::string shown) { levels_.push_back(Level{fd, std::move(shown)}); }
  int up() {
    if (levels_.size() > 1) {
      ::close(levels_.back().fd);
      levels_.pop_back();
      return 0;
    }
    // Above where the walk started: the real parent ("/" is its own).
    const int fd = open_path(top(), "..", O_DIRECTORY);
    if (fd < 0) return errno;
    const std::string above = shown() == "/" ? std::string("/") : join(shown(), "..");
    ::close(levels_.back().fd);
    levels_.back() = Level{fd, above};
    return 0;
  }

 private:
  void clear() {
    for (const Level& l : levels_) ::close(l.fd);
    levels_.clear();
  }
  struct Level {
    int fd;
    std::string shown;
  };
  std::vector<Level> levels_;
};

void split_into(std::deque<Step>& steps, const std::string& path, bool last_made) {
  std::deque<Step> parts;
  std::string::size_type start = 0;
  while (start <= path.size()) {
    std::string::size_type slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    if (slash > start) parts.push_back(Step{path.substr(start, slash - start), false});
    start = slash + 1;
  }
  if (last_made && !parts.empty() && parts.back().name != "." && parts.back().name != "..") parts.back().made = true;
  steps.insert(steps.begin(), parts.begin(), parts.end());
}

// The names of the entries of an open directory stream, "." and ".." left out, in byte
// order; the stream is closed. -1 with errno (and no names) when a read of it failed.
int list_entries(DIR* d, std::vector<std::string>& names) {
  errno = 0;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
    errno = 0;
  }
  const int e = errno;
  ::closedir(d);
  if (e != 0) {
    names.clear();
    errno = e;
    return -1;
  }
  // Byte order: std::string compares its characters as unsigned bytes.
  std::sort(names.begin(), names.end());
  return 0;
}

// A file name of the folder is one name: nothing that walks out of it.
bool one_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

Folder::~Folder() { close_folder(); }

Folder::Folder(Folder&& other) noexcept : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    close_folder();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

void Folder::close_folder() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::string Folder::shown(const std::string& name) const { return join(path_, name); }

int Folder::open(const std::string& path, bool make_last, std::string* foreign_link) {
  close_folder();
  path_ = path;
  if (injected_failure(CallKind::open_folder, -1, path)) return errno;
  if (path.empty()) return ENOENT;
  Walked walked;
  if (const int e = walked.start(path.front() == '/')) return e;
  std::deque<Step> steps;
  split_into(steps, path, make_last);
  int links = 0;
  while (!steps.empty()) {
    const Step step = steps.front();
    steps.pop_front();
    if (step.name == ".") continue;
    if (step.name == "..") {
      if (const int e = walked.up()) return e;
      continue;
    }
    const std::string here = join(walked.shown(), step.name);
    int fd = open_path(walked.top(), step.name.c_str(), O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT && step.made) {
      if (injected_failure(CallKind::make_directory, -1, here)) return errno;
      const bool made = ::mkdirat(walked.top(), step.name.c_str(), 0775) == 0;
      if (!made && errno != EEXIST) return errno;
      fd = open_path(walked.top(), step.name.c_str(), O_NOFOLLOW);
      if (fd >= 0 && made) {
        if (const int e = give_to_owner_of(walked.top(), fd)) return error_after_closing(fd, e);
      }
    }
    if (fd < 0) return errno;
    struct stat st;
    // The status of the link itself, of the very entry just opened.
    if (::fstatat(fd, "", &st, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) != 0) return error_after_closing(fd);
    if (!S_ISLNK(st.st_mode)) {
      walked.push(fd, here);
      continue;
    }
    if (st.st_uid != 0 && st.st_uid != ::geteuid()) {
      ::close(fd);
      if (foreign_link != nullptr) *foreign_link = here;
      return -1;
    }
    if (++links > most_links) {
      ::close(fd);
      return ELOOP;
    }
    char target[PATH_MAX];
    const ssize_t n = ::readlinkat(fd, "", target, sizeof target);
    if (n < 0) return error_after_closing(fd);
    ::close(fd);
    if (n == 0) return ENOENT;
    if (static_cast<std::size_t>(n) >= sizeof target) return ENAMETOOLONG;
    const std::string to(target, static_cast<std::size_t>(n));
    if (to.front() == '/') {
      if (const int e = walked.start(true)) return e;
    }
    // The target is walked in the link's place, from the folder that holds the link; the
    // path's last name, when the link is it, is not made through the link.
    split_into(steps, to, false);
  }
  do {
    fd_ = ::openat(walked.top(), ".", O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) return errno;
  layer::note_descriptor_of(CallKind::open_folder, fd_);
  return 0;
}

int Folder::list(std::vector<std::string>& names) const {
  names.clear();
  if (injected_failure(CallKind::list_folder, fd_, path_)) return -1;
  // A descriptor of its own, read from its start, that the listing closes.
  int own;
  do {
    own = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC);
  } while (own < 0 && errno == EINTR);
  if (own < 0) return -1;
  DIR* d = ::fdopendir(own);
  if (d == nullptr) {
    error_after_closing(own);
    return -1;
  }
  return list_entries(d, names);
}

int Folder::status(const std::string& name, struct stat& st) const {
  if (injected_failure(CallKind::status_in_folder, fd_, path_, name)) return -1;
  if (!one_name(name)) {
    errno = EINVAL;
    return -1;
  }
  return ::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW);
}

int Folder::open_read(const std::string& name, struct stat* st) const {
  if (injected_failure(CallKind::open_read_in_folder, -1, path_, name)) return -1;
  if (!one_name(name)) {
    errno = EINVAL;
    return -1;
  }
  const int fd = layer::open_regular_file(fd_, name, st, O_NOFOLLOW);
  layer::note_descriptor(fd);
  return fd;
}

int Folder::replace_file(const std::string& name, std::string_view bytes) const {
  if (!one_name(name)) return EINVAL;
  Replacement r;
  if (const int e = r.create_in(fd_, name, path_)) return e;
  if (::geteuid() == 0) {
    struct stat folder;
    if (::fstat(fd_, &folder) != 0) return errno;
    if (set_owner(r.fd(), folder.st_uid, folder.st_gid) != 0) return errno;
  }
  if (const int e = r.write(bytes)) return e;
  return r.commit();
}

int Folder::remove(const std::string& name) const {
  if (injected_failure(CallKind::remove_in_folder, fd_, shown(name))) return errno;
  if (!one_name(name)) return EINVAL;
  // unlinkat removes the name itself: a link goes, what it leads to stays. The removal
  // reaches the disk with the renames that follow it into the folder (sync_directories).
  if (::unlinkat(fd_, name.c_str(), 0) != 0) return errno;
  return 0;
}

bool Folder::modified_at(const std::string& name, struct timespec& when) const {
  struct stat st;
  if (status(name, st) != 0 || !S_ISREG(st.st_mode)) return false;
  when = st.st_mtim;
  return true;
}

int Folder::lock() {
  if (injected_failure(CallKind::lock_folder, fd_, path_)) return -1;
  return layer::lock_fd(fd_);
}

bool Folder::is_current_directory() const {
  struct stat mine {};
  struct stat here {};
  if (fd_ < 0 || ::fstat(fd_, &mine) != 0 || ::stat(".", &here) != 0) return false;
  return mine.st_dev == here.st_dev && mine.st_ino == here.st_ino;
}

}  // namespace platform
