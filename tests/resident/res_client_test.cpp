// The client of the copy asks who answers before it says anything: a
// socket in the private directory that another user's process listens on
// gets nothing from it, not even the check.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "copy_fixture.h"
#include "dos/dos_socket.h"
#include "resident/res_client.h"
#include "resident/res_copy.h"
#include "support/env_guard.h"
#include "support/scratch_dir.h"

namespace {

// A listening socket at path that belongs to user uid: bound by this
// process, listened on after it became that user (the peer's credentials
// are those of the process that listens). The child accepts one connection
// and writes how many bytes and descriptors came on it (within a second)
// into report, then ends.
pid_t strangerListening(const std::string& path, unsigned uid, int ready, int report) {
  const pid_t child = fork();
  if (child != 0) return child;
  const int s = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) _exit(2);
  if (setgid(uid) != 0 || setuid(uid) != 0) _exit(3);
  if (listen(s, 4) != 0) _exit(4);
  char b = 'r';
  (void)!write(ready, &b, 1);
  pollfd p{s, POLLIN, 0};
  if (poll(&p, 1, 5000) != 1) _exit(5);
  const int c = accept(s, nullptr, nullptr);
  if (c < 0) _exit(6);
  long got = 0, fds = 0;
  for (;;) {
    pollfd q{c, POLLIN, 0};
    if (poll(&q, 1, 1000) != 1) break;
    char buffer[4096];
    iovec iov{buffer, sizeof buffer};
    alignas(cmsghdr) char control[CMSG_SPACE(8 * sizeof(int))];
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(c, &msg, 0);
    if (n <= 0) break;
    got += n;
    for (cmsghdr* h = CMSG_FIRSTHDR(&msg); h; h = CMSG_NXTHDR(&msg, h))
      if (h->cmsg_type == SCM_RIGHTS) fds += static_cast<long>((h->cmsg_len - CMSG_LEN(0)) / sizeof(int));
  }
  const long counts[2] = {got, fds};
  (void)!write(report, counts, sizeof counts);
  _exit(0);
}

// Another user's process listening on the socket, started and waited for:
// started() is false when it did not come up; heard() gives what reached
// it (bytes and descriptors) once the client is done, and ends it.
class Stranger {
 public:
  explicit Stranger(const std::string& socket) {
    if (pipe(ready_) != 0 || pipe(report_) != 0) return;
    child_ = strangerListening(socket, 65534, ready_[1], report_[1]);
    close(ready_[1]);
    close(report_[1]);
    char b = 0;
    started_ = child_ >= 0 && read(ready_[0], &b, 1) == 1;
  }
  ~Stranger() {
    if (child_ > 0 && !waited_) waitpid(child_, nullptr, 0);
    close(ready_[0]);
    close(report_[0]);
  }
  Stranger(const Stranger&) = delete;
  Stranger& operator=(const Stranger&) = delete;

  bool started() const { return started_; }
  // Bytes and descriptors that came, and whether the process ended well.
  struct Heard {
    long bytes = -1, fds = -1;
    bool endedWell = false;
  };
  Heard heard() {
    Heard h;
    long counts[2] = {-1, -1};
    if (read(report_[0], counts, sizeof counts) == static_cast<ssize_t>(sizeof counts)) {
      h.bytes = counts[0];
      h.fds = counts[1];
    }
    int status = 0;
    waited_ = waitpid(child_, &status, 0) == child_;
    h.endedWell = waited_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return h;
  }

 private:
  int ready_[2] = {-1, -1}, report_[2] = {-1, -1};
  pid_t child_ = -1;
  bool started_ = false, waited_ = false;
};

TEST(ResClient, NothingGoesToACopyOfAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs to run as root to act as another user";
  tsupport::ScratchDir scratch("trcl");
  ASSERT_TRUE(scratch.ok());
  // Let the other user reach the directory at all (as a swap would have
  // made it hers): the client's own check of the peer must refuse her.
  const std::string run = scratch.file("run");
  std::filesystem::create_directories(run + "/tambo");
  chmod(run.c_str(), 0700);
  chmod((run + "/tambo").c_str(), 0700);
  chmod(scratch.path().c_str(), 0711);
  tsupport::EnvGuard runtime("XDG_RUNTIME_DIR", run.c_str());
  const std::string socket = resSocketPath(run + "/tambo/");
  Stranger her(socket);
  ASSERT_TRUE(her.started()) << "the other user's process did not start";

  std::string why;
  ResAnswer a;
  EXPECT_EQ(resConnect(&why, &a), -1);
  EXPECT_EQ(why, "The socket " + socket + " is another user's; nothing was sent to it.");
  // Hers, so not taken for a stale one of ours.
  EXPECT_TRUE(std::filesystem::exists(socket));

  const Stranger::Heard heard = her.heard();
  EXPECT_EQ(heard.bytes, 0) << "bytes reached the other user";
  EXPECT_EQ(heard.fds, 0) << "descriptors reached the other user";
  EXPECT_TRUE(heard.endedWell);
}

// The same through the program, as a script asking for the copy would.
class ResClientProgram : public rtest::CopyFixture {};

TEST_F(ResClientProgram, TheApiSaysTheSocketIsAnotherUsers) {
  if (geteuid() != 0) GTEST_SKIP() << "needs to run as root to act as another user";
  std::filesystem::create_directories(private_);
  chmod(private_.c_str(), 0700);
  const std::string socket = resSocketPath(private_);
  Stranger her(socket);
  ASSERT_TRUE(her.started()) << "the other user's process did not start";

  const rtest::Ran r = tambo("--api check");
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.err, "The socket " + socket + " is another user's; nothing was sent to it.\n"
                   "Currently not resident in memory.\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(her.heard().bytes, 0) << "bytes reached the other user";
  // Hers: left where it is (the fixture finds no copy of ours to remove).
  EXPECT_TRUE(std::filesystem::exists(socket));
  std::filesystem::remove(socket);
}

}  // namespace
