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
std::string names[slot_count];

constexpr int handled_signals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void remove_temporaries_and_end(int signal_number) {
  const int saved = errno;
  for (std::atomic<const char*>& s : slots) {
    const char* name = s.load();
    if (name != nullptr) ::unlink(name);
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

void install_handlers_once() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int s : handled_signals) {
    struct sigaction old {};
    ::sigaction(s, nullptr, &old);
    // A signal the caller chose to ignore stays ignored (as nohup asks for SIGHUP).
    if (old.sa_handler == SIG_IGN) continue;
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

std::string random_suffix() {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bits[12];
  std::size_t got = 0;
  while (got < sizeof bits) {
    const ssize_t n = ::getrandom(bits + got, sizeof bits - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  std::string s;
  // 12 characters of 62: about 71 bits, the little bias of the modulo is harmless.
  for (unsigned char b : bits) s.push_back(alphabet[b % 62]);
  return s;
}

int create_noted(const std::string& path, unsigned mode, int* slot) {
  install_handlers_once();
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
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                static_cast<mode_t>(mode));
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  names[free_slot] = path;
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

void remove(int slot, const std::string& path) {
  SignalsHeld held;
  ::unlink(path.c_str());
  forget(slot);
}

}  // namespace platform::temporaries
