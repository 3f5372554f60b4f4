// End requests as data: which signals arrive on the descriptor, and that a
// write of the process's own to a closed pipe is no request.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/dos_proc.h"

namespace {

// A child sends sig to this process and ends.
void sendFromAChild(int sig) {
  const pid_t parent = getpid();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(kill(parent, sig) == 0 ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(DosEndRequests, SignalsSentToEndArriveAndAClosedPipeIsNoRequest) {
  const int fd = dosEndRequestsFd();
  ASSERT_GE(fd, 0);
  for (int sig : {SIGTERM, SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGRTMIN}) {
    SCOPED_TRACE(sig);
    sendFromAChild(sig);
    EXPECT_EQ(dosEndRequestsTake(fd), 1);
    EXPECT_EQ(dosEndRequestsTake(fd), 0);
  }
  // Writing into a pipe nobody reads: the write fails, nothing ends.
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  close(p[0]);
  const char c = 'x';
  EXPECT_EQ(write(p[1], &c, 1), -1);
  EXPECT_EQ(errno, EPIPE);
  close(p[1]);
  EXPECT_EQ(dosEndRequestsTake(fd), 0);
  // A program started meanwhile has no signal blocked: it ends on them as
  // programs do.
  std::string status;
  const std::vector<std::string> args = {"grep", "SigBlk", "/proc/self/status"};
  int exit = -1;
  ASSERT_EQ(dosRunCapture(args, "", &status, &exit), 0);
  EXPECT_EQ(status, "SigBlk:\t0000000000000000\n");
  dosEndRequestsRestore();
  close(fd);
}

}  // namespace
