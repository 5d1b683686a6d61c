// The program's reports against those of one pass per port (tests/reference), on many
// small logs that loggen draws to meet every rule by which a port's figures depend on
// the ports before it: every report file, LOG.json and the final screen, byte for byte.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "reference_passes.h"
#include "run/console.h"
#include "run/run.h"
#include "test_support.h"

using testing_support::InDirectory;
using testing_support::ProgramResult;
using testing_support::run_program;
using testing_support::TempDir;

namespace {

// Every port named, so that each pass has its rows on the screen (the ninth port ends
// the list, with no "***").
const std::string nine_ports =
    "Q1BBS  le BBS du club\r\n"
    "Console,Clavier\r\n"
    "VHF,144.650 MHz\r\n"
    "UHF,430 MHz\r\n"
    "HF,14.105 MHz\r\n"
    "Packet,9600\r\n"
    "Satellite, \r\n"
    "Relais,438.1\r\n"
    "Local,50 MHz\r\n"
    "Secours,28 MHz\r\n"
    "OUI\r\n";

struct Outcome {
  int status = -1;
  std::string screen;
  std::vector<std::string> names;
  std::vector<std::string> files;
};

Outcome outcome(const TempDir& dir, int status, const vk::Console& console) {
  Outcome o;
  o.status = status;
  o.screen = console.final_screen();
  for (const std::string& name : dir.entries()) {
    o.names.push_back(name);
    o.files.push_back(dir.read(name));
  }
  return o;
}

Outcome by_reference(const std::string& log) {
  TempDir dir;
  dir.write("LOGTUK.CNF", nine_ports);
  dir.write("TUKLOG.01", log);
  vk::Console console;
  const InDirectory in(dir.path());
  const int status = vk::reference::run("TUKLOG.01", console, true, false);
  return outcome(dir, status, console);
}

Outcome by_program(const std::string& log) {
  TempDir dir;
  dir.write("LOGTUK.CNF", nine_ports);
  dir.write("TUKLOG.01", log);
  vk::Console console;
  const InDirectory in(dir.path());
  const char* const args[] = {"--json", "TUKLOG.01"};
  const int status = vk::run_varelko(2, args, console);
  return outcome(dir, status, console);
}

// Each batch is drawn from its own seed; every batch together makes a few thousand logs.
class PassesDifferential : public ::testing::TestWithParam<int> {};

TEST_P(PassesDifferential, EveryReportAsOnePassPerPortMakesIt) {
  ::setenv("SOURCE_DATE_EPOCH", "1766300000", 1);
  TempDir logs;
  const std::string batch = logs.file("batch");
  const ProgramResult made = run_program(
      LOGGEN_BIN, {"passes", "--count", std::to_string(DIFFERENTIAL_LOGS), "--seed", std::to_string(GetParam()), "-o", batch},
      logs.path());
  ASSERT_EQ(made.status, 0) << made.err;
  int compared = 0;
  for (int k = 0; k < DIFFERENTIAL_LOGS; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "/%05d.LOG", k);
    const std::string log = logs.read(std::string("batch") + name);
    SCOPED_TRACE("loggen passes --seed " + std::to_string(GetParam()) + ", log" + name);
    const Outcome want = by_reference(log);
    const Outcome got = by_program(log);
    if (want.status != 0) {
      // A log without a connection on a port of the tables: both stop.
      EXPECT_NE(got.status, 0);
      continue;
    }
    ++compared;
    ASSERT_EQ(got.status, 0) << got.screen;
    EXPECT_EQ(got.screen, want.screen);
    ASSERT_EQ(got.names, want.names);
    for (std::size_t i = 0; i < want.names.size(); ++i) {
      ASSERT_EQ(got.files[i], want.files[i]) << want.names[i];
    }
  }
  // Nearly every log reads whole.
  EXPECT_GT(compared, DIFFERENTIAL_LOGS * 9 / 10);
  ::unsetenv("SOURCE_DATE_EPOCH");
}

INSTANTIATE_TEST_SUITE_P(Batches, PassesDifferential,
                         ::testing::Range(DIFFERENTIAL_FIRST, DIFFERENTIAL_FIRST + DIFFERENTIAL_BATCHES));

}  // namespace
