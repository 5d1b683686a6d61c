// benchrun: runs a command a given number of times in a row and reports the wall time of
// all the runs together and the largest peak resident memory of any of them, so that the
// benchmark needs nothing beyond this repository (no /usr/bin/time).
//
//   benchrun [--in FILE] [--out FILE] [--repeat N] -- PROGRAM [ARG...]
//
// Prints one line: "<seconds> <peak resident KiB>". Standard input of every run comes
// from --in (default /dev/null), standard output goes to --out (default /dev/null),
// standard error stays. Exits 1 when a run does not end with status 0.

#include <fcntl.h>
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
  std::fprintf(stderr, "benchrun: %s\nusage: benchrun [--in FILE] [--out FILE] [--repeat N] -- PROGRAM [ARG...]\n",
               why);
  std::exit(2);
}

double now_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
  std::string in = "/dev/null";
  std::string out = "/dev/null";
  long repeat = 1;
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
    else if (a == "--repeat") {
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
  for (long r = 0; r < repeat; ++r) {
    double start = now_seconds();
    pid_t pid = fork();
    if (pid < 0) {
      std::perror("benchrun: fork");
      return 1;
    }
    if (pid == 0) {
      int fd_in = open(in.c_str(), O_RDONLY);
      int fd_out = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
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
  std::printf("%.6f %ld\n", total, peak_kib);
  return 0;
}
