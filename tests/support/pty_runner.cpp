#include "pty_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <tuple>
#include <utility>


namespace testing_support {
namespace {

bool decided_by_options(const std::string& entry) {
  // The "=" is part of each prefix, so "TERM=xterm" matches but "TERMINFO=/x" does not.
  for (const char* name : {"TERM=", "LANG=", "LC_ALL=", "LC_CTYPE="}) {
    if (entry.rfind(name, 0) == 0) return true;
  }
  return false;
}

// A new pseudo-terminal of the given window, its output processing off so that the test
// sees the program's own bytes: its master and its slave.
std::pair<int, int> open_pty(unsigned short columns, unsigned short rows) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) throw std::runtime_error("posix_openpt");
  if (::grantpt(master) != 0 || ::unlockpt(master) != 0) throw std::runtime_error("grantpt");
  const char* slave_name = ::ptsname(master);
  if (slave_name == nullptr) throw std::runtime_error("ptsname");
  const int slave = ::open(slave_name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) throw std::runtime_error("open slave");
  termios mode{};
  if (::tcgetattr(slave, &mode) != 0) throw std::runtime_error("tcgetattr");
  mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  if (::tcsetattr(slave, TCSANOW, &mode) != 0) throw std::runtime_error("tcsetattr");
  winsize size{};
  size.ws_col = columns;
  size.ws_row = rows;
  if (::ioctl(master, TIOCSWINSZ, &size) != 0) throw std::runtime_error("TIOCSWINSZ");
  return {master, slave};
}

}  // namespace

ProgramResult run_in_pty(const std::string& exe, const std::vector<std::string>& args,
                         const std::string& dir, const PtyOptions& options,
                         const std::vector<Typed>& typed) {
  const auto [master, slave] = open_pty(options.columns, options.rows);

  // Standard error's own end: a pipe, or the master of a second terminal, which reads
  // EIO once the program has closed it, as a pipe reads its end.
  int err_pipe[2];
  if (options.err_on_second_terminal) {
    std::tie(err_pipe[0], err_pipe[1]) = open_pty(options.columns, options.rows);
  } else if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe");
  }

  std::vector<std::string> env;
  for (const std::string& e : environment_with()) {
    if (!decided_by_options(e)) env.push_back(e);
  }
  env.insert(env.end(), options.env.begin(), options.env.end());
  ExecVectors vectors(exe, args, std::move(env));

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    if (::setsid() < 0) ::_exit(125);
    if (::ioctl(slave, TIOCSCTTY, 0) != 0) ::_exit(125);
    ::dup2(slave, 0);
    ::dup2(slave, 1);
    ::dup2(options.err_on_terminal ? slave : err_pipe[1], 2);
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::execve(vectors.exe(), vectors.argv(), vectors.envp());
    ::_exit(127);
  }
  ::close(slave);
  ::close(err_pipe[1]);

  ProgramResult r;
  std::size_t next_typed = 0;
  std::size_t cue_from = 0;
  bool out_open = true;
  bool err_open = true;
  char buf[65536];
  while (out_open || err_open) {
    pollfd fds[2];
    nfds_t n = 0;
    int out_i = -1;
    int err_i = -1;
    if (out_open) { fds[n] = {master, POLLIN, 0}; out_i = static_cast<int>(n++); }
    if (err_open) { fds[n] = {err_pipe[0], POLLIN, 0}; err_i = static_cast<int>(n++); }
    if (::poll(fds, n, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // The master reads EIO once the program's last hold on the terminal is gone.
    if (out_i >= 0 && fds[out_i].revents) {
      const ssize_t got = ::read(master, buf, sizeof buf);
      if (got > 0) {
        r.out.append(buf, static_cast<std::size_t>(got));
        while (next_typed < typed.size()) {
          const Typed& t = typed[next_typed];
          const std::size_t at = r.out.find(t.cue, cue_from);
          if (at == std::string::npos) break;
          cue_from = at + t.cue.size();
          // What the program never reads is the test's to find: a failed write is dropped.
          if (::write(master, t.text.data(), t.text.size()) < 0) {
          }
          ++next_typed;
        }
      } else if (got == 0 || errno != EINTR) {
        out_open = false;
      }
    }
    if (err_i >= 0 && fds[err_i].revents) {
      const ssize_t got = ::read(err_pipe[0], buf, sizeof buf);
      if (got > 0) {
        r.err.append(buf, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        err_open = false;
      }
    }
  }
  ::close(master);
  ::close(err_pipe[0]);
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return r;
}

}  // namespace testing_support
