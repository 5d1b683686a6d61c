// Loaded into a program under test (LD_PRELOAD): its coarse monotonic clock, the one the
// live terminal is drawn by, moves on by one second at every reading, so every change a
// program makes looks old enough to be drawn at once. That makes what reaches the
// terminal depend on the program alone, not on the speed of the machine. Every other
// clock is the system's. Nothing here allocates or needs starting, so it can be loaded
// under the sanitizers' runtime.

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

extern "C" int clock_gettime(clockid_t id, timespec* ts) {
  if (id == CLOCK_MONOTONIC_COARSE) {
    static long seconds = 1000;
    ts->tv_sec = __atomic_add_fetch(&seconds, 1, __ATOMIC_RELAXED);
    ts->tv_nsec = 0;
    return 0;
  }
  return static_cast<int>(::syscall(SYS_clock_gettime, id, ts));
}
