// VARELKO run on a pseudo-terminal. A terminal of at least 80x24 is drawn on live; what
// VARELKO wrote there, played on a small VT100 terminal, must leave the same screen as
// the one VARELKO writes to a pipe for the same input, with the progress shown on the
// way. Smaller terminals, terminals without a size and dumb ones get that last screen
// once, at the end.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "pty_runner.h"
#include "platform/cp437.h"
#include "configs.h"
#include "test_support.h"
#include "vt100_screen.h"

namespace {

using testing_support::ProgramResult;
using testing_support::PtyOptions;
using testing_support::run_in_pty;
using testing_support::run_program;
using testing_support::TempDir;
using testing_support::Vt100Screen;

using testing_configs::config_3_ports;

// 25 lines, so that every pass shows its progress twice: sessions on ports A, @ and B.
std::string log_3_ports() {
  std::string log =
      "121410000001CA Q1ABC-1\r\n"
      "121411000002C@ SYSOP\r\n"
      "121412000003CB Q2DEF-2\r\n";
  for (int i = 0; i < 19; ++i) log += "121412100003MR 12\r\n";
  log +=
      "121410050001XB Q1ABC\r\n"
      "121411100002XB\r\n"
      "121412300003XD Q2DEF\r\n";
  return log;
}

// Escape sequences and control bytes in every text that reaches the console: the call
// sign of the title, the port names, the log name and the line that error 7 shows.
const std::string hostile_config =
    "Q\x1b[2J\r\n"
    "A\x1b[31mB,x\r\n"
    "C\x1b]2;t\x07,y\r\n"
    "***\r\n"
    "OUI\r\n";
const std::string hostile_log_name = "T\x1b]0;X\x07.12";
std::string hostile_bad_log(const std::string& controls) {
  return "121410000001CA Q1ABC-1\r\n"
         "1214\x1b[H\x1b[2J" + controls + "\x7f\x9b" "2J01CA Q1ABC-1\r\n";
}

struct Input {
  const char* name;
  const char* config;  // nullptr: no LOGTUK.CNF
  std::string log_name;
  std::string log;     // written under log_name when log_name is not empty
  std::vector<std::string> args;
  int bells;           // 1 after a complete run
};

void lay_out(const TempDir& dir, const Input& in) {
  if (in.config) dir.write("LOGTUK.CNF", in.config);
  if (!in.log_name.empty()) dir.write(in.log_name, in.log);
  ASSERT_EQ(dir.entries().size(), (in.config ? 1u : 0u) + (in.log_name.empty() ? 0u : 1u));
}

// What the same input leaves on a pipe: the last screen, bytes as in the console.
ProgramResult pipe_run(const Input& in) {
  TempDir dir;
  lay_out(dir, in);
  return run_program(VARELKO_BIN, in.args, dir.path());
}

ProgramResult pty_run(const Input& in, const PtyOptions& options) {
  TempDir dir;
  lay_out(dir, in);
  return run_in_pty(VARELKO_BIN, in.args, dir.path(), options);
}

// A last screen as a terminal shows it: each byte as its glyph (UTF-8), or printable
// ASCII and "?".
std::string as_shown(const std::string& screen, bool utf8) {
  std::string out;
  for (char c : screen) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '\n') {
      out += c;
    } else if (utf8) {
      out += platform::cp437_glyph(b);
    } else {
      out += b >= 0x20 && b < 0x7F ? c : '?';
    }
  }
  return out;
}

// The same, rows trimmed of the blanks a terminal cannot tell from empty cells.
std::string as_seen(const std::string& screen, bool utf8) {
  std::string shown = as_shown(screen, utf8);
  std::string out;
  std::size_t start = 0;
  while (start < shown.size()) {
    std::size_t nl = shown.find('\n', start);
    std::string row = shown.substr(start, nl - start);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    out += row + "\n";
    start = nl + 1;
  }
  while (out.size() >= 2 && out.compare(out.size() - 2, 2, "\n\n") == 0) out.pop_back();
  if (out == "\n") out.clear();
  return out;
}

std::vector<Input> live_inputs() {
  return {
      Input{"CompleteRunOnPortsAtAB", config_3_ports.c_str(), "TUKLOG.12", log_3_ports(), {"tuklog.12"}, 1},
      Input{"Error5NoConfiguration", nullptr, "", "", {"TUKLOG.12"}, 0},
      Input{"Error1NoArgument", config_3_ports.c_str(), "", "", {}, 0},
      Input{"Error7BadStamp", config_3_ports.c_str(), "TUKLOG.12",
            log_3_ports() + "12141O000001XB Q1ABC\r\n", {"TUKLOG.12"}, 0},
      Input{"HostileConfiguration", hostile_config.c_str(), "TUKLOG.12", log_3_ports(), {"TUKLOG.12"}, 1},
      Input{"HostileLogNameAndLine", hostile_config.c_str(), hostile_log_name, hostile_bad_log("\t\x0b\x08"),
            {"t\x1b]0;x\x07.12"}, 0},
  };
}

// A line feed alone does not end a log line: error 7 shows it inside its row. (A pipe
// gets it as the byte it is, so this screen is worked out by hand.)
const Input line_feed_in_the_log{"LineFeedInTheLog", hostile_config.c_str(), hostile_log_name,
                                 hostile_bad_log("\n\x08"), {"t\x1b]0;x\x07.12"}, 0};
const std::string esc = "\xE2\x86\x90";
const std::vector<std::string> line_feed_rows = {
    "Livre de bord du BBS Q" + esc + "[2J type TUK , Version 2.06 par l equipe VARELKO.",
    "",
    "",
    "Nombre de lignes lues :",
    " Les donnees du fichier T" + esc + "]0;X\xE2\x80\xA2.12 sont incompatibles. Voir ligne :",
    " 1214" + esc + "[H" + esc + "[2J\xE2\x97\x99\xE2\x97\x98\xE2\x8C\x82\xC2\xA2" "2J01CA Q1ABC-1",
    " Programme arr\xC3\xAAt\xC3\xA9.",
    " Modifiez ce qui ne vas pas.",
    " Pour relancer faire : \"VARELKO TUKLOG.nn\" avec nn le No de la semaine.",
};

struct Window {
  unsigned short columns;
  unsigned short rows;
};

class LiveTerminal : public testing::TestWithParam<std::tuple<Input, Window, bool>> {};

TEST_P(LiveTerminal, ShowsTheLastScreenOfThePipeAndNothingElse) {
  const auto& [in, window, utf8] = GetParam();
  const ProgramResult piped = pipe_run(in);
  const ProgramResult live =
      pty_run(in, PtyOptions{window.columns, window.rows, {"TERM=xterm", utf8 ? "LANG=C.UTF-8" : "LANG=C"}});
  EXPECT_EQ(live.err, piped.err.empty() ? "" : live.err);
  EXPECT_TRUE(piped.err.empty() || testing_support::is_one_diagnostic(live.err, "varelko")) << live.err;
  EXPECT_EQ(live.status, piped.status);

  Vt100Screen terminal(window.columns, window.rows, utf8);
  terminal.feed(live.out);
  EXPECT_EQ(terminal.faults(), std::vector<std::string>{});
  EXPECT_EQ(terminal.self_wraps(), 0);
  EXPECT_EQ(terminal.scrolls(), 0);
  EXPECT_EQ(terminal.bells(), in.bells);
  const std::string expected = as_seen(piped.out, utf8);
  EXPECT_EQ(terminal.screen(), expected);
  // The cursor waits at the start of the row below the last row used.
  const int rows_used = static_cast<int>(std::count(expected.begin(), expected.end(), '\n'));
  EXPECT_EQ(terminal.cursor_col(), 1);
  EXPECT_EQ(terminal.cursor_row(), rows_used + 1);
}

std::string input_name(const testing::TestParamInfo<std::tuple<Input, Window, bool>>& param) {
  const Window w = std::get<1>(param.param);
  return std::string(std::get<0>(param.param).name) + "_" + std::to_string(w.columns) + "x" +
         std::to_string(w.rows) + (std::get<2>(param.param) ? "_Utf8" : "_Ascii");
}

INSTANTIATE_TEST_SUITE_P(Runs, LiveTerminal,
                         testing::Combine(testing::ValuesIn(live_inputs()),
                                          testing::Values(Window{80, 24}, Window{80, 25}, Window{132, 43}),
                                          testing::Bool()),
                         input_name);

const std::string title_utf8 = "Livre de bord du BBS Q1BBS type TUK , Version 2.06 par l equipe VARELKO.";

TEST(LiveTerminal, CompleteRunRowByRowWithItsAccents) {
  const Input in = live_inputs()[0];
  const ProgramResult live = pty_run(in, PtyOptions{80, 25, {"TERM=xterm", "LANG=C.UTF-8"}});
  EXPECT_EQ(live.status, 0);
  Vt100Screen t(80, 25);
  t.feed(live.out);
  const std::vector<std::string> rows = {
      title_utf8,
      "",
      "",
      "Nombre de lignes lues : 25  Nombre de ports : 3",
      "",
      "Port Console enregistr\xC3\xA9" "e (LOG.@).",
      "Port VHF enregistr\xC3\xA9" "e (LOG.A).",
      "Port UHF enregistr\xC3\xA9" "e (LOG.B).",
      "Total des LOGs enregistr\xC3\xA9 (LOG.T).",
      " C est fini.",
  };
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(t.row(r), r <= static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(r - 1)] : "")
        << "row " << r;
  }
}

// The environment of a run whose terminal draws every change: the program's drawing
// clock moves on by a second at every reading.
std::vector<std::string> stepping_clock_env(const std::string& lang) {
  std::vector<std::string> env{"TERM=xterm", lang, std::string("LD_PRELOAD=") + STEPPING_CLOCK_LIB};
  // A sanitized program with a library loaded before its runtime.
  if (std::getenv("ASAN_OPTIONS") == nullptr) env.emplace_back("ASAN_OPTIONS=verify_asan_link_order=0");
  return env;
}

// Whether a terminal row showed each of texts, in their order, at some moment of out.
// Every byte played on the terminal is such a moment.
::testing::AssertionResult row_showed(const std::string& out, const Window& window, int row,
                                      const std::vector<std::string>& texts) {
  Vt100Screen t(window.columns, window.rows);
  std::size_t next = 0;
  for (std::size_t i = 0; i < out.size() && next < texts.size(); ++i) {
    t.feed(out.substr(i, 1));
    if (t.row(row) == texts[next]) ++next;
  }
  if (next == texts.size()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "row " << row << " never showed \"" << texts[next] << "\" after the texts before it";
}

class Progress : public testing::TestWithParam<Window> {};

// The counts of the pre-scan and of the accounting reach the terminal during the run,
// long before the end, when the drawings are not held back by the clock, and so does
// each port's line as its report is written.
TEST_P(Progress, CountsAppearOnTheWayWhenEveryChangeIsDrawn) {
  const Window window = GetParam();
  ASSERT_EQ(::access(STEPPING_CLOCK_LIB, R_OK), 0) << STEPPING_CLOCK_LIB << " is not built";
  const Input in = live_inputs()[0];
  const ProgramResult live = pty_run(in, PtyOptions{window.columns, window.rows, stepping_clock_env("LANG=C.UTF-8")});
  EXPECT_EQ(live.status, 0);
  EXPECT_EQ(live.err, "");
  EXPECT_TRUE(row_showed(live.out, window, 4,
                         {"Nombre de lignes lues : 20", "Nombre de lignes lues : 25  Nombre de ports : 3"}));
  // Row 8: the count of the accounting, on the first port's rows, then cleared once the
  // report of port @ is written; rows 9 and 10: the final count of ports A and B while
  // their reports are written. Later rows 8 and 10 tell that the reports of B and of all
  // ports are written.
  EXPECT_TRUE(row_showed(live.out, window, 8,
                         {" Traitement : 10 / 25", " Traitement : 20 / 25", " Traitement : 25 / 25", ""}));
  for (int row : {9, 10}) {
    EXPECT_TRUE(row_showed(live.out, window, row, {" Traitement : 25 / 25", ""}));
  }
  EXPECT_TRUE(row_showed(live.out, window, 8, {" Traitement : 10 / 25", "Port UHF enregistr\xC3\xA9" "e (LOG.B)."}));
  EXPECT_TRUE(row_showed(live.out, window, 10, {" Traitement : 25 / 25", " C est fini."}));
  Vt100Screen t(window.columns, window.rows);
  t.feed(live.out);
  EXPECT_EQ(t.faults(), std::vector<std::string>{});
  EXPECT_EQ(t.self_wraps(), 0);
  EXPECT_EQ(t.scrolls(), 0);
  EXPECT_EQ(t.screen(), as_seen(pipe_run(in).out, true));
  EXPECT_EQ(t.cursor_row(), 11);
  EXPECT_EQ(t.cursor_col(), 1);
}

INSTANTIATE_TEST_SUITE_P(Windows, Progress, testing::Values(Window{80, 24}, Window{80, 25}, Window{132, 43}),
                         [](const testing::TestParamInfo<Window>& param) {
                           return std::to_string(param.param.columns) + "x" + std::to_string(param.param.rows);
                         });

TEST(LiveTerminal, EscapeSequencesOfTheDataArriveAsGlyphs) {
  const ProgramResult live = pty_run(line_feed_in_the_log, PtyOptions{80, 25, {"TERM=xterm", "LANG=C.UTF-8"}});
  EXPECT_EQ(live.status, 1);
  EXPECT_TRUE(testing_support::is_one_diagnostic(live.err, "varelko")) << live.err;
  Vt100Screen t(80, 25);
  t.feed(live.out);
  EXPECT_EQ(t.clears(), 1);  // the program's own, when the title is drawn
  EXPECT_EQ(t.faults(), std::vector<std::string>{});
  EXPECT_EQ(t.bells(), 0);
  // ESC shows as its arrow, BEL as its dot, the line feed and backspace of the log line
  // as their blocks, DEL as the house, 0x9B as the cent sign.
  for (int r = 1; r <= 25; ++r) {
    const auto i = static_cast<std::size_t>(r - 1);
    EXPECT_EQ(t.row(r), i < line_feed_rows.size() ? line_feed_rows[i] : "") << "row " << r;
  }
  EXPECT_EQ(t.cursor_row(), 10);
}

// Terminals that do not get the live drawing: the last screen, once, at the end, each
// byte as its glyph and each row ended by a carriage return and a line feed.
struct FinalCase {
  const char* name;
  unsigned short columns;
  unsigned short rows;
  std::vector<std::string> env;
};

class FinalScreenTerminal : public testing::TestWithParam<FinalCase> {};

TEST_P(FinalScreenTerminal, GetsTheLastScreenWithGlyphs) {
  const FinalCase& fc = GetParam();
  bool utf8 = false;
  for (const std::string& e : fc.env) utf8 = utf8 || e == "LANG=C.UTF-8";
  for (const Input& in : {live_inputs()[4], live_inputs()[5]}) {
    const ProgramResult piped = pipe_run(in);
    const ProgramResult shown = pty_run(in, PtyOptions{fc.columns, fc.rows, fc.env});
    EXPECT_EQ(shown.err, piped.err.empty() ? "" : shown.err);
    EXPECT_TRUE(piped.err.empty() || testing_support::is_one_diagnostic(shown.err, "varelko")) << shown.err;
    EXPECT_EQ(shown.status, piped.status);
    std::string expected;
    for (char c : as_shown(piped.out, utf8)) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(shown.out, expected) << in.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, FinalScreenTerminal,
    testing::Values(FinalCase{"Rows23", 80, 23, {"TERM=xterm", "LANG=C.UTF-8"}},
                    FinalCase{"Columns79", 79, 25, {"TERM=xterm", "LANG=C.UTF-8"}},
                    FinalCase{"NoSize", 0, 0, {"TERM=xterm", "LANG=C.UTF-8"}},
                    FinalCase{"Dumb", 80, 25, {"TERM=dumb", "LANG=C.UTF-8"}},
                    FinalCase{"TermUnset", 132, 43, {"LANG=C.UTF-8"}},
                    FinalCase{"TermEmpty", 80, 25, {"TERM=", "LANG=C.UTF-8"}},
                    FinalCase{"Rows23Ascii", 80, 23, {"TERM=xterm", "LANG=C"}}),
    [](const testing::TestParamInfo<FinalCase>& param) { return std::string(param.param.name); });

TEST(FinalScreenTerminal, DataLineFeedShowsAsItsGlyphOnA23RowTerminal) {
  const ProgramResult shown = pty_run(line_feed_in_the_log, PtyOptions{80, 23, {"TERM=xterm", "LANG=C.UTF-8"}});
  EXPECT_EQ(shown.status, 1);
  EXPECT_TRUE(testing_support::is_one_diagnostic(shown.err, "varelko")) << shown.err;
  std::string expected;
  for (const std::string& row : line_feed_rows) expected += row + "\r\n";
  EXPECT_EQ(shown.out, expected);
}

TEST(FinalScreenTerminal, Error5OnA23RowTerminal) {
  const Input in = live_inputs()[1];
  const ProgramResult shown = pty_run(in, PtyOptions{80, 23, {"TERM=xterm", "LANG=C.UTF-8"}});
  EXPECT_EQ(shown.status, 1);
  EXPECT_EQ(shown.out,
            "\r\n"
            " Le fichier LOGTUK.CNF est absent du repertoire courant.\r\n"
            " Programme arr\xC3\xAAt\xC3\xA9.\r\n"
            " Modifiez ce qui ne vas pas.\r\n"
            " Pour relancer faire : \"VARELKO TUKLOG.nn\" avec nn le No de la semaine.\r\n");
}

// Whatever the size of the log, the terminal gets a few hundred drawings at most: the
// counts change far faster than the 25 drawings a second, and the last drawing is the
// last screen.
TEST(LiveTerminal, BytesStayBoundedWhateverTheLogSize) {
  // The build says how large: the sanitizer tree reads a smaller log, since the whole run
  // there takes ten times longer.
  const char* const large = LIVE_LOG_LINES;
  for (const std::string lines : {"20000", large}) {
    TempDir dir;
    const ProgramResult made = run_program(LOGGEN_BIN, {"log", "--lines", lines, "--seed", "3", "-o", "TUKLOG.12"}, dir.path());
    ASSERT_EQ(made.status, 0) << made.err;
    dir.write("LOGTUK.CNF", config_3_ports);
    const ProgramResult piped = run_program(VARELKO_BIN, {"TUKLOG.12"}, dir.path());
    const ProgramResult live = run_in_pty(VARELKO_BIN, {"TUKLOG.12"}, dir.path(),
                                          PtyOptions{80, 25, {"TERM=xterm", "LANG=C.UTF-8"}});
    EXPECT_EQ(live.status, 0);
    EXPECT_EQ(live.err, "");
    // Nine passes (ports @ to H). A drawing of the counts is a cursor position and the
    // digits that changed, under 64 bytes even when a pass ends; a thousand of them,
    // forty seconds of drawing, is far more than the run takes.
    EXPECT_LT(live.out.size(), 64u * 1000u) << lines << " lines";
    Vt100Screen t(80, 25);
    t.feed(live.out);
    EXPECT_EQ(t.faults(), std::vector<std::string>{});
    EXPECT_EQ(t.scrolls(), 0);
    EXPECT_EQ(t.row(4), "Nombre de lignes lues : " + lines + "  Nombre de ports : 9");
    EXPECT_EQ(t.screen(), as_seen(piped.out, true)) << lines << " lines";
  }
}

}  // namespace
