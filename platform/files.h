#pragma once
// The file layer of both programs: every open, read, seek, write, sync, rename and lock
// of VARELKO and KORVIDAN goes through it, as plain POSIX calls, so a failure keeps its
// error number. Only regular files are opened for reading (a directory, FIFO, device or
// socket counts as a file that cannot be opened), and no open or read of them ever blocks.
//
// A file is never written in place: it is written into a new temporary file beside it,
// created exclusively under a name nobody can foresee, synced, then renamed onto its
// name (see Replacement). A symbolic link, FIFO or terminal at that name is replaced,
// never followed or opened; the file there stays whole, last time's bytes or this
// time's, whatever stops the run. The temporary files of a run are removed on every
// signal that would end the process and may be caught (SIGINT, SIGTERM, SIGHUP, SIGQUIT,
// SIGXCPU of a time limit, SIGALRM, the user and real-time signals...; not those of the
// program's own faults), and the process then ends as that signal ends it; a signal the
// caller ignores, or that a program hosting this code catches, is left as it is.
//
// A folder held open (folder.h) has the same calls relative to its descriptor, so that
// nothing done to its path moves them elsewhere.
//
// Every call is counted and can be recorded, so the tests can walk a run's calls and make
// any one of them fail or do something first (see the test hooks at the end).
//
// Functions returning int or ssize_t return -1 on failure with errno set, unless said
// otherwise.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Called first by both programs: a write that a closed pipe (a standard output nobody
// reads) or the file-size limit (ulimit -f) stops fails with its error number, EPIPE or
// EFBIG, instead of ending the process by SIGPIPE or SIGXFSZ with a temporary file left.
void ignore_write_signals();

// Opens a regular file for reading; its status goes to *st when st is given. It stays
// non-blocking: a read that would wait fails with EAGAIN. A symbolic link as the path's
// last name is followed only when its owner is root or the effective user, or when the
// file it leads to belongs to the link's owner; otherwise the open fails with errno
// foreign_link_error.
int open_read(const std::string& path, struct stat* st = nullptr);
// The error of open_read for a symbolic link of another user to a file not his: a number
// no system call gives, told as ELOOP's (40) with a cause of its own (french_cause).
inline constexpr int foreign_link_error = 4096 + ELOOP;
// Whether an open that failed with error_number found no file to read: none of that
// name, or something that is not a regular file. Any other failure (permission
// refused, too many files open) is a failure of a file that is there.
bool counts_as_missing(int error_number);
// One read of up to n bytes (fewer when the file gives fewer at once; 0 at its end).
ssize_t read(int fd, void* buf, std::size_t n);
// Reads up to n bytes, going on after a partial read; fewer than n only at the end of
// the file. A failure after some bytes is still a failure.
ssize_t read_full(int fd, void* buf, std::size_t n);
// Reads up to n bytes at offset from the start of the file, going on after a partial
// read, and leaves the file's current place where it was: fewer than n only at the end of
// the file. Counted, recorded and made to fail as a read.
ssize_t read_at(int fd, void* buf, std::size_t n, off_t offset);
// Moves to offset from the start of the file.
off_t seek(int fd, off_t offset);
// Writes all n bytes or fails (an interrupted or partial write goes on).
ssize_t write(int fd, const void* buf, std::size_t n);
int close(int fd);
// Writes every byte to a standard output or error (a terminal, a pipe), going on after an
// interrupted, partial or would-block write, with the very loop of write(); any other
// failure (a closed pipe) drops the rest, since nobody reads it. Not a file call: never
// counted, recorded or made to fail.
void write_all_ignoring_errors(int fd, std::string_view bytes);
// The status of the file a name leads to (links followed).
int status(const std::string& path, struct stat& st);

// Finds an input file as DOS would: the exact name first; if it does not exist, the
// entry of its directory whose name equals it ignoring ASCII case (the first in byte
// order when several do). Returns the path to open, or the name itself when none fits.
std::string look_up(const std::string& name);
// The same for name in directory dir (empty: the current one).
std::string look_up(const std::string& dir, const std::string& name);
std::string join(const std::string& dir, const std::string& name);

// Takes the exclusive lock of a directory without waiting, held until unlock_directory
// (or the end of the process). -1 with errno EWOULDBLOCK when another process holds it.
int lock_directory(const std::string& dir);
// Lets the lock go; nothing is lost if that fails, so it is never made to fail.
void unlock_directory(int fd);

// A file being written in place of the one at its name. create() makes the temporary
// file, write() fills it, commit() syncs it, closes it and renames it onto the name. A
// Replacement destroyed, or abandoned, before its commit removes its temporary file and
// leaves the name exactly as it was; so does a failed commit. These return 0 or an
// error number; none throws.
//
// The name is relative to a folder's descriptor (the current directory's, AT_FDCWD, for a
// path): the temporary file is made, renamed and, on a signal, removed through it, so the
// folder must stay open as long as the Replacement lives (an open Folder, see folder.h).
class Replacement {
 public:
  Replacement() = default;
  ~Replacement() { abandon(); }
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  // The temporary file beside path, with the permission bits of the regular file now at
  // path (not followed), or 0666 less the umask when there is none; either way without
  // write permission for others.
  int create(const std::string& path) { return create_in(AT_FDCWD, path, ""); }
  // The same, created with mode (0600 for a file that must stay its owner's until it has
  // its final permissions, as INF.NEW until it has INF.SYS's), whatever is at path.
  int create(const std::string& path, mode_t mode);
  // The same as create(path) for the file name of the folder dir_fd; folder_shown is the
  // folder's path, joined with name in messages and in the call trace (empty for a path).
  int create_in(int dir_fd, const std::string& name, const std::string& folder_shown);
  int write(const void* buf, std::size_t n);
  int write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }
  int commit();
  void abandon();

  // The temporary file's descriptor while it is open, else -1.
  int fd() const { return fd_; }
  // The temporary file's name, relative to the folder (a path beside path for create(path)).
  const std::string& temporary_path() const { return temp_; }

 private:
  int create_file(int dir_fd, const std::string& name, const std::string& folder_shown, mode_t mode,
                  bool keep_old_mode);
  int dir_fd_ = AT_FDCWD;
  std::string name_;
  std::string folder_shown_;
  std::string temp_;
  int fd_ = -1;
  int slot_ = -1;  // where the temporary name waits for a signal
};

// The whole file at path replaced by bytes (a Replacement in one call): 0, or the error
// number of the call that failed, the file at path then left as it was.
int replace_file(const std::string& path, std::string_view bytes);

// Syncs the directory of every file renamed into place since the last call (a folder
// written through its descriptor is synced through it), so that the new names reach the
// disk: done once, after the run's last rename. 0, or the error number; *file (when given)
// then names the file last renamed into that directory.
int sync_directories(std::string* file = nullptr);

// The lower-level calls of a Replacement, for KORVIDAN's own sequence.
// Gives the file the permission bits mode & 0777, whatever the umask.
int set_mode(int fd, mode_t mode);
// Gives the file the owner and group; when the owner cannot be given, the group alone.
int set_owner(int fd, uid_t owner, gid_t group);

// ---- Test hooks. ----

// What each call of the layer was: the kind, the descriptor it worked on (the one an
// open or create returned), and the path it named (for a create: the name replaced).
// The calls of an open Folder have kinds of their own (its replace_file is a Replacement's
// create, write, sync, close and rename); their path is the folder's joined with the name.
enum class CallKind {
  open_read, read, seek, write, close, status, lock, create, set_mode, set_owner, sync, rename, sync_directory,
  make_directory,
  open_folder, list_folder, status_in_folder, open_read_in_folder, lock_folder, remove_in_folder,
  // the terminal's calls (platform/terminal.h)
  is_terminal, window_size, discard_input, read_answer
};
struct CallRecord {
  CallKind kind;
  int fd;
  std::string path;
};

// The number of calls made so far; reset_calls starts counting anew.
long calls();
void reset_calls();
// The call (from 1) that must fail with the given error number; 0 turns it off.
void fail_at(long n, int error_number = 5 /* EIO */);
// Runs action just before the n-th call is made (once); 0 or an empty action turns it off.
// A test raises a signal there, or changes a file under the run's feet.
void at_call(long n, std::function<void()> action);
// Makes every later read deliver at most n bytes, as a read may; 0 lets reads deliver
// all they can again.
void limit_reads(std::size_t n);
// Records every later call into *trace; nullptr stops recording.
void record_calls(std::vector<CallRecord>* trace);
// Makes the kernel's random source fail with error_number for every later temporary name
// (0: it works again).
void fail_random_source(int error_number);

}  // namespace platform
