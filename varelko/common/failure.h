#pragma once
// The two ways a run stops early. Both are thrown deep in the code and caught only at
// the program entry, which draws the last screen and returns the exit status.

#include <string>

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

// Another VARELKO holds the directory: nothing may be read or written.
struct DirectoryBusy {};

}  // namespace vk
