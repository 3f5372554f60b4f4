// Running one command text through a command processor in the foreground.
#include <signal.h>
#include <spawn.h>

#include <string>

#include "dos/dos.h"
#include "dos/internal.h"

namespace {

// While the command runs, the keyboard's interrupt and quit signals are the
// command's: this process ignores them and puts its own handling back after.
class ForegroundSignals {
 public:
  ForegroundSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &oldInt_);
    sigaction(SIGQUIT, &ignore, &oldQuit_);
  }
  ~ForegroundSignals() {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGQUIT, &oldQuit_, nullptr);
  }
  ForegroundSignals(const ForegroundSignals&) = delete;
  ForegroundSignals& operator=(const ForegroundSignals&) = delete;

 private:
  struct sigaction oldInt_ {};
  struct sigaction oldQuit_ {};
};

}  // namespace

int dosShellRun(const char* program, const char* commandText, int* exitStatus) {
  std::string prog = program != nullptr ? program : "";
  std::string flag = "-c";
  std::string text = commandText != nullptr ? commandText : "";
  char* argv[] = {prog.data(), flag.data(), text.data(), nullptr};

  // The child starts with the keyboard signals at their defaults, whatever
  // this process does with them.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  sigaddset(&defaults, SIGTSTP);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

  ForegroundSignals foreground;
  const int rc = dosimpl::spawnWait(prog.c_str(), argv, &attr, exitStatus);
  posix_spawnattr_destroy(&attr);
  return rc;
}
