// Running one command text through a command processor in the foreground.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>

#include "dos/dos.h"
#include "dos/fault.h"
#include "dos/internal.h"

extern char** environ;

namespace {

// DOS error codes of load and execute (as dosExecArgs gives them).
int shellError(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR: return 2;
    case EACCES:
    case EPERM: return 5;
    case ENOMEM:
    case E2BIG: return 8;
    default: return 11;
  }
}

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
  int err = 0;
  if (dosFaultTake(DosOp::Exec, &err)) {
    dosimpl::setLastErrno(err);
    return shellError(err);
  }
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
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, prog.c_str(), nullptr, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    dosimpl::setLastErrno(rc);
    return shellError(rc);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) break;
  }
  if (exitStatus)
    *exitStatus = WIFEXITED(status)     ? WEXITSTATUS(status)
                  : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                        : 1;
  dosimpl::setLastErrno(0);
  return 0;
}
