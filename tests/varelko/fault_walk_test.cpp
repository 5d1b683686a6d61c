// Every file call of a whole run, made to fail in turn: the run must stop with the status
// of that failure, keep the reports closed before it intact, leave the one being written
// as far as it got, and write no later report.

#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>

#include <map>
#include <string>
#include <vector>

#include "common/files.h"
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
  std::map<std::string, std::string> reports;
};

// Runs VARELKO in-process in a fresh directory, with the n-th file call failing (0: none).
Outcome run_in_fresh_dir(const std::vector<const char*>& args, const std::string& log, long failing_call,
                         std::vector<files::CallRecord>* trace = nullptr, int error_number = 5) {
  TempDir dir;
  dir.write("LOGTUK.CNF", config);
  dir.write("TUKLOG.12", log);
  // The same dates in every run, however long the walk takes: the log's and the outputs'.
  const struct timeval written[2] = {{1801440000, 0}, {1801440000, 0}};
  EXPECT_EQ(::utimes((dir.path() + "/TUKLOG.12").c_str(), written), 0);
  EXPECT_EQ(::setenv("SOURCE_DATE_EPOCH", "1801443600", 1), 0);
  char cwd[4096];
  EXPECT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(::chdir(dir.path().c_str()), 0);
  Console console;
  files::reset_calls();
  files::record_calls(trace);
  files::fail_at(failing_call, error_number);
  Outcome out;
  out.status = run_varelko(static_cast<int>(args.size()), args.data(), console);
  files::fail_at(0);
  files::record_calls(nullptr);
  ::unsetenv("SOURCE_DATE_EPOCH");
  EXPECT_EQ(::chdir(cwd), 0);
  out.screen = console.final_screen();
  for (const std::string& name : dir.entries()) {
    if (name.rfind("LOG.", 0) == 0) out.reports[name] = dir.read(name);
  }
  return out;
}

// The reports, and with the options the page and the data written after them.
void walk_every_file_call(const std::vector<const char*>& args, std::size_t files_written) {
  const std::string log = sample_log();
  std::vector<files::CallRecord> trace;
  Outcome clean = run_in_fresh_dir(args, log, 0, &trace);
  ASSERT_EQ(clean.status, 0);
  ASSERT_EQ(clean.reports.size(), files_written);
  const long total = static_cast<long>(trace.size());
  ASSERT_GT(total, 20);

  // The path each descriptor of the clean run belongs to, call by call.
  std::vector<std::string> path_of_call(trace.size());
  std::map<int, std::string> open_paths;
  for (std::size_t i = 0; i < trace.size(); ++i) {
    const files::CallRecord& c = trace[i];
    if (c.kind == files::CallKind::open_read || c.kind == files::CallKind::create) {
      open_paths[c.fd] = c.path;
      path_of_call[i] = c.path;
    } else {
      path_of_call[i] = open_paths[c.fd];
    }
  }
  // Where each report is created and closed.
  std::map<std::string, long> created, closed;
  for (long i = 0; i < total; ++i) {
    const std::string& path = path_of_call[static_cast<std::size_t>(i)];
    if (path.rfind("LOG.", 0) != 0) continue;
    if (trace[static_cast<std::size_t>(i)].kind == files::CallKind::create) created[path] = i + 1;
    if (trace[static_cast<std::size_t>(i)].kind == files::CallKind::close) closed[path] = i + 1;
  }
  const long first_log_open = [&] {
    for (long i = 0; i < total; ++i) {
      if (path_of_call[static_cast<std::size_t>(i)] == "TUKLOG.12") return i + 1;
    }
    return 0L;
  }();

  for (long n = 1; n <= total; ++n) {
    SCOPED_TRACE("failing call " + std::to_string(n) + " on " + path_of_call[static_cast<std::size_t>(n - 1)]);
    Outcome o = run_in_fresh_dir(args, log, n);
    if (n == 1) {
      EXPECT_EQ(o.status, 1);  // LOGTUK.CNF cannot be opened: error 5
      EXPECT_NE(o.screen.find("Le fichier LOGTUK.CNF est absent"), std::string::npos);
    } else if (n == first_log_open) {
      EXPECT_EQ(o.status, 1);  // the log cannot be opened: error 2
      EXPECT_NE(o.screen.find("Le fichier TUKLOG.12 n existe pas."), std::string::npos);
    } else {
      EXPECT_EQ(o.status, 5);
      std::string expected = " Erreur d entree/sortie 5 sur le fichier " +
                             path_of_call[static_cast<std::size_t>(n - 1)] +
                             " : Input/output error.\n Programme arr\x88t\x82.\n";
      ASSERT_GE(o.screen.size(), expected.size());
      EXPECT_EQ(o.screen.substr(o.screen.size() - expected.size()), expected);
    }
    for (const auto& [name, created_at] : created) {
      auto it = o.reports.find(name);
      if (created_at > n) {
        EXPECT_EQ(it, o.reports.end()) << name << " written after the failure";
      } else if (closed[name] < n) {
        ASSERT_NE(it, o.reports.end()) << name;
        EXPECT_EQ(it->second, clean.reports[name]) << name << " not intact";
      } else if (created_at < n && it != o.reports.end()) {
        // Being written when the failure struck: as far as it got.
        EXPECT_EQ(clean.reports[name].compare(0, it->second.size(), it->second), 0) << name;
      }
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
    // Call 2 is the first read of LOGTUK.CNF.
    Outcome o = run_in_fresh_dir({"TUKLOG.12"}, "121410000001C@ x\r\n", 2, nullptr, c.error_number);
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
