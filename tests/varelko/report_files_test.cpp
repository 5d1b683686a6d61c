// The report files of whole runs over small logs, compared byte for byte with reports
// worked out by hand from the layout rules (tests/fixtures/<name>/LOG.*), and what a
// report file that cannot be created or written does to the run.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "test_support.h"

namespace {

using testing_support::ProgramResult;
using testing_support::read_file;
using testing_support::run_program;
using testing_support::TempDir;

const std::string fixtures = FIXTURES_DIR;

struct Fixture {
  const char* name;
  const char* log;
};

std::string fixture_file(const Fixture& f, const std::string& file) {
  return read_file(fixtures + "/" + f.name + "/" + file);
}

// A run directory holding the fixture's configuration and log.
void set_up_run(const TempDir& dir, const Fixture& f) {
  dir.write("LOGTUK.CNF", fixture_file(f, "LOGTUK.CNF"));
  dir.write(f.log, fixture_file(f, f.log));
}

// Every line ends with CR LF, none is empty and none is longer than 79 characters.
void expect_report_lines(const std::string& report, const std::string& name) {
  ASSERT_FALSE(report.empty()) << name;
  const std::vector<std::string> lines = testing_support::report_lines(report);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    EXPECT_LE(line.size(), 79u) << name << " line " << i + 1 << ": " << line;
    EXPECT_FALSE(line.empty()) << name << " line " << i + 1;
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << name << " line " << i + 1;
  }
}

class FixtureReports : public ::testing::TestWithParam<Fixture> {};

TEST_P(FixtureReports, EqualTheHandWorkedFiles) {
  const Fixture& f = GetParam();
  TempDir dir;
  set_up_run(dir, f);
  // A report left by an earlier run, longer than the new one, is replaced whole.
  dir.write("LOG.A", std::string(20000, 'x'));
  ProgramResult r = run_program(VARELKO_BIN, {f.log}, dir.path());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.err, "");
  for (const char* report : {"LOG.@", "LOG.A", "LOG.T"}) {
    SCOPED_TRACE(report);
    std::string expected = fixture_file(GetParam(), report);
    ASSERT_FALSE(expected.empty());
    std::string got = dir.read(report);
    EXPECT_EQ(got, expected);
    expect_report_lines(got, report);
  }
  EXPECT_FALSE(dir.exists("LOG.B"));
}

std::string without_carriage_returns(std::string bytes) {
  std::string out;
  for (char c : bytes) {
    if (c != '\r') out.push_back(c);
  }
  return out;
}

// The same BBS directory saved by Unix tools (the configuration and the log with line
// feeds alone) shows the same screen and writes the same reports, byte for byte.
TEST_P(FixtureReports, UnixTwinGivesTheSameScreenAndReports) {
  const Fixture& f = GetParam();
  TempDir dos;
  set_up_run(dos, f);
  TempDir unix_dir;
  unix_dir.write("LOGTUK.CNF", without_carriage_returns(fixture_file(f, "LOGTUK.CNF")));
  unix_dir.write(f.log, without_carriage_returns(fixture_file(f, f.log)));
  ASSERT_EQ(unix_dir.read(f.log).find('\r'), std::string::npos);
  const ProgramResult d = run_program(VARELKO_BIN, {f.log}, dos.path());
  const ProgramResult u = run_program(VARELKO_BIN, {f.log}, unix_dir.path());
  EXPECT_EQ(u.status, 0) << u.out;
  EXPECT_EQ(u.err, "");
  EXPECT_EQ(u.out, d.out);
  EXPECT_EQ(unix_dir.entries(), dos.entries());
  for (const char* report : {"LOG.@", "LOG.A", "LOG.T"}) {
    SCOPED_TRACE(report);
    EXPECT_EQ(unix_dir.read(report), fixture_file(f, report));
  }
}

// logbook: ports @ and A, a session past midnight, a forced disconnection, a kill,
// file-area and YAPP events, an SQ line and a session still open at the end.
// forward: two neighbouring BBSs forwarding on port A both ways, a refused message, a
// reverse forward, sizes with blanks before the number and a bad size.
INSTANTIATE_TEST_SUITE_P(Logs, FixtureReports,
                         ::testing::Values(Fixture{"logbook", "TUKLOG.50"},
                                           Fixture{"forward", "TUKLOG.10"}),
                         [](const ::testing::TestParamInfo<Fixture>& param_info) {
                           return std::string(param_info.param.name);
                         });

// What the console shows for a report that could not be made.
std::string io_failure_line(int error_number, const std::string& description) {
  return " Erreur d entree/sortie " + std::to_string(error_number) +
         " sur le fichier LOG.A : " + description + ".\n";
}

// The run stops at LOG.A with the failure's number as its status; LOG.@, written
// before, is complete, and no later report is written.
void expect_stopped_at_log_a(const TempDir& dir, const ProgramResult& r, int error_number,
                             const std::string& description) {
  const Fixture f{"logbook", "TUKLOG.50"};
  EXPECT_EQ(r.status, error_number);
  EXPECT_EQ(r.err, "varelko : LOG.A : " + description + "\n");
  EXPECT_NE(r.out.find(io_failure_line(error_number, description)), std::string::npos) << r.out;
  // The final screen ends with the stop line (its trailing blank trimmed).
  const std::string stopped = " Programme arr\x88t\x82.\n";
  ASSERT_GE(r.out.size(), stopped.size());
  EXPECT_EQ(r.out.substr(r.out.size() - stopped.size()), stopped) << r.out;
  EXPECT_EQ(dir.read("LOG.@"), fixture_file(f, "LOG.@"));
  EXPECT_FALSE(dir.exists("LOG.T"));
  EXPECT_EQ(r.out.find("LOG.T"), std::string::npos);
}

TEST(ReportFailure, ReportThatCannotBeCreated) {
  TempDir dir;
  set_up_run(dir, {"logbook", "TUKLOG.50"});
  ASSERT_EQ(::mkdir(dir.file("LOG.A").c_str(), 0755), 0);
  ProgramResult r = run_program(VARELKO_BIN, {"TUKLOG.50"}, dir.path());
  expect_stopped_at_log_a(dir, r, EISDIR, "c'est un r\x82pertoire");
}

// A link at a report's name, even to a device that refuses every write, is replaced by
// the report: the device is never opened. (A disk that fills up is the fault walk's.)
TEST(ReportFailure, LinkToAFullDeviceIsReplacedNotFollowed) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  const Fixture f{"logbook", "TUKLOG.50"};
  TempDir dir;
  set_up_run(dir, f);
  ASSERT_EQ(::symlink("/dev/full", dir.file("LOG.A").c_str()), 0);
  ProgramResult r = run_program(VARELKO_BIN, {"TUKLOG.50"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.err, "");
  struct stat st {};
  ASSERT_EQ(::lstat(dir.file("LOG.A").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(dir.read("LOG.A"), fixture_file(f, "LOG.A"));
}

}  // namespace
