#pragma once
// Running a built program on a pseudo-terminal, as an operator would at a console:
// standard input and output on the terminal, standard error kept apart so a test can
// require it empty.

#include <string>
#include <vector>

#include "test_support.h"

namespace testing_support {

struct PtyOptions {
  // The window size the terminal reports; 0 x 0 is a terminal that has no size.
  unsigned short columns = 80;
  unsigned short rows = 25;
  // Entries ("NAME=value") added to the environment. TERM, LANG, LC_ALL and LC_CTYPE
  // are removed from the test's own environment first, so only these decide them.
  std::vector<std::string> env;
  // Standard error on the terminal too (as in a plain interactive shell) rather than on
  // a pipe of its own; the result's err is then empty.
  bool err_on_terminal = false;
  // Standard error on a second terminal of its own (another window's), its output
  // processing off too; the result's err is what reached it.
  bool err_on_second_terminal = false;
};

// A text typed at the terminal once the output holds its cue (after the cue of the
// text typed before).
struct Typed {
  std::string cue;
  std::string text;
};

// Runs exe with args in dir on a new pseudo-terminal, which becomes its controlling
// terminal. out is every byte the program wrote to the terminal, exactly as written:
// the terminal's output processing is off, so a line feed is not turned into a
// carriage return and line feed. err is its standard error. The texts of typed are
// typed in order, each at its cue.
ProgramResult run_in_pty(const std::string& exe, const std::vector<std::string>& args,
                         const std::string& dir, const PtyOptions& options = {},
                         const std::vector<Typed>& typed = {});

}  // namespace testing_support
