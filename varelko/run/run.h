#pragma once
// The run of VARELKO, from the configuration to the last report.

#include <string>

#include "console.h"

namespace vk {

// Runs VARELKO with its command-line arguments (argv[0] excluded) in the current
// directory, writing on console. Returns the exit status: 0 after a complete run, 1
// after a numbered fatal error, the error number (or 74) after an input/output failure.
// The console then holds the last screen.
int run_varelko(int argc, const char* const* argv, Console& console);

// The options that may stand before the log name, in any order: --html and --json ask
// for LOG.html and LOG.json beside the reports. Arguments without a character above
// code 32 are passed over, as for the log name; the first other argument that is no
// option ends them.
struct Options {
  bool html = false;
  bool json = false;
  int used = 0;  // the arguments taken, options and blank ones; the log name follows
};
Options leading_options(int argc, const char* const* argv);

// The log name of the command line, normalised: the file-name part upper-cased, cut
// to 79 characters and three characters after its first full stop. Empty when no
// argument holds a character above code 32.
std::string normalise_log_name(int argc, const char* const* argv);

// The first argument holding a character above code 32, without the bytes of code 32
// or less around it; empty when there is none.
std::string first_argument(int argc, const char* const* argv);

}  // namespace vk
