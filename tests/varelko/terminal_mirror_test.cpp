// The live terminal picture of the console, driven operation by operation and read
// back through a small VT100 terminal: what the terminal shows must be the console's
// grid (its top rows, or its bottom ones on a 24-row terminal once row 25 is written),
// without the terminal ever wrapping or scrolling on its own once the grid is drawn.
// The mirror's clock is the test's, so the drawings at most 25 times a second are
// tested to the nanosecond.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <random>
#include <string>

#include "run/console.h"
#include "platform/cp437.h"
#include "run/terminal_mirror.h"
#include "vt100_screen.h"
#include "test_support.h"

namespace vk {
namespace {

using testing_support::Vt100Screen;

// The mirror's clock, in nanoseconds: it stands still unless a test moves it.
std::int64_t test_now = 0;
int clock_readings = 0;
std::int64_t test_clock() {
  ++clock_readings;
  return test_now;
}

// A console mirrored into a pipe, whose other end feeds a VT100 screen.
class Mirrored {
 public:
  explicit Mirrored(int terminal_rows = 25, bool utf8 = true, int terminal_columns = 80)
      : terminal(terminal_columns, terminal_rows, utf8) {
    if (::pipe(fds_) != 0) std::abort();
    ::fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    test_now = 0;
    mirror_ = std::make_unique<TerminalMirror>(console, fds_[1], utf8 ? platform::TextForm::utf8 : platform::TextForm::ascii,
                                               terminal_rows, test_clock);
    console.set_view(mirror_.get());
  }
  ~Mirrored() {
    console.set_view(nullptr);
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  Mirrored(const Mirrored&) = delete;
  Mirrored& operator=(const Mirrored&) = delete;

  // What reached the pipe so far, without flushing the mirror.
  std::string drain() {
    std::string got;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds_[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(n));
    terminal.feed(got);
    sent += got;
    return got;
  }
  void flush() {
    mirror_->flush();
    drain();
  }
  void finish() {
    mirror_->finish();
    drain();
  }
  void close_reader() {
    ::close(fds_[0]);
    fds_[0] = ::open("/dev/null", O_RDONLY | O_NONBLOCK);
  }

  Console console;
  Vt100Screen terminal;
  std::string sent;

 private:
  int fds_[2];
  std::unique_ptr<TerminalMirror> mirror_;
};

// Row r of the console as a terminal must show it, trailing blanks removed.
std::string expected_row(const Console& console, int r, bool utf8) {
  std::string out;
  for (int c = 1; c <= Console::columns; ++c) {
    const auto b = static_cast<unsigned char>(console.cell(c, r));
    if (utf8) {
      out += platform::cp437_glyph(b);
    } else {
      out += b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '?';
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The terminal's rows 1, 2, ... show the console's rows from top on, as many as both have.
void expect_same_rows(const Mirrored& m, bool utf8, const std::string& where, int terminal_rows = 25, int top = 1) {
  for (int t = 1; t <= terminal_rows && top + t - 1 <= Console::rows; ++t) {
    ASSERT_EQ(m.terminal.row(t), expected_row(m.console, top + t - 1, utf8)) << "terminal row " << t << " " << where;
  }
  ASSERT_EQ(m.terminal.faults(), std::vector<std::string>{}) << where;
  ASSERT_EQ(m.terminal.self_wraps(), 0) << where;
}

// Random runs of every console operation, any byte in the texts, positions on and off
// the grid, enough line ends to scroll: after each operation the terminal shows the
// grid. The first few operations come before any clear, as plain lines. A 24-row
// terminal shows rows 1 to 24 until a text reaches row 25, rows 2 to 25 from then on.
struct RandomCase {
  unsigned seed;
  int terminal_rows;
  bool utf8;
};

class RandomOperations : public testing::TestWithParam<RandomCase> {};

TEST_P(RandomOperations, TerminalShowsTheGridAfterEveryOperation) {
  const RandomCase rc = GetParam();
  Mirrored m(rc.terminal_rows, rc.utf8);
  std::mt19937 rng(rc.seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto random_text = [&] {
    std::string t(static_cast<std::size_t>(pick(0, 120)), ' ');
    for (char& c : t) c = static_cast<char>(pick(0, 3) == 0 ? pick(0, 255) : pick(0x20, 0x7E));
    return t;
  };
  // Plain lines: a few texts and line ends, well within the 25 rows.
  for (int i = 0; i < 4; ++i) {
    if (pick(0, 1) == 0) {
      m.console.write_text(random_text());
    } else {
      m.console.end_line();
    }
    m.flush();
    expect_same_rows(m, rc.utf8, "plain operation " + std::to_string(i), rc.terminal_rows);
  }
  m.console.clear_screen();
  m.flush();
  const int scrolls_before = m.terminal.scrolls();
  bool row_25_written = false;
  for (int i = 0; i < 600; ++i) {
    const int op = pick(0, 99);
    if (op < 40) {
      const std::string text = random_text();
      // The rows the text covers, from the cursor's: past row 25 the grid scrolls and
      // the text goes on in row 25.
      const int cells_before = m.console.cursor_col() - 1;
      const int last_row = m.console.cursor_row() + (cells_before + static_cast<int>(text.size()) - 1) / Console::columns;
      if (!text.empty() && last_row >= Console::rows) row_25_written = true;
      m.console.write_text(text);
    } else if (op < 70) {
      m.console.end_line();
    } else if (op < 85) {
      m.console.go_to(pick(0, 82), pick(0, 27));
    } else if (op < 95) {
      m.console.clear_to_end_of_row();
    } else if (op < 98) {
      m.console.bell();
    } else {
      m.console.clear_screen();
    }
    m.flush();
    const int top = rc.terminal_rows < Console::rows && row_25_written ? Console::rows - rc.terminal_rows + 1 : 1;
    expect_same_rows(m, rc.utf8, "operation " + std::to_string(i), rc.terminal_rows, top);
    // Only the first 25 rows are the grid's: a taller terminal keeps the rest blank.
    for (int r = Console::rows + 1; r <= rc.terminal_rows; ++r) ASSERT_EQ(m.terminal.row(r), "");
  }
  EXPECT_EQ(m.terminal.scrolls(), scrolls_before);
  EXPECT_LE(m.terminal.bells(), 1);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomOperations,
                         testing::Values(RandomCase{1, 25, true}, RandomCase{2, 25, true},
                                         RandomCase{3, 40, true}, RandomCase{4, 25, false},
                                         RandomCase{5, 30, false}, RandomCase{6, 24, true},
                                         RandomCase{7, 24, false}, RandomCase{8, 24, true}),
    testing_support::named_by([](const RandomCase& c) { return "Seed" + std::to_string(c.seed); }));

TEST(TerminalMirror, RowsBreakAtColumn80AndAFullRowThenALineEndLeavesAnEmptyRow) {
  Mirrored m;
  m.console.clear_screen();
  m.console.write_text(std::string(80, 'a'));
  m.console.end_line();
  m.console.write_text(std::string(83, 'b'));
  m.finish();
  EXPECT_EQ(m.terminal.row(1), std::string(80, 'a'));
  EXPECT_EQ(m.terminal.row(2), "");
  EXPECT_EQ(m.terminal.row(3), std::string(80, 'b'));
  EXPECT_EQ(m.terminal.row(4), "bbb");
  EXPECT_EQ(m.terminal.self_wraps(), 0);
  EXPECT_EQ(m.terminal.faults(), std::vector<std::string>{});
  EXPECT_EQ(m.terminal.cursor_row(), 5);
  EXPECT_EQ(m.terminal.cursor_col(), 1);
}

TEST(TerminalMirror, ScrollingRedrawsTheRowsInsteadOfLettingTheTerminalScroll) {
  Mirrored m;
  m.console.clear_screen();
  for (int n = 1; n <= 30; ++n) {
    m.console.write_text("line " + std::to_string(n));
    m.console.end_line();
  }
  m.finish();
  // 30 lines and the cursor on the row after them: lines 1 to 6 scrolled away.
  for (int r = 1; r <= 24; ++r) EXPECT_EQ(m.terminal.row(r), "line " + std::to_string(r + 6));
  EXPECT_EQ(m.terminal.row(25), "");
  EXPECT_EQ(m.terminal.scrolls(), 0);
  EXPECT_EQ(m.terminal.self_wraps(), 0);
  EXPECT_EQ(m.terminal.cursor_row(), 25);
}

TEST(TerminalMirror, PlainLinesBeforeTheFirstClear) {
  Mirrored m;
  m.console.write_text(" ");
  m.console.end_line();
  m.console.write_text(" Le fichier " + std::string(70, 'N'));  // 82 characters
  m.finish();
  // Nothing but text and line ends: the lines go wherever the terminal's cursor is.
  EXPECT_EQ(m.sent, " \r\n Le fichier " + std::string(68, 'N') + "\r\nNN\r\n");
  EXPECT_EQ(m.terminal.cursor_row(), 4);
  EXPECT_EQ(m.terminal.cursor_col(), 1);
}

TEST(TerminalMirror, APositionBeforeTheFirstClearStartsTheDrawnGrid) {
  Mirrored m;
  m.console.write_text("abc");
  m.console.go_to(5, 3);
  m.console.write_text("X");
  m.finish();
  EXPECT_EQ(m.terminal.clears(), 1);
  EXPECT_EQ(m.terminal.row(1), "abc");
  EXPECT_EQ(m.terminal.row(3), "    X");
  EXPECT_EQ(m.terminal.cursor_row(), 4);
}

// A change is drawn at once when the last drawing is 40 ms old or more, and otherwise
// waits for a later change, or the end.
TEST(TerminalMirror, DrawnAtMost25TimesASecondAndEndsOnTheGrid) {
  Mirrored m;
  m.console.clear_screen();
  EXPECT_EQ(m.drain(), "\x1b[H\x1b[2J");  // the first change is drawn at once
  m.console.write_text("Titre");
  m.console.go_to(1, 8);
  m.console.write_text(" Traitement : ");
  test_now = 39'999'999;
  m.console.go_to(15, 8);
  m.console.write_text("10 / 25");
  EXPECT_EQ(m.drain(), "");
  test_now = 40'000'000;
  m.console.go_to(15, 8);
  m.console.write_text("20 / 25");
  // Only what differs goes: the two rows written since the clear, from their first
  // character that is not a blank.
  EXPECT_EQ(m.drain(), "Titre\x1b[8;2HTraitement : 20 / 25");
  EXPECT_EQ(m.terminal.row(1), "Titre");
  test_now = 79'999'999;
  m.console.go_to(15, 8);
  m.console.write_text("30 / 25");
  m.console.go_to(1, 10);
  m.console.write_text(" Enregistrement sur disque.");
  m.console.end_line();
  EXPECT_EQ(m.drain(), "");
  EXPECT_EQ(m.terminal.row(8), " Traitement : 20 / 25");
  m.finish();
  expect_same_rows(m, true, "at the end");
  EXPECT_EQ(m.terminal.cursor_row(), 11);
}

// Ten seconds of changes every tenth of a millisecond: 250 drawings, one every 40 ms.
TEST(TerminalMirror, ManyChangesCostOneDrawingEach40Ms) {
  Mirrored m;
  m.console.clear_screen();
  m.console.go_to(1, 8);
  m.console.write_text(" Traitement : ");
  m.drain();
  int drawings = 0;
  for (int i = 1; i <= 100000; ++i) {
    test_now = std::int64_t{i} * 100'000;
    m.console.go_to(15, 8);
    m.console.write_text(std::to_string(i * 10));
    if (!m.drain().empty()) ++drawings;
  }
  // At 40 ms, 80 ms, ... 10 s.
  EXPECT_EQ(drawings, 250);
  EXPECT_EQ(m.terminal.row(8), " Traitement : 1000000");
  EXPECT_LT(m.sent.size(), 250u * 32u);
}

// Changes faster than the clock's ticks: the clock is read at every 16th change at most
// (at the 1st, 3rd, 7th, 15th, 31st, then every 16th), and a drawing is due no later
// than 16 changes after the clock has moved.
TEST(TerminalMirror, ChangesFasterThanTheClockTicksReadItAtEvery16thChange) {
  Mirrored m;
  m.console.clear_screen();
  m.drain();
  clock_readings = 0;
  for (int i = 1; i <= 1000; ++i) m.console.write_text(i % 2 == 0 ? "x" : "y");
  EXPECT_LE(clock_readings, 5 + 1000 / 16);
  EXPECT_EQ(m.drain(), "");
  test_now = 40'000'000;
  int changes = 0;
  while (m.drain().empty() && changes < 100) {
    m.console.write_text("z");
    ++changes;
  }
  EXPECT_LE(changes, 16);
  EXPECT_GE(changes, 1);
  // Once the clock has moved it is read at every change again.
  clock_readings = 0;
  for (int i = 1; i <= 10; ++i) {
    test_now += 1'000'000;
    m.console.write_text("w");
  }
  EXPECT_GE(clock_readings, 9);
}

// 24 rows, one fewer than the console: rows 1 to 24 while nothing is written on row 25,
// then rows 2 to 25, for the rest of the run.
TEST(TerminalMirror, TwentyFourRowsShowTheBottomRowsOnceRow25IsWritten) {
  Mirrored m(24);
  m.console.clear_screen();
  for (int r = 1; r <= 24; ++r) {
    m.console.go_to(1, r);
    m.console.write_text("row " + std::to_string(r));
  }
  // The cursor on row 25, nothing written there yet.
  m.console.end_line();
  m.flush();
  for (int t = 1; t <= 24; ++t) EXPECT_EQ(m.terminal.row(t), "row " + std::to_string(t));
  m.console.write_text("row 25");
  m.flush();
  for (int t = 1; t <= 24; ++t) EXPECT_EQ(m.terminal.row(t), "row " + std::to_string(t + 1));
  // Row 1 is off the terminal now, even once the screen is cleared.
  m.console.clear_screen();
  m.console.write_text("top");
  m.console.go_to(1, 2);
  m.console.write_text("second");
  m.finish();
  EXPECT_EQ(m.terminal.row(1), "second");
  for (int t = 2; t <= 24; ++t) EXPECT_EQ(m.terminal.row(t), "");
  EXPECT_EQ(m.terminal.cursor_row(), 2);
  EXPECT_EQ(m.terminal.cursor_col(), 1);
  EXPECT_EQ(m.terminal.scrolls(), 0);
  EXPECT_EQ(m.terminal.self_wraps(), 0);
  EXPECT_EQ(m.terminal.faults(), std::vector<std::string>{});
}

TEST(TerminalMirror, BellSoundsOnceAfterWhatItCloses) {
  Mirrored m;
  m.console.clear_screen();
  m.console.write_text(" C est fini.");
  m.console.bell();
  EXPECT_EQ(m.drain(), "\x1b[H\x1b[2J\x1b[1;2HC est fini.\a");
  m.console.bell();
  m.console.clear_to_end_of_row();
  m.finish();
  EXPECT_EQ(m.terminal.bells(), 1);
  EXPECT_EQ(m.terminal.row(1), " C est fini.");
  EXPECT_EQ(m.terminal.cursor_row(), 2);
}

// Where the terminal's cursor is left: column 1 of the row below the last row used.
struct EndCase {
  const char* name;
  int last_row;  // 0: nothing written after the clear
  int terminal_rows;
  int cursor_row;
  int scrolls;
};

class EndOfRun : public testing::TestWithParam<EndCase> {};

TEST_P(EndOfRun, CursorBelowTheLastRowUsed) {
  const EndCase ec = GetParam();
  Mirrored m(ec.terminal_rows);
  m.console.clear_screen();
  if (ec.last_row > 0) {
    m.console.go_to(3, ec.last_row);
    m.console.write_text("x");
  }
  m.console.go_to(40, 2);
  m.finish();
  EXPECT_EQ(m.terminal.cursor_col(), 1);
  EXPECT_EQ(m.terminal.cursor_row(), ec.cursor_row);
  EXPECT_EQ(m.terminal.scrolls(), ec.scrolls);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, EndOfRun,
    testing::Values(EndCase{"Blank", 0, 25, 1, 0}, EndCase{"Row10", 10, 25, 11, 0},
                    EndCase{"Row24", 24, 25, 25, 0},
                    // The grid's last row is the terminal's last: the terminal moves up
                    // one row once the run is over, so the prompt does not cover it.
                    EndCase{"Row25OfA25RowTerminal", 25, 25, 25, 1},
                    EndCase{"Row25OfATallerTerminal", 25, 30, 26, 0},
                    EndCase{"Row23OfA24RowTerminal", 23, 24, 24, 0},
                    EndCase{"Row24OfA24RowTerminal", 24, 24, 24, 1},
                    // Rows 2 to 25 shown: row 25 is the terminal's last.
                    EndCase{"Row25OfA24RowTerminal", 25, 24, 24, 1}),
    [](const testing::TestParamInfo<EndCase>& param) { return std::string(param.param.name); });

TEST(TerminalMirror, ControlBytesOfTheDataShowAsGlyphs) {
  for (bool utf8 : {true, false}) {
    Mirrored m(25, utf8);
    m.console.clear_screen();
    m.console.write_text(std::string_view("a\x1b[2Jb\x07\x0a\x08\x7f\x9b\x00\xff" "c", 14));
    m.finish();
    EXPECT_EQ(m.terminal.faults(), std::vector<std::string>{});
    EXPECT_EQ(m.terminal.clears(), 1);
    EXPECT_EQ(m.terminal.bells(), 0);
    EXPECT_EQ(m.terminal.row(1), utf8 ? "a\xE2\x86\x90[2Jb\xE2\x80\xA2\xE2\x97\x99\xE2\x97\x98\xE2\x8C\x82\xC2\xA2  c"
                                      : "a?[2Jb???????c");
  }
}

TEST(TerminalMirror, AFailedWriteIsDroppedAndTheRunGoesOn) {
  std::signal(SIGPIPE, SIG_IGN);
  Mirrored m;
  m.close_reader();
  m.console.clear_screen();
  m.console.write_text("Nombre de lignes lues : ");
  m.console.end_line();
  m.console.bell();
  m.finish();
  EXPECT_EQ(m.console.cell(1, 1), 'N');
  EXPECT_EQ(m.console.cursor_row(), 2);
}

}  // namespace
}  // namespace vk
