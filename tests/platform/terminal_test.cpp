// The terminal's calls in the layer: counted and recorded with the file calls, and made
// to fail as they are; and the forms in which the programs' texts reach an output.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/terminal.h"

namespace {

using platform::CallKind;
using platform::TextForm;

// A pseudo-terminal's two ends, closed at the end of the test.
struct Pty {
  Pty() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) std::abort();
    slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    if (slave < 0) std::abort();
    // Each byte typed is read at once, without waiting for its line's end.
    termios mode{};
    if (::tcgetattr(slave, &mode) != 0) std::abort();
    ::cfmakeraw(&mode);
    if (::tcsetattr(slave, TCSANOW, &mode) != 0) std::abort();
  }
  ~Pty() {
    ::close(slave);
    ::close(master);
  }
  int master = -1;
  int slave = -1;
};

TEST(Terminal, ItsCallsAreCountedRecordedAndMadeToFail) {
  Pty pty;
  ASSERT_EQ(::write(pty.master, "o", 1), 1);
  std::vector<platform::CallRecord> trace;
  platform::reset_calls();
  platform::record_calls(&trace);
  EXPECT_TRUE(platform::is_terminal(pty.slave));
  EXPECT_TRUE(platform::window_size(pty.slave).has_value());
  char c = 0;
  EXPECT_TRUE(platform::read_answer(pty.slave, c));
  EXPECT_EQ(c, 'o');
  platform::discard_typed_input(pty.slave);
  platform::record_calls(nullptr);
  ASSERT_EQ(trace.size(), 4u);
  EXPECT_EQ(platform::calls(), 4);
  const CallKind kinds[] = {CallKind::is_terminal, CallKind::window_size, CallKind::read_answer, CallKind::discard_input};
  for (std::size_t i = 0; i < trace.size(); ++i) {
    EXPECT_EQ(trace[i].kind, kinds[i]) << i;
    EXPECT_EQ(trace[i].fd, pty.slave) << i;
  }

  // A failure is no terminal, no window, the end of the answer (what was typed stays).
  ASSERT_EQ(::write(pty.master, "n", 1), 1);
  for (long n = 1; n <= 3; ++n) {
    platform::reset_calls();
    platform::fail_at(n);
    const bool terminal = platform::is_terminal(pty.slave);
    const bool window = platform::window_size(pty.slave).has_value();
    const bool answered = platform::read_answer(pty.slave, c);
    platform::fail_at(0);
    EXPECT_EQ(terminal, n != 1);
    EXPECT_EQ(window, n != 2);
    EXPECT_EQ(answered, n != 3);
    if (answered) {
      ASSERT_EQ(::write(pty.master, "n", 1), 1);
    }
  }
  // Anything but a terminal.
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  EXPECT_FALSE(platform::is_terminal(p[1]));
  EXPECT_FALSE(platform::window_size(p[1]).has_value());
  EXPECT_FALSE(platform::same_terminal(p[1], p[1]));
  ::close(p[0]);
  ::close(p[1]);
}

TEST(Terminal, TwoTerminalsAreNotOne) {
  Pty a, b;
  EXPECT_TRUE(platform::same_terminal(a.slave, a.slave));
  const int again = ::open(::ptsname(a.master), O_RDWR | O_NOCTTY);
  ASSERT_GE(again, 0);
  EXPECT_TRUE(platform::same_terminal(a.slave, again));
  ::close(again);
  EXPECT_FALSE(platform::same_terminal(a.slave, b.slave));
}

TEST(TextForms, ByTheLocaleAndTheOutput) {
  struct Case {
    const char* lang;
    bool terminal;
    TextForm form;
  };
  const Case cases[] = {{"C", false, TextForm::bytes},     {"C", true, TextForm::ascii},
                        {"C.UTF-8", false, TextForm::utf8}, {"C.UTF-8", true, TextForm::utf8}};
  for (const Case& c : cases) {
    ::setenv("LANG", c.lang, 1);
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_CTYPE");
    EXPECT_EQ(platform::text_form(c.terminal), c.form) << c.lang << " " << c.terminal;
  }
  ::unsetenv("LANG");

  // e acute, ESC, a line feed and a carriage return, as data and as the program's text.
  const std::string bytes = "\x82\x1B\n\r";
  std::string cells, text;
  platform::append_cells(cells, bytes, TextForm::utf8);
  platform::append_text(text, bytes, TextForm::utf8);
  EXPECT_EQ(cells, "\xC3\xA9\xE2\x86\x90\xE2\x97\x99\xE2\x99\xAA");
  EXPECT_EQ(text, "\xC3\xA9\xE2\x86\x90\n\r");
  cells.clear();
  platform::append_cells(cells, bytes, TextForm::ascii);
  EXPECT_EQ(cells, "????");
  EXPECT_EQ(platform::text_in(bytes, TextForm::ascii), "??\n\r");
  EXPECT_EQ(platform::text_in(bytes, TextForm::bytes), bytes);
}

TEST(TextForms, AnErrorLineHoldsNoControlByte) {
  EXPECT_EQ(platform::error_line("varelko : a\nb\x1B\x7F\t\x82 : x\n"), "varelko : a?b???\x82 : x\n");
  EXPECT_EQ(platform::error_line("sans fin"), "sans fin\n");
  EXPECT_EQ(platform::error_line("\n\n"), "?\n");
}

}  // namespace
