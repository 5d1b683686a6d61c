// Every file call of a whole run, made to fail in turn, in a directory that holds last
// week's reports: the run must stop with the status of that failure, and leave each
// report either last week's bytes (not yet replaced when the failure struck) or this
// week's complete ones (put in place before it), and no temporary file.

#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/files.h"
#include "run/console.h"
#include "run/run.h"
#include "test_support.h"

namespace vk {
namespace {

using testing_support::TempDir;

const char* config = "Q1BBS\r\nConsole,Clavier\r\nVHF,144.650 MHz\r\n***\r\nOUI\r\n";

// Enough lines that the log is read in several buffers and the reports in several writes.
std::string sample_log() {
  std::string log;
  for (int i = 0; i < 4000; ++i) {
    std::string stamp = "12" + std::to_string(10 + i % 7) + "10" + std::to_string(10 + i % 50) + "00";
    log += stamp + "01CA Q1A" + std::to_string(i % 30) + "-1 " + std::string(40, 'x') + "\r\n";
    log += stamp + "01MR 12\r\n";
    log += stamp + "01XB\r\n";
    log += stamp + "02C@ x\r\n";
  }
  return log;
}

struct Outcome {
  int status;
  std::string screen;
  std::string diagnostic;  // the line for standard error
  std::map<std::string, std::string> reports;
};

// Runs VARELKO in-process in a fresh directory holding the reports given, with the n-th
// file call failing (0: none).
Outcome run_in_fresh_dir(const std::vector<const char*>& args, const std::string& log, long failing_call,
                         std::vector<platform::CallRecord>* trace = nullptr, int error_number = 5,
                         const std::map<std::string, std::string>& reports_before = {}) {
  TempDir dir;
  dir.write("LOGTUK.CNF", config);
  dir.write("TUKLOG.12", log);
  for (const auto& [name, bytes] : reports_before) dir.write(name, bytes);
  // The same dates in every run, however long the walk takes: the log's and the outputs'.
  const struct timeval written[2] = {{1801440000, 0}, {1801440000, 0}};
  EXPECT_EQ(::utimes((dir.path() + "/TUKLOG.12").c_str(), written), 0);
  EXPECT_EQ(::setenv("SOURCE_DATE_EPOCH", "1801443600", 1), 0);
  Console console;
  Outcome out;
  {
    const testing_support::InDirectory in_dir(dir.path());
    platform::reset_calls();
    platform::record_calls(trace);
    platform::fail_at(failing_call, error_number);
    out.status = run_varelko(static_cast<int>(args.size()), args.data(), console, &out.diagnostic);
    platform::fail_at(0);
    platform::record_calls(nullptr);
    ::unsetenv("SOURCE_DATE_EPOCH");
  }
  out.screen = console.final_screen();
  for (const std::string& name : dir.entries()) {
    if (name != "LOGTUK.CNF" && name != "TUKLOG.12") out.reports[name] = dir.read(name);
  }
  return out;
}

// The reports, and with the options the page and the data written after them.
void walk_every_file_call(const std::vector<const char*>& args, std::size_t files_written) {
  const std::string log = sample_log();
  // Last week: another log, so that every report differs from this week's.
  const Outcome last_week = run_in_fresh_dir(args, log.substr(0, log.size() / 3), 0);
  ASSERT_EQ(last_week.status, 0);
  ASSERT_EQ(last_week.reports.size(), files_written);
  std::vector<platform::CallRecord> trace;
  Outcome clean = run_in_fresh_dir(args, log, 0, &trace, 5, last_week.reports);
  ASSERT_EQ(clean.status, 0);
  ASSERT_EQ(clean.reports.size(), files_written);
  for (const auto& [name, bytes] : clean.reports) ASSERT_NE(bytes, last_week.reports.at(name)) << name;
  const long total = static_cast<long>(trace.size());
  ASSERT_GT(total, 20);

  // The file each call of the clean run worked on, call by call.
  std::vector<std::string> path_of_call(trace.size());
  std::map<int, std::string> open_paths;
  for (std::size_t i = 0; i < trace.size(); ++i) {
    const platform::CallRecord& c = trace[i];
    if (c.kind == platform::CallKind::open_read || c.kind == platform::CallKind::create ||
        c.kind == platform::CallKind::lock) {
      open_paths[c.fd] = c.path;
      path_of_call[i] = c.path;
    } else if (c.fd >= 0) {
      path_of_call[i] = open_paths[c.fd];
    } else {
      path_of_call[i] = c.path;
    }
  }
  // Where each report is put in place, and the name the directory's sync stands for.
  std::map<std::string, long> renamed;
  std::string last_renamed;
  for (long i = 0; i < total; ++i) {
    const platform::CallRecord& c = trace[static_cast<std::size_t>(i)];
    if (c.kind == platform::CallKind::rename) {
      renamed[c.path] = i + 1;
      last_renamed = c.path;
    }
    if (c.kind == platform::CallKind::sync_directory) path_of_call[static_cast<std::size_t>(i)] = last_renamed;
  }
  ASSERT_EQ(renamed.size(), files_written);

  for (long n = 1; n <= total; ++n) {
    SCOPED_TRACE("failing call " + std::to_string(n) + " on " + path_of_call[static_cast<std::size_t>(n - 1)]);
    Outcome o = run_in_fresh_dir(args, log, n, nullptr, 5, last_week.reports);
    // Every failure, the opening of LOGTUK.CNF and of the log included (they are
    // there), is the failure of its file, named on the screen and on standard error.
    const std::string& file = path_of_call[static_cast<std::size_t>(n - 1)];
    EXPECT_EQ(o.status, 5);
    std::string expected = " Erreur d entree/sortie 5 sur le fichier " + file +
                           " : erreur du p\x82riph\x82rique.\n Programme arr\x88t\x82.\n";
    ASSERT_GE(o.screen.size(), expected.size());
    EXPECT_EQ(o.screen.substr(o.screen.size() - expected.size()), expected);
    EXPECT_EQ(o.diagnostic, "varelko : " + file + " : erreur du p\x82riph\x82rique\n");
    // Nothing but the reports, each whole: this week's once renamed into place before
    // the failure, last week's otherwise.
    ASSERT_EQ(o.reports.size(), files_written) << "a temporary file is left, or a report gone";
    for (const auto& [name, renamed_at] : renamed) {
      auto it = o.reports.find(name);
      ASSERT_NE(it, o.reports.end()) << name;
      const std::string& want = renamed_at < n ? clean.reports[name] : last_week.reports.at(name);
      EXPECT_EQ(it->second, want) << name << (renamed_at < n ? " not this week's" : " not last week's");
    }
  }
  std::cout << "[ walked  ] " << total << " file calls\n";
}

TEST(FaultWalk, EveryFileCallOfARun) {
  walk_every_file_call({"TUKLOG.12"}, 3);  // LOG.@, LOG.A, LOG.T
}

TEST(FaultWalk, EveryFileCallOfARunWithThePageAndTheData) {
  walk_every_file_call({"--json", "--html", "TUKLOG.12"}, 5);  // and LOG.html, LOG.json
}

// The exit status is the failure's error number when it is 2 to 125, 74 otherwise: 1 is
// the status of the numbered errors, and from 126 on the shell gives statuses meanings of
// its own.
TEST(FaultWalk, ExitStatusOfAnErrorNumber) {
  struct Case {
    int error_number;
    int status;
  };
  for (const Case c : {Case{1, 74}, Case{2, 2}, Case{125, 125}, Case{126, 74}}) {
    SCOPED_TRACE("error number " + std::to_string(c.error_number));
    // Call 3 is the first read of LOGTUK.CNF (after the directory's lock and its open).
    Outcome o = run_in_fresh_dir({"TUKLOG.12"}, "121410000001C@ x\r\n", 3, nullptr, c.error_number);
    EXPECT_EQ(o.status, c.status);
    EXPECT_NE(o.screen.find("\n Erreur d entree/sortie " + std::to_string(c.error_number) +
                            " sur le fichier LOGTUK.CNF : "),
              std::string::npos)
        << o.screen;
    EXPECT_TRUE(o.reports.empty());
  }
}

}  // namespace
}  // namespace vk
