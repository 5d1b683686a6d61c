#pragma once
// KORVIDAN's small file layer: every open, read, seek, write, close and rename of
// INF.SYS and INF.NEW goes through it, as plain POSIX calls, so a failure keeps its
// error number. Only a regular file can be opened for reading (a directory, FIFO,
// device or socket counts as a file that cannot be opened) and the open never blocks.
//
// Tests can make the n-th call of the layer fail. A run starts counting anew.

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace kv::files {

// Each returns -1 on failure, with errno set.
int open_read(const std::string& path);
// Creates a new file beside `base` named base + "." + six characters, with the
// permissions any newly created file gets (0666 less the umask); `path` receives its name.
int create_temporary(const std::string& base, std::string& path);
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
