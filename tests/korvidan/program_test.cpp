// The built program, run in a temporary directory with a scripted standard input and
// its clock frozen by faketime, so the 180-day limit is tested to the second.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "kv_test_util.h"
#include "pty_runner.h"
#include "sync_log.h"
#include "test_support.h"


namespace {

using kvtest::duplicate;
using kvtest::inserted;
using kvtest::not_used;
using kvtest::question;
using kvtest::sound_record;
using kvtest::summary;
using kvtest::title;
using testing_support::run_program;
using testing_support::TempDir;

const std::string program = KORVIDAN_BIN;
// The same program for the runs under a frozen clock: in the sanitizer build, a copy
// built without the sanitizers (libfaketime's start-up deadlocks in their allocator).
const std::string frozen_program = KORVIDAN_FROZEN_CLOCK_BIN;
const char* const faketime_library = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

// 2024-01-01 00:00:00 UTC.
constexpr std::int32_t frozen_now = 1704067200;
constexpr std::int32_t limit = 15552000;

using Names = std::vector<std::string>;

// The environment that freezes the program's clock at frozen_now. Without faketime the
// time tests cannot say anything: they fail, they do not skip.
std::vector<std::string> frozen_clock() {
  std::vector<std::string> env{std::string("LD_PRELOAD=") + faketime_library,
                               "FAKETIME=2024-01-01 00:00:00", "TZ=UTC"};
  // A sanitized program under faketime: its runtime must not insist on being loaded first.
  if (std::getenv("ASAN_OPTIONS") == nullptr) env.emplace_back("ASAN_OPTIONS=verify_asan_link_order=0");
  return env;
}

bool faketime_installed() { return ::access(faketime_library, R_OK) == 0; }

TEST(Program, AgeLimitToTheSecondUnderAFrozenClock) {
  ASSERT_TRUE(faketime_installed()) << faketime_library << " is missing: install the faketime package";
  TempDir dir;
  const std::string future = sound_record("q1ad", frozen_now + 86400, 0);
  const std::string exactly = sound_record("q1aa", frozen_now - limit, 1);
  const std::string sys = future + exactly + sound_record("q1ab", frozen_now - limit - 1, 2) +
                          sound_record("q1ac", 0, 3) + sound_record("Q1AA", frozen_now, 4);
  dir.write("INF.SYS", sys);
  dir.write("INF.NEW", "ancien");
  ASSERT_EQ(::chmod(dir.file("INF.NEW").c_str(), 0600), 0);
  ASSERT_EQ(::chmod(dir.file("INF.SYS").c_str(), 0604), 0);
  const mode_t old_mask = ::umask(027);
  const auto r = run_program(frozen_program, {}, dir.path(), "o\n", frozen_clock());
  ::umask(old_mask);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, title + inserted("Q1AD") + inserted("Q1AA") + not_used("q1ab") +
                       not_used("q1ac") + duplicate("Q1AA") + question + "\n\r" +
                       summary(2, 3, true));
  EXPECT_EQ(dir.read("INF.NEW"), exactly + future);
  EXPECT_EQ(dir.read("INF.SYS"), sys);
  EXPECT_EQ(dir.entries(), (Names{"INF.NEW", "INF.SYS"}));
  // A new file, with the permissions of INF.SYS, not those of the old INF.NEW nor those
  // the umask gives.
  struct stat st;
  ASSERT_EQ(::stat(dir.file("INF.NEW").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604U);
}

TEST(Program, QuestionAndAnswers) {
  ASSERT_TRUE(faketime_installed()) << faketime_library << " is missing: install the faketime package";
  TempDir dir;
  const std::string rec = sound_record("f6abc", frozen_now, 0);
  dir.write("INF.SYS", rec);
  auto r = run_program(frozen_program, {"ignored"}, dir.path(), "x\no\n", frozen_clock());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, title + inserted("F6ABC") + question + question + question + "\n\r" +
                       summary(1, 0, true));
  EXPECT_EQ(dir.read("INF.NEW"), rec);
  ASSERT_EQ(::unlink(dir.file("INF.NEW").c_str()), 0);
  for (const std::string input : {"N\n", ""}) {
    r = run_program(frozen_program, {}, dir.path(), input, frozen_clock());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, title + inserted("F6ABC") + question + "\n" + summary(1, 0, false));
    EXPECT_EQ(dir.entries(), (Names{"INF.SYS"}));
  }
}

// At a terminal, "oui" and Enter: the o is the answer, and "ui" is not left for the
// shell to read (and run) once KORVIDAN ends; what is typed after the run still is.
TEST(Program, AtATerminalTheRestOfTheAnswerIsNotLeftForTheShell) {
  TempDir dir;
  const std::string sys = sound_record("q1abc", static_cast<std::int32_t>(std::time(nullptr)));
  dir.write("INF.SYS", sys);
  testing_support::PtyOptions options;
  options.env = {"LC_ALL=C"};
  const std::vector<testing_support::Typed> typed = {{question, "oui\n"}, {std::string(59, '-') + "\n\n", "x\n"}};
  const auto r = testing_support::run_in_pty("/bin/sh", {"-c", "'" + program + "'; read -r rest; echo \"[$rest]\""},
                                             dir.path(), options, typed);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("[x]"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("[ui]"), std::string::npos) << r.out;
  EXPECT_EQ(dir.read("INF.NEW"), sys);
}

TEST(Program, HelpOnATerminalShowsItsGlyphs) {
  TempDir dir;
  testing_support::PtyOptions options;
  options.env = {"LC_ALL=fr_FR.UTF-8"};
  auto r = testing_support::run_in_pty(program, {"--help"}, dir.path(), options);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("  Lit le fichier des utilisateurs INF.SYS du r\xC3\xA9pertoire courant, rejette les\n"
                       "  indicatifs incorrects, en double ou inutilis\xC3\xA9s depuis plus de 180 jours et,\n"
                       "  si l'on r\xC3\xA9pond o \xC3\xA0 la question, \xC3\xA9" "crit les autres"),
            std::string::npos)
      << r.out;
  options.env = {"LC_ALL=C"};
  r = testing_support::run_in_pty(program, {"--help"}, dir.path(), options);
  EXPECT_NE(r.out.find("  indicatifs, dans INF.NEW, avec les droits d'acc?s de INF.SYS.\n"), std::string::npos)
      << r.out;
}

TEST(Program, MissingUserFileEndsAfterItsMessage) {
  TempDir dir;
  const auto r = run_program(program, {}, dir.path(), "o\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "korvidan : INF.SYS : fichier ou r\x82pertoire absent\n");
  EXPECT_EQ(r.out, title + "Erreur ouverture INF.SYS en lecture\n");
  EXPECT_TRUE(dir.entries().empty());
}

TEST(Program, NewFileThatIsADirectory) {
  ASSERT_TRUE(faketime_installed()) << faketime_library << " is missing: install the faketime package";
  TempDir dir;
  const std::string sys = sound_record("q1a", frozen_now, 0);
  dir.write("INF.SYS", sys);
  ASSERT_EQ(::mkdir(dir.file("INF.NEW").c_str(), 0755), 0);
  const auto r = run_program(frozen_program, {}, dir.path(), "o", frozen_clock());
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "korvidan : INF.NEW : c'est un r\x82pertoire\n");
  EXPECT_EQ(r.out, title + inserted("Q1A") + question + "\n\rImpossible de creer INF.NEW\n" +
                       summary(1, 0, false));
  EXPECT_EQ(dir.entries(), (Names{"INF.NEW", "INF.SYS"}));
  EXPECT_EQ(dir.read("INF.SYS"), sys);
}

TEST(Program, ReadFailureDuringTheScan) {
  TempDir dir;
  ASSERT_EQ(::symlink("/proc/self/mem", dir.file("INF.SYS").c_str()), 0);
  const auto r = run_program(program, {}, dir.path(), "o\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "korvidan : INF.SYS : erreur du p\x82riph\x82rique\n");
  EXPECT_EQ(r.out, title + "Erreur lecture INF.SYS\n" + summary(0, 0, false));
}

// A file-size limit (ulimit -f) that INF.NEW outgrows: the write fails with EFBIG, the
// temporary file goes, INF.NEW stays last time's; the run is not ended by SIGXFSZ.
TEST(Program, FileSizeLimitFailsTheRewriteAndLeavesNoTemporary) {
  const auto recent = static_cast<std::int32_t>(std::time(nullptr));
  std::string sys;
  for (int i = 0; i < 10; ++i) sys += sound_record("q1a" + std::string(1, static_cast<char>('a' + i)), recent, i);
  TempDir dir;
  dir.write("INF.SYS", sys);
  dir.write("INF.NEW", "ancien");
  // Three records fit under the limit, not the fourth.
  const auto r = run_program("/usr/bin/prlimit", {"--fsize=1000:1000", "--", program}, dir.path(), "o\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "korvidan : INF.NEW : fichier trop grand\n");
  const std::string tail = "\rImpossible de creer INF.NEW\n" + summary(10, 0, false);
  ASSERT_GE(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.out;
  EXPECT_EQ(dir.entries(), (Names{"INF.NEW", "INF.SYS"}));
  EXPECT_EQ(dir.read("INF.NEW"), "ancien");
}

// The kernel's log at INF.SYS, a regular file whose read would wait for the next message:
// the scan fails on it at once, with or without --check, where the run used to hang.
TEST(Program, UserFileWhoseReadWouldWaitFailsAtOnce) {
  const int probe = ::open("/proc/kmsg", O_RDONLY | O_NONBLOCK);
  if (probe < 0) GTEST_SKIP() << "/proc/kmsg cannot be read here";
  ::close(probe);
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"--check"}}) {
    SCOPED_TRACE(args.empty() ? "cleaning" : "--check");
    TempDir dir;
    ASSERT_EQ(::symlink("/proc/kmsg", dir.file("INF.SYS").c_str()), 0);
    const auto r = run_program(program, args, dir.path(), "o\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "korvidan : INF.SYS : ressource temporairement indisponible\n");
    EXPECT_NE(r.out.find("Erreur lecture INF.SYS\n"), std::string::npos) << r.out;
    EXPECT_EQ(dir.entries(), Names{"INF.SYS"});
  }
}

TEST(Program, HelpAndVersionUnderBothNames) {
  TempDir dir;
  const std::string lower = program.substr(0, program.rfind('/') + 1) + "korvidan";
  for (const std::string& exe : {program, lower}) {
    auto r = run_program(exe, {"--version"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "KORVIDAN 1.2\n");
    r = run_program(exe, {"/?"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Usage : KORVIDAN [--check]\n", 0), 0U);
  }
}

// Runs the program with pipes of its own, so that something can be done to its files
// while it waits at the question.
class PausedAtQuestion {
 public:
  PausedAtQuestion(const std::string& dir, const std::vector<std::string>& extra_env) {
    const testing_support::Spawned child =
        testing_support::spawn_with_pipes(frozen_program, {}, dir, testing_support::environment_with(extra_env));
    pid_ = child.pid;
    in_ = child.in;
    out_ = child.out;
    err_ = child.err;
  }
  ~PausedAtQuestion() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    for (int fd : {in_, out_, err_}) {
      if (fd >= 0) ::close(fd);
    }
  }
  // Reads standard output until it ends with `text`; false after 30 seconds or at its end.
  bool wait_for(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (out.size() < text.size() || out.compare(out.size() - text.size(), text.size(), text) != 0) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buf[4096];
      const ssize_t n = ::read(out_, buf, sizeof buf);
      if (n <= 0) return false;
      out.append(buf, static_cast<std::size_t>(n));
    }
    return true;
  }
  // Sends the answer, then reads both outputs to their end and waits for the exit.
  int answer(const std::string& text) {
    if (::write(in_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return -1;
    ::close(in_);
    in_ = -1;
    for (auto [fd, sink] : {std::pair{out_, &out}, std::pair{err_, &err}}) {
      if (fd < 0) continue;
      char buf[4096];
      ssize_t n;
      while ((n = ::read(fd, buf, sizeof buf)) > 0) sink->append(buf, static_cast<std::size_t>(n));
    }
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // Nobody reads the standard output any more: its writes fail.
  void close_output() {
    ::close(out_);
    out_ = -1;
  }

  std::string out;
  std::string err;

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int in_ = -1, out_ = -1, err_ = -1;
};

TEST(Program, UserFileShortenedBeforeTheRewriteLeavesTheOldNewFile) {
  ASSERT_TRUE(faketime_installed()) << faketime_library << " is missing: install the faketime package";
  TempDir dir;
  const std::string sys = sound_record("q1b", frozen_now, 0) + sound_record("q1a", frozen_now, 1);
  dir.write("INF.SYS", sys);
  dir.write("INF.NEW", "ancien");
  PausedAtQuestion run(dir.path(), frozen_clock());
  const std::string before = title + inserted("Q1B") + inserted("Q1A") + question;
  ASSERT_TRUE(run.wait_for(question)) << run.out;
  EXPECT_EQ(run.out, before);
  // Q1A, the first to be written, is record 1: only 100 of its bytes are left.
  ASSERT_EQ(::truncate(dir.file("INF.SYS").c_str(), 298 + 100), 0);
  EXPECT_EQ(run.answer("o\n"), 2);
  EXPECT_EQ(run.err, "korvidan : INF.SYS : modifi\x82 pendant le traitement\n");
  EXPECT_EQ(run.out, before + "\n\rImpossible de creer INF.NEW\n" + summary(2, 0, false));
  EXPECT_EQ(dir.read("INF.NEW"), "ancien");
  EXPECT_EQ(dir.entries(), (Names{"INF.NEW", "INF.SYS"}));
}

TEST(Program, ClosedStandardOutputDoesNotStopTheRun) {
  ASSERT_TRUE(faketime_installed()) << faketime_library << " is missing: install the faketime package";
  TempDir dir;
  const std::string rec = sound_record("q1a", frozen_now, 0);
  dir.write("INF.SYS", rec);
  PausedAtQuestion run(dir.path(), frozen_clock());
  run.close_output();
  EXPECT_EQ(run.answer("o\n"), 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(dir.read("INF.NEW"), rec);
}

}  // namespace

namespace {

// KORVIDAN's text in the locale's form on each kind of standard output: a UTF-8 locale
// gets the glyphs in UTF-8 on a terminal, a pipe or a file alike; any other gets the
// code page 437 bytes on a pipe or a file, and ASCII with "?" on a terminal. A call sign
// of INF.SYS holding ESC shows as its glyph, never as a control. Standard error too.
TEST(Program, EveryLocaleOnEveryKindOfOutput) {
  // The code page 437 bytes of this case in each form: ESC, e grave, e acute.
  auto shown = [](const std::string& cp437, bool utf8, bool terminal) {
    std::string out;
    for (char c : cp437) {
      const char* glyph = c == '\x1B' ? "\xE2\x86\x90" : c == '\x8A' ? "\xC3\xA8" : c == '\x82' ? "\xC3\xA9" : nullptr;
      if (glyph != nullptr && utf8) {
        out += glyph;
      } else if (glyph != nullptr && terminal) {
        out += '?';
      } else {
        out += c;
      }
    }
    return out;
  };
  const auto recent = static_cast<std::int32_t>(std::time(nullptr));
  const std::string sys = sound_record("q1abc", recent) + sound_record("q\x1B" "1", recent);
  // --check: nothing is asked, so the terminal needs no answer; only the rejection shows.
  const std::string out = title + "rej\x8Ate <Q\x1B" "1> : Indicatif incorrect\n" +
                          summary(1, 1, false);
  const std::string missing_out = title + "Erreur ouverture INF.SYS en lecture\n";
  const std::string missing_err = "korvidan : INF.SYS : fichier ou r\x82pertoire absent\n";
  std::vector<std::pair<std::string, bool>> locales = {{"LANG=C", false}, {"LANG=C.UTF-8", true}, {"LC_ALL=C.utf8", true}};
  if (testing_support::machine_has_locale("fr_FR.UTF-8")) locales.push_back({"LANG=fr_FR.UTF-8", true});
  enum class Kind { terminal, pipe, file };
  for (const auto& [env, utf8] : locales) {
    for (const Kind kind : {Kind::terminal, Kind::pipe, Kind::file}) {
      SCOPED_TRACE(env + (kind == Kind::terminal ? " terminal" : kind == Kind::pipe ? " pipe" : " file"));
      auto run = [&, env = env](const TempDir& dir) {
        if (kind == Kind::terminal) {
          testing_support::PtyOptions options;
          options.env = {env};
          return testing_support::run_in_pty(program, {"--check"}, dir.path(), options);
        }
        if (kind == Kind::pipe) return run_program(program, {"--check"}, dir.path(), "", {env});
        return testing_support::run_to_files(program, {"--check"}, dir.path(), {env});
      };
      TempDir dir;
      dir.write("INF.SYS", sys);
      const auto r = run(dir);
      EXPECT_EQ(r.status, 3);
      EXPECT_EQ(r.out, shown(out, utf8, kind == Kind::terminal));
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(dir.read("INF.SYS"), sys);
      TempDir empty;
      const auto failed = run(empty);
      EXPECT_EQ(failed.status, 1);
      EXPECT_EQ(failed.out, missing_out);
      EXPECT_EQ(failed.err, shown(missing_err, utf8, false));
    }
  }
  // One terminal for both outputs: the screen says it already.
  TempDir empty;
  testing_support::PtyOptions options;
  options.env = {"LANG=C.UTF-8"};
  options.err_on_terminal = true;
  const auto both = testing_support::run_in_pty(program, {}, empty.path(), options);
  EXPECT_EQ(both.status, 1);
  EXPECT_EQ(both.out, missing_out);
}

}  // namespace

namespace {

// INF.NEW renamed into place, then its directory really synced (seen at the C library,
// beneath the file layer), so that the new name is on the disk when the run says so.
TEST(Program, TheDirectoryReallyReachesTheDiskAfterINFNEWIsRenamed) {
  TempDir dir;
  dir.write("INF.SYS", sound_record("q1abc", static_cast<std::int32_t>(std::time(nullptr))));
  TempDir notes;
  const std::string log = notes.file("syncs");
  const auto r = run_program(program, {}, dir.path(), "o\n",
                             {std::string("LD_PRELOAD=") + SYNC_RECORDER_LIB, "VK_SYNC_LOG=" + log});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(dir.exists("INF.NEW"));
  EXPECT_EQ(testing_support::really_synced_after_last_rename(log),
            (std::map<testing_support::DirectoryId, bool>{{testing_support::directory_id(dir.path()), true}}));
}

// INF.SYS as a symbolic link that the BBS's user put in the directory, read by a run as
// root: refused when it leads to a file that is not his (one that only root may read),
// followed when it leads to his own file, or when the link is root's.
TEST(Program, SymbolicLinkOfAnotherUserToAFileNotHisIsNotOpened) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give the link and its file to another user";
  constexpr uid_t bbs_user = 65534;
  const auto recent = static_cast<std::int32_t>(std::time(nullptr));
  struct Case {
    uid_t link_owner;
    uid_t file_owner;
    bool refused;
  };
  for (const Case& c : {Case{bbs_user, 0, true}, Case{bbs_user, bbs_user, false}, Case{0, bbs_user, false}}) {
    SCOPED_TRACE("link of " + std::to_string(c.link_owner) + " to a file of " + std::to_string(c.file_owner));
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("secret").c_str(), 0700), 0);
    dir.write("secret/users", sound_record("q1abc", recent));
    ASSERT_EQ(::chown(dir.file("secret/users").c_str(), c.file_owner, c.file_owner), 0);
    ASSERT_EQ(::symlink(dir.file("secret/users").c_str(), dir.file("INF.SYS").c_str()), 0);
    ASSERT_EQ(::lchown(dir.file("INF.SYS").c_str(), c.link_owner, c.link_owner), 0);
    const auto r = run_program(program, {}, dir.path(), "o\n");
    if (c.refused) {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, title + "Erreur ouverture INF.SYS en lecture\n");
      EXPECT_EQ(r.err, "korvidan : INF.SYS : lien symbolique d'un autre utilisateur\n");
      EXPECT_FALSE(dir.exists("INF.NEW"));
    } else {
      EXPECT_EQ(r.status, 0) << r.out;
      EXPECT_EQ(r.err, "");
      EXPECT_TRUE(dir.exists("INF.NEW"));
    }
  }
}

// INF.SYS that may not be read (the run as nobody, since root reads anything), and an
// INF.NEW on a full disk (a small tmpfs, where mounting one is permitted): the messages
// of the run as ever, and the file and the cause on standard error.
TEST(Program, PermissionRefusedAndFullDisk) {
  const auto recent = static_cast<std::int32_t>(std::time(nullptr));
  const std::string sys = sound_record("q1abc", recent);
  if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) == 0) {
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    const std::string copy = dir.file("korvidan-copy");
    ASSERT_EQ(testing_support::copy_program(program, copy), 0);
    dir.write("INF.SYS", sys);
    ASSERT_EQ(::chmod(dir.file("INF.SYS").c_str(), 0), 0);
    const auto r = testing_support::run_unprivileged(copy, {}, dir.path(), "o\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, title + "Erreur ouverture INF.SYS en lecture\n");
    EXPECT_EQ(r.err, "korvidan : INF.SYS : acc\x8As refus\x82\n");
  }
  TempDir outer;
  const std::string bbs = outer.file("bbs");
  ASSERT_EQ(::mkdir(bbs.c_str(), 0755), 0);
  testing_support::ProgramResult r;
  std::string entries_left;
  {
    // One page: INF.SYS takes it.
    const testing_support::SmallDisk disk(bbs, "4k");
    if (!disk.mounted()) {
      std::cout << "[ no tmpfs ] the full disk is the fault walk's\n";
      return;
    }
    testing_support::write_file(bbs + "/INF.SYS", sys);
    r = run_program(program, {}, bbs, "o\n");
    for (const char* name : {"INF.NEW", "INF.SYS"}) {
      if (::access((bbs + "/" + name).c_str(), F_OK) == 0) entries_left += std::string(name) + " ";
    }
  }
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, title + inserted("Q1ABC") + question + "\n\rImpossible de creer INF.NEW\n" + summary(1, 0, false));
  EXPECT_EQ(r.err, "korvidan : INF.NEW : plus de place sur le disque\n");
  EXPECT_EQ(entries_left, "INF.SYS ");
}

}  // namespace
