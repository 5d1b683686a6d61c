// LOG.json against the text reports of the same run: for the fixtures, the sample week,
// a hostile configuration and log, and generated logs of every shape (overflow rows, cut
// fields), LOG.json is read back into report models by the program's own reader, and the
// text report of each model must be the very file the run wrote. Every figure the text
// shows must so be in the data, and a number the text cuts to its field must be the one
// it was cut from.

#include <gtest/gtest.h>

#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "logbook_reading.h"
#include "report/model.h"
#include "report/report.h"
#include "test_support.h"

namespace {

using testing_support::ProgramResult;
using testing_support::report_lines;
using testing_support::run_program;
using testing_support::TempDir;
using vk::ReportModel;

// The text report of a model, as the program writes it, in a directory of its own.
std::string text_of(const ReportModel& m) {
  TempDir dir;
  {
    const testing_support::InDirectory in_dir(dir.path());
    vk::write_text_report(m);
  }
  return dir.read(m.file);
}

// A report rendered from its model read back, against the file the run wrote: the same
// bytes (the lines told apart when they are not).
void check_report(const ReportModel& m, const std::string& report) {
  SCOPED_TRACE(m.file);
  const std::string rendered = text_of(m);
  if (rendered == report) return;
  const std::vector<std::string> expected = report_lines(report);
  const std::vector<std::string> got = report_lines(rendered);
  for (std::size_t i = 0; i < std::min(expected.size(), got.size()); ++i) {
    EXPECT_EQ(got[i], expected[i]) << "line " << i + 1;
  }
  EXPECT_EQ(got.size(), expected.size());
  ADD_FAILURE() << "the rendered report differs from the run's";
}

struct Week {
  TempDir dir;
  vk::Logbook book;
  std::vector<std::string> report_files;
};

// Every run of these tests: the log last written on 2027-02-01 at 00:00 UTC, read in UTC,
// and the outputs said to be made an hour later.
constexpr long log_written = 1801440000;
const std::string source_date_epoch = "SOURCE_DATE_EPOCH=1801443600";
const std::string generated = "2027-02-01T01:00:00Z";

// Runs VARELKO --json (and --html) in dir on the log and reads LOG.json back.
void run_week(Week& w, const std::string& log_name) {
  const struct timeval times[2] = {{log_written, 0}, {log_written, 0}};
  ASSERT_EQ(utimes((w.dir.path() + "/" + log_name).c_str(), times), 0);
  const ProgramResult r =
      run_program(VARELKO_BIN, {"--json", "--html", log_name}, w.dir.path(), "", {source_date_epoch, "TZ=UTC0"});
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_EQ(r.err, "");
  ASSERT_TRUE(w.dir.exists("LOG.json"));
  ASSERT_TRUE(w.dir.exists("LOG.html"));
  try {
    w.book = vk::read_logbook(w.dir.read("LOG.json"));
  } catch (const vk::LogbookFault& f) {
    FAIL() << "LOG.json refused: " << f.cause;
  }
  for (const std::string& name : w.dir.entries()) {
    if (name.rfind("LOG.", 0) == 0 && name != "LOG.json" && name != "LOG.html") w.report_files.push_back(name);
  }
}

// Each day of a grid in log order, with its year: the "DD-MM" of its date, and each one
// later than the one before (a log runs forward, across New Year too); the overflow row
// has none.
void check_days_with_year(const vk::GridFigures& grid, const std::string& first, const std::string& last) {
  std::string before;
  for (const vk::DayFigures& day : grid.days) {
    if (day.overflow) {
      EXPECT_EQ(day.iso_date, "");
      EXPECT_EQ(day.date, "");
      continue;
    }
    ASSERT_EQ(day.iso_date.size(), 10u) << day.iso_date;
    EXPECT_EQ(day.iso_date.substr(8, 2) + "-" + day.iso_date.substr(5, 2), day.date);
    if (before.empty()) {
      EXPECT_EQ(day.iso_date, first);
    } else {
      EXPECT_LT(before, day.iso_date);
    }
    before = day.iso_date;
  }
  EXPECT_EQ(before, last);
}

void check_week(const Week& w, const std::string& log_name, const std::string& first, const std::string& last) {
  const vk::LogbookHeading& h = w.book.heading;
  EXPECT_EQ(h.generated, generated);
  EXPECT_EQ(h.program.rfind("VARELKO ", 0), 0u);
  EXPECT_EQ(h.log_name, log_name);
  const std::vector<ReportModel>& reports = w.book.reports;
  ASSERT_EQ(reports.size(), w.report_files.size());
  // In the order the files were written: the ports in order, LOG.T last.
  for (std::size_t i = 0; i + 1 < reports.size(); ++i) {
    EXPECT_NE(reports[i].file, "LOG.T");
    if (i > 0) {
      EXPECT_LT(std::string("@ABCDEFGH").find(reports[i - 1].port), std::string("@ABCDEFGH").find(reports[i].port));
    }
  }
  EXPECT_EQ(reports.back().file, "LOG.T");
  for (const ReportModel& m : reports) {
    SCOPED_TRACE(m.file);
    EXPECT_EQ(m.first_day, first.substr(8, 2) + "-" + first.substr(5, 2));
    EXPECT_EQ(m.last_day, last.substr(8, 2) + "-" + last.substr(5, 2));
    EXPECT_EQ(m.first_date, first);
    EXPECT_EQ(m.last_date, last);
    check_days_with_year(m.connections, first, last);
    check_days_with_year(m.forwards, first, last);
    check_report(m, w.dir.read(m.file));
  }
}

void copy_in(const TempDir& dir, const std::string& from, const std::vector<std::string>& names) {
  for (const std::string& n : names) dir.write(n, testing_support::read_file(from + "/" + n));
}

TEST(LogbookData, FixturesAndSampleWeek) {
  struct Case {
    std::string dir;
    std::string log;
    std::string first, last;  // the period with its year, the log written on 2027-02-01
  };
  for (const Case& c : {Case{FIXTURES_DIR "/logbook", "TUKLOG.50", "2026-12-14", "2026-12-15"},
                        Case{FIXTURES_DIR "/forward", "TUKLOG.10", "2026-03-05", "2026-03-05"},
                        Case{EXAMPLES_DIR, "TUKLOG.51", "2026-12-14", "2026-12-20"}}) {
    SCOPED_TRACE(c.dir);
    Week w;
    copy_in(w.dir, c.dir, {"LOGTUK.CNF", c.log});
    run_week(w, c.log);
    if (HasFatalFailure()) return;
    check_week(w, c.log, c.first, c.last);
  }
}

// A log copied without its date (here on 2027-02-01, which would make its December
// days of 2026) and given its year: every date of LOG.json and LOG.html is of that year.
TEST(LogbookData, AGivenYearDatesALogCopiedWithoutItsDate) {
  Week w;
  copy_in(w.dir, EXAMPLES_DIR, {"LOGTUK.CNF", "TUKLOG.51"});
  const struct timeval times[2] = {{log_written, 0}, {log_written, 0}};
  ASSERT_EQ(utimes(w.dir.file("TUKLOG.51").c_str(), times), 0);
  const ProgramResult r = run_program(VARELKO_BIN, {"--json", "--year", "2025", "--html", "TUKLOG.51"}, w.dir.path(),
                                      "", {source_date_epoch, "TZ=UTC0"});
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_EQ(r.err, "");
  w.book = vk::read_logbook(w.dir.read("LOG.json"));
  for (const std::string& name : w.dir.entries()) {
    if (name.rfind("LOG.", 0) == 0 && name != "LOG.json" && name != "LOG.html") w.report_files.push_back(name);
  }
  check_week(w, "TUKLOG.51", "2025-12-14", "2025-12-20");
  const std::string page = w.dir.read("LOG.html");
  EXPECT_NE(page.find("14/12/2025"), std::string::npos);
  EXPECT_NE(page.find("20/12/2025"), std::string::npos);
  EXPECT_EQ(page.find("/2026"), std::string::npos);
}

// Generates a log with loggen in the week's directory.
void generate_log(const Week& w, const std::vector<std::string>& shape, const std::string& name) {
  std::vector<std::string> args{"log"};
  args.insert(args.end(), shape.begin(), shape.end());
  args.insert(args.end(), {"-o", name});
  const ProgramResult made = run_program(LOGGEN_BIN, args, w.dir.path());
  ASSERT_EQ(made.status, 0) << made.err;
}

// Generated logs of several shapes: the usual week on nine ports; more call signs,
// days and stations than the tables hold; one busy day whose hourly cells are cut to
// their fields.
TEST(LogbookData, GeneratedLogsOfEveryShape) {
  const std::string config =
      "Q9BBS\r\nConsole,Clavier\r\nVHF,144.650 MHz\r\nUHF,430\r\nHF,14.105\r\nP4,quatre\r\nP5,cinq\r\n"
      "P6,six\r\nP7,sept\r\nP8,huit\r\nOUI\r\n";
  struct Shape {
    std::vector<std::string> args;
    bool overflowing;  // more call signs, days and stations than the tables hold
    bool busy;         // an hour of 1000 connections or more
    std::string first, last;  // the period with its year (the 36th day last when the days overflow)
  };
  const std::vector<Shape> shapes = {
      {{"--lines", "20000", "--seed", "3"}, false, false, "2026-12-14", "2026-12-20"},
      {{"--lines", "60000", "--seed", "4", "--calls", "420", "--days", "40", "--stations", "48"}, true, false,
       "2026-12-14", "2027-01-18"},
      {{"--lines", "200000", "--seed", "5", "--calls", "60", "--days", "1", "--ports", "A"}, false, true, "2026-12-14",
       "2026-12-14"},
  };
  for (const auto& [shape, overflowing, busy, first, last] : shapes) {
    std::string name;
    for (const std::string& s : shape) name += s + " ";
    SCOPED_TRACE(name);
    Week w;
    generate_log(w, shape, "TUKLOG.12");
    if (HasFatalFailure()) return;
    w.dir.write("LOGTUK.CNF", config);
    run_week(w, "TUKLOG.12");
    if (HasFatalFailure()) return;
    check_week(w, "TUKLOG.12", first, last);
    const ReportModel& t = w.book.reports.back();
    if (overflowing) {
      // Every overflow row is there and flagged.
      EXPECT_TRUE(t.days_overflowed && t.users_overflowed && t.stations_overflowed);
      EXPECT_TRUE(t.connections.days.back().overflow);
      EXPECT_EQ(t.connections.days.back().label, "99");
      EXPECT_EQ(t.user_rows.back().call_sign, "Autres");
      EXPECT_TRUE(t.user_rows.back().overflow);
      EXPECT_EQ(t.stations.back().call_sign, "Autres");
      EXPECT_TRUE(t.stations.back().overflow);
    }
    if (busy) {
      // At least one hour of the day holds 1000 connections or more, cut in its row.
      const std::uint16_t* hours = t.connections.days[0].hours;
      EXPECT_GE(*std::max_element(hours, hours + 24), 1000);
    }
  }
}

// Texts with every kind of byte the data must give back: control bytes, 0x7F and 0xFF in
// the BBS's call, the ports' names and labels and the call signs, ahead of a log that
// fills every overflow row.
TEST(LogbookData, HostileTextsAndOverflowRows) {
  Week w;
  generate_log(w, {"--lines", "60000", "--seed", "4", "--calls", "420", "--days", "40", "--stations", "48"},
               "generated");
  if (HasFatalFailure()) return;
  w.dir.write("LOGTUK.CNF",
              std::string("Q9\x01\xFF" "B\r\nCon\x1bsole,Cl\x7F" "a\xFFvier\r\nV\x02HF,\xFF\x82t\x8A\r\n"
                          "UHF,430\r\nHF,14.105\r\nP4,quatre\r\nP5,cinq\r\nP6,six\r\nP7,sept\r\nP8,huit\r\nOUI\r\n"));
  const std::string hostile_lines =
      std::string("121400000101CA Q1\x01\xFF\x7F-1\r\n"
                  "121400010101XB Q1\x01\xFF\x7F\r\n"
                  "121400020102CB \xFFQ2\x1b-2\r\n"
                  "121400030102M> 12345 [800] Bu\x7Fl\r\n"
                  "121400040102XD \xFFQ2\x1b\r\n");
  w.dir.write("TUKLOG.12", hostile_lines + w.dir.read("generated"));
  run_week(w, "TUKLOG.12");
  if (HasFatalFailure()) return;
  check_week(w, "TUKLOG.12", "2026-12-14", "2027-01-18");
  EXPECT_EQ(w.book.heading.bbs_call, std::string("Q9\x01\xFF" "B"));
  const ReportModel& t = w.book.reports.back();
  EXPECT_TRUE(t.days_overflowed && t.users_overflowed && t.stations_overflowed);
  bool met = false;
  for (const vk::UserFigures& u : t.user_rows) met = met || u.call_sign == std::string("Q1\x01\xFF\x7F");
  EXPECT_TRUE(met);
}

// Memory running out at any point of a run with --history on a week large enough that
// LOG.json takes a fair share of the memory: from the lowest limit of address space that
// lets the run through, down in steps, every run ends with 0, or with error 12 on the
// file it was reading or writing then, told on the screen and on standard error, until
// the limit no longer lets the program start (which happens below the first file it
// reads, LOGTUK.CNF).
TEST(LogbookData, MemoryRunningOutAnywhereInARunWithTheHistoryIsError12) {
  if (testing_support::under_sanitizer) GTEST_SKIP() << "the sanitizers need more address space than the limits tried";
  Week w;
  generate_log(w, {"--lines", "20000", "--seed", "3"}, "TUKLOG.51");
  if (HasFatalFailure()) return;
  const std::string log = w.dir.read("TUKLOG.51");
  const std::string config = testing_support::read_file(EXAMPLES_DIR "/LOGTUK.CNF");
  auto run_limited = [&](long kib) {
    TempDir dir;
    dir.write("LOGTUK.CNF", config);
    dir.write("TUKLOG.51", log);
    // The log just written is of a week long past: its year is given.
    return run_program("/bin/sh",
                       {"-c", "ulimit -v " + std::to_string(kib) + " && exec \"$0\" --year 2026 --history h TUKLOG.51",
                        VARELKO_BIN},
                       dir.path(), "", {"TZ=UTC0"});
  };
  long fails = 1024, passes = 1L << 22;
  ASSERT_EQ(run_limited(passes).status, 0) << "4 GiB of address space let the run through";
  while (passes - fails > 16) {
    const long mid = (fails + passes) / 2;
    (run_limited(mid).status == 0 ? passes : fails) = mid;
  }
  const std::string head = "varelko : ", tail = " : m\x82moire insuffisante\n";
  std::set<std::string> named;
  for (long kib = passes;; kib -= 16) {
    SCOPED_TRACE("limit " + std::to_string(kib) + " KiB");
    ASSERT_GT(kib, 0);
    const ProgramResult r = run_limited(kib);
    if (r.status == 0) {
      EXPECT_EQ(r.err, "");
      continue;
    }
    if (r.status != 12) {
      // The program could not start: its libraries or the language's run time found no
      // room. Every limit above let it read its configuration at least.
      EXPECT_TRUE(r.status == 127 || r.status == 128 + SIGABRT) << r.status << " " << r.err;
      EXPECT_EQ(named.count("LOGTUK.CNF"), 1u) << "the run ended with " << r.status << " past its start: " << r.err;
      break;
    }
    ASSERT_GT(r.err.size(), head.size() + tail.size()) << r.err;
    ASSERT_EQ(r.err.substr(0, head.size()), head) << r.err;
    ASSERT_EQ(r.err.substr(r.err.size() - tail.size()), tail) << r.err;
    const std::string file = r.err.substr(head.size(), r.err.size() - head.size() - tail.size());
    named.insert(file);
    EXPECT_NE(r.out.find(" Erreur d entree/sortie 12 sur le fichier " + file + " : m\x82moire insuffisante.\n"
                         " Programme arr\x88t\x82.\n"),
              std::string::npos)
        << r.out;
  }
  // The run met the limit in its reports and in the history too.
  EXPECT_GE(named.size(), 3u);
  bool in_history = false;
  for (const std::string& n : named) in_history = in_history || n.rfind("h", 0) == 0;
  EXPECT_TRUE(in_history);
}

}  // namespace
