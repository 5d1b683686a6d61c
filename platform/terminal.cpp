/*
 * Descriptors count as one terminal when both pass isatty and their device and inode numbers
 * agree; a failed check gives false.
 */
#include "platform/terminal.h"

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool same_terminal(int a, int b) {
  if (::isatty(a) == 0 || ::isatty(b) == 0) return false;
  struct stat sa {};
  struct stat sb {};
  if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0) return false;
  return sa.st_rdev == sb.st_rdev && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace platform
