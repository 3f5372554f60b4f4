// Processes, end requests and /proc memory figures (dos/dos_proc.h).
#include "dos/dos_proc.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// Every signal whose default action ends the process and that comes from
// outside it (not the faults of its own code, which cannot wait): each is a
// request to end, served by the process's own orderly end.
sigset_t endRequests() {
  static constexpr int kRequests[] = {
      SIGTERM, SIGINT,  SIGHUP,    SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM,
      SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,
#ifdef SIGSTKFLT
      SIGSTKFLT,
#endif
  };
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kRequests) sigaddset(&set, sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&set, sig);
  return set;
}

// Every descriptor above the standard streams is closed in the programs
// this process starts. What it opens itself is close-on-exec already; this
// catches what its starter left open (a shell's pipes, say).
void closeAllOnExec() {
  if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  // A kernel without it: one by one.
  DIR* d = opendir("/proc/self/fd");
  if (d == nullptr) return;
  while (const dirent* e = readdir(d)) {
    const int fd = std::atoi(e->d_name);
    if (fd <= 2 || fd == dirfd(d)) continue;
    const int flags = fcntl(fd, F_GETFD);
    if (flags >= 0) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  }
  closedir(d);
}

}  // namespace

int dosFork() {
  const pid_t pid = fork();
  return pid < 0 ? -1 : static_cast<int>(pid);
}

int dosDetach() {
  if (setsid() < 0) return -1;
  if (chdir("/") != 0) return -1;
  const int null = open("/dev/null", O_RDWR);
  if (null < 0) return -1;
  for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
  if (null > 2) close(null);
  closeAllOnExec();
  return 0;
}

int dosOpenProcessDir(int pid) {
  if (pid <= 0) return -1;
  const std::string proc = "/proc/" + std::to_string(pid);
  // Its real and effective user ids are this process's real one.
  std::ifstream status(proc + "/status");
  std::string line;
  bool ours = false;
  while (std::getline(status, line))
    if (line.rfind("Uid:", 0) == 0) {
      unsigned long real = 0, effective = 0;
      ours = std::sscanf(line.c_str() + 4, "%lu %lu", &real, &effective) == 2 &&
             real == getuid() && effective == getuid();
      break;
    }
  if (!ours) return -1;
  const int fd = open((proc + "/cwd").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  // A directory removed meanwhile is no place to work in.
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_nlink == 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int dosChangeDirFd(int fd) { return fd >= 0 && fchdir(fd) == 0 ? 0 : -1; }

int dosChangeDir(const char* dir) { return chdir(dir) == 0 ? 0 : -1; }

int dosEndWithParent() {
  if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) return -1;
  // The parent may have gone before the request was made.
  return getppid() == 1 ? -1 : 0;
}

int dosReapChild(int* exitStatus) {
  int status = 0;
  const pid_t pid = waitpid(-1, &status, WNOHANG);
  if (pid <= 0) return pid == 0 ? 0 : -1;
  // An exit code is passed on as it is; death by a signal becomes 128 plus its number, so signal 9
  // gives 137.
  if (exitStatus)
    *exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  return static_cast<int>(pid);
}

int dosWaitChild(int pid, int timeoutMs) {
  for (int waited = 0;; waited += 10) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    // ECHILD means there is no such child left to wait for, for instance because dosReapChild
    // already took it, and counts as ended.
    if (r == pid || (r < 0 && errno == ECHILD)) return 0;
    // Tested after waitpid, so a limit of 0 still makes one check. A limit of 25 checks at 0, 10,
    // 20 and 30 before giving up.
    if (waited >= timeoutMs) return -1;
    usleep(10000);
  }
}

int dosWatchProcess(int pid) {
  if (pid <= 0) return -1;
  // A process descriptor (close-on-exec by itself): readable once pid ends.
  const long fd = ::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0u);
  return fd < 0 ? -1 : static_cast<int>(fd);
}

int dosSignal(int pid, int sig) { return pid > 0 && kill(pid, sig) == 0 ? 0 : -1; }

void dosEndProcess(int code) { _exit(code); }

int dosEndRequestsFd() {
  const sigset_t set = endRequests();
  // Blocking comes first: an unblocked signal would take its normal action instead of waiting for
  // the signalfd.
  if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0) return -1;
  const int fd = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  return fd < 0 ? -1 : fd;
}

void dosEndRequestsRestore() {
  const sigset_t set = endRequests();
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

int dosEndRequestsTake(int fd) {
  signalfd_siginfo info;
  int any = 0;
  while (read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    // A write of this process's own into a pipe nobody reads has failed
    // already (EPIPE): the SIGPIPE that comes with it is no request.
    if (info.ssi_signo == SIGPIPE && info.ssi_pid == static_cast<std::uint32_t>(getpid())) continue;
    any = 1;
  }
  return any;
}

int dosResizeRequestsFd() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGWINCH);
  if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0) return -1;
  const int fd = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  return fd < 0 ? -1 : fd;
}

int dosSignalResize(int pid) { return pid > 0 && kill(pid, SIGWINCH) == 0 ? 0 : -1; }

int dosPipe(int fds[2]) { return pipe2(fds, O_CLOEXEC) == 0 ? 0 : -1; }

int dosWriteByte(int fd, unsigned char b) {
  for (;;) {
    const ssize_t n = write(fd, &b, 1);
    if (n == 1) return 0;
    if (n < 0 && errno == EINTR) continue;
    return -1;
  }
}

int dosWriteFd(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    // A write may take only part of the text, so each round continues after the bytes already
    // accepted.
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

int dosReadByte(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  for (;;) {
    const int r = poll(&p, 1, timeoutMs);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return -1;
    unsigned char b = 0;
    const ssize_t n = read(fd, &b, 1);
    if (n < 0 && errno == EINTR) continue;
    // The byte comes back as 0 to 255, which keeps a zero byte distinct from -1; a closed other
    // end also gives -1.
    return n == 1 ? b : -1;
  }
}

void dosSleepMs(int ms) {
  if (ms > 0) usleep(static_cast<useconds_t>(ms) * 1000);
}

long dosProcMemoryK(int pid, const char* field) {
  const std::string path = pid > 0 ? "/proc/" + std::to_string(pid) + "/status" : "/proc/self/status";
  std::ifstream in(path);
  // The colon makes the whole field name match: "Rss" does not pick up the "RssAnon:" line.
  const std::string want = std::string(field) + ":";
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, want.size(), want) != 0) continue;
    // "VmRSS:	    1234 kB"
    const long value = std::strtol(line.c_str() + want.size(), nullptr, 10);
    return value >= 0 ? value : -1;
  }
  return -1;
}

void dosSetEnv(const char* name, const std::string& value) {
  if (value.empty())
    unsetenv(name);
  else
    setenv(name, value.c_str(), 1);
}
