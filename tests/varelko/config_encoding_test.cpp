// LOGTUK.CNF saved in UTF-8, as a Linux editor saves it, is read as the code page 437
// text it stands for: every output of the run is byte for byte that of the code page
// 437 file. Any other file is read byte for byte, as the BBS wrote it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "configs.h"
#include "test_support.h"

namespace {

using testing_support::ProgramResult;
using testing_support::run_program;
using testing_support::TempDir;
using testing_configs::log_2_ports;

// Everything a run writes, standard output and error included.
std::vector<std::string> outputs(const std::string& config) {
  TempDir dir;
  dir.write("LOGTUK.CNF", config);
  dir.write("TUKLOG.12", log_2_ports);
  // The time the outputs were made is the same in every run, so that two runs compare.
  const ProgramResult r =
      run_program(VARELKO_BIN, {"--html", "--json", "TUKLOG.12"}, dir.path(), "", {"SOURCE_DATE_EPOCH=1801443600"});
  std::vector<std::string> all{std::to_string(r.status), r.out, r.err};
  for (const std::string& name : dir.entries()) {
    if (name != "LOGTUK.CNF") all.push_back(name + "\n" + dir.read(name));
  }
  return all;
}

// The code page 437 file: "Réseau 2 m" (ten characters) as the label of port A, "Bâle"
// as its name, "Clé" for the console; 0x82 e acute, 0x83 a circumflex.
const std::string cp437_config = "Q1BBS\r\nCl\x82,Clavier\r\nB\x83le,R\x82seau 2 m\r\n***\r\nOUI\r\n";

TEST(ConfigEncoding, Utf8GivesTheBytesOfTheCodePage437File) {
  const std::vector<std::string> expected = outputs(cp437_config);
  ASSERT_EQ(expected[0], "0") << expected[1];
  // The label keeps its ten characters, the last one included.
  ASSERT_NE(expected[1].find("Port B\x83le enregistr\x82" "e (LOG.A)."), std::string::npos) << expected[1];
  struct Case {
    const char* name;
    std::string config;
  };
  const Case cases[] = {
      {"Utf8", "Q1BBS\r\nCl\xC3\xA9,Clavier\r\nB\xC3\xA2le,R\xC3\xA9seau 2 m\r\n***\r\nOUI\r\n"},
      // Unix line ends: the lines are told apart after the text is converted.
      {"Utf8UnixLineEnds", "Q1BBS\nCl\xC3\xA9,Clavier\nB\xC3\xA2le,R\xC3\xA9seau 2 m\n***\nOUI\n"},
      // A mark of UTF-8 at its head goes too.
      {"Utf8WithItsMark", "\xEF\xBB\xBFQ1BBS\r\nCl\xC3\xA9,Clavier\r\nB\xC3\xA2le,R\xC3\xA9seau 2 m\r\n***\r\nOUI\r\n"},
      // What follows the first Ctrl-Z is never read, UTF-8 or not.
      {"Utf8ThenCtrlZ", "Q1BBS\r\nCl\xC3\xA9,Clavier\r\nB\xC3\xA2le,R\xC3\xA9seau 2 m\r\n***\r\nOUI\r\n\x1A\xFF\xC3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outputs(c.config), expected);
  }
  // A character code page 437 has no byte for shows as "?": here the euro sign, and the
  // glyph of a control code (a text never becomes a control byte).
  const std::vector<std::string> question = outputs("Q1BBS\r\nCl?,Clavier\r\nB?le,R\x82seau 2 m\r\n***\r\nOUI\r\n");
  EXPECT_EQ(outputs("Q1BBS\r\nCl\xE2\x82\xAC,Clavier\r\nB\xE2\x99\xAAle,R\xC3\xA9seau 2 m\r\n***\r\nOUI\r\n"), question);
}

// A file that is not all well-formed UTF-8, or holds no byte above 127, is read as it is:
// the same outputs as the file given byte for byte (its code page 437 meaning).
TEST(ConfigEncoding, AnyOtherFileIsReadAsItIs) {
  struct Case {
    const char* name;
    std::string bytes;  // of the name and label of port @, between the call sign and "***"
  };
  const Case cases[] = {
      {"CodePage437", "Cl\x82,Clavier\r\n"},
      {"Overlong", "Cl\xC1\xA9,Clavier\r\n"},
      {"Surrogate", "Cl\xED\xA0\x80,x\r\n"},
      {"PastTheLastCharacter", "Cl\xF4\x90\x80\x80,x\r\n"},
      {"LoneContinuation", "Cl\xA9\xC3\xA9,x\r\n"},
      {"CutByTheEnd", "Cl\xC3\xA9,x\r\n***\r\nOUI\r\n\xC3"},
      {"CutByCtrlZ", "Cl\xC3\xA9,x\r\n***\r\nOUI\r\n\xE2\x82\x1A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string config = "Q1BBS\r\n" + c.bytes + (c.bytes.find("***") == std::string::npos ? "***\r\nOUI\r\n" : "");
    // The bytes of the label as the console shows them: the file's own bytes.
    const std::vector<std::string> got = outputs(config);
    ASSERT_EQ(got[0], "0") << got[1];
    const std::string name = c.bytes.substr(0, c.bytes.find(','));
    EXPECT_NE(got[1].find("Port " + name + " enregistr\x82" "e (LOG.@)."), std::string::npos) << got[1];
  }
}

}  // namespace
