// The command line taken apart: options anywhere until "--", long options by a prefix or
// with "=value", the log name, and each misuse of an option.

#include <gtest/gtest.h>

#include <cstdlib>

#include <optional>
#include <string>
#include <vector>

#include "platform/terminal.h"
#include "run/command_line.h"

namespace {

struct Case {
  std::vector<const char*> args;
  bool html, json;
  std::optional<std::string> history;
  std::optional<int> year;
  bool help, version;
  std::string log_word;
  std::string usage_error;
};

TEST(CommandLineParse, OptionsAnywhereUntilTheirEnd) {
  const std::string unknown = "varelko : option inconnue \xAE ";
  const std::string ambiguous = "varelko : option ambigu\x89 \xAE ";
  const std::string missing = "varelko : il manque l'argument de \xAE ";
  const std::string bad_year = "varelko : ann\x82" "e incorrecte \xAE ";
  const Case cases[] = {
      {{}, false, false, {}, {}, false, false, "", ""},
      {{"tuklog.12"}, false, false, {}, {}, false, false, "tuklog.12", ""},
      {{"tuklog.12", "--json", "--html"}, true, true, {}, {}, false, false, "tuklog.12", ""},
      // Blank words are passed over; blanks around a word are not part of it; the
      // second word that is no option is ignored.
      {{"", " \t", " tuklog.12 ", "TUKLOG.13"}, false, false, {}, {}, false, false, "tuklog.12", ""},
      // --history takes the next argument, or its value after "=", and asks for both files.
      {{"--history", "/srv/semaines", "TUKLOG.12"}, true, true, "/srv/semaines", {}, false, false, "TUKLOG.12", ""},
      {{"--history=arch"}, true, true, "arch", {}, false, false, "", ""},
      {{"--history", "a", "--history", "b", "x"}, true, true, "b", {}, false, false, "x", ""},
      // An unambiguous prefix stands for its option.
      {{"--hi", "arch", "--ht", "--j", "--he", "--ver"}, true, true, "arch", {}, true, true, "", ""},
      {{"--year", "2025", "TUKLOG.45"}, false, false, {}, 2025, false, false, "TUKLOG.45", ""},
      {{"--year=1980", "--y", "2099", "TUKLOG.01"}, false, false, {}, 2099, false, false, "TUKLOG.01", ""},
      // Without a log name the year is ignored, whatever its value.
      {{"--year=1980", "--y", "2099"}, false, false, {}, {}, false, false, "", ""},
      // "--" ends the options: what follows is no option, "--" and "/?" among it.
      {{"--", "-x", "--html"}, false, false, {}, {}, false, false, "-x", ""},
      {{"--json", "--", "--", "/?"}, false, true, {}, {}, false, false, "--", ""},
      {{"/?"}, false, false, {}, {}, true, false, "", ""},
      {{"TUKLOG.12", "-h", "--version"}, false, false, {}, {}, true, true, "TUKLOG.12", ""},
      {{"--help"}, false, false, {}, {}, true, false, "", ""},
      {{"--version"}, false, false, {}, {}, false, true, "", ""},
      // Each misuse, the first of them, quoted as typed less its blanks; the options
      // before it are taken, none after.
      {{"-x", "--y"}, false, false, {}, {}, false, false, "", unknown + "-x \xAF"},
      {{"--HTML"}, false, false, {}, {}, false, false, "", unknown + "--HTML \xAF"},
      {{"--xml=1"}, false, false, {}, {}, false, false, "", unknown + "--xml=1 \xAF"},
      {{"-"}, false, false, {}, {}, false, false, "", unknown + "- \xAF"},
      {{"-hx", "--version"}, false, false, {}, {}, true, false, "", unknown + "-hx \xAF"},
      {{"--h"}, false, false, {}, {}, false, false, "", ambiguous + "--h \xAF"},
      {{"--html=1", "TUKLOG.12"}, true, false, {}, {}, false, false, "",
       "varelko : l'option \xAE --html \xAF ne prend pas d'argument"},
      {{"--ve=x"}, false, false, {}, {}, false, false, "", "varelko : l'option \xAE --ve \xAF ne prend pas d'argument"},
      {{"--history"}, false, false, {}, {}, false, false, "", missing + "--history \xAF"},
      {{"--history", "\t", "TUKLOG.12"}, false, false, {}, {}, false, false, "", missing + "--history \xAF"},
      {{"--history="}, false, false, {}, {}, false, false, "", missing + "--history \xAF"},
      {{"TUKLOG.12", "--history", "--html"}, false, false, {}, {}, false, false, "TUKLOG.12", missing + "--history \xAF"},
      {{"--hist", "-"}, false, false, {}, {}, false, false, "", missing + "--hist \xAF"},
      {{"--year"}, false, false, {}, {}, false, false, "", missing + "--year \xAF"},
      {{"--year", "-2025"}, false, false, {}, {}, false, false, "", missing + "--year \xAF"},
      {{"--year", "1979", "TUKLOG.12"}, false, false, {}, {}, false, false, "TUKLOG.12", bad_year + "1979 \xAF"},
      {{"--year", "1979"}, false, false, {}, {}, false, false, "", ""},
      {{"--year=2100", "TUKLOG.12"}, false, false, {}, {}, false, false, "TUKLOG.12", bad_year + "2100 \xAF"},
      {{"TUKLOG.12", "--year", "20x5"}, false, false, {}, {}, false, false, "TUKLOG.12", bad_year + "20x5 \xAF"},
      {{"--year", "02025", "TUKLOG.12"}, false, false, {}, {}, false, false, "TUKLOG.12", bad_year + "02025 \xAF"},
      // Four figures and nothing else: a blank, a sign or a line end is no part of a year,
      // and is quoted as given.
      {{"--year", " 2025", "TUKLOG.12"}, false, false, {}, {}, false, false, "TUKLOG.12", bad_year + " 2025 \xAF"},
      {{"--year", "2025\n", "TUKLOG.12"}, false, false, {}, {}, false, false, "TUKLOG.12", bad_year + "2025\n \xAF"},
      {{"--year", "+2025", "TUKLOG.12"}, false, false, {}, {}, false, false, "TUKLOG.12", bad_year + "+2025 \xAF"},
      {{"--year=2025\t", "TUKLOG.12"}, false, false, {}, {}, false, false, "TUKLOG.12", bad_year + "2025\t \xAF"},
      {{"--year= 2025", "TUKLOG.12"}, false, false, {}, {}, false, false, "TUKLOG.12", bad_year + " 2025 \xAF"},
      // Blanks before the option's own word are not its value's.
      {{" --year=2025", "TUKLOG.12"}, false, false, {}, 2025, false, false, "TUKLOG.12", ""},
  };
  // The convention is the same whatever POSIXLY_CORRECT says.
  for (const bool posix : {false, true}) {
    if (posix) ::setenv("POSIXLY_CORRECT", "1", 1);
    for (const Case& c : cases) {
      std::string trace = posix ? "POSIXLY_CORRECT " : "";
      for (const char* a : c.args) trace += std::string("[") + a + "]";
      SCOPED_TRACE(trace);
      const vk::Options o = vk::parse_command_line(static_cast<int>(c.args.size()), c.args.data());
      // The line for standard error: the text of the case, its control bytes shown as "?".
      EXPECT_EQ(o.usage_error, c.usage_error.empty() ? "" : platform::error_line(c.usage_error));
      if (!c.usage_error.empty()) continue;
      EXPECT_EQ(o.html, c.html);
      EXPECT_EQ(o.json, c.json);
      EXPECT_EQ(o.history_dir, c.history);
      EXPECT_EQ(o.year, c.year);
      EXPECT_EQ(o.help, c.help);
      EXPECT_EQ(o.version, c.version);
      EXPECT_EQ(o.log_word, c.log_word);
    }
  }
  ::unsetenv("POSIXLY_CORRECT");
}

// The history's own commands: each needs --history and excludes the others; --import
// takes every log named, in order, and --year for them; --list and --remove take none.
TEST(CommandLineParse, TheHistorysCommandsAndTheirMisuses) {
  using Mode = vk::Options::Mode;
  struct ModeCase {
    std::vector<const char*> args;
    Mode mode;
    std::vector<std::string> logs;
    std::string date;
    std::optional<int> year;
    std::string usage_error;
  };
  const std::string start = "varelko : ";
  const ModeCase cases[] = {
      {{"--history", "h", "--import", "t.45", "T.46", "--year", "2025", "t.44"}, Mode::import,
       {"t.45", "T.46", "t.44"}, "", 2025, ""},
      {{"--import", "--history=h", "--", "-t.45"}, Mode::import, {"-t.45"}, "", {}, ""},
      {{"--list", "--history", "h", "--year", "2025"}, Mode::list, {}, "", {}, ""},
      {{"--history", "h", "--remove", "2026-12-14"}, Mode::remove, {}, "2026-12-14", {}, ""},
      {{"--history", "h", "--remove=2026-12-14"}, Mode::remove, {}, "2026-12-14", {}, ""},
      {{"--import", "t.45"}, Mode::import, {}, "", {}, start + "--import demande --history"},
      {{"--list"}, Mode::list, {}, "", {}, start + "--list demande --history"},
      {{"--history", "h", "--import"}, Mode::import, {}, "", {}, start + "il manque le nom du journal"},
      {{"--history", "h", "--list", "TUKLOG.51"}, Mode::list, {}, "", {}, start + "--list et --remove ne prennent pas de nom de journal"},
      {{"--history", "h", "--remove", "2026-12-14", "TUKLOG.51"}, Mode::remove, {}, "", {},
       start + "--list et --remove ne prennent pas de nom de journal"},
      {{"--history", "h", "--list", "--import", "t.45"}, Mode::import, {}, "", {}, start + "--import, --list et --remove s'excluent"},
      {{"--history", "h", "--list", "--remove", "2026-12-14"}, Mode::remove, {}, "", {},
       start + "--import, --list et --remove s'excluent"},
      {{"--history", "h", "--remove", "2026-02-29"}, Mode::remove, {}, "", {}, start + "date incorrecte \xAE 2026-02-29 \xAF"},
      {{"--history", "h", "--remove", "14/12/2026"}, Mode::remove, {}, "", {}, start + "date incorrecte \xAE 14/12/2026 \xAF"},
      {{"--history", "h", "--remove", "-2026-12-14"}, Mode::remove, {}, "", {},
       start + "il manque l'argument de \xAE --remove \xAF"},
      {{"--history", "h", "--import", "t.45", "--year", "2100"}, Mode::import, {}, "", {},
       start + "ann\x82" "e incorrecte \xAE 2100 \xAF"},
  };
  for (const ModeCase& c : cases) {
    std::string trace;
    for (const char* a : c.args) trace += std::string("[") + a + "]";
    SCOPED_TRACE(trace);
    const vk::Options o = vk::parse_command_line(static_cast<int>(c.args.size()), c.args.data());
    EXPECT_EQ(o.usage_error, c.usage_error.empty() ? "" : platform::error_line(c.usage_error));
    if (!c.usage_error.empty()) continue;
    EXPECT_EQ(o.mode, c.mode);
    if (c.mode == Mode::import) {
      EXPECT_EQ(o.log_words, c.logs);
    }
    EXPECT_EQ(o.remove_date, c.date);
    EXPECT_EQ(o.year, c.year);
  }
}

TEST(CommandLineParse, LogNameNormalised) {
  const std::pair<const char*, const char*> cases[] = {
      {"tuklog.12", "TUKLOG.12"},
      {"tuklog.1234", "TUKLOG.123"},
      {"./logs/tuklog.1234", "./logs/TUKLOG.123"},
      {"..\\tuklog.12", "..\\T"},
      {"logs.d/a", "logs.d/A"},  // the directory part stays as typed
      {"-x", "-X"},
  };
  for (const auto& [word, name] : cases) EXPECT_EQ(vk::normalise_log_name(word), name) << word;
}

}  // namespace
