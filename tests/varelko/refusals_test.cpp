// What the operator sees when the system refuses: a file that is there but may not be
// read, a directory that may not be written, a disk that is full. Each is the failure of
// its file, with its number as the exit status and its cause in French, on the screen
// and on standard error; no temporary file is left. The tests run as root, where
// permissions do not stop a read: the program then runs as nobody (setpriv), and the
// full disk is a small tmpfs where mounting one is permitted, else the file layer's
// fault hook.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <string>
#include <vector>

#include "call_trace.h"
#include "configs.h"
#include "platform/files.h"
#include "run/console.h"
#include "run/run.h"
#include "test_support.h"

namespace {

using testing_support::ProgramResult;
using testing_support::TempDir;
using testing_configs::log_2_ports;

const std::string title = "Livre de bord du BBS Q1BBS type TUK , Version 2.06 par l equipe VARELKO.\n";

// Runs VARELKO in dir as a user that permissions stop (nobody, when the tests run as
// root); the program is copied into dir, where that user may run it.
ProgramResult run_unprivileged(const TempDir& dir, const std::vector<std::string>& args) {
  const std::string copy = dir.file("varelko-copy");
  EXPECT_EQ(testing_support::copy_program(VARELKO_BIN, copy), 0);
  return testing_support::run_unprivileged(copy, args, dir.path());
}

TEST(Refusals, PermissionRefused) {
  if (::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "no setpriv to drop privileges";
  struct Case {
    const char* name;
    const char* refused;  // the file made unreadable, or "." for a directory made read-only
    std::string screen;
  };
  const std::string refused = " : acc\x8As refus\x82";
  const Case cases[] = {
      // Neither is taken for a missing file (error 5 or 2).
      {"Configuration", "LOGTUK.CNF",
       "\n Erreur d entree/sortie 13 sur le fichier LOGTUK.CNF" + refused + ".\n Programme arr\x88t\x82.\n"},
      {"Log", "TUKLOG.12",
       title + "\n\n Erreur d entree/sortie 13 sur le fichier TUKLOG.12" + refused + ".\n Programme arr\x88t\x82.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    dir.write("LOGTUK.CNF", testing_configs::config_3_ports);
    dir.write("TUKLOG.12", log_2_ports);
    ASSERT_EQ(::chmod(dir.file("LOGTUK.CNF").c_str(), 0644), 0);
    ASSERT_EQ(::chmod(dir.file("TUKLOG.12").c_str(), 0644), 0);
    ASSERT_EQ(::chmod(dir.file(c.refused).c_str(), 0), 0);
    const ProgramResult r = run_unprivileged(dir, {"TUKLOG.12"});
    EXPECT_EQ(r.status, EACCES) << r.out;
    EXPECT_EQ(r.out, c.screen);
    EXPECT_EQ(r.err, std::string("varelko : ") + c.refused + refused + "\n");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"LOGTUK.CNF", "TUKLOG.12", "varelko-copy"}));
  }
  // A directory where the reports may not be written: the first report says so.
  TempDir dir;
  dir.write("LOGTUK.CNF", testing_configs::config_3_ports);
  dir.write("TUKLOG.12", log_2_ports);
  for (const char* name : {"LOGTUK.CNF", "TUKLOG.12"}) ASSERT_EQ(::chmod(dir.file(name).c_str(), 0644), 0);
  ProgramResult r;
  {
    const std::string copy = dir.file("varelko-copy");
    ASSERT_EQ(testing_support::copy_program(VARELKO_BIN, copy), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
    r = testing_support::run_unprivileged(copy, {"TUKLOG.12"}, dir.path());
    ASSERT_EQ(::chmod(dir.path().c_str(), 0700), 0);
  }
  EXPECT_EQ(r.status, EACCES) << r.out;
  EXPECT_NE(r.out.find(" Erreur d entree/sortie 13 sur le fichier LOG.@" + refused + ".\n Programme arr\x88t\x82.\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.err, "varelko : LOG.@" + refused + "\n");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"LOGTUK.CNF", "TUKLOG.12", "varelko-copy"}));
}

// LOGTUK.CNF or the log as a symbolic link that another user (the BBS's, who may write
// the directory) put there, read by a run as root: followed when the file it leads to is
// that user's own, refused when it is not (a file that only root may read); a link of
// root's own is followed wherever it leads.
TEST(Refusals, SymbolicLinkOfAnotherUserToAFileNotHis) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give the link and its file to another user";
  constexpr uid_t bbs_user = 65534;
  struct Case {
    const char* name;  // the input that is a link into the folder "store"
    uid_t link_owner;
    uid_t file_owner;
    bool refused;
  };
  const Case cases[] = {
      {"LOGTUK.CNF", bbs_user, 0, true},
      {"TUKLOG.12", bbs_user, 0, true},
      {"TUKLOG.12", bbs_user, bbs_user, false},
      {"LOGTUK.CNF", 0, bbs_user, false},
      {"TUKLOG.12", 0, 0, false},
  };
  const std::string cause = " : lien symbolique d'un autre utilisateur";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " link of " + std::to_string(c.link_owner) + " to a file of " +
                 std::to_string(c.file_owner));
    TempDir dir;
    dir.write("LOGTUK.CNF", testing_configs::config_3_ports);
    dir.write("TUKLOG.12", log_2_ports);
    ASSERT_EQ(::mkdir(dir.file("store").c_str(), 0755), 0);
    const std::string target = std::string("store/") + c.name;
    ASSERT_EQ(::rename(dir.file(c.name).c_str(), dir.file(target).c_str()), 0);
    ASSERT_EQ(::chmod(dir.file(target).c_str(), 0600), 0);
    ASSERT_EQ(::chown(dir.file(target).c_str(), c.file_owner, c.file_owner), 0);
    ASSERT_EQ(::symlink(target.c_str(), dir.file(c.name).c_str()), 0);
    ASSERT_EQ(::lchown(dir.file(c.name).c_str(), c.link_owner, c.link_owner), 0);
    const ProgramResult r = testing_support::run_program(VARELKO_BIN, {"TUKLOG.12"}, dir.path());
    if (!c.refused) {
      EXPECT_EQ(r.status, 0) << r.out;
      EXPECT_EQ(r.err, "");
      EXPECT_TRUE(dir.exists("LOG.T"));
      continue;
    }
    // The console's 80 columns cut the line: after "autr" for LOGTUK.CNF (10 letters),
    // after "autre" for TUKLOG.12 (9).
    const bool config = std::string(c.name) == "LOGTUK.CNF";
    const std::string line = " Erreur d entree/sortie 40 sur le fichier " + std::string(c.name) +
                             (config ? " : lien symbolique d'un autr\ne utilisateur.\n"
                                     : " : lien symbolique d'un autre\n utilisateur.\n") +
                             " Programme arr\x88t\x82.\n";
    EXPECT_EQ(r.status, ELOOP);
    EXPECT_EQ(r.out, config ? "\n" + line : title + "\n\n" + line);
    EXPECT_EQ(r.err, "varelko : " + std::string(c.name) + cause + "\n");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"LOGTUK.CNF", "TUKLOG.12", "store"}));
  }
}

const std::string full_disk_tail =
    " Erreur d entree/sortie 28 sur le fichier LOG.@ : plus de place sur le disque.\n Programme arr\x88t\x82.\n";

TEST(Refusals, FullDisk) {
  TempDir outer;
  ASSERT_EQ(::mkdir(outer.file("bbs").c_str(), 0755), 0);
  const std::string bbs = outer.file("bbs");
  {
    // Two pages: the configuration and the log take them both.
    const testing_support::SmallDisk disk(bbs, "8k");
    if (disk.mounted()) {
      testing_support::write_file(bbs + "/LOGTUK.CNF", testing_configs::config_3_ports);
      testing_support::write_file(bbs + "/TUKLOG.12", log_2_ports);
      const ProgramResult r = testing_support::run_program(VARELKO_BIN, {"TUKLOG.12"}, bbs);
      EXPECT_EQ(r.status, ENOSPC) << r.out;
      ASSERT_GE(r.out.size(), full_disk_tail.size());
      EXPECT_EQ(r.out.substr(r.out.size() - full_disk_tail.size()), full_disk_tail) << r.out;
      EXPECT_EQ(r.err, "varelko : LOG.@ : plus de place sur le disque\n");
      std::vector<std::string> left;
      for (const char* name : {"LOG.@", "LOG.A", "LOG.T"}) {
        if (::access((bbs + "/" + name).c_str(), F_OK) == 0) left.push_back(name);
      }
      EXPECT_TRUE(left.empty());
    } else {
      std::cout << "[ no tmpfs ] the file layer's hook stands alone for the full disk\n";
    }
  }
  // The file layer's hook: the first write of LOG.@ finds the disk full.
  TempDir dir;
  dir.write("LOGTUK.CNF", testing_configs::config_3_ports);
  dir.write("TUKLOG.12", log_2_ports);
  std::vector<platform::CallRecord> trace;
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  const char* args[] = {"TUKLOG.12"};
  long first_write = 0;
  {
    vk::Console console;
    platform::reset_calls();
    platform::record_calls(&trace);
    EXPECT_EQ(vk::run_varelko(1, args, console), 0);
    platform::record_calls(nullptr);
    const std::vector<long> writes = testing_support::call_numbers(trace, platform::CallKind::write);
    if (!writes.empty()) first_write = writes.front();
  }
  ASSERT_GT(first_write, 0);
  vk::Console console;
  std::string diagnostic;
  platform::reset_calls();
  platform::fail_at(first_write, ENOSPC);
  const int status = vk::run_varelko(1, args, console, &diagnostic);
  platform::fail_at(0);
  ASSERT_EQ(::chdir(cwd), 0);
  EXPECT_EQ(status, ENOSPC);
  const std::string screen = console.final_screen();
  ASSERT_GE(screen.size(), full_disk_tail.size());
  EXPECT_EQ(screen.substr(screen.size() - full_disk_tail.size()), full_disk_tail) << screen;
  EXPECT_EQ(diagnostic, "varelko : LOG.@ : plus de place sur le disque\n");
}

// A line refused far into the log is named by its number as an editor counts it, the lines
// before it read again through the descriptor the run opened: the log is opened once, so
// whatever was renamed over it meanwhile, the line counted is the line shown.
TEST(Refusals, ARefusedLineIsCountedInTheLogOpenedOnce) {
  TempDir dir;
  dir.write("LOGTUK.CNF", testing_configs::config_3_ports);
  std::string log = testing_configs::log_2_ports;
  for (int i = 0; i < 3000; ++i) log += "121412000003XB\r\n";
  log += "\r\n121412O00003XB\r\n";  // line 4 + 3000 + 2
  dir.write("TUKLOG.12", log);
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  const char* args[] = {"TUKLOG.12"};
  std::vector<platform::CallRecord> trace;
  vk::Console console;
  std::string diagnostic;
  platform::reset_calls();
  platform::record_calls(&trace);
  const int status = vk::run_varelko(1, args, console, &diagnostic);
  platform::record_calls(nullptr);
  ASSERT_EQ(::chdir(cwd), 0);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(diagnostic, "varelko : TUKLOG.12 : ligne 3006 : le caract\x8Are 7 de l'horodatage n'est pas un chiffre\n");
  int log_opens = 0;
  for (const platform::CallRecord& c : trace) {
    if (c.kind == platform::CallKind::open_read && c.path.find("TUKLOG") != std::string::npos) ++log_opens;
  }
  EXPECT_EQ(log_opens, 1);
}

}  // namespace
