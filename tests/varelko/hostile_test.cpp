// VARELKO against hostile and huge input, end to end: a generated log of five million
// lines that fills every overflow row, binary garbage as LOGTUK.CNF and as the log,
// every byte value in the texts that reach a terminal, and a standard output that is
// closed or a pipe nobody reads.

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

#include "pty_runner.h"
#include "run/console.h"
#include "run/glyphs.h"
#include "run/run.h"
#include "test_support.h"
#include "vt100_screen.h"

#if defined(__SANITIZE_ADDRESS__)
#define VK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VK_SANITIZED 1
#endif
#endif

extern char** environ;

namespace {

using testing_support::ProgramResult;
using testing_support::PtyOptions;
using testing_support::run_in_pty;
using testing_support::Output;
using testing_support::run_program;
using testing_support::run_without_reader;
using testing_support::TempDir;
using testing_support::Vt100Screen;

const std::string sound_config =
    "Q9BBS Livre de bord\r\nConsole,Clavier\r\nVHF,144.650 MHz\r\nUHF,430 MHz\r\n***\r\nOUI\r\n";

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

std::string directory_of(const std::string& path) { return path.substr(0, path.rfind('/')); }

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "a report line without CR LF: " << text.substr(start, 80);
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

bool has_line(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines) {
    if (l == line) return true;
  }
  return false;
}

// The reports of a complete run: LOG.@ up to the highest port, and LOG.T; every line
// at most 79 characters and ended by CR LF.
void expect_sound_reports(const TempDir& dir, const std::set<std::string>& inputs) {
  std::set<std::string> reports;
  for (const std::string& name : dir.entries()) {
    if (inputs.count(name) == 0) reports.insert(name);
  }
  ASSERT_EQ(reports.count("LOG.T"), 1u);
  const std::string ports = "@ABCDEFGH";
  std::size_t count = 0;
  while (count < ports.size() && reports.count(std::string("LOG.") + ports[count]) == 1) ++count;
  EXPECT_GE(count, 1u);
  EXPECT_EQ(reports.size(), count + 1) << "reports other than LOG.@ .. and LOG.T";
  for (const std::string& name : reports) {
    const std::string text = dir.read(name);
    ASSERT_FALSE(text.empty()) << name;
    for (const std::string& line : split_lines(text)) EXPECT_LE(line.size(), 79u) << name << ": " << line;
  }
}

// ---------------------------------------------------------------- a huge log

// Numbers in a report field of width w: cut to their first w characters.
std::string fit_right(unsigned value, std::size_t w) {
  std::string s = std::to_string(value);
  return s.size() >= w ? s.substr(0, w) : std::string(w - s.size(), ' ') + s;
}
std::string cell_or_dot(unsigned value, std::size_t w) {
  return value == 0 ? std::string(w - 1, ' ') + "." : fit_right(value, w);
}

// What the overflow rows of LOG.T must hold, counted from the log itself: the days
// after the first 36 share row 99, the call signs after the first 299 (in order of
// first connection) share "Autres". Counters wrap at 65536 as the report's do.
struct Overflow {
  std::uint16_t day_cells[24] = {};
  std::uint16_t autres_connections = 0;
  std::size_t days = 0;
  std::size_t users = 0;  // call signs in the table, at most 299
  long bare_connection_codes = 0;
};

Overflow count_overflow(const std::string& log) {
  Overflow o;
  std::vector<std::string> days;
  std::set<std::string> day_set, users;
  struct Connection {
    bool overflow_day;
    int hour;
    std::string call;
  };
  std::vector<Connection> connections;
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find('\r', start);
    if (end == std::string::npos) end = log.size();
    const std::string_view line(log.data() + start, end - start);
    start = end + 1;
    if (start < log.size() && log[start] == '\n') ++start;
    if (line.size() < 12) continue;
    const std::string key(line.substr(0, 4));
    if (day_set.count(key) == 0) {
      days.push_back(key);
      day_set.insert(key);
    }
    const std::size_t blank = line.find(' ');
    const std::string_view code = line.substr(12, blank == std::string_view::npos ? 4 : std::min<std::size_t>(4, blank - 12));
    if (code.empty() || code[0] != 'C') continue;
    if (code.size() < 2) {
      ++o.bare_connection_codes;
      continue;
    }
    const std::string_view text = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1, 78);
    const std::size_t dash = text.find('-');
    const std::string call = code[1] == '@' ? "SYSOP" : dash == std::string_view::npos ? "" : std::string(text.substr(0, std::min<std::size_t>(dash, 6)));
    if (users.size() < 299) users.insert(call);
    if (std::string_view("@ABCDEFGH").find(code[1]) == std::string_view::npos) continue;
    bool overflow_day = true;
    for (std::size_t d = 0; d < days.size() && d < 36; ++d) overflow_day = overflow_day && days[d] != key;
    connections.push_back({overflow_day, (line[4] - '0') * 10 + (line[5] - '0'), call});
  }
  for (const Connection& c : connections) {
    if (c.overflow_day && c.hour <= 23) ++o.day_cells[c.hour];
    if (users.count(c.call) == 0) ++o.autres_connections;
  }
  o.days = days.size();
  o.users = users.size();
  return o;
}

TEST(HugeLog, FiveMillionLinesFillEveryOverflowRow) {
  // The sanitizer build runs a tenth of the log: there the whole of it takes half a
  // minute, and half a million lines still overflow every table.
#ifdef VK_SANITIZED
  const std::string lines = "500000";
#else
  const std::string lines = "5000000";
#endif
  TempDir dir;
  const std::string loggen = directory_of(VARELKO_BIN) + "/loggen";
  ASSERT_EQ(::access(loggen.c_str(), X_OK), 0) << loggen << " is not built";
  const ProgramResult made = run_program(loggen, {"log", "--lines", lines, "--seed", "6", "--calls", "1000", "--days", "60",
                                                  "--stations", "100", "-o", "TUKLOG.12"},
                                         dir.path());
  ASSERT_EQ(made.status, 0) << made.err;
  dir.write("LOGTUK.CNF", sound_config);
  const ProgramResult r = run_program(VARELKO_BIN, {"TUKLOG.12"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("Nombre de lignes lues : " + lines + "  Nombre de ports : 9"), std::string::npos) << r.out;
  expect_sound_reports(dir, {"LOGTUK.CNF", "TUKLOG.12"});

  const Overflow o = count_overflow(dir.read("TUKLOG.12"));
  ASSERT_GT(o.days, 36u);
  ASSERT_EQ(o.users, 299u);
  ASSERT_GT(o.autres_connections, 0);
  ASSERT_EQ(o.bare_connection_codes, 0);

  const std::vector<std::string> t = split_lines(dir.read("LOG.T"));
  // Row 99 of the connection grid, the first grid of the report.
  std::string row_99 = "99";
  std::uint16_t total = 0;
  for (std::uint16_t cell : o.day_cells) {
    row_99 += cell_or_dot(cell, 3);
    total = static_cast<std::uint16_t>(total + cell);
  }
  row_99 += fit_right(total, 5);
  // The last row of each grid, above its rule: the connections first, then the forwards.
  std::vector<std::string> last_rows;
  for (std::size_t i = 1; i < t.size(); ++i) {
    if (t[i].rfind("-- -- --", 0) == 0) last_rows.push_back(t[i - 1]);
  }
  ASSERT_EQ(last_rows.size(), 2u);
  EXPECT_EQ(last_rows[0], row_99);
  EXPECT_EQ(last_rows[1].substr(0, 2), "99");
  EXPECT_TRUE(has_line(t, "  Nombre d utilisateurs            :   >299"));
  // "Autres" ends the function table: its connections are those of every call sign
  // past the first 299.
  std::string autres;
  for (const std::string& line : t) {
    if (line.rfind("Autres", 0) == 0) autres = line;
  }
  ASSERT_EQ(autres.size(), 77u) << autres;
  EXPECT_EQ(autres.substr(13, 4), cell_or_dot(o.autres_connections, 4));
  bool bbs_autres = false;
  for (const std::string& line : t) bbs_autres = bbs_autres || line.rfind("  Autres  :", 0) == 0;
  EXPECT_TRUE(bbs_autres) << "the Autres row of the BBS table";

  // The port reports warn instead of showing the overflow rows: of the call signs in
  // each, of the stations from the pass where their table filled up on.
  const std::string users_warning = "*** Depassement du nombre d indicatifs enregistrable ***";
  const std::string stations_warning = "*** Depassement du nombre d indicatifs forwardes enregistrable ***";
  EXPECT_FALSE(has_line(t, users_warning));
  EXPECT_FALSE(has_line(t, stations_warning));
  bool stations_full = false;
  for (char port : std::string("@ABCDEFGH")) {
    const std::vector<std::string> p = split_lines(dir.read(std::string("LOG.") + port));
    EXPECT_TRUE(has_line(p, users_warning)) << port;
    const bool warned = has_line(p, stations_warning);
    EXPECT_TRUE(warned || !stations_full) << "the station table cannot empty again, LOG." << port;
    stations_full = stations_full || warned;
    for (const std::string& line : p) EXPECT_NE(line.rfind("Autres", 0), 0u) << port;
  }
  EXPECT_TRUE(stations_full);
}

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

std::vector<GarbageCase> garbage_cases() {
  return {
      {"GarbageConfiguration", garbage(1, 4096), sound_log, 1, " Le fichier LOGTUK.CNF est vide ou incomplet."},
      {"GarbageConfigurationWithoutLineEnds", garbage(2, 4096, "\r"), sound_log, 1,
       " Le fichier LOGTUK.CNF est vide ou incomplet."},
      {"GarbageLog", sound_config, garbage(3, 65536), 1, " sont incompatibles. Voir ligne :"},
      {"GarbageLogOfOneLongLine", sound_config, garbage(4, 300000, "\r\x1a"), 1, " sont incompatibles. Voir ligne :"},
      {"StampedGarbageLog", sound_config, stamped_garbage(5, 3000), 0, " C est fini."},
      {"GarbageNamesInTheConfiguration", garbage_names_config(6), stamped_garbage(7, 500), 0, " C est fini."},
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
  EXPECT_EQ(r.err, "");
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
        row += vk::cp437_glyph(b);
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
  EXPECT_EQ(piped.err, "");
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
    EXPECT_EQ(shown.err, "");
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
  EXPECT_EQ(missing.err, "");
}

INSTANTIATE_TEST_SUITE_P(Outputs, NobodyReads, testing::Values(Output::closed, Output::broken_pipe),
                         [](const testing::TestParamInfo<Output>& p) {
                           return std::string(p.param == Output::closed ? "Closed" : "BrokenPipe");
                         });

}  // namespace
