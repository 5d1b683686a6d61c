// benchrun: runs a command a given number of times in a row and reports the wall time of
// all the runs together and the largest peak resident memory of any of them, so that the
// benchmark needs nothing beyond this repository (no /usr/bin/time).
//
//   benchrun [--in FILE] [--out FILE | --pty COLSxROWS] [--repeat N] -- PROGRAM [ARG...]
//
// Prints one line: "<seconds> <peak resident KiB>". Standard input of every run comes
// from --in (default /dev/null), standard output goes to --out (default /dev/null),
// standard error stays. Exits 1 when a run does not end with status 0.
//
// With --pty, standard output is instead a new pseudo-terminal of that size, the run's
// controlling terminal, which benchrun reads as fast as a terminal would take it; the
// time runs until the program has ended and everything it wrote was read. The line then
// has a third figure: the bytes the program wrote to the terminal, over all the runs.

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

[[noreturn]] void usage(const char* why) {
  std::fprintf(stderr,
               "benchrun: %s\nusage: benchrun [--in FILE] [--out FILE | --pty COLSxROWS] [--repeat N] -- PROGRAM "
               "[ARG...]\n",
               why);
  std::exit(2);
}

double now_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// A pseudo-terminal of the given size: its master, and its other end in slave. The
// other end is open before the run starts, so the master never reads as hung up
// before the program holds the terminal.
int open_terminal(unsigned short columns, unsigned short rows, int& slave) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  const char* name = master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 ? nullptr : ptsname(master);
  slave = name == nullptr ? -1 : open(name, O_RDWR | O_NOCTTY);
  if (slave < 0) {
    std::perror("benchrun: pseudo-terminal");
    std::exit(1);
  }
  winsize size{};
  size.ws_col = columns;
  size.ws_row = rows;
  if (ioctl(master, TIOCSWINSZ, &size) != 0) {
    std::perror("benchrun: TIOCSWINSZ");
    std::exit(1);
  }
  return master;
}

// Reads the master until the program's last hold on the terminal is gone (EIO), as a
// terminal window would; the number of bytes read.
long long drain(int master) {
  long long total = 0;
  char buf[65536];
  for (;;) {
    const ssize_t got = read(master, buf, sizeof buf);
    if (got > 0) {
      total += got;
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      return total;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string in = "/dev/null";
  std::string out = "/dev/null";
  long repeat = 1;
  bool on_terminal = false;
  unsigned columns = 0;
  unsigned rows = 0;
  int i = 1;
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (i + 1 >= argc) usage("missing value");
    if (a == "--in") in = argv[++i];
    else if (a == "--out") out = argv[++i];
    else if (a == "--pty") {
      char x = 0;
      char extra = 0;
      if (std::sscanf(argv[++i], "%u%c%u%c", &columns, &x, &rows, &extra) != 3 || x != 'x' || columns == 0 ||
          rows == 0 || columns > 1000 || rows > 1000)
        usage("bad --pty (COLSxROWS)");
      on_terminal = true;
    } else if (a == "--repeat") {
      char* end = nullptr;
      repeat = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || repeat < 1) usage("bad --repeat");
    } else {
      usage("unknown option");
    }
  }
  if (i >= argc) usage("no program given");
  std::vector<char*> args(argv + i, argv + argc);
  args.push_back(nullptr);

  double total = 0;
  long peak_kib = 0;
  long long terminal_bytes = 0;
  for (long r = 0; r < repeat; ++r) {
    int master = -1;
    int slave = -1;
    if (on_terminal) {
      master = open_terminal(static_cast<unsigned short>(columns), static_cast<unsigned short>(rows), slave);
    }
    double start = now_seconds();
    pid_t pid = fork();
    if (pid < 0) {
      std::perror("benchrun: fork");
      return 1;
    }
    if (pid == 0) {
      int fd_out = -1;
      if (on_terminal) {
        // The terminal becomes the run's controlling terminal, with the output
        // processing a terminal has by default.
        if (setsid() < 0 || ioctl(slave, TIOCSCTTY, 0) != 0) _exit(127);
        fd_out = slave;
      } else {
        fd_out = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      }
      int fd_in = open(in.c_str(), O_RDONLY);
      if (fd_in < 0 || fd_out < 0 || dup2(fd_in, 0) < 0 || dup2(fd_out, 1) < 0) {
        std::perror("benchrun: redirection");
        _exit(127);
      }
      close(fd_in);
      close(fd_out);
      execvp(args[0], args.data());
      std::perror("benchrun: exec");
      _exit(127);
    }
    if (on_terminal) {
      close(slave);
      terminal_bytes += drain(master);
      close(master);
    }
    int status = 0;
    rusage usage_of_run{};
    if (wait4(pid, &status, 0, &usage_of_run) < 0) {
      std::perror("benchrun: wait4");
      return 1;
    }
    total += now_seconds() - start;
    if (usage_of_run.ru_maxrss > peak_kib) peak_kib = usage_of_run.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "benchrun: %s ended with status %d\n", args[0],
                   WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
      return 1;
    }
  }
  if (on_terminal) {
    std::printf("%.6f %ld %lld\n", total, peak_kib, terminal_bytes);
  } else {
    std::printf("%.6f %ld\n", total, peak_kib);
  }
  return 0;
}
