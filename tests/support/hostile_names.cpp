/*
 * Plants one of five obstacles at a name in a test's directory, then checks what a program made of
 * it. The kind given at construction steers the setup, the checks and the cleanup. What a link
 * leads to sits in a second directory or behind a pseudo-terminal master held open for the
 * object's life, so it can still be examined after the program has run.
 */
#include "hostile_names.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace testing_support {
namespace {
const char* precious = "precious bytes\n";
constexpr uid_t other_user = 65534;
}  // namespace

const char* hostile_label(Hostile kind) {
  switch (kind) {
    case Hostile::link_to_outside_file: return "link to a file outside";
    case Hostile::link_to_terminal: return "link to a terminal";
    case Hostile::fifo: return "FIFO";
    case Hostile::directory: return "directory";
    case Hostile::other_users_file: return "another user's file linked in";
  }
  return "?";
}

HostileName::HostileName(const TempDir& dir, const std::string& name, Hostile kind)
    : dir_(dir), name_(name), kind_(kind) {
  const std::string at = dir.file(name);
  switch (kind) {
    case Hostile::link_to_outside_file:
      outside_.write("secret", precious);
      EXPECT_EQ(::chmod(outside_.file("secret").c_str(), 0600), 0);
      EXPECT_EQ(::symlink(outside_.file("secret").c_str(), at.c_str()), 0);
      break;
    case Hostile::link_to_terminal: {
      // O_NONBLOCK matters later: expect_left_alone reads this descriptor, and on a silent
      // terminal that read must fail at once instead of waiting.
      terminal_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
      EXPECT_GE(terminal_, 0);
      EXPECT_EQ(::grantpt(terminal_), 0);
      EXPECT_EQ(::unlockpt(terminal_), 0);
      const char* slave = ::ptsname(terminal_);
      EXPECT_NE(slave, nullptr);
      if (slave != nullptr) {
        EXPECT_EQ(::symlink(slave, at.c_str()), 0);
      }
      break;
    }
    case Hostile::fifo: EXPECT_EQ(::mkfifo(at.c_str(), 0666), 0); break;
    case Hostile::directory:
      EXPECT_EQ(::mkdir(at.c_str(), 0755), 0);
      dir.write(name + "/inside", precious);
      break;
    case Hostile::other_users_file:
      // A hard link: the same file under two names, one of them outside.
      outside_.write("theirs", precious);
      EXPECT_EQ(::chmod(outside_.file("theirs").c_str(), 0640), 0);
      // Only root may give a file away. For other users the file stays their own, and the test
      // still covers the second hard link.
      if (::geteuid() == 0) {
        EXPECT_EQ(::chown(outside_.file("theirs").c_str(), other_user, other_user), 0);
      }
      EXPECT_EQ(::link(outside_.file("theirs").c_str(), at.c_str()), 0);
      break;
  }
}

HostileName::~HostileName() {
  if (terminal_ >= 0) ::close(terminal_);
  // rmdir takes only an empty directory, so the file inside goes first.
  if (kind_ == Hostile::directory) {
    ::unlink(dir_.file(name_ + "/inside").c_str());
    ::rmdir(dir_.file(name_).c_str());
  }
}

mode_t HostileName::expected_mode(mode_t umask_bits) const {
  // With a umask of 022 a new file gets 0666 & ~022 = 0644, while the linked-in file's 0640 is
  // carried over unmasked.
  return kind_ == Hostile::other_users_file ? 0640 : (0666 & ~umask_bits);
}

void HostileName::expect_left_alone(mode_t new_mode) const {
  SCOPED_TRACE(std::string(hostile_label(kind_)) + " at " + name_);
  struct stat st {};
  // lstat, because stat would follow a surviving link and report its target as a regular file.
  ASSERT_EQ(::lstat(dir_.file(name_).c_str(), &st), 0);
  if (kind_ == Hostile::directory) {
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(dir_.read(name_ + "/inside"), precious);
    return;
  }
  EXPECT_TRUE(S_ISREG(st.st_mode)) << "not replaced by a regular file";
  // A file written in place through the hard link would still count 2 here.
  EXPECT_EQ(st.st_nlink, 1u);
  EXPECT_EQ(st.st_mode & 07777, new_mode);
  EXPECT_EQ(st.st_uid, ::geteuid());
  switch (kind_) {
    case Hostile::link_to_outside_file: {
      EXPECT_EQ(outside_.read("secret"), precious);
      struct stat o {};
      ASSERT_EQ(::stat(outside_.file("secret").c_str(), &o), 0);
      EXPECT_EQ(o.st_mode & 07777, 0600u);
      break;
    }
    case Hostile::other_users_file: {
      EXPECT_EQ(outside_.read("theirs"), precious);
      struct stat o {};
      ASSERT_EQ(::stat(outside_.file("theirs").c_str(), &o), 0);
      EXPECT_EQ(o.st_mode & 07777, 0640u);
      // The link made at setup raised this to 2; replacing the name drops it back to 1.
      EXPECT_EQ(o.st_nlink, 1u);
      if (::geteuid() == 0) {
        EXPECT_EQ(o.st_uid, other_user);
      }
      break;
    }
    case Hostile::link_to_terminal: {
      char c;
      errno = 0;
      EXPECT_EQ(::read(terminal_, &c, 1), -1) << "the terminal got bytes";
      EXPECT_EQ(errno, EAGAIN);
      break;
    }
    default: break;
  }
}

}  // namespace testing_support
