#pragma once
// KORVIDAN's small file layer: every open, read, seek, write, permission and owner
// change, sync, close and rename of INF.SYS and INF.NEW goes through it, as plain POSIX
// calls, so a failure keeps its error number. Only a regular file can be opened for
// reading (a directory, FIFO, device or socket counts as a file that cannot be opened)
// and the open never blocks.
//
// Tests can make the n-th call of the layer fail. A run starts counting anew.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace kv::files {

// Each returns -1 on failure, with errno set.
// Opens a regular file for reading; its status goes to *st when st is given.
int open_read(const std::string& path, struct stat* st = nullptr);
// Creates a new file beside `base` named base + "." + six characters, readable and
// writable by its owner alone (mode 0600, whatever the umask); `path` receives its name.
int create_temporary(const std::string& base, std::string& path);
// Gives the file the permission bits `mode` (those of 0777), whatever the umask.
int set_mode(int fd, mode_t mode);
// Gives the file the owner and group; when the owner cannot be given, the group alone.
int set_owner(int fd, uid_t owner, gid_t group);
// Puts the file's data on the disk.
int sync(int fd);
// Puts the entries of directory dir (empty: the current one) on the disk, a rename
// among them.
int sync_directory(const std::string& dir);
// Reads up to n bytes, going on after a partial read; fewer than n only at the end of
// the file. A failure after some bytes is still a failure.
ssize_t read(int fd, void* buf, std::size_t n);
off_t seek(int fd, off_t offset);
// Writes all n bytes or fails.
ssize_t write(int fd, const void* buf, std::size_t n);
int close(int fd);
int rename(const std::string& from, const std::string& to);
// Removing a temporary file after a failure is never made to fail by the tests: it is
// the clean-up that keeps the directory as it was.
void remove(const std::string& path);

// Finds an input file as DOS would: dir/name when it exists; otherwise the entry of dir
// whose name equals name ignoring ASCII case (the first in byte order when several do).
// Returns the path to open, or dir/name itself when none fits. An empty dir is the
// current directory.
std::string look_up(const std::string& dir, const std::string& name);
std::string join(const std::string& dir, const std::string& name);

// Test hooks: the number of calls made so far, and the call (from 1) that must fail
// with the given error number; 0 turns the failure off.
long calls();
void reset_calls();
void fail_at(long n, int error_number = 5 /* EIO */);

}  // namespace kv::files
