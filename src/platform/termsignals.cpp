// The registry of terminals in use and the signal handlers that serve them
// (platform/termsignals.h).
#include "platform/termsignals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

struct Slot {
  std::atomic<int> used{0};    // the slot belongs to a terminal
  std::atomic<int> active{0};  // the terminal is taken over (to be put back)
  std::atomic<int> resized{0};
  std::atomic<int> continued{0};
  int inFd = -1;
  int outFd = -1;
  struct termios saved {};
  struct termios raw {};
  char enter[512] = {};
  size_t enterLen = 0;
  char leave[512] = {};
  size_t leaveLen = 0;
  int wake[2] = {-1, -1};  // self-pipe: a signal wakes a waiting poll
};

static_assert(std::atomic<int>::is_always_lock_free, "handlers need lock-free flags");

// Process-wide by nature: signal handlers and exit hooks exist once per
// process. Changed only outside the handlers (add, remove); the handlers
// read the slots through the atomics.
Slot gSlots[kTermSignalSlots];
int gInUse = 0;
bool gExitHook = false;

// Every signal whose default action ends the process (with or without a
// core file), the real-time ones included; SIGKILL cannot be caught.
constexpr int kEndingSignals[] = {
    SIGTERM, SIGHUP,  SIGINT,  SIGQUIT, SIGSEGV, SIGBUS,  SIGFPE,    SIGILL,  SIGABRT, SIGTRAP, SIGSYS,
    SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
struct sigaction gOldActions[NSIG];
bool gHooked[NSIG];
struct sigaction gOldWinch, gOldTstp, gOldCont;

void restoreSlot(Slot& s) {
  termWriteAll(s.outFd, s.leave, s.leaveLen);
  tcsetattr(s.inFd, TCSADRAIN, &s.saved);
}

void enterSlot(Slot& s) {
  tcsetattr(s.inFd, TCSANOW, &s.raw);
  termWriteAll(s.outFd, s.enter, s.enterLen);
}

void wake(Slot& s) {
  if (s.wake[1] >= 0) {
    char c = 0;
    ssize_t r = write(s.wake[1], &c, 1);
    (void)r;
  }
}

// Puts back every terminal still taken over; each only once.
void restoreAll() {
  for (Slot& s : gSlots)
    if (s.used.load() && s.active.exchange(0)) restoreSlot(s);
}

void onEndingSignal(int sig) {
  restoreAll();
  // SA_RESETHAND put the default action back; the signal is delivered again
  // as soon as the handler returns (or at once for the faults).
  raise(sig);
}

void onWinch(int) {
  int saved = errno;
  for (Slot& s : gSlots)
    if (s.used.load()) {
      s.resized.store(1);
      wake(s);
    }
  errno = saved;
}

void onTstp(int) {
  int saved = errno;
  for (Slot& s : gSlots)
    if (s.used.load() && s.active.load()) restoreSlot(s);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);  // stops here until continued
  struct sigaction me {};
  me.sa_handler = onTstp;
  sigemptyset(&me.sa_mask);
  me.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &me, nullptr);
  for (Slot& s : gSlots)
    if (s.used.load() && s.active.load()) {
      enterSlot(s);
      s.continued.store(1);
      wake(s);
    }
  errno = saved;
}

void onCont(int) {
  int saved = errno;
  for (Slot& s : gSlots)
    if (s.used.load()) {
      s.continued.store(1);
      wake(s);
    }
  errno = saved;
}

// Puts the terminals back before the signal ends the process. A signal the
// process was started with ignored (nohup's SIGHUP, a shell's SIGPIPE) stays
// ignored.
void hookEnding(int sig) {
  if (sig <= 0 || sig >= NSIG || gHooked[sig]) return;
  struct sigaction old {};
  if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;
  struct sigaction sa {};
  sa.sa_handler = onEndingSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND;
  if (sigaction(sig, &sa, &gOldActions[sig]) == 0) gHooked[sig] = true;
}

void installHandlers() {
  for (int sig : kEndingSignals) hookEnding(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) hookEnding(sig);
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = onWinch;
  sa.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &sa, &gOldWinch);
  sa.sa_handler = onTstp;
  sigaction(SIGTSTP, &sa, &gOldTstp);
  sa.sa_handler = onCont;
  sigaction(SIGCONT, &sa, &gOldCont);
}

void removeHandlers() {
  for (int sig = 1; sig < NSIG; ++sig)
    if (gHooked[sig]) {
      sigaction(sig, &gOldActions[sig], nullptr);
      gHooked[sig] = false;
    }
  sigaction(SIGWINCH, &gOldWinch, nullptr);
  sigaction(SIGTSTP, &gOldTstp, nullptr);
  sigaction(SIGCONT, &gOldCont, nullptr);
}

void copyInto(char* dst, size_t cap, size_t* len, std::string_view s) {
  *len = std::min(s.size(), cap);
  std::memcpy(dst, s.data(), *len);
}

bool valid(int slot) { return slot >= 0 && slot < kTermSignalSlots && gSlots[slot].used.load(); }

}  // namespace

void termSignalsStopProcess() { raise(SIGTSTP); }

void termWriteAll(int fd, const char* data, size_t len) {
  while (len > 0) {
    ssize_t n = write(fd, data, len);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        struct pollfd p {fd, POLLOUT, 0};
        poll(&p, 1, 100);
        continue;
      }
      return;
    }
    data += n;
    len -= static_cast<size_t>(n);
  }
}

int termSignalsAdd(int inFd, int outFd, const struct termios& saved, const struct termios& raw,
                   std::string_view enter, std::string_view leave) {
  int slot = -1;
  for (int i = 0; i < kTermSignalSlots; ++i)
    if (!gSlots[i].used.load()) {
      slot = i;
      break;
    }
  if (slot < 0) return -1;
  Slot& s = gSlots[slot];
  // Closed in every program started meanwhile: commands, the print program
  // and the importer have no use for it.
  if (pipe2(s.wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    s.wake[0] = s.wake[1] = -1;
    return -1;
  }
  s.inFd = inFd;
  s.outFd = outFd;
  s.saved = saved;
  s.raw = raw;
  copyInto(s.enter, sizeof s.enter, &s.enterLen, enter);
  copyInto(s.leave, sizeof s.leave, &s.leaveLen, leave);
  s.resized.store(0);
  s.continued.store(0);
  if (!gExitHook) {
    std::atexit(restoreAll);
    gExitHook = true;
  }
  if (gInUse++ == 0) installHandlers();
  s.active.store(1);
  s.used.store(1);
  enterSlot(s);
  return slot;
}

void termSignalsRemove(int slot) {
  if (!valid(slot)) return;
  Slot& s = gSlots[slot];
  if (s.active.exchange(0)) restoreSlot(s);
  s.used.store(0);
  if (--gInUse == 0) removeHandlers();
  for (int& fd : s.wake) {
    close(fd);
    fd = -1;
  }
}

void termSignalsSuspend(int slot) {
  if (!valid(slot)) return;
  Slot& s = gSlots[slot];
  if (s.active.exchange(0)) restoreSlot(s);
}

void termSignalsResume(int slot) {
  if (!valid(slot)) return;
  Slot& s = gSlots[slot];
  if (s.active.load()) return;
  enterSlot(s);
  s.active.store(1);
}

bool termSignalsActive(int slot) { return valid(slot) && gSlots[slot].active.load() != 0; }
bool termSignalsTakeResized(int slot) { return valid(slot) && gSlots[slot].resized.exchange(0) != 0; }
bool termSignalsTakeContinued(int slot) { return valid(slot) && gSlots[slot].continued.exchange(0) != 0; }
int termSignalsWakeFd(int slot) { return valid(slot) ? gSlots[slot].wake[0] : -1; }

void termSignalsDrainWake(int slot) {
  if (!valid(slot)) return;
  char buf[64];
  while (read(gSlots[slot].wake[0], buf, sizeof buf) > 0) {
  }
}
