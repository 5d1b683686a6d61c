// What the weekly run from cron can meet in a directory others can write: a hostile thing
// at a report's name, a signal while a report is written, a second run at the same time,
// a log that grows, shrinks or is replaced while the run reads it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "call_trace.h"
#include "ending_signals.h"
#include "sync_log.h"
#include "configs.h"
#include "hostile_names.h"
#include "platform/files.h"
#include "run/console.h"
#include "run/run.h"
#include "sound_reports.h"
#include "test_support.h"

namespace vk {
namespace {

using testing_configs::sound_config;
using testing_support::Hostile;
using testing_support::HostileName;
using testing_support::ProgramResult;
using testing_support::run_program;
using testing_support::TempDir;

using Files = std::map<std::string, std::string>;

// Ports @ and A: sessions, a message read, a forward.
const std::string this_week =
    "121409000001C@ SYSOP\r\n"
    "121409050001MR 123\r\n"
    "121409100001XB SYSOP\r\n"
    "121410000002CA Q2BBB-3\r\n"
    "121410020002M> 12345 [800] Bulletin\r\n"
    "121410050002XD Q2BBB\r\n";
// Another week, on port @ alone.
const std::string last_week_log = "120809000001C@ Q1OLD\r\n120809300001XB Q1OLD\r\n";

const std::vector<const char*> all_outputs = {"--html", "--json", "TUKLOG.12"};
const std::vector<std::string> report_names = {"LOG.@", "LOG.A", "LOG.T", "LOG.html", "LOG.json"};

// The outputs carry the log's dates and the time they were made: the same in every run.
const char* const made_at = "1801443600";
void write_inputs(const TempDir& dir, const std::string& log) {
  dir.write("LOGTUK.CNF", sound_config);
  dir.write("TUKLOG.12", log);
  const struct timeval written[2] = {{1801440000, 0}, {1801440000, 0}};
  EXPECT_EQ(::utimes(dir.file("TUKLOG.12").c_str(), written), 0);
}

const std::vector<std::string> made_env = {std::string("SOURCE_DATE_EPOCH=") + made_at};

bool is_input(const std::string& name) { return name == "LOGTUK.CNF" || name == "TUKLOG.12"; }

Files reports_in(const TempDir& dir) {
  Files reports;
  for (const std::string& name : dir.entries()) {
    if (!is_input(name)) reports[name] = dir.read(name);
  }
  return reports;
}

struct Outcome {
  int status = -1;
  std::string screen;
  Files reports;
};

// Runs VARELKO in-process in dir, which is made to hold the inputs and the reports
// given; before_run may set the file layer's hooks once the count starts.
Outcome run_in(const TempDir& dir, const std::string& log, const Files& reports_before,
               const std::function<void()>& before_run = {}) {
  write_inputs(dir, log);
  for (const auto& [name, bytes] : reports_before) dir.write(name, bytes);
  EXPECT_EQ(::setenv("SOURCE_DATE_EPOCH", made_at, 1), 0);
  Console console;
  Outcome out;
  {
    const testing_support::InDirectory in_dir(dir.path());
    platform::reset_calls();
    if (before_run) before_run();
    out.status = run_varelko(static_cast<int>(all_outputs.size()), all_outputs.data(), console);
    platform::at_call(0, {});
    platform::record_calls(nullptr);
    ::unsetenv("SOURCE_DATE_EPOCH");
  }
  out.screen = console.final_screen();
  out.reports = reports_in(dir);
  return out;
}

// The reports of both weeks, each run in a directory of its own.
struct Weeks {
  Files last, current;
  std::vector<platform::CallRecord> trace;  // of this week's run over last week's reports
};
const Weeks& weeks() {
  static const Weeks w = [] {
    Weeks k;
    TempDir a, b;
    const Outcome last = run_in(a, last_week_log, {});
    EXPECT_EQ(last.status, 0) << last.screen;
    k.last = last.reports;
    const Outcome current = run_in(b, this_week, k.last, [&k] { platform::record_calls(&k.trace); });
    EXPECT_EQ(current.status, 0) << current.screen;
    k.current = current.reports;
    return k;
  }();
  return w;
}

// Every report is last week's or this week's, whole; LOG.A, which last week had not,
// may be missing; nothing else is in the directory.
void expect_each_report_of_one_week(const Files& reports) {
  const Weeks& w = weeks();
  for (const auto& [name, bytes] : reports) {
    const auto old = w.last.find(name);
    const auto now = w.current.find(name);
    ASSERT_NE(now, w.current.end()) << name << ": not a report (a temporary file?)";
    EXPECT_TRUE(bytes == now->second || (old != w.last.end() && bytes == old->second))
        << name << " is neither week's";
  }
  for (const auto& [name, bytes] : w.last) EXPECT_EQ(reports.count(name), 1u) << name << " gone";
}

TEST(WeeklyRoutine, TheTwoWeeksDiffer) {
  const Weeks& w = weeks();
  ASSERT_EQ(w.current.size(), report_names.size());
  EXPECT_EQ(w.last.count("LOG.A"), 0u);
  for (const auto& [name, bytes] : w.last) EXPECT_NE(bytes, w.current.at(name)) << name;
}

// A hostile thing at each report's name, the program run as cron runs it.
TEST(WeeklyRoutine, HostileThingAtAReportNameIsReplacedNeverFollowed) {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  for (const std::string& name : report_names) {
    for (Hostile kind : testing_support::every_hostile_name) {
      SCOPED_TRACE(name + ": " + testing_support::hostile_label(kind));
      TempDir dir;
      write_inputs(dir, this_week);
      const HostileName hostile(dir, name, kind);
      const ProgramResult r = run_program(VARELKO_BIN, {"--html", "--json", "TUKLOG.12"}, dir.path(), "", made_env);
      if (hostile.stops_the_write()) {
        EXPECT_EQ(r.status, EISDIR);
        EXPECT_NE(r.out.find(" Erreur d entree/sortie 21 sur le fichier " + name + " : c'est un r\x82pertoire.\n"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(r.err, "varelko : " + name + " : c'est un r\x82pertoire\n");
      } else {
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(dir.read(name), weeks().current.at(name));
      }
      hostile.expect_left_alone(hostile.expected_mode(mask));
      for (const std::string& entry : dir.entries()) {
        EXPECT_TRUE(is_input(entry) || weeks().current.count(entry) == 1) << entry << " left behind";
      }
    }
  }
}

// Every signal that ends a process, at each write of a report, in a child process: the
// child ends by the signal, each report is one week's whole, no temporary file is left.
TEST(WeeklyRoutine, SignalAtEachWriteLeavesEachReportWholeAndNoTemporary) {
  const Weeks& w = weeks();
  const std::vector<long> writes = testing_support::call_numbers(w.trace, platform::CallKind::write);
  ASSERT_GE(writes.size(), 5u);
  for (const auto& [at, sig] : testing_support::each_signal_at_each_call(writes)) {
    SCOPED_TRACE(testing_support::signal_name(sig) + " at call " + std::to_string(at));
    TempDir dir;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      testing_support::no_core_file();
      run_in(dir, this_week, w.last, [at = at, sig = sig] { platform::at_call(at, [sig] { ::raise(sig); }); });
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    expect_each_report_of_one_week(reports_in(dir));
  }
}

// A file-size limit (ulimit -f) that a report outgrows: that report's write fails with
// EFBIG, the input/output failure names it, its temporary file goes and every report is one week's
// whole; the run is not ended by SIGXFSZ.
TEST(WeeklyRoutine, FileSizeLimitIsTheFailureOfTheReportThatOutgrowsIt) {
  const Weeks& w = weeks();
  constexpr std::size_t limit = 3000;
  // The first report written that the limit stops.
  std::string stopped;
  for (const platform::CallRecord& c : w.trace) {
    if (c.kind == platform::CallKind::create && stopped.empty() && w.current.at(c.path).size() > limit) stopped = c.path;
  }
  ASSERT_FALSE(stopped.empty());
  ASSERT_NE(stopped, "LOG.@") << "the limit must let a report through first";
  TempDir dir;
  write_inputs(dir, this_week);
  for (const auto& [name, bytes] : w.last) dir.write(name, bytes);
  const ProgramResult r = run_program("/usr/bin/prlimit",
                                      {"--fsize=" + std::to_string(limit) + ":" + std::to_string(limit), "--",
                                       VARELKO_BIN, "--html", "--json", "TUKLOG.12"},
                                      dir.path(), "", made_env);
  EXPECT_EQ(r.status, EFBIG);
  EXPECT_NE(r.out.find(" Erreur d entree/sortie 27 sur le fichier " + stopped + " : fichier trop grand.\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.err, "varelko : " + stopped + " : fichier trop grand\n");
  const Files after = reports_in(dir);
  expect_each_report_of_one_week(after);
  EXPECT_EQ(after.at("LOG.@"), w.current.at("LOG.@"));
  if (w.last.count(stopped) != 0) {
    EXPECT_EQ(after.at(stopped), w.last.at(stopped));
  }
}

// Last week's reports made writable by everybody (by the BBS's user, say): this week's
// keep their permission bits but the write permission for others.
TEST(WeeklyRoutine, ReportsNeverKeepWritePermissionForOthers) {
  TempDir dir;
  write_inputs(dir, this_week);
  const mode_t inherited[] = {0777, 0666, 0646, 0602, 0640};
  std::size_t i = 0;
  std::map<std::string, mode_t> given;
  for (const auto& [name, bytes] : weeks().last) {
    dir.write(name, bytes);
    given[name] = inherited[i++ % std::size(inherited)];
    ASSERT_EQ(::chmod(dir.file(name).c_str(), given[name]), 0);
  }
  const ProgramResult r = run_program(VARELKO_BIN, {"--html", "--json", "TUKLOG.12"}, dir.path(), "", made_env);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(reports_in(dir), weeks().current);
  for (const auto& [name, mode] : given) {
    struct stat st {};
    ASSERT_EQ(::stat(dir.file(name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode & ~mode_t{S_IWOTH}) << std::oct << name << " was " << mode;
  }
}

// The run started under nohup (SIGHUP ignored) and the terminal hung up at a write of a
// report, in a child process: the signal stays ignored and the run completes.
TEST(WeeklyRoutine, HangUpThatTheCallerIgnoresLeavesTheRunToComplete) {
  const Weeks& w = weeks();
  const std::vector<long> writes = testing_support::call_numbers(w.trace, platform::CallKind::write);
  ASSERT_GE(writes.size(), 5u);
  for (const long at : writes) {
    SCOPED_TRACE("SIGHUP at call " + std::to_string(at));
    TempDir dir;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::signal(SIGHUP, SIG_IGN);
      const Outcome o = run_in(dir, this_week, w.last, [at] { platform::at_call(at, [] { ::raise(SIGHUP); }); });
      ::_exit(o.status);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(reports_in(dir), w.current);
  }
}

// Every directory a run renames files into, the reports' and the history's, is synced
// after the last rename into it: with the reports alone, with the history, and for the
// history's rebuild alone.
TEST(WeeklyRoutine, EachDirectoryIsSyncedAfterTheLastRenameIntoIt) {
  TempDir dir;
  write_inputs(dir, this_week);
  struct Case {
    std::vector<const char*> args;
    std::map<std::string, bool> synced;
  };
  const Case cases[] = {
      {{"TUKLOG.12"}, {{".", true}}},
      // The log was written weeks after its last day: its year is given.
      {{"--year", "2026", "--history", "hist", "TUKLOG.12"}, {{".", true}, {"hist/", true}}},
      {{"--history", "hist"}, {{"hist/", true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.size() == 1 ? "reports" : c.args.size() == 2 ? "rebuild alone" : "reports and history");
    std::vector<platform::CallRecord> trace;
    Console console;
    EXPECT_EQ(::setenv("SOURCE_DATE_EPOCH", made_at, 1), 0);
    int status;
    {
      const testing_support::InDirectory in_dir(dir.path());
      platform::reset_calls();
      platform::record_calls(&trace);
      status = run_varelko(static_cast<int>(c.args.size()), c.args.data(), console);
      platform::record_calls(nullptr);
    }
    ::unsetenv("SOURCE_DATE_EPOCH");
    ASSERT_EQ(status, 0) << console.final_screen();
    EXPECT_EQ(testing_support::directories_synced_after_last_rename(trace), c.synced);
  }
}

// The same as the program itself is run, seen at the C library beneath the file layer:
// each directory a run renamed files into, the reports' and the history's, is really
// synced (the call made, and done) after the last rename into it.
TEST(WeeklyRoutine, EachDirectoryReallyReachesTheDiskAfterTheLastRenameIntoIt) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<const char*> renamed_into;  // "." the reports' directory, "hist" the history
  };
  const Case cases[] = {
      {"reports", {"TUKLOG.12"}, {"."}},
      // The log was written weeks after its last day: its year is given.
      {"reports and history", {"--year", "2026", "--history", "hist", "TUKLOG.12"}, {".", "hist"}},
      {"rebuild alone", {"--history", "hist"}, {"hist"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_inputs(dir, this_week);
    TempDir notes;
    const std::string log = notes.file("syncs");
    std::vector<std::string> env = made_env;
    env.push_back(std::string("LD_PRELOAD=") + SYNC_RECORDER_LIB);
    env.push_back("VK_SYNC_LOG=" + log);
    if (c.args.size() == 2) {  // the rebuild alone
      // A history to rebuild: one stored week.
      ASSERT_EQ(run_program(VARELKO_BIN, {"--year", "2026", "--history", "hist", "TUKLOG.12"}, dir.path(), "", made_env).status,
                0);
    }
    const ProgramResult r = run_program(VARELKO_BIN, c.args, dir.path(), "", env);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.err, "");
    std::map<testing_support::DirectoryId, bool> expected;
    for (const char* d : c.renamed_into) expected[testing_support::directory_id(dir.file(d))] = true;
    EXPECT_EQ(testing_support::really_synced_after_last_rename(log), expected);
  }
}

// Another process holds the directory: nothing read or written, the one message, 75.
TEST(WeeklyRoutine, SecondRunInTheDirectoryStopsAtOnce) {
  TempDir dir;
  write_inputs(dir, this_week);
  for (const auto& [name, bytes] : weeks().last) dir.write(name, bytes);
  const int held = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  const ProgramResult r = run_program(VARELKO_BIN, {"--html", "--json", "TUKLOG.12"}, dir.path(), "", made_env);
  EXPECT_EQ(r.status, 75);
  EXPECT_EQ(r.out, " Un autre VARELKO travaille dans ce r\x82pertoire.\n Programme arr\x88t\x82.\n");
  EXPECT_EQ(r.err, "varelko : un autre VARELKO travaille dans ce r\x82pertoire\n");
  EXPECT_EQ(reports_in(dir), weeks().last);
  ::close(held);
  // Once it is let go, the next run goes through.
  const ProgramResult after = run_program(VARELKO_BIN, {"--html", "--json", "TUKLOG.12"}, dir.path(), "", made_env);
  EXPECT_EQ(after.status, 0) << after.out;
  EXPECT_EQ(reports_in(dir), weeks().current);
}

// The log changed just before the accounting pass reads it again (the hook runs before
// its return to the log's start): the reports are made from what the pre-scan read, or
// the run stops when the log no longer holds it, and then replaces no report.
TEST(WeeklyRoutine, LogChangedBeforeTheAccountingIsReadAsThePreScanReadIt) {
  const Weeks& w = weeks();
  std::vector<long> seeks;  // the start of the accounting: the seek of the log
  int log_fd = -1;
  for (std::size_t i = 0; i < w.trace.size(); ++i) {
    if (w.trace[i].kind == platform::CallKind::open_read && w.trace[i].path == "TUKLOG.12") log_fd = w.trace[i].fd;
    if (w.trace[i].kind == platform::CallKind::seek && w.trace[i].fd == log_fd) seeks.push_back(static_cast<long>(i) + 1);
  }
  ASSERT_EQ(seeks.size(), 1u);  // the log is read twice: the pre-scan, then the accounting
  const std::string more = "121412000002CA Q5NEW-1\r\n121412300002XD Q5NEW\r\n121413000003CB Q6NEW\r\n";
  // The run's last lines when it stops, each 80 wide on the grid: 93 characters break the
  // line after "pendant l", 91 after "pendant le " (its blank trimmed).
  const std::string shortened =
      " Erreur d entree/sortie 5 sur le fichier TUKLOG.12 : fichier raccourci pendant l\n"
      "e traitement.\n"
      " Programme arr\x88t\x82.\n";
  const std::string changed =
      " Erreur d entree/sortie 5 sur le fichier TUKLOG.12 : fichier modifi\x82 pendant le\n"
      "traitement.\n"
      " Programme arr\x88t\x82.\n";
  // The same size, one byte other: the connection on port A made one on port B.
  std::string rewritten = this_week;
  const std::size_t at_port = rewritten.find("CA Q2BBB");
  ASSERT_NE(at_port, std::string::npos);
  rewritten[at_port + 1] = 'B';
  struct Change {
    const char* what;
    std::function<void(const TempDir&)> change;
    const std::string* stop;  // the run's last lines when it stops, else nullptr
  };
  const Change changes[] = {
      {"grown", [&](const TempDir& d) { d.write("TUKLOG.12", this_week + more); }, nullptr},
      {"replaced by another file",
       [&](const TempDir& d) {
         d.write("other", more + more);
         ASSERT_EQ(::rename(d.file("other").c_str(), d.file("TUKLOG.12").c_str()), 0);
       },
       nullptr},
      {"cut", [&](const TempDir& d) { ASSERT_EQ(::truncate(d.file("TUKLOG.12").c_str(), 40), 0); }, &shortened},
      {"emptied", [&](const TempDir& d) { ASSERT_EQ(::truncate(d.file("TUKLOG.12").c_str(), 0), 0); }, &shortened},
      {"rewritten in place, the same size",
       [&](const TempDir& d) {
         struct stat before {};
         ASSERT_EQ(::stat(d.file("TUKLOG.12").c_str(), &before), 0);
         d.write("TUKLOG.12", rewritten);
         struct stat after {};
         ASSERT_EQ(::stat(d.file("TUKLOG.12").c_str(), &after), 0);
         ASSERT_EQ(after.st_ino, before.st_ino);
         ASSERT_EQ(after.st_size, before.st_size);
       },
       &changed},
  };
  // The rows of the first port's pass, on which the accounting shows its count, then the
  // stop.
  const std::string pass_rows =
      " Extraction pour le port Console\n"
      "\n"
      " Traitement :";
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const Outcome o = run_in(dir, this_week, w.last, [&] { platform::at_call(seeks[0], [&] { c.change(dir); }); });
    if (c.stop == nullptr) {
      EXPECT_EQ(o.status, 0) << o.screen;
      EXPECT_EQ(o.reports, w.current);
      continue;
    }
    EXPECT_EQ(o.status, 5);
    const std::string& stop = *c.stop;
    ASSERT_GE(o.screen.size(), stop.size());
    EXPECT_EQ(o.screen.substr(o.screen.size() - stop.size()), stop) << o.screen;
    EXPECT_NE(o.screen.find(pass_rows), std::string::npos) << o.screen;
    // No report is replaced: every one is last week's.
    EXPECT_EQ(o.reports, w.last);
  }
}

// A log larger than one read of the reader, rewritten in place between the pre-scan and
// the accounting with one byte other past its first read: the hash covers every byte
// read, not the first read alone.
TEST(WeeklyRoutine, LogChangedPastTheFirstReadIsRefused) {
  std::string big = this_week;
  while (big.size() < 700000) big += "121411000002MR 1234567 Q1ABC\r\n";
  TempDir first;
  std::vector<platform::CallRecord> trace;
  const Outcome whole = run_in(first, big, {}, [&] { platform::record_calls(&trace); });
  platform::record_calls(nullptr);
  ASSERT_EQ(whole.status, 0) << whole.screen;
  long seek = 0;
  int log_fd = -1;
  for (std::size_t i = 0; i < trace.size(); ++i) {
    if (trace[i].kind == platform::CallKind::open_read && trace[i].path == "TUKLOG.12") log_fd = trace[i].fd;
    if (trace[i].kind == platform::CallKind::seek && trace[i].fd == log_fd) seek = static_cast<long>(i) + 1;
  }
  ASSERT_NE(seek, 0);
  // A digit of a message's number, well past the first read, and in the last line.
  for (const std::size_t at : {big.find("MR 1234567", 600000) + 4, big.rfind("MR 1234567") + 4}) {
    SCOPED_TRACE("byte " + std::to_string(at));
    std::string rewritten = big;
    ASSERT_EQ(rewritten[at], '2');
    rewritten[at] = '9';
    TempDir dir;
    const Outcome o =
        run_in(dir, big, weeks().last, [&] { platform::at_call(seek, [&] { dir.write("TUKLOG.12", rewritten); }); });
    EXPECT_EQ(o.status, 5) << o.screen;
    EXPECT_NE(o.screen.find("fichier modifi\x82 pendant le\ntraitement."), std::string::npos) << o.screen;
    EXPECT_EQ(o.reports, weeks().last);
  }
}

// Memory running out anywhere in the run, with its address space limited in a child: from
// the lowest limit that lets the run through, down in steps, every run that starts fails
// on the file it was reading or writing, error 12, and leaves each report whole, last
// week's or this week's, and no temporary file; until the limit no longer lets the
// program itself start.
TEST(WeeklyRoutine, MemoryRunningOutIsAFailureOfTheFileThenAndLeavesEachReportWhole) {
  if (testing_support::under_sanitizer) GTEST_SKIP() << "the sanitizers need more address space than the limits tried";
  const Weeks& w = weeks();
  auto run_limited = [&](long kib, const TempDir& dir) {
    write_inputs(dir, this_week);
    for (const auto& [name, bytes] : w.last) dir.write(name, bytes);
    return run_program("/bin/sh", {"-c", "ulimit -v " + std::to_string(kib) + " && exec \"$0\" --html --json TUKLOG.12",
                                   VARELKO_BIN},
                       dir.path(), "", made_env);
  };
  // The lowest limit, to 8 KiB, at which the run goes through.
  long fails = 1024, passes = 1L << 22;
  {
    TempDir dir;
    ASSERT_EQ(run_limited(passes, dir).status, 0) << "4 GiB of address space let the run through";
  }
  while (passes - fails > 8) {
    const long mid = (fails + passes) / 2;
    TempDir dir;
    (run_limited(mid, dir).status == 0 ? passes : fails) = mid;
  }
  std::set<std::string> named;
  const std::set<std::string> files = {"LOGTUK.CNF", "TUKLOG.12", "LOG.@", "LOG.A", "LOG.T", "LOG.html", "LOG.json"};
  for (long kib = fails;; kib -= 16) {
    SCOPED_TRACE("limit " + std::to_string(kib) + " KiB");
    ASSERT_GT(kib, 0);
    TempDir dir;
    const ProgramResult r = run_limited(kib, dir);
    if (r.status != 12) {
      // The program could not start: its libraries or the language's run time found no room.
      EXPECT_EQ(r.out, "");
      EXPECT_TRUE(r.status == 127 || r.status == 128 + SIGABRT) << r.status << " " << r.err;
      break;
    }
    const std::string head = "varelko : ", tail = " : m\x82moire insuffisante\n";
    ASSERT_GT(r.err.size(), head.size() + tail.size()) << r.err;
    ASSERT_EQ(r.err.substr(0, head.size()), head) << r.err;
    ASSERT_EQ(r.err.substr(r.err.size() - tail.size()), tail) << r.err;
    const std::string file = r.err.substr(head.size(), r.err.size() - head.size() - tail.size());
    EXPECT_EQ(files.count(file), 1u) << file;
    named.insert(file);
    EXPECT_NE(r.out.find(" Erreur d entree/sortie 12 sur le fichier " + file + " : m\x82moire insuffisante.\n"
                         " Programme arr\x88t\x82.\n"),
              std::string::npos)
        << r.out;
    expect_each_report_of_one_week(reports_in(dir));
  }
  // From the first file read to the reports written: no part of the run ends otherwise.
  EXPECT_EQ(named.count("LOGTUK.CNF"), 1u);
  EXPECT_GE(named.size(), 2u);
}

// The history's rebuild reads its stored weeks in one thread, whatever the processors:
// under a limit of address space it needs no more on all of them than on one (a thread of
// its own would reserve a stack of ulimit -s). From the lowest limit that lets it through
// on one processor, every limit up to 2 GiB lets it through on all of them, and below
// that limit it fails on the folder, error 12.
TEST(WeeklyRoutine, UnderALimitOfMemoryTheHistoryNeedsNoMoreOnManyProcessorsThanOnOne) {
  if (testing_support::under_sanitizer) GTEST_SKIP() << "the sanitizers need more address space than the limits tried";
  TempDir dir;
  const ProgramResult made = run_program(LOGGEN_BIN, {"weeks", "--weeks", "40", "--seed", "2", "-o", "hist"}, dir.path());
  ASSERT_EQ(made.status, 0) << made.err;
  cpu_set_t all;
  ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
  int first_cpu = 0;
  while (!CPU_ISSET(first_cpu, &all)) ++first_cpu;
  auto rebuild = [&](long kib, bool one_processor) {
    const std::string pin = one_processor ? "taskset -c " + std::to_string(first_cpu) + " " : "";
    return run_program("/bin/sh", {"-c", "ulimit -v " + std::to_string(kib) + " && exec " + pin + "\"$0\" --history hist",
                                   VARELKO_BIN},
                       dir.path());
  };
  long fails = 1024, passes = 1L << 21;
  ASSERT_EQ(rebuild(passes, true).status, 0) << "2 GiB of address space let the rebuild through";
  while (passes - fails > 64) {
    const long mid = (fails + passes) / 2;
    (rebuild(mid, true).status == 0 ? passes : fails) = mid;
  }
  for (long kib = passes; kib <= (1L << 21); kib *= 2) {
    const ProgramResult r = rebuild(kib, false);
    EXPECT_EQ(r.status, 0) << "limit " << kib << " KiB: " << r.err;
  }
  const ProgramResult below = rebuild(fails, false);
  if (below.status != 127 && below.status != 128 + SIGABRT) {
    EXPECT_EQ(below.status, 12) << below.err;
    EXPECT_EQ(below.err, "varelko : hist : m\x82moire insuffisante\n");
  }
}

}  // namespace
}  // namespace vk
