// The console's text in the locale's form, on every kind of standard output: a UTF-8
// locale gets the glyphs in UTF-8 on a terminal, a pipe or a file alike; any other
// locale gets the code page 437 bytes on a pipe or a file and ASCII with "?" on a
// terminal. Standard error follows the same rule; the reports are never re-encoded.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "configs.h"
#include "pty_runner.h"
#include "test_support.h"

namespace {

using testing_support::ProgramResult;
using testing_support::PtyOptions;
using testing_support::TempDir;

enum class Kind { terminal, pipe, file };

// The three code page 437 bytes of the case below, in each form.
std::string shown(const std::string& cp437, bool utf8, bool terminal) {
  const std::map<char, std::pair<const char*, const char*>> forms = {
      {'\x1B', {"\xE2\x86\x90", "?"}},  // ESC: a left arrow
      {'\x82', {"\xC3\xA9", "?"}},      // e acute
      {'\x88', {"\xC3\xAA", "?"}},      // e circumflex
  };
  std::string out;
  for (char c : cp437) {
    const auto f = forms.find(c);
    if (c == '\n') {
      out += terminal ? "\r\n" : "\n";
    } else if (f != forms.end() && (utf8 || terminal)) {
      out += utf8 ? f->second.first : f->second.second;
    } else {
      out += c;
    }
  }
  return out;
}

// The run: an ESC in the BBS's call sign, a log name with an e acute that is not there.
const std::string config = "Q\x1B" "1BBS\r\n***\r\nOUI\r\n";
const std::string screen =
    "Livre de bord du BBS Q\x1B" "1BBS type TUK , Version 2.06 par l equipe VARELKO.\n"
    "\n"
    "\n"
    " Le fichier CAF\x82.12 n existe pas.\n"
    " Programme arr\x88t\x82.\n"
    " Modifiez ce qui ne vas pas.\n"
    " Pour relancer faire : \"VARELKO TUKLOG.nn\" avec nn le No de la semaine.\n";
const std::string diagnostic = "varelko : CAF\x82.12 : fichier ou r\x82pertoire absent\n";

TEST(LocaleOutput, EveryLocaleOnEveryKindOfOutput) {
  std::vector<std::pair<std::string, bool>> locales = {{"LANG=C", false}, {"LANG=C.UTF-8", true},
                                                       {"LC_ALL=C.UTF-8", true}, {"LC_CTYPE=POSIX", false}};
  if (testing_support::machine_has_locale("fr_FR.UTF-8")) locales.push_back({"LANG=fr_FR.UTF-8", true});
  for (const auto& [env, utf8] : locales) {
    for (const Kind kind : {Kind::terminal, Kind::pipe, Kind::file}) {
      SCOPED_TRACE(env + (kind == Kind::terminal ? " terminal" : kind == Kind::pipe ? " pipe" : " file"));
      TempDir dir;
      dir.write("LOGTUK.CNF", config);
      ProgramResult r;
      const std::vector<std::string> args{"caf\x82.12"};
      if (kind == Kind::terminal) {
        // A terminal without the live view gets the last screen once; standard error is
        // a pipe here, not that terminal.
        r = testing_support::run_in_pty(VARELKO_BIN, args, dir.path(), PtyOptions{80, 25, {"TERM=dumb", env}});
      } else if (kind == Kind::pipe) {
        r = testing_support::run_program(VARELKO_BIN, args, dir.path(), "", {env});
      } else {
        r = testing_support::run_to_files(VARELKO_BIN, args, dir.path(), {env});
      }
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, shown(screen, utf8, kind == Kind::terminal));
      EXPECT_EQ(r.err, shown(diagnostic, utf8, false));
      EXPECT_EQ(dir.entries(), std::vector<std::string>{"LOGTUK.CNF"});
    }
  }
}

// On a terminal that is both standard output and standard error, the screen says it all:
// nothing more is written.
TEST(LocaleOutput, NoSecondLineWhenBothOutputsAreOneTerminal) {
  TempDir dir;
  dir.write("LOGTUK.CNF", config);
  PtyOptions options{80, 25, {"TERM=dumb", "LANG=C.UTF-8"}};
  options.err_on_terminal = true;
  const ProgramResult r = testing_support::run_in_pty(VARELKO_BIN, {"caf\x82.12"}, dir.path(), options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, shown(screen, true, true));
  EXPECT_EQ(r.err, "");
}

// Standard error on another terminal than standard output's (another window, a second
// login): the screen is not seen there, so the line is written, in that terminal's form.
TEST(LocaleOutput, TheLineOnASecondTerminal) {
  for (const bool utf8 : {false, true}) {
    TempDir dir;
    dir.write("LOGTUK.CNF", config);
    PtyOptions options{80, 25, {"TERM=dumb", utf8 ? "LANG=C.UTF-8" : "LANG=C"}};
    options.err_on_second_terminal = true;
    const ProgramResult r = testing_support::run_in_pty(VARELKO_BIN, {"caf\x82.12"}, dir.path(), options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, shown(screen, utf8, true));
    EXPECT_EQ(r.err, utf8 ? "varelko : CAF\xC3\xA9.12 : fichier ou r\xC3\xA9pertoire absent\n"
                          : "varelko : CAF?.12 : fichier ou r?pertoire absent\n");
  }
}

// A line feed, an escape or a delete in a name never splits the line nor acts: each
// shows as "?" under every locale, on a pipe as on a terminal, in the line of a failed
// run and in those of the history's files left out.
TEST(LocaleOutput, ControlBytesOfANameInTheLineShowAsQuestionMarks) {
  for (const char* locale : {"LANG=C", "LC_ALL=C.UTF-8"}) {
    SCOPED_TRACE(locale);
    TempDir dir;
    dir.write("LOGTUK.CNF", config);
    // The log is there and empty: error 3 names it.
    dir.write("TUK\nLOG.51", "");
    ProgramResult r = testing_support::run_program(VARELKO_BIN, {"tuk\nlog.51"}, dir.path(), "", {locale});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "varelko : TUK?LOG.51 : le journal est vide\n");
    PtyOptions options{80, 25, {"TERM=dumb", locale}};
    options.err_on_second_terminal = true;
    r = testing_support::run_in_pty(VARELKO_BIN, {"tuk\x1b[2J\x7f.51"}, dir.path(), options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "varelko : TUK?[2J?.51 : fichier ou r" + std::string(std::string(locale) == "LANG=C" ? "?" : "\xC3\xA9") +
                         "pertoire absent\n");
    // A file of the history's folder that is not a stored week, the folder's name and the
    // command that takes the file out holding a line feed.
    ASSERT_EQ(::mkdir(dir.file("a\nvarelko : faux").c_str(), 0755), 0);
    dir.write("a\nvarelko : faux/2026-12-07.json", "{");
    r = testing_support::run_program(VARELKO_BIN, {"--history", "a\nvarelko : faux"}, dir.path(), "", {locale});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.rfind("varelko : a?varelko : faux/2026-12-07.json : ", 0), 0U) << r.err;
    EXPECT_NE(r.err.find("(varelko --history a?varelko : faux --remove 2026-12-07)\n"), std::string::npos) << r.err;
  }
}

// The files a run writes are the same bytes under every locale; only the screen changes.
TEST(LocaleOutput, FilesAreNeverReEncoded) {
  const std::string accented = "Q1BBS\r\nCl\x82,Clavier\r\nB\x83le,R\x82seau\r\n***\r\nOUI\r\n";
  std::vector<std::vector<std::string>> files;
  for (const char* env : {"LANG=C", "LANG=C.UTF-8"}) {
    TempDir dir;
    dir.write("LOGTUK.CNF", accented);
    dir.write("TUKLOG.12", testing_configs::log_2_ports);
    // Both runs say one generation time, whichever second each falls in.
    const ProgramResult r = testing_support::run_to_files(VARELKO_BIN, {"--html", "--json", "TUKLOG.12"}, dir.path(),
                                                          {env, "SOURCE_DATE_EPOCH=1801443600"});
    EXPECT_EQ(r.status, 0) << env;
    std::vector<std::string> all;
    for (const std::string& name : dir.entries()) all.push_back(name + "\n" + dir.read(name));
    files.push_back(all);
  }
  ASSERT_EQ(files[0].size(), 7u);  // LOG.@, LOG.A, LOG.T, LOG.html, LOG.json and the inputs
  EXPECT_EQ(files[0], files[1]);
}

// The usage error and the help in the locale's form too.
TEST(LocaleOutput, UsageTextsFollowTheLocale) {
  TempDir dir;
  for (const bool utf8 : {false, true}) {
    const std::string env = utf8 ? "LANG=C.UTF-8" : "LANG=C";
    const ProgramResult bad = testing_support::run_program(VARELKO_BIN, {"-x"}, dir.path(), "", {env});
    EXPECT_EQ(bad.status, 64);
    const std::string first = utf8 ? "varelko : option inconnue \xC2\xAB -x \xC2\xBB\n" : "varelko : option inconnue \xAE -x \xAF\n";
    EXPECT_EQ(bad.err.substr(0, first.size()), first);
    const ProgramResult help = testing_support::run_to_files(VARELKO_BIN, {"--help"}, dir.path(), {env});
    EXPECT_NE(help.out.find(utf8 ? "num\xC3\xA9ro" : "num\x82ro"), std::string::npos) << help.out;
  }
}

}  // namespace
