// Running a program by its argument vector with its input given and its
// output read back.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/internal.h"

extern char** environ;

namespace {

constexpr std::size_t kInputMax = 60 * 1024;  // fits a pipe's buffer: no wait on the child

// Closes both ends of a pipe that are still open.
struct PipePair {
  int fd[2] = {-1, -1};
  ~PipePair() {
    for (int& f : fd)
      if (f >= 0) ::close(f);
  }
  bool open() { return ::pipe2(fd, O_CLOEXEC) == 0; }
  void closeEnd(int i) {
    if (fd[i] >= 0) ::close(fd[i]);
    fd[i] = -1;
  }
};

struct SpawnActions {
  posix_spawn_file_actions_t actions;
  SpawnActions() { posix_spawn_file_actions_init(&actions); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
};

// The child starts with no signal blocked, whatever this process blocks
// (the resident copy takes its end requests as data).
struct SpawnAttributes {
  posix_spawnattr_t attr;
  SpawnAttributes() {
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attr); }
};

}  // namespace

int dosRunCapture(std::span<const std::string> args, std::string_view input, std::string* output,
                  int* exitStatus, std::size_t keep, bool* cut) {
  if (output) output->clear();
  if (cut) *cut = false;
  if (args.empty() || args[0].empty() || input.size() > kInputMax) {
    dosimpl::setLastErrno(EINVAL);
    return -1;
  }
  PipePair in, out;
  if (!in.open() || !out.open()) {
    dosimpl::setLastErrno(errno);
    return -1;
  }
  SpawnActions sa;
  posix_spawn_file_actions_adddup2(&sa.actions, in.fd[0], 0);
  posix_spawn_file_actions_adddup2(&sa.actions, out.fd[1], 1);
  posix_spawn_file_actions_addopen(&sa.actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> copy(args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  SpawnAttributes attributes;
  const int rc = ::posix_spawnp(&pid, argv[0], &sa.actions, &attributes.attr, argv.data(), environ);
  in.closeEnd(0);
  out.closeEnd(1);
  if (rc != 0) {
    dosimpl::setLastErrno(rc);
    return -1;
  }
  // The input fits the pipe's buffer, so writing it all first never waits
  // on a child that writes before it reads.
  std::size_t done = 0;
  while (done < input.size()) {
    const ssize_t n = ::write(in.fd[1], input.data() + done, input.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  in.closeEnd(1);
  // Read to the end whatever is kept, so that the child is never stuck on a
  // full pipe.
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(out.fd[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (!output) continue;
    const std::size_t room = keep - std::min(keep, output->size());
    const std::size_t got = static_cast<std::size_t>(n);
    output->append(buffer, std::min(got, room));
    if (got > room && cut) *cut = true;
  }
  return dosimpl::waitEnd(pid, exitStatus);
}
