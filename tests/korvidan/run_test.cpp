// The maintenance run, driven in-process: scan, question, rewrite and summary, with
// outputs worked out by hand for small user files.

#include <gtest/gtest.h>

#include <iostream>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <thread>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "call_trace.h"
#include "callsign.h"
#include "platform/files.h"
#include "kv_test_util.h"
#include "test_support.h"

namespace {

using kvtest::duplicate;
using kvtest::incorrect;
using kvtest::inserted;
using kvtest::not_used;
using kvtest::question;
using kvtest::repaired_dirty_record;
using kvtest::run_in_process;
using kvtest::sound_record;
using kvtest::summary;
using kvtest::title;
using testing_support::TempDir;

// The four bytes of the time of last use read "kkkk", so a record of 298 letters k
// has no zero byte and was used right now.
constexpr std::int32_t now = 0x6B6B6B6B;
constexpr std::int32_t limit = 15552000;

using Names = std::vector<std::string>;

class Run : public ::testing::Test {
 protected:
  void TearDown() override { platform::fail_at(0); }
  TempDir dir;
};

struct Scenario {
  std::string sys;
  std::string out;  // after the answer o
  std::string inf_new;
};

// Every kind of record in one file: kept, exactly 180 days old, one second older,
// lying in the future, time 0, duplicate in another case, invalid, without zero byte
// (used and old), and a partial record at the end.
Scenario every_kind_of_record() {
  const std::string r0 = sound_record("q1abc", now, 0);
  const std::string r1 = kvtest::dirty_record("f6xyz", now - limit);
  const std::string r2 = sound_record("q1b", now - limit - 1, 1);
  const std::string r3 = sound_record("Q1ABC", now + 3600, 2);
  const std::string r4 = sound_record("q1ab-2", now, 3);
  const std::string r5 = sound_record("f1aa", 0, 4);
  const std::string r6(298, 'k');
  const std::string r7(298, 'j');  // "jjjj" is 16843009 seconds before "kkkk"
  const std::string r8 = sound_record("q12a", now - 1, 5);
  const std::string r9 = sound_record("Q1A", now - limit + 1, 6);
  Scenario s;
  s.sys = r0 + r1 + r2 + r3 + r4 + r5 + r6 + r7 + r8 + r9 + "xx";
  s.out = title + inserted("Q1ABC") + inserted("F6XYZ") + not_used("q1b") + duplicate("Q1ABC") +
          incorrect("Q1AB-2") + not_used("f1aa") + incorrect(std::string(298, 'K')) +
          not_used(std::string(298, 'j')) + inserted("Q12A") + inserted("Q1A") + question +
          "\n\r" + summary(4, 6, true);
  // Call-sign order; every record as it is in INF.SYS (q1abc still in lower case),
  // repaired where it needed it.
  s.inf_new = repaired_dirty_record("f6xyz", now - limit) + r8 + r9 + r0;
  return s;
}

TEST_F(Run, ScanRejectsAndKeepsAndTheRewriteFollowsCallSignOrder) {
  const Scenario s = every_kind_of_record();
  dir.write("INF.SYS", s.sys);
  const auto r = run_in_process(dir.path(), "o\n", now);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, s.out);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(dir.read("INF.NEW"), s.inf_new);
  EXPECT_EQ(dir.read("INF.SYS"), s.sys);
  EXPECT_EQ(dir.entries(), (Names{"INF.NEW", "INF.SYS"}));
}

TEST_F(Run, RunsAgainInTheSameProcessFromAFreshState) {
  const Scenario s = every_kind_of_record();
  dir.write("INF.SYS", s.sys);
  const std::size_t descriptors = kvtest::open_descriptors();
  for (int i = 0; i < 3; ++i) {
    const auto r = run_in_process(dir.path(), "o", now);
    EXPECT_EQ(r.out, s.out) << "run " << i;
    EXPECT_EQ(dir.read("INF.NEW"), s.inf_new);
    EXPECT_EQ(kvtest::open_descriptors(), descriptors) << "run " << i;
  }
}

TEST_F(Run, AgeDifferenceWrapsInThirtyTwoBits) {
  // now - (-2147483648) does not fit in 32 bits: it wraps to a negative difference, as
  // for a time of last use in the future, and the record is kept.
  dir.write("INF.SYS", sound_record("q1a", INT32_MIN));
  const auto r = run_in_process(dir.path(), "n", now);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, title + inserted("Q1A") + question + "\n" + summary(1, 0, false));
}

TEST_F(Run, OtherAnswersBringTheQuestionBack) {
  const std::string rec = sound_record("q1a", now);
  dir.write("INF.SYS", rec);
  const auto r = run_in_process(dir.path(), "x\no\n", now);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, title + inserted("Q1A") + question + question + question + "\n\r" +
                       summary(1, 0, true));
  EXPECT_EQ(dir.read("INF.NEW"), rec);
}

// The state of a thread of this process, as the kernel shows it: 'R' running, 'S' asleep
// waiting for something, and so on.
char thread_state(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

// Standard input a pipe that whoever shares it left non-blocking, and no answer in it yet
// when the question is asked: the run waits for the answer, and does not take the empty
// pipe for the answer n. The answer is written once the question has been read and the
// run is asleep, waiting; a run that goes on without it shows more first.
TEST_F(Run, NonBlockingInputWithNoAnswerYetIsWaitedFor) {
  const std::string rec = sound_record("q1a", now);
  dir.write("INF.SYS", rec);
  int answer[2], shown[2];
  ASSERT_EQ(::pipe(answer), 0);
  ASSERT_EQ(::pipe(shown), 0);
  ASSERT_EQ(::fcntl(answer[0], F_SETFL, ::fcntl(answer[0], F_GETFL) | O_NONBLOCK), 0);
  kv::Settings s;
  s.in_fd = answer[0];
  s.out_fd = s.err_fd = shown[1];
  s.dir = dir.path();
  s.clock = [] { return std::int64_t{now}; };
  std::atomic<pid_t> run_thread{0};
  int status = -1;
  std::thread run([&] {
    run_thread = ::gettid();
    const char* argv[] = {"KORVIDAN", nullptr};
    status = kv::korvidan_main(1, argv, s);
    ::close(shown[1]);
  });
  std::string out;
  auto read_some = [&] {
    char buf[4096];
    const ssize_t n = ::read(shown[0], buf, sizeof buf);
    if (n > 0) out.append(buf, static_cast<std::size_t>(n));
    return n > 0;
  };
  const std::string asked = title + inserted("Q1A") + question;
  while (out.size() < asked.size() && read_some()) {
  }
  EXPECT_EQ(out, asked);
  bool went_on = false;
  for (;;) {
    pollfd p{shown[0], POLLIN, 0};
    if (::poll(&p, 1, 1) > 0) {
      went_on = true;
      break;
    }
    if (run_thread != 0 && thread_state(run_thread) == 'S') break;
  }
  EXPECT_FALSE(went_on) << "the run went on without the answer";
  ASSERT_EQ(::write(answer[1], "o\n", 2), 2);
  while (read_some()) {
  }
  run.join();
  ::close(answer[0]);
  ::close(answer[1]);
  ::close(shown[0]);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, asked + "\n\r" + summary(1, 0, true));
  EXPECT_EQ(dir.read("INF.NEW"), rec);
}

TEST_F(Run, NoOrEndOfInputWritesNothing) {
  const std::string rec = sound_record("q1a", now);
  dir.write("INF.SYS", rec);
  for (const std::string input : {"N", "n\n", "", "x\n"}) {
    const auto r = run_in_process(dir.path(), input, now);
    const std::size_t asked = input == "x\n" ? 3 : 1;
    std::string expected = title + inserted("Q1A");
    for (std::size_t i = 0; i < asked; ++i) expected += question;
    expected += "\n" + summary(1, 0, false);
    EXPECT_EQ(r.status, 0) << input;
    EXPECT_EQ(r.out, expected) << input;
    EXPECT_EQ(dir.entries(), (Names{"INF.SYS"})) << input;
  }
}

TEST_F(Run, ProgressEveryTenRecordsThenTheSummaryOverIt) {
  std::string sys, inf_new, messages;
  std::vector<std::string> records;
  for (int i = 0; i < 25; ++i) {
    const std::string call = std::string("Q1A") + static_cast<char>('Y' - i);
    records.push_back(sound_record(call, now, i));
    sys += records.back();
    messages += inserted(call);
  }
  for (int i = 24; i >= 0; --i) inf_new += records[static_cast<std::size_t>(i)];
  dir.write("INF.SYS", sys);
  const auto r = run_in_process(dir.path(), "O", now);
  EXPECT_EQ(r.out, title + messages + question + "\n\r10 indicatifs \r20 indicatifs \r" +
                       summary(25, 0, true));
  EXPECT_EQ(dir.read("INF.NEW"), inf_new);
}

TEST_F(Run, EmptyUserFileGivesAnEmptyNewFile) {
  dir.write("INF.SYS", "");
  dir.write("INF.NEW", "ancien");
  const auto r = run_in_process(dir.path(), "o", now);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, title + question + "\n\r" + summary(0, 0, true));
  EXPECT_TRUE(dir.exists("INF.NEW"));
  EXPECT_EQ(dir.read("INF.NEW"), "");
}

TEST_F(Run, UserFileFoundWhateverTheCaseOfItsName) {
  dir.write("inf.Sys", sound_record("q1b", now));
  dir.write("Inf.sys", sound_record("q1a", now));
  const auto r = run_in_process(dir.path(), "n", now);
  EXPECT_EQ(r.out, title + inserted("Q1A") + question + "\n" + summary(1, 0, false));
}

TEST_F(Run, UserFileThatCannotBeOpenedStopsAfterTheTitle) {
  const std::string expected = title + "Erreur ouverture INF.SYS en lecture\n";
  auto r = run_in_process(dir.path(), "o", now);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.err, "korvidan : INF.SYS : fichier ou r\x82pertoire absent\n");
  ASSERT_EQ(::mkdir(dir.file("INF.SYS").c_str(), 0755), 0);
  r = run_in_process(dir.path(), "o", now);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.err, "korvidan : INF.SYS : c'est un r\x82pertoire\n");
  ASSERT_EQ(::rmdir(dir.file("INF.SYS").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.file("INF.SYS").c_str(), 0644), 0);
  r = run_in_process(dir.path(), "o", now);  // a FIFO without writer must not hang the run
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.err, "korvidan : INF.SYS : n'est pas un fichier ordinaire\n");
  EXPECT_EQ(dir.entries(), (Names{"INF.SYS"}));
}

TEST_F(Run, NewFileThatCannotBeCreatedLeavesTheDirectoryAsItWas) {
  dir.write("INF.SYS", sound_record("q1a", now));
  ASSERT_EQ(::mkdir(dir.file("INF.NEW").c_str(), 0755), 0);
  const auto r = run_in_process(dir.path(), "o", now);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, title + inserted("Q1A") + question + "\n\rImpossible de creer INF.NEW\n" +
                       summary(1, 0, false));
  EXPECT_EQ(dir.entries(), (Names{"INF.NEW", "INF.SYS"}));
  struct stat st;
  ASSERT_EQ(::stat(dir.file("INF.NEW").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(Run, NewFileThatLinksToTheUserFileNeverWritesThroughIt) {
  const std::string sys = kvtest::dirty_record("q1a", now);
  dir.write("INF.SYS", sys);
  ASSERT_EQ(::symlink("INF.SYS", dir.file("INF.NEW").c_str()), 0);
  const auto r = run_in_process(dir.path(), "o", now);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.read("INF.SYS"), sys);
  EXPECT_EQ(dir.read("INF.NEW"), repaired_dirty_record("q1a", now));
  struct stat st;
  ASSERT_EQ(::lstat(dir.file("INF.NEW").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
}

// INF.NEW gets exactly INF.SYS's permission bits, whatever the umask and whatever the
// INF.NEW it replaces: a user file that others may write gives an INF.NEW that they may
// write too (unlike the reports, whose write permission for others is never kept).
TEST_F(Run, NewFileHasTheUserFilesPermissions) {
  const std::string sys = sound_record("q1a", now);
  dir.write("INF.SYS", sys);
  for (const mode_t mask : {mode_t{022}, mode_t{077}}) {
    for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0644}, mode_t{0666}}) {
      dir.write("INF.NEW", "ancien");
      ASSERT_EQ(::chmod(dir.file("INF.NEW").c_str(), 0666), 0);
      ASSERT_EQ(::chmod(dir.file("INF.SYS").c_str(), mode), 0);
      const mode_t old_mask = ::umask(mask);
      const auto r = run_in_process(dir.path(), "o", now);
      ::umask(old_mask);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(dir.read("INF.NEW"), sys);
      struct stat st;
      ASSERT_EQ(::stat(dir.file("INF.NEW").c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << "umask " << mask << ", INF.SYS " << mode;
    }
  }
}

// Where the process may (as root), INF.NEW gets INF.SYS's owner and group too.
TEST_F(Run, NewFileHasTheUserFilesOwnerAndGroupWhereThatIsAllowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file away";
  dir.write("INF.SYS", sound_record("q1a", now));
  ASSERT_EQ(::chown(dir.file("INF.SYS").c_str(), 4321, 8765), 0);
  ASSERT_EQ(::chmod(dir.file("INF.SYS").c_str(), 0640), 0);
  const auto r = run_in_process(dir.path(), "o", now);
  EXPECT_EQ(r.status, 0);
  struct stat st;
  ASSERT_EQ(::stat(dir.file("INF.NEW").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4321U);
  EXPECT_EQ(st.st_gid, 8765U);
  EXPECT_EQ(st.st_mode & 07777, 0640U);
}

// Every call of the file layer made to fail in turn, on a file of twelve kept records
// and one incorrect one: the directory is left as it was (INF.SYS unchanged, the old
// INF.NEW untouched, no temporary file) and the run says what happened.
TEST_F(Run, EveryFileFailureLeavesTheFilesSound) {
  std::string sys, messages, inf_new;
  for (int i = 0; i < 12; ++i) {
    const std::string call = std::string("Q1A") + static_cast<char>('L' - i);
    const std::string record = sound_record(call, now, i);
    sys += record;
    inf_new = record + inf_new;
    messages += inserted(call);
  }
  sys += sound_record("bad", now, 12) + "xx";
  messages += incorrect("BAD");
  dir.write("INF.SYS", sys);
  dir.write("INF.NEW", "ancien INF.NEW");

  const auto clean = run_in_process(dir.path(), "o", now);
  ASSERT_EQ(clean.status, 0);
  const std::string tail = "\n\r10 indicatifs \r" + summary(12, 1, true);
  ASSERT_EQ(clean.out, title + messages + question + tail);
  ASSERT_EQ(dir.read("INF.NEW"), inf_new);
  // The calls of the clean run, from the file layer's own record: a new call is walked
  // with no change here.
  const kvtest::TracedRun traced = kvtest::traced_run(dir.path(), "o", now);
  ASSERT_EQ(traced.result.status, 0);
  const std::vector<platform::CallRecord>& trace = traced.calls;
  const long total = static_cast<long>(trace.size());
  // The look at whether standard output is a terminal comes first, then the open.
  ASSERT_GE(trace.size(), 2u);
  ASSERT_EQ(trace[0].kind, platform::CallKind::is_terminal);
  ASSERT_EQ(trace[1].kind, platform::CallKind::open_read);
  const long open_call = 2;
  const int sys_fd = trace[1].fd;
  // INF.NEW's name reaches the disk: the directory is synced after the rename.
  EXPECT_EQ(testing_support::directories_synced_after_last_rename(trace), (std::map<std::string, bool>{{dir.path() + "/", true}}));
  // Where the question comes: the first look at INF.SYS's name before the rewrite.
  const std::vector<long> looks = testing_support::call_numbers(trace, platform::CallKind::status);
  const long first_status = looks.empty() ? 0 : looks.front();
  ASSERT_GT(first_status, open_call + 1);

  const std::vector<std::string> shown = [&] {
    std::vector<std::string> v{title};
    for (int i = 0; i < 12; ++i) v.push_back(inserted(std::string("Q1A") + static_cast<char>('L' - i)));
    v.push_back(incorrect("BAD"));
    return v;
  }();
  // The records read back before a call: the progress they showed stays on the console.
  long read_back_before = 0;
  const std::size_t descriptors = kvtest::open_descriptors();
  for (long n = 1; n <= total; ++n) {
    const platform::CallRecord& call = trace[static_cast<std::size_t>(n - 1)];
    dir.write("INF.NEW", "ancien INF.NEW");
    platform::fail_at(n);
    const auto r = run_in_process(dir.path(), "o", now);
    platform::fail_at(0);
    // Calls whose failure loses nothing: the owner and group, which the process may not
    // be allowed to give; the sync of the directory, after INF.NEW is complete under its
    // name; the close of INF.SYS, which was only read.
    // A failed look at a terminal is taken for no terminal, as the outputs here are.
    const bool harmless = call.kind == platform::CallKind::set_owner ||
                          call.kind == platform::CallKind::sync_directory ||
                          call.kind == platform::CallKind::is_terminal ||
                          (call.kind == platform::CallKind::close && call.fd == sys_fd);
    std::string expected;
    int status = 2;
    if (n == open_call) {
      expected = title + "Erreur ouverture INF.SYS en lecture\n";
      status = 1;
    } else if (call.kind == platform::CallKind::read_answer) {
      // The answer that cannot be read is the end of the input: the answer n.
      expected = title + messages + question + "\n" + summary(12, 1, false);
      status = 0;
    } else if (call.kind == platform::CallKind::is_terminal) {
      expected = clean.out;
      status = 0;
    } else if (n < first_status) {
      // A read of the scan: the file is one block, so no record was read before it.
      expected = title + "Erreur lecture INF.SYS\n" + summary(0, 0, false);
    } else if (call.kind == platform::CallKind::create) {
      expected = title + messages + question + "\nImpossible de creer INF.NEW\n" + summary(12, 1, false);
    } else if (harmless) {
      expected = clean.out;
      status = 0;
    } else {
      // The looks at INF.SYS's name, the permissions, a record's read back, the write of
      // the records, the sync of INF.NEW, its close, the rename: the records read back
      // before are counted.
      expected = title + messages + question + "\n" + (read_back_before >= 10 ? "\r10 indicatifs " : "") +
                 "\rImpossible de creer INF.NEW\n" + summary(12, 1, false);
    }
    if (call.kind == platform::CallKind::read && n > first_status) ++read_back_before;
    SCOPED_TRACE("call " + std::to_string(n) + " of kind " + std::to_string(static_cast<int>(call.kind)));
    EXPECT_EQ(r.status, status) << "call " << n;
    EXPECT_EQ(r.out, expected) << "call " << n;
    // A failure that ends the run says which file failed, and why, on standard error.
    const bool of_new = call.kind == platform::CallKind::create || call.kind == platform::CallKind::set_mode ||
                        call.kind == platform::CallKind::write || call.kind == platform::CallKind::sync ||
                        call.kind == platform::CallKind::rename ||
                        (call.kind == platform::CallKind::close && call.fd != sys_fd);
    EXPECT_EQ(r.err, status == 0 ? "" : std::string("korvidan : ") + (of_new ? "INF.NEW" : "INF.SYS") +
                                            " : erreur du p\x82riph\x82rique\n")
        << "call " << n;
    EXPECT_EQ(dir.read("INF.SYS"), sys) << "call " << n;
    EXPECT_EQ(dir.read("INF.NEW"), harmless && status == 0 ? inf_new : "ancien INF.NEW") << "call " << n;
    EXPECT_EQ(dir.entries(), (Names{"INF.NEW", "INF.SYS"})) << "call " << n;
    EXPECT_EQ(kvtest::open_descriptors(), descriptors) << "call " << n;
  }
  std::cout << "[ walked  ] " << total << " file calls\n";
}

TEST_F(Run, MemoryExhaustionEndsTheRunWithTheMessagesSoFar) {
  dir.write("INF.SYS", sound_record("Q1A", now, 0) + sound_record("q1a", now, 1) +
                           sound_record("Q1B", now, 2) + sound_record("Q1C", now, 3));
  const std::size_t descriptors = kvtest::open_descriptors();
  auto r = run_in_process(dir.path(), "o", now, {}, 1);  // the head
  EXPECT_EQ(kvtest::open_descriptors(), descriptors);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, title);
  EXPECT_EQ(r.err, "Erreur allocation memoire\n");
  // The node of Q1B: the duplicate allocated nothing.
  r = run_in_process(dir.path(), "o", now, {}, 3);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, title + inserted("Q1A") + duplicate("Q1A"));
  EXPECT_EQ(r.err, "Erreur allocation memoire\n");
  EXPECT_EQ(dir.entries(), (Names{"INF.SYS"}));
  EXPECT_EQ(kvtest::open_descriptors(), descriptors);
}

// Standard output and standard error in one file, as "2>&1" makes them: the console's
// text, gathered in blocks, comes out before the line on standard error, in the order it
// was written.
TEST_F(Run, OneFileForBothOutputsKeepsTheOrderOfTheTexts) {
  struct Case {
    const char* name;
    std::function<void()> fault;
    long failing_allocation;
    std::string shown;
    int status;
  };
  const std::string sys = sound_record("Q1A", now, 0) + sound_record("q1a", now, 1) + sound_record("Q1B", now, 2);
  TempDir probe;
  probe.write("INF.SYS", sys);
  const long rename_at =
      testing_support::call_numbers(kvtest::traced_run(probe.path(), "o", now).calls, platform::CallKind::rename).front();
  dir.write("INF.SYS", sys);
  const Case cases[] = {
      {"memory", [] {}, 3,
       title + inserted("Q1A") + duplicate("Q1A") + "Erreur allocation memoire\n", 1},
      {"rename of INF.NEW", [rename_at] { platform::fail_at(rename_at); }, 0,
       title + inserted("Q1A") + duplicate("Q1A") + inserted("Q1B") + question + "\n\rImpossible de creer INF.NEW\n" +
           summary(2, 1, false) + "korvidan : INF.NEW : erreur du p\x82riph\x82rique\n",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.fault();
    std::FILE* in = std::tmpfile();
    std::FILE* both = std::tmpfile();
    ASSERT_NE(in, nullptr);
    ASSERT_NE(both, nullptr);
    std::fputc('o', in);
    std::fflush(in);
    std::rewind(in);
    kv::Settings s;
    s.in_fd = fileno(in);
    s.out_fd = s.err_fd = fileno(both);
    s.dir = dir.path();
    s.clock = [] { return std::int64_t{now}; };
    s.failing_allocation = c.failing_allocation;
    const char* argv[] = {"KORVIDAN", nullptr};
    EXPECT_EQ(kv::korvidan_main(1, argv, s), c.status);
    platform::fail_at(0);
    EXPECT_EQ(kvtest::read_fd(fileno(both)), c.shown);
    std::fclose(in);
    std::fclose(both);
    EXPECT_EQ(dir.entries(), (Names{"INF.SYS"}));
  }
}

TEST_F(Run, ReadFailureOfTheScanIsReportedWithTheCountsSoFar) {
  // /proc/self/mem is a regular file whose first read fails.
  ASSERT_EQ(::symlink("/proc/self/mem", dir.file("INF.SYS").c_str()), 0);
  dir.write("INF.NEW", "ancien");
  const auto r = run_in_process(dir.path(), "o", now);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, title + "Erreur lecture INF.SYS\n" + summary(0, 0, false));
  EXPECT_EQ(dir.read("INF.NEW"), "ancien");
}

// A read failure past the first block of the scan: the records of the blocks read before
// it are shown and counted, exactly as a run without the failure shows them.
TEST_F(Run, ReadFailureLaterInTheScanShowsTheRecordsReadBefore) {
  std::string sys;
  std::vector<std::string> messages;
  for (int i = 0; i < 2000; ++i) {
    const std::string call = std::string("Q") + static_cast<char>('0' + i % 10) +
                             static_cast<char>('A' + i / 10 % 26) + static_cast<char>('A' + i / 260);
    sys += sound_record(call, now, i);
    messages.push_back(inserted(call));
  }
  dir.write("INF.SYS", sys);
  const kvtest::TracedRun traced = kvtest::traced_run(dir.path(), "n", now);
  ASSERT_EQ(traced.result.status, 0);
  const std::vector<long> opens = testing_support::call_numbers(traced.calls, platform::CallKind::open_read);
  ASSERT_FALSE(opens.empty());
  const int sys_fd = traced.calls[static_cast<std::size_t>(opens.front() - 1)].fd;
  std::vector<long> scan_reads;
  for (const long n : testing_support::call_numbers(traced.calls, platform::CallKind::read)) {
    if (traced.calls[static_cast<std::size_t>(n - 1)].fd == sys_fd) scan_reads.push_back(n);
  }
  ASSERT_GE(scan_reads.size(), 2u) << "the file is more than one block";
  std::size_t shown_before = 0;
  for (std::size_t k = 1; k < scan_reads.size(); ++k) {
    platform::fail_at(scan_reads[k]);
    const auto r = run_in_process(dir.path(), "o", now);
    platform::fail_at(0);
    const std::size_t shown = r.out.size() > title.size() && r.out.compare(0, title.size(), title) == 0
                                  ? [&] {
                                      std::size_t m = 0, at = title.size();
                                      while (m < messages.size() && r.out.compare(at, messages[m].size(), messages[m]) == 0) {
                                        at += messages[m++].size();
                                      }
                                      return m;
                                    }()
                                  : 0;
    EXPECT_GT(shown, shown_before) << "read " << k;
    EXPECT_LT(shown, messages.size()) << "read " << k;
    std::string expected = title;
    for (std::size_t i = 0; i < shown; ++i) expected += messages[i];
    expected += "Erreur lecture INF.SYS\n" + summary(static_cast<int>(shown), 0, false);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, expected) << "read " << k;
    EXPECT_EQ(r.err, "korvidan : INF.SYS : erreur du p\x82riph\x82rique\n");
    EXPECT_EQ(dir.entries(), (Names{"INF.SYS"}));
    shown_before = shown;
  }
}

TEST_F(Run, HelpAndVersionReadNoFile) {
  // Anywhere on the line, until "--".
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"-h"}, {"--help"}, {"/?"}, {"  --help "}, {"INF.DAT", "-h"}, {"--check", "--version", "/?"}}) {
    const auto r = run_in_process(dir.path(), "", now, args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Usage : KORVIDAN [--check]\n", 0), 0U) << args[0];
    EXPECT_EQ(r.err, "");
  }
  const auto v = run_in_process(dir.path(), "", now, {"", "INF.DAT", "--version"});
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out, "KORVIDAN 1.2\n");
  // Any other argument is ignored, and so is every one after "--".
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"INF.DAT"}, {"--", "--help", "-x"}}) {
    const auto other = run_in_process(dir.path(), "", now, args);
    EXPECT_EQ(other.status, 1);
    EXPECT_EQ(other.out, title + "Erreur ouverture INF.SYS en lecture\n");
  }
}

// Each misuse of an option: its line, then the usage text, on standard error; exit
// status 64; INF.SYS is not even opened. The first misuse is told, and it wins over the
// help; a prefix of an option stands for it.
TEST_F(Run, MisusesOfOptionsAreUsageErrors) {
  dir.write("INF.SYS", sound_record("q1abc", now));
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  const std::string unknown = "korvidan : option inconnue \xAE ";
  const Case cases[] = {
      {{"-v"}, unknown + "-v \xAF"},
      {{"--check", " --chek "}, unknown + "--chek \xAF"},
      {{"-h", "-", "-x"}, unknown + "- \xAF"},
      {{"-hc"}, unknown + "-hc \xAF"},
      {{"--help", "--check=oui"}, "korvidan : l'option \xAE --check \xAF ne prend pas d'argument"},
      {{"--ver=2"}, "korvidan : l'option \xAE --ver \xAF ne prend pas d'argument"},
      {{"--chec", "--versions"}, unknown + "--versions \xAF"},
      {{"-a\x1B" "b\nc"}, unknown + "-a?b?c \xAF"},
  };
  // The usage text, as the help shows it.
  const std::string usage = run_in_process(dir.path(), "", now, {"-h"}).out;
  ASSERT_EQ(usage.rfind("Usage : KORVIDAN [--check]\n", 0), 0U);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const auto r = run_in_process(dir.path(), "o", now, c.args);
    EXPECT_EQ(r.status, 64);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.line + "\n" + usage);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"INF.SYS"}));
  }
  // A prefix of each option is that option.
  const auto check = run_in_process(dir.path(), "", now, {"--ch"});
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.out.rfind(title, 0), 0U);
  EXPECT_EQ(run_in_process(dir.path(), "", now, {"--he"}).out.rfind("Usage : KORVIDAN [--check]\n", 0), 0U);
  EXPECT_EQ(run_in_process(dir.path(), "", now, {"--v"}).out, "KORVIDAN 1.2\n");
}

// A terminal: glyphs, and no byte of INF.SYS acting as a control.
class Terminal : public Run {
 protected:
  std::string run_on_terminal(const char* lc_all) {
    return kvtest::run_on_terminal(dir.path(), lc_all, now, "n");
  }
};

TEST_F(Terminal, Utf8TerminalShowsGlyphsForTheControlBytesOfACallSign) {
  dir.write("INF.SYS", sound_record("Q1A", now) + sound_record("q1\x1B[2J\r", now, 1));
  EXPECT_EQ(run_on_terminal("C.UTF-8"),
            "KORVIDAN V 1.2\n\nIns\xC3\xA8re <Q1A>\n"
            "rej\xC3\xA8te <Q1\xE2\x86\x90[2J\xE2\x99\xAA> : Indicatif incorrect\n"
            "Creation INF.NEW (o/n) : \n"
            "1 indicatifs ins\xC3\xA9r\xC3\xA9s\n1 indicatifs rejet\xC3\xA9s\n"
            "\nReboot du serveur obligatoire si modification de INF.SYS !!\n" +
                std::string(59, '-') + "\n\n");
}

TEST_F(Terminal, OtherTerminalShowsQuestionMarks) {
  dir.write("INF.SYS", sound_record("Q1A", now) + sound_record("q1\x1B[2J\r", now, 1));
  EXPECT_EQ(run_on_terminal("C"),
            "KORVIDAN V 1.2\n\nIns?re <Q1A>\n"
            "rej?te <Q1?[2J?> : Indicatif incorrect\n"
            "Creation INF.NEW (o/n) : \n"
            "1 indicatifs ins?r?s\n1 indicatifs rejet?s\n"
            "\nReboot du serveur obligatoire si modification de INF.SYS !!\n" +
                std::string(59, '-') + "\n\n");
}


// --check: of the scan's messages only the rejections, then the summary of a run answered
// n; no question, nothing written whatever the input holds; 0 when every record would be
// kept, 3 when one would not or when a cut record ends the file, 1 and 2 as in any run.
TEST(Check, TellsWhetherARecordWouldBeRejected) {
  struct Case {
    const char* name;
    std::string sys;  // empty: no INF.SYS
    std::string out;
    int status;
  };
  const std::string cut = "fiche incompl\x8Ate de 106 octets \x85 la fin de INF.SYS\n";
  const Case cases[] = {
      {"AllKept", sound_record("q1b", now) + sound_record("Q1A", now - limit), title + summary(2, 0, false), 0},
      {"Duplicate", sound_record("q1a", now) + sound_record("Q1A", now),
       title + duplicate("Q1A") + summary(1, 1, false), 3},
      {"Old", sound_record("q1a", now - limit - 1), title + not_used("q1a") + summary(0, 1, false), 3},
      {"Incorrect", sound_record("q1-a", now), title + incorrect("Q1-a") + summary(0, 1, false), 3},
      {"Empty", "", title + summary(0, 0, false), 0},
      // Kept records among the rejected ones show nothing.
      {"Rejections",
       sound_record("q1a", now) + sound_record("Q1A", now, 1) + sound_record("f6xyz", now, 2) +
           sound_record("q1b", now - limit - 1, 3) + sound_record("QABCD", now, 4) + sound_record("Q12A", now, 5),
       title + duplicate("Q1A") + not_used("q1b") + incorrect("QABCD") + summary(3, 3, false), 3},
      // 1,000 bytes: three records, all kept, and 106 bytes that a cleaning drops.
      {"Cut", (sound_record("q1a", now) + sound_record("q1b", now, 1) + sound_record("q1c", now, 2) +
               sound_record("q1d", now, 3)).substr(0, 1000),
       title + cut + summary(3, 0, false), 3},
      {"CutAfterARejection", sound_record("q1a", now) + sound_record("q1a", now, 1) + std::string(106, 'x'),
       title + duplicate("Q1A") + cut + summary(1, 1, false), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("INF.SYS", c.sys);
    const auto r = run_in_process(dir.path(), "o\n", now, {"--check"});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.entries(), (Names{"INF.SYS"}));
  }
  // A cut record is no record for a cleaning either: it is left out without a word.
  TempDir plain;
  plain.write("INF.SYS", sound_record("q1a", now) + std::string(106, 'x'));
  const auto cleaned = run_in_process(plain.path(), "n", now);
  EXPECT_EQ(cleaned.status, 0);
  EXPECT_EQ(cleaned.out, title + inserted("Q1A") + question + "\n" + summary(1, 0, false));
  TempDir none;
  const auto missing = run_in_process(none.path(), "", now, {"--check"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, title + "Erreur ouverture INF.SYS en lecture\n");
  TempDir unreadable;
  ASSERT_EQ(::symlink("/proc/self/mem", unreadable.file("INF.SYS").c_str()), 0);
  const auto failed = run_in_process(unreadable.path(), "", now, {"--check"});
  EXPECT_EQ(failed.status, 2);
  EXPECT_EQ(failed.out, title + "Erreur lecture INF.SYS\n" + summary(0, 0, false));
}

}  // namespace
