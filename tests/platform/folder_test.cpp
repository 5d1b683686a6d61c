// An open folder: its path walked one name at a time, a link followed only when it is
// root's or the user's own, and every file of it reached through the open descriptor, so
// that a rename of its path or a link at a file name moves nothing elsewhere.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "call_trace.h"
#include "platform/files.h"
#include "platform/folder.h"
#include "test_support.h"

namespace {

using testing_support::TempDir;

bool same_file(int fd, const std::string& path) {
  struct stat a {};
  struct stat b {};
  return ::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void make_folders(const TempDir& d, const std::vector<std::string>& names) {
  for (const std::string& n : names) ASSERT_EQ(::mkdir(d.file(n).c_str(), 0755), 0) << n;
}

TEST(FolderOpen, WalksRelativeAbsoluteAndDotDotAndMakesOnlyTheLastName) {
  TempDir d;
  make_folders(d, {"a", "a/b", "c"});
  const testing_support::InDirectory in_dir(d.path());
  const std::string base = d.path().substr(d.path().rfind('/') + 1);
  struct Case {
    std::string path;
    std::string lands_in;  // relative to d
  };
  for (const Case& c : {Case{"a/b", "a/b"}, Case{"a/./b/", "a/b"}, Case{"a/b/../../c", "c"}, Case{"..//" + base + "/a", "a"},
                        Case{d.path() + "/a/b", "a/b"}, Case{".", "."}}) {
    SCOPED_TRACE(c.path);
    platform::Folder f;
    ASSERT_EQ(f.open(c.path, false, nullptr), 0);
    EXPECT_TRUE(same_file(f.fd(), d.file(c.lands_in)));
    EXPECT_EQ(f.path(), c.path);
    EXPECT_EQ(f.is_current_directory(), c.lands_in == ".");
  }
  platform::Folder f;
  EXPECT_EQ(f.open("a/new", false, nullptr), ENOENT);
  EXPECT_EQ(f.open("a/missing/new", true, nullptr), ENOENT);  // only the last name is made
  EXPECT_FALSE(d.exists("a/missing"));
  EXPECT_EQ(f.open("", true, nullptr), ENOENT);
  d.write("a/file", "x");
  EXPECT_EQ(f.open("a/file", true, nullptr), ENOTDIR);
  EXPECT_EQ(f.open("a/file/x", true, nullptr), ENOTDIR);
  ASSERT_EQ(f.open("a/new", true, nullptr), 0);
  EXPECT_TRUE(same_file(f.fd(), d.file("a/new")));
  // Its entries, in byte order.
  d.write("a/new/b", "");
  d.write("a/new/B", "");
  d.write("a/new/\xE9", "");
  std::vector<std::string> names;
  ASSERT_EQ(f.list(names), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"B", "b", "\xE9"}));
}

// Links owned by the user or by root are followed, their targets walked the same way;
// a link of anybody else, wherever the walk meets it, stops it and is named as walked.
TEST(FolderOpen, FollowsOnlyLinksOfRootOrTheUser) {
  TempDir d;
  make_folders(d, {"real", "real/inner", "other"});
  ASSERT_EQ(::symlink("real", d.file("mine").c_str()), 0);
  ASSERT_EQ(::symlink(d.file("real/inner").c_str(), d.file("absolute").c_str()), 0);
  ASSERT_EQ(::symlink("../mine/inner", d.file("other/chain").c_str()), 0);
  for (const char* via : {"mine/inner", "absolute", "other/chain", "mine/inner/../inner"}) {
    SCOPED_TRACE(via);
    platform::Folder f;
    std::string foreign;
    ASSERT_EQ(f.open(d.file(via), true, &foreign), 0);
    EXPECT_TRUE(same_file(f.fd(), d.file("real/inner")));
    EXPECT_EQ(foreign, "");
  }
  // A link whose target's last name is missing: not made through the link.
  ASSERT_EQ(::symlink("real/none", d.file("dangling").c_str()), 0);
  platform::Folder f;
  EXPECT_EQ(f.open(d.file("dangling"), true, nullptr), ENOENT);
  EXPECT_FALSE(d.exists("real/none"));
  ASSERT_EQ(::symlink("loop", d.file("loop").c_str()), 0);
  EXPECT_EQ(f.open(d.file("loop"), true, nullptr), ELOOP);

  if (::geteuid() != 0) GTEST_SKIP() << "a link of another user needs root to make";
  ASSERT_EQ(::symlink("real", d.file("theirs").c_str()), 0);
  ASSERT_EQ(::lchown(d.file("theirs").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::symlink("../theirs", d.file("other/to_theirs").c_str()), 0);
  struct Case {
    std::string path;
    std::string named;
  };
  for (const Case& c : {Case{d.file("theirs"), d.file("theirs")}, Case{d.file("theirs/inner"), d.file("theirs")},
                        Case{d.file("other/to_theirs/x"), d.file("theirs")}}) {
    SCOPED_TRACE(c.path);
    std::string foreign;
    EXPECT_EQ(f.open(c.path, true, &foreign), -1);
    EXPECT_EQ(foreign, c.named);
    EXPECT_EQ(f.fd(), -1);
  }
  EXPECT_EQ(d.entries(), (std::vector<std::string>{"absolute", "dangling", "loop", "mine", "other", "real", "theirs"}));
  EXPECT_FALSE(d.exists("real/x"));
}

// A link at a file name is never followed: not read through, not written through.
TEST(FolderFiles, LinkAtAFileNameIsNeverFollowed) {
  TempDir d;
  make_folders(d, {"hist", "hidden"});
  d.write("hidden/secret", "root's\n");
  ASSERT_EQ(::symlink("../hidden/secret", d.file("hist/week.json").c_str()), 0);
  platform::Folder f;
  ASSERT_EQ(f.open(d.file("hist"), false, nullptr), 0);
  errno = 0;
  EXPECT_EQ(f.open_read("week.json"), -1);
  EXPECT_EQ(errno, ELOOP);
  EXPECT_EQ(f.open_read("../hidden/secret"), -1);
  EXPECT_EQ(errno, EINVAL);
  struct stat st {};
  ASSERT_EQ(f.status("week.json", st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(f.replace_file("week.json", "ours\n"), 0);
  EXPECT_EQ(d.read("hist/week.json"), "ours\n");
  EXPECT_EQ(d.read("hidden/secret"), "root's\n");
  ASSERT_EQ(f.status("week.json", st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  const int fd = f.open_read("week.json", &st);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(st.st_size, 5);
  platform::close(fd);
  platform::sync_directories();
}

// The folder's path renamed away and made anew while a file is written: the file lands in
// the folder that was opened, and that folder is the one synced after the rename.
TEST(FolderFiles, ReplacementLandsInTheOpenFolderWhateverIsDoneToItsPath) {
  TempDir d;
  make_folders(d, {"hist"});
  d.write("hist/index.html", "last week");
  platform::sync_directories();
  platform::Folder f;
  ASSERT_EQ(f.open(d.file("hist"), false, nullptr), 0);
  std::vector<platform::CallRecord> trace;
  platform::reset_calls();
  platform::record_calls(&trace);
  // The calls: create, write, sync, close, rename; the path changes before the rename.
  platform::at_call(5, [&] {
    ASSERT_EQ(::rename(d.file("hist").c_str(), d.file("moved").c_str()), 0);
    ASSERT_EQ(::mkdir(d.file("hist").c_str(), 0755), 0);
  });
  EXPECT_EQ(f.replace_file("index.html", "this week"), 0);
  f = platform::Folder();  // closed before the sync: the sync still reaches it
  EXPECT_EQ(platform::sync_directories(), 0);
  platform::record_calls(nullptr);
  platform::at_call(0, nullptr);
  EXPECT_EQ(d.read("moved/index.html"), "this week");
  EXPECT_EQ(d.entries(), (std::vector<std::string>{"hist", "moved"}));
  EXPECT_TRUE(d.exists("moved/index.html"));
  EXPECT_FALSE(d.exists("hist/index.html"));
  const std::vector<long> renames = testing_support::call_numbers(trace, platform::CallKind::rename);
  const std::vector<long> syncs = testing_support::call_numbers(trace, platform::CallKind::sync_directory);
  ASSERT_EQ(renames.size(), 1u);
  ASSERT_EQ(syncs.size(), 1u);
  EXPECT_GT(syncs[0], renames[0]);
  EXPECT_EQ(trace[static_cast<std::size_t>(renames[0] - 1)].path, d.file("hist/index.html"));
}

// Each call of a replacement in a folder made to fail in turn, and each call of the folder
// itself: the chosen call fails with its error, the old file stays, no temporary is left.
TEST(FolderFiles, EveryFailingCallLeavesTheOldFileAndNoTemporary) {
  TempDir d;
  make_folders(d, {"hist"});
  d.write("hist/semaines.csv", "old");
  platform::sync_directories();
  platform::Folder f;
  ASSERT_EQ(f.open(d.file("hist"), false, nullptr), 0);
  for (long n = 1; n <= 5; ++n) {  // create, write, sync, close, rename
    SCOPED_TRACE("failing call " + std::to_string(n));
    platform::reset_calls();
    platform::fail_at(n, ENOSPC);
    EXPECT_EQ(f.replace_file("semaines.csv", "new"), ENOSPC);
    platform::fail_at(0);
    EXPECT_EQ(d.read("hist/semaines.csv"), "old");
    EXPECT_EQ(d.entries().size(), 1u);
    std::vector<std::string> names;
    ASSERT_EQ(f.list(names), 0);
    EXPECT_EQ(names, std::vector<std::string>{"semaines.csv"});
  }
  ASSERT_EQ(f.replace_file("semaines.csv", "new"), 0);
  platform::reset_calls();
  platform::fail_at(1, EIO);
  std::string named;
  EXPECT_EQ(platform::sync_directories(&named), EIO);
  EXPECT_EQ(named, d.file("hist/semaines.csv"));
  // The folder's own calls reach the hooks too.
  std::vector<std::string> names;
  struct stat st {};
  platform::Folder g;
  struct Call {
    const char* what;
    std::function<int()> call;
  };
  for (const Call& c : {Call{"open", [&] { return g.open(d.file("hist"), false, nullptr) == EIO ? -1 : 0; }},
                        Call{"list", [&] { return f.list(names); }},
                        Call{"status", [&] { return f.status("semaines.csv", st); }},
                        Call{"open_read", [&] { return f.open_read("semaines.csv"); }},
                        Call{"lock", [&] { return f.lock(); }}}) {
    SCOPED_TRACE(c.what);
    platform::reset_calls();
    platform::fail_at(1, EIO);
    errno = 0;
    EXPECT_EQ(c.call(), -1);
    platform::fail_at(0);
  }
}

// A signal while a file of the folder is written, its path renamed away first: the
// temporary is removed from the folder it was made in, through its descriptor.
TEST(FolderFiles, SignalRemovesTheTemporaryFromTheOpenFolder) {
  for (long at = 2; at <= 5; ++at) {  // before write, sync, close, rename
    SCOPED_TRACE("signal before call " + std::to_string(at));
    TempDir d;
    make_folders(d, {"hist"});
    d.write("hist/index.html", "last week");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      platform::Folder f;
      if (f.open(d.file("hist"), false, nullptr) != 0) ::_exit(3);
      platform::reset_calls();
      platform::at_call(at, [&] {
        if (::rename(d.file("hist").c_str(), d.file("moved").c_str()) != 0) ::_exit(4);
        ::raise(SIGTERM);
      });
      (void)f.replace_file("index.html", "this week");
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(d.entries(), std::vector<std::string>{"moved"});
    std::vector<std::string> left;
    platform::Folder m;
    ASSERT_EQ(m.open(d.file("moved"), false, nullptr), 0);
    ASSERT_EQ(m.list(left), 0);
    EXPECT_EQ(left, std::vector<std::string>{"index.html"});
    EXPECT_EQ(d.read("moved/index.html"), "last week");
  }
}

// The lock of a folder held by another process: refused at once, free again once that
// process lets it go.
TEST(FolderLock, HeldByAnotherProcessIsRefusedWithoutWaiting) {
  TempDir d;
  make_folders(d, {"hist"});
  int locked[2], release[2];
  ASSERT_EQ(::pipe(locked), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    platform::Folder f;
    const char ok = f.open(d.file("hist"), false, nullptr) == 0 && f.lock() == 0 ? 'y' : 'n';
    if (::write(locked[1], &ok, 1) != 1) ::_exit(1);
    char c;
    (void)::read(release[0], &c, 1);
    ::_exit(0);
  }
  char ok = 0;
  ASSERT_EQ(::read(locked[0], &ok, 1), 1);
  ASSERT_EQ(ok, 'y');
  platform::Folder f;
  ASSERT_EQ(f.open(d.file("hist"), false, nullptr), 0);
  errno = 0;
  EXPECT_EQ(f.lock(), -1);
  EXPECT_EQ(errno, EWOULDBLOCK);
  ASSERT_EQ(::write(release[1], "x", 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(f.lock(), 0);
  for (int fd : {locked[0], locked[1], release[0], release[1]}) ::close(fd);
  // A folder written in keeps its lock past its close, until its new names are synced.
  platform::sync_directories();
  ASSERT_EQ(f.replace_file("index.html", "x"), 0);
  f = platform::Folder();
  platform::Folder g;
  ASSERT_EQ(g.open(d.file("hist"), false, nullptr), 0);
  EXPECT_EQ(g.lock(), -1);
  EXPECT_EQ(platform::sync_directories(), 0);
  EXPECT_EQ(g.lock(), 0);
}

}  // namespace
