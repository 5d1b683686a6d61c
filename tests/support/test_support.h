#pragma once
// Helpers shared by the end-to-end tests: a fresh temporary directory, and running a
// built program in it with a scripted standard input.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// Whether the tests run under AddressSanitizer, which reserves more address space than a
// test's limit of it would leave.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool under_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool under_sanitizer = true;
#else
inline constexpr bool under_sanitizer = false;
#endif
#else
inline constexpr bool under_sanitizer = false;
#endif

// Whether err is the one line a run that ended on an error leaves on standard error:
// program + " : " at its start, one line feed, at its end. Anything else there (a
// sanitizer's report, a second line) fails it.
bool is_one_diagnostic(const std::string& err, const std::string& program);

// A fresh directory under $TMPDIR (or /tmp), removed with all it holds at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;
  // Names of the entries of the directory, sorted.
  std::vector<std::string> entries() const;

 private:
  std::string path_;
};

// The test process moved into a directory for the life of the object, for code that
// works in the current directory; back where it was at the end.
class InDirectory {
 public:
  explicit InDirectory(const std::string& dir);
  ~InDirectory();
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  std::string back_;
};

// TZ set for the life of the object (and tzset called), the earlier value put back at the
// end.
class InTimeZone {
 public:
  explicit InTimeZone(const char* tz);
  ~InTimeZone();
  InTimeZone(const InTimeZone&) = delete;
  InTimeZone& operator=(const InTimeZone&) = delete;

 private:
  std::string old_;
  bool had_ = false;
};

// The argument and environment vectors execve wants, with the strings they point into.
class ExecVectors {
 public:
  ExecVectors(const std::string& exe, const std::vector<std::string>& args, std::vector<std::string> env);
  ExecVectors(const ExecVectors&) = delete;
  ExecVectors& operator=(const ExecVectors&) = delete;
  const char* exe() const { return args_.front().c_str(); }
  char* const* argv() { return argv_.data(); }
  char* const* envp() { return envp_.data(); }

 private:
  std::vector<std::string> args_;
  std::vector<std::string> env_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
};

// The test's own environment, one "NAME=value" entry each, with extra entries after it.
std::vector<std::string> environment_with(const std::vector<std::string>& extra = {});

// A program started with pipes for its standard input, output and error: the write end
// of the first and the read ends of the others belong to the caller, who closes them.
struct Spawned {
  int pid = -1;
  int in = -1;
  int out = -1;
  int err = -1;
};
// Starts exe with args in directory dir with environment env; throws when the pipes or
// the process cannot be made.
Spawned spawn_with_pipes(const std::string& exe, const std::vector<std::string>& args, const std::string& dir,
                         std::vector<std::string> env);

struct ProgramResult {
  int status = -1;       // the exit status, or 128 + the signal that ended it
  std::string out;       // standard output
  std::string err;       // standard error
};

// Runs exe with args in directory dir, feeding stdin_data on its standard input (then
// end of file). extra_env entries ("NAME=value") are added to the environment.
ProgramResult run_program(const std::string& exe, const std::vector<std::string>& args,
                          const std::string& dir, const std::string& stdin_data = "",
                          const std::vector<std::string>& extra_env = {});

// Runs exe with args in dir as run_program does, but with its standard output and
// standard error redirected to files (as "> out 2> err" would), standard input empty.
ProgramResult run_to_files(const std::string& exe, const std::vector<std::string>& args,
                           const std::string& dir, const std::vector<std::string>& extra_env = {});

// Where a program's standard output goes when nobody reads it.
enum class Output { closed, broken_pipe };

// Runs exe with args in dir, its standard output closed, or a pipe whose read end is
// closed before the program starts; standard input holds stdin_data. SIGPIPE has its
// default action in the program, as from a shell: the program itself must keep it from
// ending the run. Only the status and standard error are kept.
ProgramResult run_without_reader(const std::string& exe, const std::vector<std::string>& args,
                                 const std::string& dir, Output output,
                                 const std::string& stdin_data = "");

// Copies the program exe to the path to, with the mode 0755 that lets any user run it:
// 0, or the error number of the mode's change.
int copy_program(const std::string& exe, const std::string& to);

// Runs program in dir as run_program does, as a user that permissions stop: nobody
// (through setpriv) when the tests run as root, else the test's own user. Any user must
// be able to run program (see copy_program).
ProgramResult run_unprivileged(const std::string& program, const std::vector<std::string>& args,
                               const std::string& dir, const std::string& stdin_data = "");

// A small tmpfs of the given size ("8k") mounted on the directory path for the life of
// the object, when the system lets the test mount one.
class SmallDisk {
 public:
  SmallDisk(const std::string& path, const char* size);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

// Whether the machine has the locale of that name for the character type.
bool machine_has_locale(const char* name);

// Reads a whole file; empty when it cannot be read.
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);

// The lines of a report file, each without the CR LF that ends it. Every line of a report
// ends with CR LF, so bytes after the last CR LF (a line without its end) throw, which
// fails the test that reads the report; a lone CR or LF stays inside its line.
std::vector<std::string> report_lines(const std::string& text);

// The name of a case of a parameterised test: its number in its table, then its text with
// letters and digits as they are and every other byte as "_" (at most 40 of them), so that
// a name is short, readable, and the same from build to build.
std::string case_name(std::size_t index, std::string_view text);

// A name generator for INSTANTIATE_TEST_SUITE_P from a function that gives a case's text.
template <typename TextOf>
auto named_by(TextOf text_of) {
  return [text_of](const auto& info) { return case_name(info.index, text_of(info.param)); };
}

}  // namespace testing_support
