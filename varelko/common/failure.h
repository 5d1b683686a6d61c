#pragma once
// The two ways a run stops early. Both are thrown deep in the code and caught only at
// the program entry, which draws the last screen and returns the exit status.

#include <cerrno>
#include <string>
#include <utility>

#include "platform/causes.h"
#include "platform/files.h"

namespace vk {

// One of the seven numbered fatal errors.
struct FatalError {
  int number;
  int error_number = 0;  // why the log or LOGTUK.CNF could not be opened (errors 2 and 5)
};

// Any other input or output failure: the file's name and the system's error number,
// and the text that says what went wrong when it is not the system's text for it.
struct IoFailure {
  std::string file;
  int error_number;
  std::string description = std::string();
};

// The failure of an input that is there but could not be opened: the system's error, or,
// for a symbolic link of another user that the file layer would not follow, ELOOP's number
// with the cause that says why.
inline IoFailure open_failure(std::string file, int error_number) {
  if (error_number == platform::foreign_link_error) {
    return IoFailure{std::move(file), ELOOP, std::string(platform::french_cause(error_number))};
  }
  return IoFailure{std::move(file), error_number};
}

// Another VARELKO holds the directory: nothing may be read or written.
struct DirectoryBusy {};

}  // namespace vk
