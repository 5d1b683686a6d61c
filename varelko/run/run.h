#pragma once
// The run of VARELKO, from the configuration to the last report.

#include <string>

#include "command_line.h"
#include "console.h"

namespace vk {

// Runs VARELKO with its command-line arguments (argv[0] excluded) in the current
// directory, writing on console. Returns the exit status: 0 after a complete run, 1
// after a numbered fatal error, the error number (or 74) after an input/output failure,
// 64 for a command line that cannot be run (main shows why; nothing is read). The
// console then holds the last screen. When the run ends on an error, *diagnostic (when
// given) receives the line for standard error, code page 437, its line feed included.
// A run that succeeds may still have left out files of the history's folder: *notes
// (when given) then receives one such line for each, for standard error too, each made
// by platform::error_line (no control byte in it but its line feed).
int run_varelko(int argc, const char* const* argv, Console& console, std::string* diagnostic = nullptr,
                std::string* notes = nullptr);
int run_varelko(const Options& options, Console& console, std::string* diagnostic = nullptr,
                std::string* notes = nullptr);

// The history's own commands (--import, --list, --remove: options.mode is not run), with
// no screen: the lines for standard output go to out (code page 437); *diagnostic and
// *notes as for a run. Returns the exit status.
int run_history_command(const Options& options, std::string& out, std::string* diagnostic = nullptr,
                        std::string* notes = nullptr);

// The exit status of a command line that cannot be run.
inline constexpr int exit_usage = 64;

}  // namespace vk
