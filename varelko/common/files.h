#pragma once
// The small file layer: every open, read, write and close of VARELKO goes through it.
// Calls are plain POSIX calls, so a failure keeps its error number. Only regular files
// can be opened for reading (a directory, FIFO, device or socket counts as a file that
// cannot be opened), and the open never blocks.
//
// Tests can make the n-th call of the layer fail, to see what the run does then.

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace vk::files {

// Each returns -1 on failure, with errno set.
int open_read(const std::string& path);
int create(const std::string& path);
ssize_t read(int fd, void* buf, std::size_t n);
ssize_t write(int fd, const void* buf, std::size_t n);
int close(int fd);

// Finds an input file as DOS would: the exact name first; if it does not exist, the
// entry of its directory whose name equals it ignoring ASCII case (the first in byte
// order when several do). Returns the path to open, or the name itself when none fits.
std::string look_up(const std::string& name);

// Whether an open that failed with error_number found no file to read: none of that
// name, or something that is not a regular file. Any other failure (permission
// refused, too many files open) is a failure of a file that is there.
bool counts_as_missing(int error_number);

// Test hooks: the number of calls made so far, and the call (from 1) that must fail
// with the given error number; 0 turns the failure off. reset_calls starts counting anew.
long calls();
void reset_calls();
void fail_at(long n, int error_number = 5 /* EIO */);
// Makes every later read deliver at most n bytes, as a read may; 0 lets reads deliver
// all they can again.
void limit_reads(std::size_t n);

// What each call of the layer was, for tests that walk every call: the kind, the file
// descriptor it worked on (the one an open returned), and the path of an open.
enum class CallKind { open_read, create, read, write, close };
struct CallRecord {
  CallKind kind;
  int fd;
  std::string path;
};
// Records every later call into *trace; nullptr stops recording.
void record_calls(std::vector<CallRecord>* trace);

}  // namespace vk::files
