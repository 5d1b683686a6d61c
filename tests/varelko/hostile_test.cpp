// VARELKO against hostile input, end to end: binary garbage, NUL bytes and overlong
// lines as LOGTUK.CNF and as the log, every byte value in the texts that reach a
// terminal, and a standard output that is closed or a pipe nobody reads. (The huge log
// that fills every overflow row is huge_log_test.cpp.)

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "configs.h"
#include "pty_runner.h"
#include "run/console.h"
#include "platform/cp437.h"
#include "run/run.h"
#include "sound_reports.h"
#include "test_support.h"
#include "vt100_screen.h"

extern char** environ;

namespace {

using testing_reports::expect_sound_reports;
using testing_configs::sound_config;
using testing_support::ProgramResult;
using testing_support::PtyOptions;
using testing_support::run_in_pty;
using testing_support::Output;
using testing_support::run_program;
using testing_support::run_without_reader;
using testing_support::TempDir;
using testing_support::Vt100Screen;

// Three ports, sessions, messages, forwards and file transfers.
const std::string sound_log =
    "121409000001C@ SYSOP\r\n"
    "121409050001MR 123\r\n"
    "121409100001XB SYSOP\r\n"
    "121410000002CA Q2BBB-3\r\n"
    "121410010002DDIR\r\n"
    "121410020002M> 12345 [800] Bulletin\r\n"
    "121410030002YD DOC.TXT\r\n"
    "121410050002XD Q2BBB\r\n"
    "121511000003CB Q3CCC-2\r\n"
    "121511010003MW 12 [1000] Info\r\n"
    "121511020003MK 12\r\n"
    "121511300003XT Q3CCC\r\n";

// ---------------------------------------------------------------- binary garbage

// Bytes from a fixed seed (the engine's output is fixed by the standard).
std::string garbage(std::uint32_t seed, std::size_t n, std::string_view excluded = "") {
  std::mt19937 random(seed);
  std::string s;
  while (s.size() < n) {
    const char c = static_cast<char>(random() & 0xFF);
    if (excluded.find(c) == std::string_view::npos) s += c;
  }
  return s;
}

// A log whose every stamp is sound and whose every other byte is garbage, connection
// lines on random ports among them: it passes the pre-scan and every pass interprets it.
std::string stamped_garbage(std::uint32_t seed, int lines) {
  std::mt19937 random(seed);
  std::string log;
  for (int i = 0; i < lines; ++i) {
    char stamp[16];
    const auto day = static_cast<unsigned>(10 + random() % 20);
    const auto hour = static_cast<unsigned>(random() % 24);
    const auto minute = static_cast<unsigned>(random() % 60);
    const auto second = static_cast<unsigned>(random() % 60);
    std::snprintf(stamp, sizeof stamp, "12%02u%02u%02u%02u", day, hour, minute, second);
    log += stamp;
    std::string rest = garbage(seed * 1000u + static_cast<std::uint32_t>(i), 4 + random() % 120, "\r\x1a");
    if (i % 3 == 0) rest.replace(0, 4, std::string("01C") + "@ABCDEFGHxyz"[random() % 12]);
    log += rest + "\r\n";
  }
  return log;
}

// A configuration in its right form whose names and labels are garbage.
std::string garbage_names_config(std::uint32_t seed) {
  std::string cnf = garbage(seed, 12, "\r\x1a ") + "\r\n";
  for (int p = 0; p < 9; ++p) cnf += "N" + garbage(seed + 1 + static_cast<std::uint32_t>(p), 30, "\r\x1a") + "\r\n";
  return cnf + "NON\r\n";
}

struct GarbageCase {
  const char* name;
  std::string config;
  std::string log;
  int status;  // 0: a complete run; 1: a numbered fatal error
  const char* message;
};

// The smallest configuration: port @ alone is named, every other port keeps its number.
const std::string smallest_config = "Q1BBS\r\n***\r\nOUI\r\n";

std::vector<GarbageCase> garbage_cases() {
  using namespace std::string_literals;  // "..."s keeps the NUL bytes inside a literal
  return {
      {"GarbageConfiguration", garbage(1, 4096), sound_log, 1, " Le fichier LOGTUK.CNF est vide ou incomplet."},
      {"GarbageConfigurationWithoutLineEnds", garbage(2, 4096, "\r"), sound_log, 1,
       " Le fichier LOGTUK.CNF est vide ou incomplet."},
      {"LongGarbageConfiguration", garbage(8, 200000), sound_log, 1, " Le fichier LOGTUK.CNF est vide ou incomplet."},
      {"GarbageLog", sound_config, garbage(3, 65536), 1, " sont incompatibles. Voir ligne :"},
      // Longer than the 65,536 bytes that tell the line ends, the first line a bad stamp.
      {"LongGarbageLog", smallest_config, garbage(9, 200000), 1, " sont incompatibles. Voir ligne :"},
      {"GarbageLogOfOneLongLine", sound_config, garbage(4, 300000, "\r\x1a"), 1, " sont incompatibles. Voir ligne :"},
      {"StampedGarbageLog", sound_config, stamped_garbage(5, 3000), 0, " C est fini."},
      {"GarbageNamesInTheConfiguration", garbage_names_config(6), stamped_garbage(7, 500), 0, " C est fini."},
      // A NUL byte at the head of a line goes like a blank (codes 0 to 32), so this log is
      // empty.
      {"NulBytesAlone", smallest_config, std::string(5000, '\0'), 1, " Le fichier TUKLOG.12 est vide."},
      // Inside a line they are characters of its text and of its code.
      {"NulBytesInLines", smallest_config, "121410000001CA Q1\0ABC-1\r\n121410000001X\0B\r\n\0\0\0"s, 0,
       " C est fini."},
      {"NulBytesEndTheLastLine", smallest_config, "121410000001CA Q1\0\0\0"s, 0, " C est fini."},
      // A connection code of 100,000 letters: its first four count, the rest is cut.
      {"OverlongConnectionCode", smallest_config, "121410000001C" + std::string(100000, 'A') + "\r\n", 0,
       " C est fini."},
  };
}

class Garbage : public testing::TestWithParam<GarbageCase> {};

TEST_P(Garbage, EndsWithItsStatusAndSoundReports) {
  const GarbageCase& c = GetParam();
  TempDir dir;
  dir.write("LOGTUK.CNF", c.config);
  dir.write("TUKLOG.12", c.log);
  const ProgramResult r = run_program(VARELKO_BIN, {"TUKLOG.12"}, dir.path());
  EXPECT_EQ(r.status, c.status) << r.out;
  EXPECT_TRUE(c.status == 0 ? r.err.empty() : testing_support::is_one_diagnostic(r.err, "varelko")) << r.err;
  EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
  if (c.status == 0) {
    expect_sound_reports(dir, {"LOGTUK.CNF", "TUKLOG.12"});
  } else {
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"LOGTUK.CNF", "TUKLOG.12"}));
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, Garbage, testing::ValuesIn(garbage_cases()),
                         [](const testing::TestParamInfo<GarbageCase>& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------- terminals

// The rows of a console as a UTF-8 or an ASCII terminal shows them: each cell as its
// glyph, rows 1 to the last non-blank one, without the trailing blanks a terminal cannot
// tell from empty cells. (The console, not the pipe's copy of it, since a line feed of
// the data is a cell there and would look like a row end in the copy.)
std::string as_seen(const vk::Console& console, bool utf8) {
  std::vector<std::string> rows;
  for (int r = 1; r <= vk::Console::rows; ++r) {
    std::string row;
    for (int c = 1; c <= vk::Console::columns; ++c) {
      const auto b = static_cast<unsigned char>(console.cell(c, r));
      if (utf8) {
        row += platform::cp437_glyph(b);
      } else {
        row += b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '?';
      }
    }
    while (!row.empty() && row.back() == ' ') row.pop_back();
    rows.push_back(row);
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  std::string out;
  for (const std::string& row : rows) out += row + "\n";
  return out;
}

// The same run in this process, for its console.
void run_in_process(const std::string& config, const std::string& log_name, const std::string& log,
                    const std::vector<std::string>& args, vk::Console& console, int& status) {
  TempDir dir;
  dir.write("LOGTUK.CNF", config);
  dir.write(log_name, log);
  const int back = ::open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(back, 0);
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  status = vk::run_varelko(static_cast<int>(argv.size()), argv.data(), console);
  ASSERT_EQ(::fchdir(back), 0);
  ::close(back);
}

// The pty run of an input agrees with the same run on a pipe and in this process: the
// terminal obeyed only the program's own controls (no fault), never wrapped or scrolled
// by itself, and shows the console's last screen as glyphs.
void expect_terminal_shows_the_screen(const std::string& config, const std::string& log_name,
                                      const std::string& log, const std::vector<std::string>& args, int status) {
  TempDir piped_dir;
  piped_dir.write("LOGTUK.CNF", config);
  piped_dir.write(log_name, log);
  const ProgramResult piped = run_program(VARELKO_BIN, args, piped_dir.path());
  EXPECT_EQ(piped.status, status) << piped.out;
  EXPECT_TRUE(status == 0 ? piped.err.empty() : testing_support::is_one_diagnostic(piped.err, "varelko")) << piped.err;
  vk::Console console;
  int in_process = -1;
  run_in_process(config, log_name, log, args, console, in_process);
  EXPECT_EQ(in_process, status);
  EXPECT_EQ(piped.out, console.final_screen());
  for (const bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8 ? "UTF-8 terminal" : "ASCII terminal");
    TempDir pty_dir;
    pty_dir.write("LOGTUK.CNF", config);
    pty_dir.write(log_name, log);
    const ProgramResult shown =
        run_in_pty(VARELKO_BIN, args, pty_dir.path(), PtyOptions{80, 25, {"TERM=xterm", utf8 ? "LANG=C.UTF-8" : "LANG=C"}});
    EXPECT_TRUE(status == 0 ? shown.err.empty() : testing_support::is_one_diagnostic(shown.err, "varelko"))
        << shown.err;
    EXPECT_EQ(shown.status, status);
    Vt100Screen t(80, 25, utf8);
    t.feed(shown.out);
    EXPECT_EQ(t.faults(), std::vector<std::string>{});
    EXPECT_EQ(t.bells(), status == 0 ? 1 : 0);
    EXPECT_EQ(t.self_wraps(), 0);
    EXPECT_EQ(t.scrolls(), 0);
    EXPECT_EQ(t.screen(), as_seen(console, utf8));
  }
}

// Every byte value, sixteen at a time, in each text that reaches the console: the call
// sign of the title and a port name in a complete run; the log name and the line that
// error 7 shows in a failed one. (A carriage return and a Ctrl-Z end a line; a
// command-line argument can hold no zero byte, and "/" would make a directory of it.)
TEST(EveryByteValue, ReachesTheTerminalAsAGlyph) {
  for (int first = 0; first < 256; first += 16) {
    SCOPED_TRACE("bytes from " + std::to_string(first));
    std::string bytes;
    for (int b = first; b < first + 16; ++b) {
      if (b != '\r' && b != 0x1A) bytes += static_cast<char>(b);
    }
    const std::string config = "Q" + bytes.substr(0, 5) + "\r\nP" + bytes.substr(0, 9) + ",x\r\nR" +
                               bytes.substr(std::min<std::size_t>(9, bytes.size())) + ",y\r\n***\r\nOUI\r\n";
    expect_terminal_shows_the_screen(config, "TUKLOG.12", sound_log, {"TUKLOG.12"}, 0);

    std::string name = "l";
    for (char c : bytes) name += c == '\0' || c == '/' ? 'X' : c;
    name += ".12";
    // The stamp holds a letter whatever the bytes are.
    const std::string bad_log = "121410000001C@ SYSOP\r\n1214x" + bytes + "01CA Q1ABC-1\r\n";
    expect_terminal_shows_the_screen(sound_config, name, bad_log, {name}, 1);
  }
}

// Garbage on a live terminal draws only glyphs.
TEST(GarbageOnATerminal, ShowsThePipeScreen) {
  for (const GarbageCase& c : garbage_cases()) {
    SCOPED_TRACE(c.name);
    expect_terminal_shows_the_screen(c.config, "TUKLOG.12", c.log, {"TUKLOG.12"}, c.status);
  }
}

// ---------------------------------------------------------------- standard output

class NobodyReads : public testing::TestWithParam<Output> {};

TEST_P(NobodyReads, TheRunEndsAsUsualWithItsReports) {
  TempDir normal;
  normal.write("LOGTUK.CNF", sound_config);
  normal.write("TUKLOG.12", sound_log);
  const ProgramResult expected = run_program(VARELKO_BIN, {"TUKLOG.12"}, normal.path());
  ASSERT_EQ(expected.status, 0);

  TempDir dir;
  dir.write("LOGTUK.CNF", sound_config);
  dir.write("TUKLOG.12", sound_log);
  const ProgramResult r = run_without_reader(VARELKO_BIN, {"TUKLOG.12"}, dir.path(), GetParam());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  ASSERT_EQ(dir.entries(), normal.entries());
  // With standard output closed, the files opened take its descriptor: no screen byte
  // may end up in them.
  for (const std::string& name : normal.entries()) EXPECT_EQ(dir.read(name), normal.read(name)) << name;

  // A numbered fatal error keeps its status too.
  TempDir failing;
  failing.write("LOGTUK.CNF", sound_config);
  const ProgramResult missing = run_without_reader(VARELKO_BIN, {"TUKLOG.12"}, failing.path(), GetParam());
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "varelko : TUKLOG.12 : fichier ou r\x82pertoire absent\n");
}

INSTANTIATE_TEST_SUITE_P(Outputs, NobodyReads, testing::Values(Output::closed, Output::broken_pipe),
                         [](const testing::TestParamInfo<Output>& p) {
                           return std::string(p.param == Output::closed ? "Closed" : "BrokenPipe");
                         });

}  // namespace
