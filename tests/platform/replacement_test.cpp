// The whole-file replacement: what is at the name is replaced, never followed; every
// failing call and every signal leaves the name's old bytes and no temporary file.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "ending_signals.h"
#include "hostile_names.h"
#include "platform/files.h"
#include "platform/folder.h"
#include "test_support.h"

namespace {

using testing_support::Hostile;
using testing_support::HostileName;
using testing_support::TempDir;

// Sets the umask for one test and puts it back.
class Umask {
 public:
  explicit Umask(mode_t m) : old_(::umask(m)) {}
  ~Umask() { ::umask(old_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t old_;
};

std::vector<std::string> entries_besides(const TempDir& d, const std::set<std::string>& known) {
  std::vector<std::string> extra;
  for (const std::string& e : d.entries()) {
    if (known.count(e) == 0) extra.push_back(e);
  }
  return extra;
}

TEST(Replacement, WhatIsAtTheNameIsReplacedNeverFollowed) {
  const Umask mask(022);
  for (Hostile kind : testing_support::every_hostile_name) {
    SCOPED_TRACE(testing_support::hostile_label(kind));
    TempDir d;
    const HostileName hostile(d, "LOG.T", kind);
    const int e = platform::replace_file(d.file("LOG.T"), "this week\r\n");
    if (hostile.stops_the_write()) {
      EXPECT_EQ(e, EISDIR);
    } else {
      EXPECT_EQ(e, 0);
      EXPECT_EQ(d.read("LOG.T"), "this week\r\n");
    }
    hostile.expect_left_alone(hostile.expected_mode(022));
    EXPECT_EQ(entries_besides(d, {"LOG.T"}), std::vector<std::string>{}) << "a temporary file is left";
  }
}

TEST(Replacement, ModeIsTheReplacedFilesOrTheDefaultLessTheUmask) {
  const Umask mask(027);
  TempDir d;
  ASSERT_EQ(platform::replace_file(d.file("new"), "x"), 0);
  d.write("old", "y");
  ASSERT_EQ(::chmod(d.file("old").c_str(), 0604), 0);
  ASSERT_EQ(platform::replace_file(d.file("old"), "z"), 0);
  struct stat st {};
  ASSERT_EQ(::stat(d.file("new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ASSERT_EQ(::stat(d.file("old").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);  // whatever the umask
  // Never write permission for others: not from the file replaced, not from the umask;
  // by path or in a folder.
  platform::Folder folder;
  ASSERT_EQ(folder.open(d.path(), false, nullptr), 0);
  for (const mode_t inherited : {mode_t{0777}, mode_t{0666}, mode_t{0602}}) {
    ASSERT_EQ(::chmod(d.file("old").c_str(), inherited), 0);
    ASSERT_EQ(platform::replace_file(d.file("old"), "w"), 0);
    ASSERT_EQ(::stat(d.file("old").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, inherited & ~mode_t{02});
    ASSERT_EQ(::chmod(d.file("old").c_str(), inherited), 0);
    ASSERT_EQ(folder.replace_file("old", "w"), 0);
    ASSERT_EQ(::stat(d.file("old").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, inherited & ~mode_t{02});
  }
  {
    const Umask none(0);
    ASSERT_EQ(platform::replace_file(d.file("fresh"), "x"), 0);
    ASSERT_EQ(::stat(d.file("fresh").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
  }
  // A Replacement with its own mode gets it (less the umask), whatever was there.
  platform::Replacement r;
  ASSERT_EQ(r.create(d.file("old"), 0600), 0);
  ASSERT_EQ(::fstat(r.fd(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(Replacement, TemporaryNameIsBesideTheFileAndUnforeseeable) {
  TempDir d;
  platform::Replacement a, b;
  ASSERT_EQ(a.create(d.file("INF.NEW")), 0);
  ASSERT_EQ(b.create(d.file("INF.NEW")), 0);
  EXPECT_NE(a.temporary_path(), b.temporary_path());
  EXPECT_EQ(a.temporary_path().rfind(d.file("INF.NEW."), 0), 0u) << a.temporary_path();
  EXPECT_EQ(a.temporary_path().size(), d.file("INF.NEW.").size() + 12);
  a.abandon();
  b.abandon();
  EXPECT_EQ(d.entries(), std::vector<std::string>{});
}

// When the kernel's random source fails, no temporary name is made of anything else (a
// name from bytes it did not give could be foreseen): the replacement fails with its
// error number and nothing is created.
TEST(Replacement, FailingRandomSourceFailsTheReplacementWithItsErrorNumber) {
  TempDir d;
  d.write("LOG.T", "last week\r\n");
  platform::Folder folder;
  ASSERT_EQ(folder.open(d.path(), false, nullptr), 0);
  platform::fail_random_source(ENOSYS);
  EXPECT_EQ(platform::replace_file(d.file("LOG.T"), "this week\r\n"), ENOSYS);
  EXPECT_EQ(folder.replace_file("LOG.T", "this week\r\n"), ENOSYS);
  platform::Replacement r;
  EXPECT_EQ(r.create(d.file("INF.NEW"), 0600), ENOSYS);
  EXPECT_EQ(r.fd(), -1);
  platform::fail_random_source(EAGAIN);
  EXPECT_EQ(platform::replace_file(d.file("LOG.A"), "x"), EAGAIN);
  platform::fail_random_source(0);
  EXPECT_EQ(d.entries(), std::vector<std::string>{"LOG.T"});
  EXPECT_EQ(d.read("LOG.T"), "last week\r\n");
  EXPECT_EQ(platform::replace_file(d.file("LOG.T"), "this week\r\n"), 0);
  EXPECT_EQ(d.read("LOG.T"), "this week\r\n");
  platform::sync_directories();
}

// Each call of a replacement made to fail in turn: the old bytes stay, no temporary file.
TEST(Replacement, EveryFailingCallLeavesTheOldFileAndNoTemporary) {
  TempDir d;
  d.write("LOG.T", "last week\r\n");
  // Nothing left to sync from the tests before.
  platform::sync_directories();
  std::vector<platform::CallRecord> trace;
  platform::reset_calls();
  platform::record_calls(&trace);
  platform::Replacement probe;
  ASSERT_EQ(probe.create(d.file("probe")), 0);
  ASSERT_EQ(probe.write("ab", 2), 0);
  ASSERT_EQ(probe.commit(), 0);
  ASSERT_EQ(platform::sync_directories(), 0);
  platform::record_calls(nullptr);
  // create, write, sync, close, rename, the directory's sync
  const std::vector<platform::CallKind> expected = {
      platform::CallKind::create, platform::CallKind::write,  platform::CallKind::sync,
      platform::CallKind::close,  platform::CallKind::rename, platform::CallKind::sync_directory};
  ASSERT_EQ(trace.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(trace[i].kind, expected[i]) << i;
  ::unlink(d.file("probe").c_str());

  for (long n = 1; n <= 5; ++n) {
    SCOPED_TRACE("failing call " + std::to_string(n));
    platform::reset_calls();
    platform::fail_at(n, ENOSPC);
    EXPECT_EQ(platform::replace_file(d.file("LOG.T"), "this week\r\n"), ENOSPC);
    platform::fail_at(0);
    EXPECT_EQ(d.read("LOG.T"), "last week\r\n");
    EXPECT_EQ(d.entries(), std::vector<std::string>{"LOG.T"});
  }
  // The directory's sync failing says which file's name may not be on the disk.
  ASSERT_EQ(platform::replace_file(d.file("LOG.T"), "this week\r\n"), 0);
  platform::reset_calls();
  platform::fail_at(1, EIO);
  std::string named;
  EXPECT_EQ(platform::sync_directories(&named), EIO);
  platform::fail_at(0);
  EXPECT_EQ(named, d.file("LOG.T"));
}

// A directory removed after its last rename has nothing left to sync: no failure.
TEST(Replacement, DirectoryGoneSinceItsRenameIsNotAFailure) {
  platform::sync_directories();
  {
    TempDir gone;
    ASSERT_EQ(platform::replace_file(gone.file("LOG.T"), "x"), 0);
  }
  TempDir kept;
  ASSERT_EQ(platform::replace_file(kept.file("LOG.T"), "y"), 0);
  std::vector<platform::CallRecord> trace;
  platform::record_calls(&trace);
  EXPECT_EQ(platform::sync_directories(), 0);
  platform::record_calls(nullptr);
  EXPECT_EQ(trace.size(), 2u);  // both looked at, once each
  EXPECT_EQ(platform::sync_directories(), 0);
}

// A signal while a file is written, in a child process: the temporary file goes, the old
// file stays, and the child ends by that signal; for every signal that ends a process.
TEST(Replacement, SignalRemovesTheTemporaryAndEndsTheProcessByIt) {
  for (int sig : testing_support::ending_signals()) {
    // The calls of a replacement: create, write, write, sync, close, rename.
    for (long at = 2; at <= 6; ++at) {
      SCOPED_TRACE(testing_support::signal_name(sig) + " before call " + std::to_string(at));
      TempDir d;
      d.write("LOG.T", "last week\r\n");
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        testing_support::no_core_file();
        platform::reset_calls();
        platform::at_call(at, [sig] { ::raise(sig); });
        platform::Replacement r;
        if (r.create(d.file("LOG.T")) == 0 && r.write("this ", 5) == 0 && r.write("week\r\n", 6) == 0) {
          (void)r.commit();
        }
        ::_exit(0);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
      EXPECT_EQ(WTERMSIG(status), sig);
      EXPECT_EQ(d.entries(), std::vector<std::string>{"LOG.T"});
      const std::string now = d.read("LOG.T");
      EXPECT_TRUE(now == "last week\r\n" || (at == 6 && now == "this week\r\n")) << now;
    }
  }
}

}  // namespace

namespace {

volatile sig_atomic_t caught_by_host = 0;
extern "C" void host_handler(int) { caught_by_host = caught_by_host + 1; }

// A signal the caller ignores (SIGHUP under nohup, SIGINT in a shell's background job), or
// that the program hosting the code catches (a fuzzer catches SIGINT, SIGALRM, SIGUSR1...),
// keeps that disposition: raised while the file is written, in a child process, it ends
// nothing (the host's handler runs instead) and the replacement goes through.
TEST(Replacement, SignalTheCallerIgnoresOrCatchesKeepsItsDisposition) {
  for (const bool caught : {false, true}) {
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGALRM, SIGUSR1, SIGRTMIN}) {
      // The calls of a replacement: create, write, sync, close, rename.
      for (long at = 1; at <= 5; ++at) {
        SCOPED_TRACE(testing_support::signal_name(sig) + (caught ? " caught" : " ignored") + " before call " +
                     std::to_string(at));
        TempDir d;
        d.write("LOG.T", "last week\r\n");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
          testing_support::no_core_file();
          ::signal(sig, caught ? host_handler : SIG_IGN);
          platform::reset_calls();
          platform::at_call(at, [sig] { ::raise(sig); });
          const int e = platform::replace_file(d.file("LOG.T"), "this week\r\n");
          ::_exit(e != 0 ? e : caught && caught_by_host != 1 ? 99 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(d.entries(), std::vector<std::string>{"LOG.T"});
        EXPECT_EQ(d.read("LOG.T"), "this week\r\n");
      }
    }
  }
}

}  // namespace
