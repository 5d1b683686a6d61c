// The command line taken apart: options anywhere until "--", long options by a prefix or
// with "=value", the log name, and each misuse of an option.

#include <gtest/gtest.h>

#include <cstdlib>

#include <optional>
#include <string>
#include <vector>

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
      EXPECT_EQ(o.usage_error, c.usage_error);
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
