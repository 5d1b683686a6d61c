// The file layer: finding an input as DOS would, opening only regular files, the lock,
// and the hooks the tests use.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "platform/causes.h"
#include "platform/files.h"
#include "platform/folder.h"
#include "test_support.h"

namespace {

using testing_support::TempDir;

TEST(LookUp, ExactNameFirstThenCaseIgnoredFirstInByteOrder) {
  TempDir d;
  EXPECT_EQ(platform::look_up(d.path(), "INF.SYS"), d.file("INF.SYS"));  // none: the name itself
  d.write("inf.SYS", "c");
  d.write("Inf.sys", "b");
  d.write("INF.sYs", "a");
  d.write("INF.SYSX", "x");
  EXPECT_EQ(platform::look_up(d.path(), "INF.SYS"), d.file("INF.sYs"));
  d.write("INF.SYS", "exact");
  EXPECT_EQ(platform::look_up(d.path(), "INF.SYS"), d.file("INF.SYS"));
}

TEST(OpenRead, OnlyARegularFileOpensAndNothingBlocks) {
  TempDir d;
  ASSERT_EQ(::mkdir(d.file("dir").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(d.file("fifo").c_str(), 0644), 0);
  d.write("file", "x");
  errno = 0;
  EXPECT_EQ(platform::open_read(d.file("dir")), -1);
  EXPECT_EQ(errno, EISDIR);
  EXPECT_EQ(platform::open_read(d.file("fifo")), -1);  // a FIFO without writer: no hang
  EXPECT_EQ(platform::open_read(d.file("missing")), -1);
  EXPECT_EQ(errno, ENOENT);
  const int fd = platform::open_read(d.file("file"));
  ASSERT_GE(fd, 0);
  char c = 0;
  EXPECT_EQ(platform::read(fd, &c, 1), 1);
  EXPECT_EQ(c, 'x');
  EXPECT_EQ(platform::close(fd), 0);
}

// A symbolic link as the last name of an input, in a folder of its own ("in/"), read as
// root: another user's link is followed only to a file of his, root's link anywhere; a
// relative target is taken from the link's folder, a chain of links is judged by the file
// it ends on, and the status given is that file's.
TEST(OpenRead, ASymbolicLinkOfAnotherUserIsFollowedOnlyToHisOwnFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give the link and its file to another user";
  constexpr uid_t other = 65534;
  struct Case {
    const char* name;
    const char* target;  // relative to in/
    uid_t link_owner;
    uid_t file_owner;  // of in/../files/data
    int error;         // 0: opened
  };
  const Case cases[] = {
      {"other to root's", "../files/data", other, 0, platform::foreign_link_error},
      {"other to his own", "../files/data", other, other, 0},
      {"root's to another's", "../files/data", 0, other, 0},
      {"other to root's link to root's file", "roots", other, 0, platform::foreign_link_error},
      {"other to root's link to his own file", "roots", other, other, 0},
      {"other to nothing", "../files/missing", other, 0, ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    ASSERT_EQ(::mkdir(d.file("in").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(d.file("files").c_str(), 0755), 0);
    d.write("files/data", "secret");
    ASSERT_EQ(::chown(d.file("files/data").c_str(), c.file_owner, c.file_owner), 0);
    ASSERT_EQ(::symlink("../files/data", d.file("in/roots").c_str()), 0);
    ASSERT_EQ(::symlink(c.target, d.file("in/link").c_str()), 0);
    ASSERT_EQ(::lchown(d.file("in/link").c_str(), c.link_owner, c.link_owner), 0);
    struct stat st {};
    errno = 0;
    const int fd = platform::open_read(d.file("in/link"), &st);
    if (c.error != 0) {
      EXPECT_EQ(fd, -1);
      EXPECT_EQ(errno, c.error);
      continue;
    }
    ASSERT_GE(fd, 0) << errno;
    char bytes[8] = {};
    EXPECT_EQ(platform::read(fd, bytes, sizeof bytes), 6);
    EXPECT_STREQ(bytes, "secret");
    EXPECT_EQ(st.st_uid, c.file_owner);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    platform::close(fd);
  }
  // Not a missing file: the failure of a file that is there, told in its own words.
  EXPECT_FALSE(platform::counts_as_missing(platform::foreign_link_error));
  EXPECT_EQ(platform::french_cause(platform::foreign_link_error), "lien symbolique d'un autre utilisateur");
}

// The kernel's log is a regular file of procfs whose read waits for the next message: at
// an input's name, read through a path or through an open folder, it fails at once with
// EAGAIN (once the messages waiting, if any, are read) where it used to hang the run.
TEST(OpenRead, AFileWhoseReadWouldWaitFailsWithItsErrorNumber) {
  const int probe = ::open("/proc/kmsg", O_RDONLY | O_NONBLOCK);
  if (probe < 0) GTEST_SKIP() << "/proc/kmsg cannot be read here";
  ::close(probe);
  TempDir d;
  ASSERT_EQ(::symlink("/proc/kmsg", d.file("TUKLOG.51").c_str()), 0);
  platform::Folder folder;
  ASSERT_EQ(folder.open("/proc", false, nullptr), 0);
  for (const char* via : {"path", "folder"}) {
    SCOPED_TRACE(via);
    struct stat st {};
    const int fd = via[0] == 'p' ? platform::open_read(d.file("TUKLOG.51"), &st) : folder.open_read("kmsg", &st);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    std::vector<char> buf(1 << 16);
    ssize_t got;
    errno = 0;
    while ((got = platform::read_full(fd, buf.data(), buf.size())) > 0) {
    }
    EXPECT_EQ(got, -1);
    EXPECT_EQ(errno, EAGAIN);
    platform::close(fd);
  }
  EXPECT_EQ(platform::french_cause(EAGAIN), "ressource temporairement indisponible");
}

TEST(ReadWrite, ReadStopsShortOnlyAtTheEndOfTheFile) {
  TempDir d;
  d.write("f", "abcdefgh");
  const int fd = platform::open_read(d.file("f"));
  ASSERT_GE(fd, 0);
  char buf[8];
  EXPECT_EQ(platform::read(fd, buf, 5), 5);
  EXPECT_EQ(platform::read(fd, buf, 5), 3);
  EXPECT_EQ(platform::read(fd, buf, 5), 0);
  EXPECT_EQ(platform::seek(fd, 6), 6);
  EXPECT_EQ(platform::read(fd, buf, 5), 2);
  EXPECT_EQ(platform::seek(fd, -1), -1);
  platform::close(fd);
}

TEST(FaultInjection, TheChosenCallFailsWithItsErrorAndNoOther) {
  TempDir d;
  d.write("f", "abc");
  platform::reset_calls();
  platform::fail_at(3, ENOSPC);
  const int fd = platform::open_read(d.file("f"));  // call 1
  ASSERT_GE(fd, 0);
  char c;
  EXPECT_EQ(platform::read(fd, &c, 1), 1);  // call 2
  errno = 0;
  EXPECT_EQ(platform::read(fd, &c, 1), -1);  // call 3
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(platform::read(fd, &c, 1), 1);  // call 4
  EXPECT_EQ(platform::calls(), 4);
  platform::fail_at(platform::calls() + 1);
  EXPECT_EQ(platform::close(fd), -1);
  // The descriptor is closed all the same.
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
  platform::fail_at(0);
}

TEST(FaultInjection, AnActionRunsJustBeforeItsCall) {
  TempDir d;
  d.write("f", "abc");
  platform::reset_calls();
  std::vector<platform::CallRecord> trace;
  platform::record_calls(&trace);
  long seen_at = 0;
  platform::at_call(2, [&] { seen_at = platform::calls(); });
  const int fd = platform::open_read(d.file("f"));  // call 1
  char c;
  EXPECT_EQ(seen_at, 0);
  EXPECT_EQ(platform::read(fd, &c, 1), 1);  // call 2: the action first
  EXPECT_EQ(seen_at, 2);
  platform::close(fd);
  platform::record_calls(nullptr);
  ASSERT_EQ(trace.size(), 3u);
  EXPECT_EQ(trace[0].kind, platform::CallKind::open_read);
  EXPECT_EQ(trace[0].path, d.file("f"));
  EXPECT_EQ(trace[1].fd, fd);
  EXPECT_EQ(trace[2].kind, platform::CallKind::close);
}

TEST(LockDirectory, OneHolderAtATime) {
  TempDir d;
  const int first = platform::lock_directory(d.path());
  ASSERT_GE(first, 0);
  errno = 0;
  EXPECT_EQ(platform::lock_directory(d.path()), -1);
  EXPECT_EQ(errno, EWOULDBLOCK);
  platform::unlock_directory(first);
  const int again = platform::lock_directory(d.path());
  EXPECT_GE(again, 0);
  platform::unlock_directory(again);
}

// A standard output set non-blocking (a terminal or pipe shared with a program that asked
// for it) takes all the bytes: a write that would block waits, it does not drop the rest.
TEST(WriteAllIgnoringErrors, WaitsOnAFullNonBlockingPipe) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_EQ(::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK), 0);
  const std::string bytes(1 << 20, 'x');  // far more than a pipe holds
  std::size_t got = 0;
  std::thread reader([&] {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(ends[0], buf, sizeof buf)) > 0) got += static_cast<std::size_t>(n);
  });
  platform::write_all_ignoring_errors(ends[1], bytes);
  ::close(ends[1]);
  reader.join();
  ::close(ends[0]);
  EXPECT_EQ(got, bytes.size());
}

TEST(ReadFull, GoesOnAfterPartialReads) {
  TempDir d;
  d.write("f", "abcdefgh");
  const int fd = platform::open_read(d.file("f"));
  ASSERT_GE(fd, 0);
  platform::limit_reads(3);
  char buf[8];
  EXPECT_EQ(platform::read(fd, buf, 8), 3);       // one read: what it gives
  EXPECT_EQ(platform::read_full(fd, buf, 8), 5);  // on to the end
  platform::limit_reads(0);
  platform::close(fd);
}

// A positioned read: the bytes at its offset, whole across partial reads, the file's
// place left alone; one call of the layer, recorded and made to fail as a read.
TEST(ReadAt, ReadsAtItsOffsetAndIsOneCallOfTheLayer) {
  TempDir d;
  d.write("f", "abcdefghij");
  const int fd = platform::open_read(d.file("f"));
  ASSERT_GE(fd, 0);
  char buf[8] = {};
  ASSERT_EQ(platform::read(fd, buf, 2), 2);
  platform::limit_reads(3);
  std::vector<platform::CallRecord> trace;
  platform::record_calls(&trace);
  EXPECT_EQ(platform::read_at(fd, buf, 7, 2), 7);
  EXPECT_EQ(std::string(buf, 7), "cdefghi");
  EXPECT_EQ(platform::read_at(fd, buf, 8, 6), 4);  // short only at the end of the file
  EXPECT_EQ(std::string(buf, 4), "ghij");
  platform::fail_at(platform::calls() + 1, EACCES);
  EXPECT_EQ(platform::read_at(fd, buf, 1, 0), -1);
  EXPECT_EQ(errno, EACCES);
  platform::fail_at(0);
  platform::record_calls(nullptr);
  platform::limit_reads(0);
  ASSERT_EQ(trace.size(), 3u);
  for (const platform::CallRecord& c : trace) {
    EXPECT_EQ(c.kind, platform::CallKind::read);
    EXPECT_EQ(c.fd, fd);
  }
  EXPECT_EQ(platform::read(fd, buf, 1), 1);
  EXPECT_EQ(buf[0], 'c');  // the place the plain read left
  platform::close(fd);
}

}  // namespace
