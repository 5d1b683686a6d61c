// The file layer: finding INF.SYS as DOS would, opening only regular files, the
// temporary file of INF.NEW, and the failures the tests inject.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files.h"
#include "test_support.h"

namespace {

using testing_support::TempDir;

// The three variants differ from the wanted name only in case. Capitals precede small letters in
// byte order, so INF.sYs beats Inf.sys at its second letter, and both beat inf.SYS. INF.SYSX must
// not match, being one character longer. Once the exact name exists it wins.
TEST(LookUp, ExactNameFirstThenCaseIgnoredFirstInByteOrder) {
  TempDir d;
  EXPECT_EQ(kv::files::look_up(d.path(), "INF.SYS"), d.file("INF.SYS"));  // none: the name itself
  d.write("inf.SYS", "c");
  d.write("Inf.sys", "b");
  d.write("INF.sYs", "a");
  d.write("INF.SYSX", "x");
  EXPECT_EQ(kv::files::look_up(d.path(), "INF.SYS"), d.file("INF.sYs"));
  d.write("INF.SYS", "exact");
  EXPECT_EQ(kv::files::look_up(d.path(), "INF.SYS"), d.file("INF.SYS"));
}

// A plain blocking open of a FIFO for reading waits for a writer, so a regression there would hang
// the test instead of failing it.
TEST(OpenRead, OnlyARegularFileOpensAndNothingBlocks) {
  TempDir d;
  ASSERT_EQ(::mkdir(d.file("dir").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(d.file("fifo").c_str(), 0644), 0);
  d.write("file", "x");
  errno = 0;
  EXPECT_EQ(kv::files::open_read(d.file("dir")), -1);
  EXPECT_EQ(errno, EISDIR);
  EXPECT_EQ(kv::files::open_read(d.file("fifo")), -1);  // a FIFO without writer: no hang
  EXPECT_EQ(kv::files::open_read(d.file("missing")), -1);
  EXPECT_EQ(errno, ENOENT);
  const int fd = kv::files::open_read(d.file("file"));
  ASSERT_GE(fd, 0);
  char c = 0;
  EXPECT_EQ(kv::files::read(fd, &c, 1), 1);
  EXPECT_EQ(c, 'x');
  EXPECT_EQ(kv::files::close(fd), 0);
}

TEST(CreateTemporary, NewNameBesideTheTargetReadableByItsOwnerAlone) {
  TempDir d;
  // With the mask cleared, the 0600 checked below must come from create_temporary itself; a mask
  // of 077 would hide a request for 0666.
  const mode_t old_mask = ::umask(0);
  std::string first, second;
  const int a = kv::files::create_temporary(d.file("INF.NEW"), first);
  const int b = kv::files::create_temporary(d.file("INF.NEW"), second);
  ::umask(old_mask);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_NE(first, second);
  // rfind with start position 0 can match only at the beginning, so this checks the prefix. The
  // next check leaves exactly six characters for the suffix.
  EXPECT_EQ(first.rfind(d.file("INF.NEW."), 0), 0U) << first;
  EXPECT_EQ(first.size(), d.file("INF.NEW.").size() + 6);
  struct stat st;
  ASSERT_EQ(::fstat(a, &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600U);
  kv::files::close(a);
  kv::files::close(b);
}

// Eight bytes read in fives give 5, 3 and then 0 at the end. From offset 6 only two bytes remain,
// and a negative offset is refused.
TEST(ReadWrite, ReadStopsShortOnlyAtTheEndOfTheFile) {
  TempDir d;
  d.write("f", "abcdefgh");
  const int fd = kv::files::open_read(d.file("f"));
  ASSERT_GE(fd, 0);
  char buf[8];
  EXPECT_EQ(kv::files::read(fd, buf, 5), 5);
  EXPECT_EQ(kv::files::read(fd, buf, 5), 3);
  EXPECT_EQ(kv::files::read(fd, buf, 5), 0);
  EXPECT_EQ(kv::files::seek(fd, 6), 6);
  EXPECT_EQ(kv::files::read(fd, buf, 5), 2);
  EXPECT_EQ(kv::files::seek(fd, -1), -1);
  kv::files::close(fd);
}

TEST(FaultInjection, TheChosenCallFailsWithItsErrorAndNoOther) {
  TempDir d;
  d.write("f", "abc");
  // The count is shared by the whole process, so it is reset to make position 3 mean the second
  // read below.
  kv::files::reset_calls();
  kv::files::fail_at(3, ENOSPC);
  const int fd = kv::files::open_read(d.file("f"));  // call 1
  ASSERT_GE(fd, 0);
  char c;
  EXPECT_EQ(kv::files::read(fd, &c, 1), 1);  // call 2
  errno = 0;
  EXPECT_EQ(kv::files::read(fd, &c, 1), -1);  // call 3
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(kv::files::read(fd, &c, 1), 1);  // call 4
  EXPECT_EQ(kv::files::calls(), 4);
  // Aims at the close that follows, whatever the count has reached.
  kv::files::fail_at(kv::files::calls() + 1);
  EXPECT_EQ(kv::files::close(fd), -1);
  // The descriptor is closed all the same.
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
  // Clears the fault so that it cannot strike a later test.
  kv::files::fail_at(0);
}

// The injected failure must come before either file is touched: b still reads old, and the second
// rename can succeed only because a is still there.
TEST(FaultInjection, RenameFailureLeavesBothNames) {
  TempDir d;
  d.write("a", "new");
  d.write("b", "old");
  kv::files::reset_calls();
  kv::files::fail_at(1);
  EXPECT_EQ(kv::files::rename(d.file("a"), d.file("b")), -1);
  kv::files::fail_at(0);
  EXPECT_EQ(d.read("b"), "old");
  EXPECT_EQ(kv::files::rename(d.file("a"), d.file("b")), 0);
  EXPECT_EQ(d.read("b"), "new");
  EXPECT_FALSE(d.exists("a"));
}

}  // namespace
