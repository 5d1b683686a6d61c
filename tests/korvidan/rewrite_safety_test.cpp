// INF.NEW in a directory others can write: a hostile thing at its name, a signal at each
// write, and an INF.SYS changed or replaced between the scan and the rewrite.

#include <gtest/gtest.h>

#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "call_trace.h"
#include "ending_signals.h"
#include "hostile_names.h"
#include "kv_test_util.h"
#include "platform/files.h"
#include "test_support.h"

namespace {

using kvtest::inserted;
using kvtest::question;
using kvtest::run_in_process;
using kvtest::sound_record;
using kvtest::summary;
using kvtest::title;
using testing_support::Hostile;
using testing_support::HostileName;
using testing_support::TempDir;
using Names = std::vector<std::string>;

constexpr std::int32_t now = 0x6B6B6B6B;

// Twelve records kept, written back in the reverse order.
struct UserFile {
  std::string sys, messages, inf_new;
};
UserFile twelve_records() {
  UserFile f;
  for (int i = 0; i < 12; ++i) {
    const std::string call = std::string("Q1A") + static_cast<char>('L' - i);
    const std::string record = sound_record(call, now, i);
    f.sys += record;
    f.inf_new = record + f.inf_new;
    f.messages += inserted(call);
  }
  return f;
}

// A run on f's INF.SYS with nothing in its way, answered "o", and the calls it made.
kvtest::TracedRun probe_run(const UserFile& f) {
  TempDir probe;
  probe.write("INF.SYS", f.sys);
  return kvtest::traced_run(probe.path(), "o", now);
}

TEST(RewriteSafety, HostileThingAtTheNewFilesNameIsReplacedNeverFollowed) {
  const UserFile f = twelve_records();
  for (Hostile kind : testing_support::every_hostile_name) {
    SCOPED_TRACE(testing_support::hostile_label(kind));
    TempDir dir;
    dir.write("INF.SYS", f.sys);
    ASSERT_EQ(::chmod(dir.file("INF.SYS").c_str(), 0640), 0);
    const HostileName hostile(dir, "INF.NEW", kind);
    const auto r = run_in_process(dir.path(), "o", now);
    const std::string head = title + f.messages + question + "\n\r10 indicatifs \r";
    if (hostile.stops_the_write()) {
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.out, head + "Impossible de creer INF.NEW\n" + summary(12, 0, false));
    } else {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, head + summary(12, 0, true));
      EXPECT_EQ(dir.read("INF.NEW"), f.inf_new);
    }
    // INF.NEW has INF.SYS's permission bits, whatever was at its name.
    hostile.expect_left_alone(0640);
    EXPECT_EQ(dir.entries(), (Names{"INF.NEW", "INF.SYS"}));
  }
}

// Every signal that ends a process, at each call of the rewrite, from the first look at
// INF.SYS to the rename, in a child process: it ends by the signal, INF.NEW is the old
// one, and no temporary file is left.
TEST(RewriteSafety, SignalDuringTheRewriteLeavesTheOldNewFileAndNoTemporary) {
  const UserFile f = twelve_records();
  const kvtest::TracedRun probe = probe_run(f);
  ASSERT_EQ(probe.result.status, 0);
  const long first = testing_support::call_numbers(probe.calls, platform::CallKind::status).front();
  const long rename = testing_support::call_numbers(probe.calls, platform::CallKind::rename).front();
  std::vector<long> calls;
  for (long at = first; at <= rename; ++at) calls.push_back(at);
  // The twelve records read back and their write among them.
  EXPECT_GT(calls.size(), 13u);
  for (const auto& [at, sig] : testing_support::each_signal_at_each_call(calls)) {
    SCOPED_TRACE(testing_support::signal_name(sig) + " at call " + std::to_string(at));
    TempDir dir;
    dir.write("INF.SYS", f.sys);
    dir.write("INF.NEW", "ancien INF.NEW");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      testing_support::no_core_file();
      platform::at_call(at, [sig = sig] { ::raise(sig); });
      // The run counts its calls from its start.
      run_in_process(dir.path(), "o", now);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(dir.read("INF.NEW"), "ancien INF.NEW");
    EXPECT_EQ(dir.read("INF.SYS"), f.sys);
    EXPECT_EQ(dir.entries(), (Names{"INF.NEW", "INF.SYS"}));
  }
}

// INF.SYS changed after the scan, just before the rewrite looks at it (the first look) or
// once the records are copied (the last one): INF.NEW stays as it was.
TEST(RewriteSafety, UserFileChangedAfterTheScanLeavesTheOldNewFile) {
  const UserFile f = twelve_records();
  // The same size, other call signs: duplicates and a malformed one.
  std::string other;
  for (int i = 0; i < 12; ++i) other += sound_record(i == 5 ? "1" : "Q1AA", now, i);
  const kvtest::TracedRun probe = probe_run(f);
  ASSERT_EQ(probe.result.status, 0);
  const std::vector<long> looks = testing_support::call_numbers(probe.calls, platform::CallKind::status);
  ASSERT_EQ(looks.size(), 2u);

  struct Change {
    const char* what;
    std::function<void(const TempDir&)> change;
    // Once the records are copied, a change that the file's status does not show
    // cannot matter: what INF.NEW holds was read back and checked.
    bool seen_by_status = true;
  };
  const Change changes[] = {
      {"replaced by another file",
       [&](const TempDir& d) {
         d.write("other", other);
         ASSERT_EQ(::rename(d.file("other").c_str(), d.file("INF.SYS").c_str()), 0);
       }},
      {"rewritten in place",
       [&](const TempDir& d) {
         d.write("INF.SYS", other);
       }},
      // Its time of change put back: only the records read back show it.
      {"rewritten in place, its time put back",
       [&](const TempDir& d) {
         struct stat st {};
         ASSERT_EQ(::stat(d.file("INF.SYS").c_str(), &st), 0);
         d.write("INF.SYS", other);
         const struct timespec times[2] = {st.st_atim, st.st_mtim};
         ASSERT_EQ(::utimensat(AT_FDCWD, d.file("INF.SYS").c_str(), times, 0), 0);
       },
       false},
      {"cut", [&](const TempDir& d) { ASSERT_EQ(::truncate(d.file("INF.SYS").c_str(), 298 * 3), 0); }},
      // The same call signs with other bytes, its time put back: the time of its last
      // status change, which nobody can set, shows it.
      {"its records rewritten with their call signs, its time put back",
       [&](const TempDir& d) {
         std::string same_calls;
         for (int i = 0; i < 12; ++i) same_calls += sound_record(std::string("Q1A") + static_cast<char>('L' - i), now, i + 100);
         ASSERT_EQ(same_calls.size(), f.sys.size());
         struct stat before {};
         ASSERT_EQ(::stat(d.file("INF.SYS").c_str(), &before), 0);
         // The clock of file times ticks coarsely: rewritten until the change shows.
         struct stat after {};
         for (int tries = 0; tries < 1000000; ++tries) {
           const int fd = ::open(d.file("INF.SYS").c_str(), O_WRONLY);
           ASSERT_GE(fd, 0);
           ASSERT_EQ(::pwrite(fd, same_calls.data(), same_calls.size(), 0), static_cast<ssize_t>(same_calls.size()));
           ::close(fd);
           const struct timespec times[2] = {before.st_atim, before.st_mtim};
           ASSERT_EQ(::utimensat(AT_FDCWD, d.file("INF.SYS").c_str(), times, 0), 0);
           ASSERT_EQ(::stat(d.file("INF.SYS").c_str(), &after), 0);
           if (after.st_ctim.tv_sec != before.st_ctim.tv_sec || after.st_ctim.tv_nsec != before.st_ctim.tv_nsec) break;
         }
         ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
         ASSERT_EQ(after.st_ino, before.st_ino);
       }},
  };
  for (const Change& c : changes) {
    for (std::size_t look = 0; look < (c.seen_by_status ? looks.size() : 1); ++look) {
      SCOPED_TRACE(std::string(c.what) + (look == 0 ? " before the rewrite" : " during the rewrite"));
      TempDir dir;
      dir.write("INF.SYS", f.sys);
      dir.write("INF.NEW", "ancien INF.NEW");
      platform::at_call(looks[look], [&] { c.change(dir); });
      const auto r = run_in_process(dir.path(), "o", now);
      platform::at_call(0, {});
      EXPECT_EQ(r.status, 2);
      // Changed during the rewrite, it is seen at the latest once the twelve are copied.
      const std::string progress = look == 1 ? "\r10 indicatifs " : "";
      EXPECT_EQ(r.out, title + f.messages + question + "\n" + progress + "\rImpossible de creer INF.NEW\n" +
                           summary(12, 0, false));
      EXPECT_EQ(r.err, "korvidan : INF.SYS : modifi\x82 pendant le traitement\n");
      EXPECT_EQ(dir.read("INF.NEW"), "ancien INF.NEW");
      EXPECT_EQ(dir.entries(), (Names{"INF.NEW", "INF.SYS"}));
    }
  }
}

}  // namespace
