#pragma once
// A folder held open: every file of it is listed, read, replaced, synced and (on a signal)
// removed through the open descriptor, so nothing done to its path during the run (a
// rename, a symbolic link put in its place) moves a read or a write elsewhere.
//
// Its path is walked one name at a time, never by the kernel in one go, so that a symbolic
// link on the way is followed only when its owner is root or the user the program runs as:
// a link planted by another user (the BBS's own, who may write the folder above) cannot
// send a run as root into a folder of root's.
//
// Calls returning int return 0 or an error number, unless said otherwise; each is a call of
// the file layer (counted, recorded, made to fail by the test hooks of files.h), with the
// folder's path joined with the name as its path.

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Folder {
 public:
  Folder() = default;
  ~Folder();
  Folder(Folder&& other) noexcept;
  Folder& operator=(Folder&& other) noexcept;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  // Walks path one name at a time from an open folder (a relative path from the current
  // directory, an absolute one from "/"), each name opened with O_PATH|O_NOFOLLOW; ".." is
  // the folder the walk came from (the folder above the one walked so far), and only above
  // the start the folder's real parent. A symbolic link met on the way (links inside its
  // target included) is followed, its target walked the same way, only when the link
  // itself is root's or the effective user's. With make_last, the path's last name alone
  // is made when missing (0775 less the umask: never writable by others), and, made by
  // root, given the owner and group of the folder it is made in (the user whose folder
  // that is runs the program next). Then the folder is opened for real.
  // A link of another user gives -1, and *foreign_link (when given) its path as walked;
  // anything else 0 or the error number. A Folder already open is closed first.
  int open(const std::string& path, bool make_last, std::string* foreign_link);
  // The open folder's descriptor, -1 when none is open.
  int fd() const { return fd_; }
  // The path as given to open, for messages.
  const std::string& path() const { return path_; }
  // The folder's path joined with name, as messages show a file of it.
  std::string shown(const std::string& name) const;

  // The names of its entries in byte order, "." and ".." left out. -1 with errno set.
  int list(std::vector<std::string>& names) const;
  // The status of the entry name itself, a link never followed. -1 with errno set.
  int status(const std::string& name, struct stat& st) const;
  // Its regular file name opened for reading, never through a link (ELOOP), never blocking,
  // as platform::open_read does; *st (when given) its status. The descriptor, or -1 with
  // errno set.
  int open_read(const std::string& name, struct stat* st = nullptr) const;
  // The whole-file replacement of its file name (see Replacement): a temporary file made in
  // the folder, synced, renamed onto name; the folder is synced by sync_directories. A
  // file that root makes in the folder is given the folder's owner and group.
  int replace_file(const std::string& name, std::string_view bytes) const;
  // Its entry name removed, a link itself and never what it leads to: 0, ENOENT when
  // there is none, or the error number.
  int remove(const std::string& name) const;
  // The modification time of its regular file name (a link not followed), to the
  // nanosecond; false when there is none.
  bool modified_at(const std::string& name, struct timespec& when) const;
  // The exclusive lock of the folder, without waiting: -1 with errno EWOULDBLOCK when
  // another process holds it (any other errno: it failed). Held until the Folder is
  // closed, or, when files were replaced in it, until sync_directories has synced it
  // (the descriptor kept for that sync shares the lock), so the new names reach the disk
  // before another run may start on them.
  int lock();
  // Whether it is the current directory (same device and inode), whose lock a run holds
  // already.
  bool is_current_directory() const;

 private:
  void close_folder();
  int fd_ = -1;
  std::string path_;
};

}  // namespace platform
