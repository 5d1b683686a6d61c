/*
 * Gives the tests their scratch directories, their scoped changes to process state (current
 * directory, time zone, mounted disk) and several ways to run a program to its end. The runs share
 * one shape: the argument and environment vectors are built before the fork, the child wires
 * descriptors 0 to 2, changes directory and calls execve, and the parent collects output and then
 * waits. They differ in what stands behind the standard streams: polled pipes, files, or an output
 * with no reader. The scoped objects undo their change in their destructors, so nested ones must
 * end in reverse order.
 */
#include "test_support.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

extern char** environ;

namespace testing_support {
namespace {

// Uses lstat so that a symbolic link is unlinked itself and its target left alone. The chmod to
// 0700 lets a directory whose permissions a test took away be listed and emptied. Failures are
// passed over, since this runs from a destructor.
void remove_tree(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    ::chmod(path.c_str(), 0700);
    if (DIR* d = ::opendir(path.c_str())) {
      while (struct dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        remove_tree(path + "/" + name);
      }
      ::closedir(d);
    }
    ::rmdir(path.c_str());
  } else {
    ::unlink(path.c_str());
  }
}

}  // namespace

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/vk-test-XXXXXX";
  // mkdtemp writes the chosen name over the X's in place, so it needs a writable buffer with its
  // own terminating zero.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (::mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

TempDir::~TempDir() { remove_tree(path_); }

void TempDir::write(const std::string& name, const std::string& bytes) const {
  write_file(file(name), bytes);
}

std::string TempDir::read(const std::string& name) const { return read_file(file(name)); }

bool TempDir::exists(const std::string& name) const {
  // With lstat a dangling symbolic link counts as existing.
  struct stat st;
  return ::lstat(file(name).c_str(), &st) == 0;
}

std::vector<std::string> TempDir::entries() const {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(path_.c_str())) {
    while (struct dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
  }
  // readdir promises no order; sorting lets a test compare the result with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

InDirectory::InDirectory(const std::string& dir) {
  char here[4096];
  const char* got = ::getcwd(here, sizeof here);
  EXPECT_NE(got, nullptr);
  // A string cannot be built from a null pointer. If getcwd failed, back_ stays empty and the
  // destructor's chdir fails its expectation too.
  if (got != nullptr) back_ = got;
  EXPECT_EQ(::chdir(dir.c_str()), 0);
}

InDirectory::~InDirectory() { EXPECT_EQ(::chdir(back_.c_str()), 0); }

InTimeZone::InTimeZone(const char* tz) {
  // had_ tells an unset TZ from an empty one, so that the destructor can restore either. The value
  // is copied because the setenv below may invalidate the pointer getenv gave.
  if (const char* old = std::getenv("TZ")) {
    old_ = old;
    had_ = true;
  }
  ::setenv("TZ", tz, 1);
  ::tzset();
}

InTimeZone::~InTimeZone() {
  if (had_) {
    ::setenv("TZ", old_.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

std::string read_file(const std::string& path) {
  // For a file that cannot be opened nothing is inserted into s, so the result is empty, just as
  // for an empty file.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

ExecVectors::ExecVectors(const std::string& exe, const std::vector<std::string>& args,
                         std::vector<std::string> env)
    : env_(std::move(env)) {
  args_.push_back(exe);
  args_.insert(args_.end(), args.begin(), args.end());
  // Pointers are taken only once args_ is full: a later insertion could move the strings and leave
  // argv_ dangling. The same order holds for env_ and envp_. With exe "/bin/x" and args {"a"},
  // argv_ is "/bin/x", "a", null.
  for (std::string& a : args_) argv_.push_back(a.data());
  argv_.push_back(nullptr);
  for (std::string& e : env_) envp_.push_back(e.data());
  envp_.push_back(nullptr);
}

namespace {
// The programs' console text follows the locale: a test process, and what it runs in
// itself, is under the C locale unless a test names another, whatever the machine's.
const bool c_locale = [] {
  ::setenv("LANG", "C", 1);
  ::unsetenv("LC_ALL");
  ::unsetenv("LC_CTYPE");
  // The value is only something to store; the work is the change to the environment, made during
  // static initialisation.
  return true;
}();
}  // namespace

bool is_one_diagnostic(const std::string& err, const std::string& program) {
  // For program "vk", "vk : bad\n" passes: its first line feed is at 8, the last of 9 bytes. "vk :
  // a\nb\n" fails, its first line feed being at 6.
  const std::string start = program + " : ";
  return err.size() > start.size() && err.compare(0, start.size(), start) == 0 && err.back() == '\n' &&
         err.find('\n') == err.size() - 1;
}

namespace {
bool names_the_locale(const std::string& entry) {
  for (const char* name : {"LANG=", "LC_ALL=", "LC_CTYPE="}) {
    // rfind from position 0 is a prefix test. The "=" in the names keeps LANGUAGE from matching
    // LANG.
    if (entry.rfind(name, 0) == 0) return true;
  }
  return false;
}
}  // namespace

std::vector<std::string> environment_with(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  // The programs' console text follows the locale: a test runs them under the C locale
  // unless it names one, whatever the locale of the machine.
  for (char** e = environ; *e; ++e) {
    if (!names_the_locale(*e)) env.emplace_back(*e);
  }
  // One locale entry in extra is enough to drop the default: {"LC_ALL=C"} yields no LANG at all,
  // while {"A=1"} yields LANG=C and then A=1.
  bool locale_given = false;
  for (const std::string& e : extra) locale_given = locale_given || names_the_locale(e);
  if (!locale_given) env.emplace_back("LANG=C");
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

Spawned spawn_with_pipes(const std::string& exe, const std::vector<std::string>& args, const std::string& dir,
                         std::vector<std::string> env) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (::pipe(in_pipe) || ::pipe(out_pipe) || ::pipe(err_pipe)) throw std::runtime_error("pipe");
  ExecVectors vectors(exe, args, std::move(env));
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    ::dup2(in_pipe[0], 0);
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    // The child must not keep in_pipe[1]: holding a write end of its own standard input, it would
    // never see end of file there.
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) ::close(fd);
    // _exit skips the exit handlers and stdio buffers copied from the test process. A caller sees
    // 126 for a directory that cannot be entered and 127 for a failed execve.
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::execve(vectors.exe(), vectors.argv(), vectors.envp());
    ::_exit(127);
  }
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  // Besides closing the descriptors, the caller has to wait for pid.
  return Spawned{pid, in_pipe[1], out_pipe[0], err_pipe[0]};
}

ProgramResult run_to_files(const std::string& exe, const std::vector<std::string>& args,
                           const std::string& dir, const std::vector<std::string>& extra_env) {
  TempDir outputs;
  const std::string out_path = outputs.file("out");
  const std::string err_path = outputs.file("err");
  ExecVectors vectors(exe, args, environment_with(extra_env));
  // O_CLOEXEC closes these descriptors at execve, while the copies dup2 makes on 0 to 2 stay open.
  const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (out < 0 || err < 0 || in < 0) throw std::runtime_error("open");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::execve(vectors.exe(), vectors.argv(), vectors.envp());
    ::_exit(127);
  }
  ::close(in);
  ::close(out);
  ::close(err);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ProgramResult r;
  // An exit with 3 gives 3; an end by SIGABRT (6) gives 134.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = read_file(out_path);
  r.err = read_file(err_path);
  return r;
}

ProgramResult run_program(const std::string& exe, const std::vector<std::string>& args,
                          const std::string& dir, const std::string& stdin_data,
                          const std::vector<std::string>& extra_env) {
  // Input is fed and output drained in one poll loop, because a pipe holds a limited amount:
  // writing all the input first could leave both processes blocked. SIGPIPE stays ignored in the
  // test process after the return, so a program that stops reading shows up as a failed write.
  const Spawned child = spawn_with_pipes(exe, args, dir, environment_with(extra_env));
  const pid_t pid = child.pid;
  ::signal(SIGPIPE, SIG_IGN);
  ::fcntl(child.in, F_SETFL, O_NONBLOCK);

  ProgramResult r;
  std::size_t fed = 0;
  int in_fd = child.in;
  if (stdin_data.empty()) {
    ::close(in_fd);
    in_fd = -1;
  }
  bool out_open = true, err_open = true;
  char buf[65536];
  while (out_open || err_open) {
    pollfd fds[3];
    int n = 0;
    // Closed streams are left out of fds, so positions shift: with err closed, out is 0, in is 1
    // and err_i stays -1.
    int out_i = -1, err_i = -1, in_i = -1;
    if (out_open) { fds[n] = {child.out, POLLIN, 0}; out_i = n++; }
    if (err_open) { fds[n] = {child.err, POLLIN, 0}; err_i = n++; }
    if (in_fd >= 0) { fds[n] = {in_fd, POLLOUT, 0}; in_i = n++; }
    if (::poll(fds, static_cast<nfds_t>(n), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (in_i >= 0 && fds[in_i].revents) {
      // The descriptor is non-blocking, so a write may take a part: if 65536 of 100000 bytes go,
      // the next round offers 34464. An error other than EAGAIN, such as EPIPE from a program that
      // left input unread, counts as all fed and closes the pipe.
      ssize_t put = ::write(in_fd, stdin_data.data() + fed, stdin_data.size() - fed);
      if (put > 0) fed += static_cast<std::size_t>(put);
      if (put < 0 && errno != EAGAIN) fed = stdin_data.size();
      if (fed == stdin_data.size()) {
        ::close(in_fd);
        in_fd = -1;
      }
    }
    struct Stream {
      int idx;
      int fd;
      bool* open;
      std::string* sink;
    };
    for (Stream st : {Stream{out_i, child.out, &out_open, &r.out},
                      Stream{err_i, child.err, &err_open, &r.err}}) {
      // A hang-up without data also sets revents; read then returns 0 and the stream is marked
      // closed, which is what ends the loop.
      if (st.idx < 0 || !fds[st.idx].revents) continue;
      ssize_t got = ::read(st.fd, buf, sizeof buf);
      if (got > 0) {
        st.sink->append(buf, static_cast<std::size_t>(got));
      } else {
        *st.open = false;
      }
    }
  }
  if (in_fd >= 0) ::close(in_fd);
  ::close(child.out);
  ::close(child.err);
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return r;
}

ProgramResult run_without_reader(const std::string& exe, const std::vector<std::string>& args,
                                 const std::string& dir, Output output, const std::string& stdin_data) {
  int err_pipe[2], out_pipe[2];
  if (::pipe(err_pipe) != 0 || ::pipe(out_pipe) != 0) throw std::runtime_error("pipe");
  ::close(out_pipe[0]);
  // A file holds the whole input before the program starts, so nobody has to feed it. The flush
  // and the rewind must precede the fork, as the child shares the file offset and would otherwise
  // start at the end.
  std::FILE* in = std::tmpfile();
  if (in == nullptr) throw std::runtime_error("tmpfile");
  std::fwrite(stdin_data.data(), 1, stdin_data.size(), in);
  std::fflush(in);
  ::lseek(fileno(in), 0, SEEK_SET);
  ExecVectors vectors(exe, args, environment_with());
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  // An ignored signal stays ignored across execve, so the default action is put back here in case
  // an earlier run_program changed it.
  if (pid == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    ::dup2(fileno(in), 0);
    ::dup2(err_pipe[1], 2);
    if (output == Output::closed) {
      ::close(1);
    } else {
      ::dup2(out_pipe[1], 1);
    }
    for (int fd : {fileno(in), err_pipe[0], err_pipe[1], out_pipe[1]}) ::close(fd);
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::execve(vectors.exe(), vectors.argv(), vectors.envp());
    ::_exit(127);
  }
  ::close(err_pipe[1]);
  ::close(out_pipe[1]);
  std::fclose(in);
  ProgramResult r;
  char buf[4096];
  // With a single stream to drain, blocking reads are enough. They end because the parent has
  // closed its own write end.
  ssize_t n;
  while ((n = ::read(err_pipe[0], buf, sizeof buf)) > 0) r.err.append(buf, static_cast<std::size_t>(n));
  ::close(err_pipe[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

int copy_program(const std::string& exe, const std::string& to) {
  write_file(to, read_file(exe));
  // Only the chmod reports through the result; a failed write throws from write_file.
  return ::chmod(to.c_str(), 0755) == 0 ? 0 : errno;
}

ProgramResult run_unprivileged(const std::string& program, const std::vector<std::string>& args,
                               const std::string& dir, const std::string& stdin_data) {
  if (::geteuid() != 0) return run_program(program, args, dir, stdin_data);
  // setpriv changes the ids and then becomes the program in the same process, so the status is the
  // program's own.
  std::vector<std::string> all{"--reuid=65534", "--regid=65534", "--clear-groups", program};
  all.insert(all.end(), args.begin(), args.end());
  return run_program("/usr/bin/setpriv", all, dir, stdin_data);
}

SmallDisk::SmallDisk(const std::string& path, const char* size) : path_(path) {
  const std::string options = std::string("size=") + size;
  // A refused mount is not an error here: mounted_ stays false, and the test has to ask. The
  // object must end before the TempDir holding path, since a mount point cannot be removed.
  mounted_ = ::mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
  if (mounted_) ::umount(path_.c_str());
}

bool machine_has_locale(const char* name) {
  // newlocale builds a separate object, so the process's own locale does not change.
  const locale_t l = ::newlocale(LC_CTYPE_MASK, name, nullptr);
  if (l == nullptr) return false;
  ::freelocale(l);
  return true;
}

std::vector<std::string> report_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // "a\r\n\r\nb\r\n" gives "a", "" and "b", with start moving 0, 3, 5, 8. Empty text gives no
  // lines.
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      throw std::runtime_error("a report line without CR LF at the end: \"" + text.substr(start, 80) + "\"");
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::string case_name(std::size_t index, std::string_view text) {
  std::string name = std::to_string(index);
  if (!text.empty()) name += '_';
  // case_name(7, "a-b") is "7_a_b", and empty text gives "7". The index keeps names distinct when
  // texts become alike. Explicit ASCII ranges keep the result independent of the locale, and a
  // multi-byte character becomes one "_" per byte.
  for (std::size_t i = 0; i < text.size() && i < 40; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    name += alnum ? static_cast<char>(c) : '_';
  }
  return name;
}

}  // namespace testing_support
