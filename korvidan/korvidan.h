#pragma once
// The maintenance run: scans INF.SYS, keeps the records whose call sign is well formed,
// not yet seen and used within 180 days, asks the operator, and on a yes writes them to
// INF.NEW in call-sign order, each repaired. INF.SYS is only ever read.

#include <cstdint>
#include <functional>
#include <string>

namespace kv {

struct Settings {
  int in_fd = 0;   // the operator's answer
  int out_fd = 1;  // the messages
  int err_fd = 2;  // the memory-exhaustion message
  // Where INF.SYS and INF.NEW are; empty for the current directory.
  std::string dir;
  // Seconds since 1 January 1970, read once at the start; empty for the system clock.
  std::function<std::int64_t()> clock;
  // For a test: the taking of memory by the list of call signs (from 1, its head; then
  // one for each node) that fails as memory running out; 0 for none.
  long failing_allocation = 0;
};

// Exit statuses: 0 after a normal end; 1 when INF.SYS cannot be opened or memory runs
// out; 2 after a read failure of the scan or when INF.NEW could not be produced; 3 when
// --check found a record it would reject; 64 for a command line that cannot be run.
inline constexpr int exit_ok = 0;
inline constexpr int exit_fatal = 1;
inline constexpr int exit_failed = 2;
inline constexpr int exit_rejections = 3;
inline constexpr int exit_usage = 64;

// The whole run, callable many times in one process: each run has its own state, and
// leaves nothing behind it but its files and its texts. argv[0] is the program name.
int korvidan_main(int argc, const char* const* argv, const Settings& settings);

}  // namespace kv
