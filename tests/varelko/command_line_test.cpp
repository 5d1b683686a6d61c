// The command line taken apart: options anywhere until "--", the log name, and the
// lines that cannot be run.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "run/command_line.h"

namespace {

struct Case {
  std::vector<const char*> args;
  bool html, json;
  std::optional<std::string> history;
  bool help, version;
  std::string log_word;
  std::string usage_error;
};

TEST(CommandLineParse, OptionsAnywhereUntilTheirEnd) {
  const std::string unknown = "varelko : option inconnue \xAE ";
  const std::string no_dir = "varelko : il manque le nom du r\x82pertoire apr\x8As \xAE --history \xAF";
  const Case cases[] = {
      {{}, false, false, {}, false, false, "", ""},
      {{"tuklog.12"}, false, false, {}, false, false, "tuklog.12", ""},
      {{"tuklog.12", "--json", "--html"}, true, true, {}, false, false, "tuklog.12", ""},
      // Blank words are passed over; blanks around a word are not part of it; the
      // second word that is no option is ignored.
      {{"", " \t", " tuklog.12 ", "TUKLOG.13"}, false, false, {}, false, false, "tuklog.12", ""},
      // --history takes the next argument whatever it looks like, and asks for both files.
      {{"--history", "/srv/semaines", "TUKLOG.12"}, true, true, "/srv/semaines", false, false, "TUKLOG.12", ""},
      {{"TUKLOG.12", "--history", "--html"}, true, true, "--html", false, false, "TUKLOG.12", ""},
      {{"--history", "arch"}, true, true, "arch", false, false, "", ""},
      {{"--history", "a", "--history", "b", "x"}, true, true, "b", false, false, "x", ""},
      // "--" ends the options: what follows is no option, "--" among it.
      {{"--", "-x", "--html"}, false, false, {}, false, false, "-x", ""},
      {{"--json", "--", "--", "/?"}, false, true, {}, false, false, "--", ""},
      {{"/?"}, false, false, {}, true, false, "", ""},
      {{"TUKLOG.12", "-h", "--version"}, false, false, {}, true, true, "TUKLOG.12", ""},
      {{"--help"}, false, false, {}, true, false, "", ""},
      {{"--version"}, false, false, {}, false, true, "", ""},
      {{"-x", "--y"}, false, false, {}, false, false, "", unknown + "-x \xAF"},
      {{"--HTML"}, false, false, {}, false, false, "", unknown + "--HTML \xAF"},
      {{"--history"}, false, false, {}, false, false, "", no_dir},
      {{"--history", "\t"}, false, false, {}, false, false, "", no_dir},
      {{"--html=1", "TUKLOG.12"}, false, false, {}, false, false, "TUKLOG.12", unknown + "--html=1 \xAF"},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const char* a : c.args) trace += std::string("[") + a + "]";
    SCOPED_TRACE(trace);
    const vk::Options o = vk::parse_command_line(static_cast<int>(c.args.size()), c.args.data());
    EXPECT_EQ(o.html, c.html);
    EXPECT_EQ(o.json, c.json);
    EXPECT_EQ(o.history_dir, c.history);
    EXPECT_EQ(o.help, c.help);
    EXPECT_EQ(o.version, c.version);
    EXPECT_EQ(o.log_word, c.log_word);
    EXPECT_EQ(o.usage_error, c.usage_error);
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
