#include "temporaries.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace platform::temporaries {
namespace {

// A run has at most a few files being written at once; each slot holds a name the
// signal handler may read at any moment, so it is set and cleared atomically and its
// text stays put while it is set.
constexpr int slot_count = 16;
std::atomic<const char*> slots[slot_count];
int folders[slot_count];  // the descriptor each name is relative to, set before its name
std::string names[slot_count];
int random_failure = 0;

constexpr int handled_signals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void remove_temporaries_and_end(int signal_number) {
  const int saved = errno;
  // Through the descriptor each name was made in: whatever was done to the folder's path
  // since, the file removed is the temporary itself.
  for (int i = 0; i < slot_count; ++i) {
    const char* name = slots[i].load();
    if (name != nullptr) ::unlinkat(folders[i], name, 0);
  }
  // Ends as the signal ends a process: with its default action, delivered once this
  // handler returns (the signal is blocked while it runs).
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(signal_number, &dfl, nullptr);
  ::raise(signal_number);
  errno = saved;
}

// Looked at before each temporary is made, not once for all: a signal that is ignored when
// it is made (as nohup asks for SIGHUP, or a shell for SIGINT in the background) stays
// ignored, since it could not end the process anyway.
void install_handlers() {
  for (int s : handled_signals) {
    struct sigaction old {};
    ::sigaction(s, nullptr, &old);
    if (old.sa_handler == SIG_IGN || old.sa_handler == remove_temporaries_and_end) continue;
    struct sigaction sa {};
    sa.sa_handler = remove_temporaries_and_end;
    sigemptyset(&sa.sa_mask);
    for (int other : handled_signals) sigaddset(&sa.sa_mask, other);
    ::sigaction(s, &sa, nullptr);
  }
}

// Holds SIGINT, SIGTERM and SIGHUP back for its lifetime.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : handled_signals) sigaddset(&set, s);
    ::sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

}  // namespace

int random_suffix(std::string* suffix) {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bits[12];
  std::size_t got = 0;
  while (got < sizeof bits) {
    const ssize_t n = random_failure != 0 ? (errno = random_failure, -1) : ::getrandom(bits + got, sizeof bits - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      // A name made of bytes the kernel did not give could be foreseen: none at all.
      return errno;
    }
    got += static_cast<std::size_t>(n);
  }
  suffix->clear();
  // 12 characters of 62: about 71 bits, the little bias of the modulo is harmless.
  for (unsigned char b : bits) suffix->push_back(alphabet[b % 62]);
  return 0;
}

void fail_random_source(int error_number) { random_failure = error_number; }

int create_noted(int dir_fd, const std::string& name, unsigned mode, int* slot) {
  install_handlers();
  SignalsHeld held;
  int free_slot = -1;
  for (int i = 0; i < slot_count; ++i) {
    if (slots[i].load() == nullptr) {
      free_slot = i;
      break;
    }
  }
  if (free_slot < 0) {
    errno = EMFILE;
    return -1;
  }
  int fd;
  do {
    fd = ::openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                static_cast<mode_t>(mode));
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  folders[free_slot] = dir_fd;
  names[free_slot] = name;
  slots[free_slot].store(names[free_slot].c_str());
  *slot = free_slot;
  return fd;
}

void forget(int slot) {
  if (slot < 0 || slot >= slot_count) return;
  SignalsHeld held;
  slots[slot].store(nullptr);
  names[slot].clear();
}

void remove(int slot) {
  if (slot < 0 || slot >= slot_count) return;
  SignalsHeld held;
  if (slots[slot].load() != nullptr) ::unlinkat(folders[slot], names[slot].c_str(), 0);
  forget(slot);
}

}  // namespace platform::temporaries
