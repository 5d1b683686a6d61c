#pragma once
// The maintenance run: scans INF.SYS, keeps the records whose call sign is well formed,
// not yet seen and used within 180 days, asks the operator, and on a yes writes them to
// INF.NEW in call-sign order, each repaired. INF.SYS is only ever read.

#include <cstdint>
#include <functional>
#include <string>

#include "console.h"

namespace kv {

// INF.SYS open for reading from the open to the summary, and the temporary file that
// becomes INF.NEW while it is written; -1 when closed.
extern int fichi;
extern int ficho;

struct Settings {
  int in_fd = 0;   // the operator's answer
  int out_fd = 1;  // the messages
  int err_fd = 2;  // the memory-exhaustion message
  // Where INF.SYS and INF.NEW are; empty for the current directory.
  std::string dir;
  // Seconds since 1 January 1970, read once at the start; empty for the system clock.
  std::function<std::int64_t()> clock;
};

// Exit statuses: 0 after a normal end; 1 when INF.SYS cannot be opened or memory runs
// out; 2 after a read failure of the scan or when INF.NEW could not be produced; 3 when
// --check found a record it would reject; 64 for a command line that cannot be run.
inline constexpr int exit_ok = 0;
inline constexpr int exit_fatal = 1;
inline constexpr int exit_failed = 2;
inline constexpr int exit_rejections = 3;
inline constexpr int exit_usage = 64;

// The whole run, callable many times in one process: each run starts from a fresh
// state (the list of the run before is freed then). argv[0] is the program name.
int korvidan_main(int argc, const char* const* argv, const Settings& settings);

// Opens INF.SYS (found as DOS would, case ignored) into fichi, or writes the open
// failure message; false then.
bool ouvre_nomenc(Console& out, const std::string& dir);

}  // namespace kv
