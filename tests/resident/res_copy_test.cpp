// The resident copy of the real program without a terminal: installing,
// installing again, removing, the API through the socket, malformed
// requests, stale sockets and the end on SIGTERM.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "copy_fixture.h"
#include "dos/dos_socket.h"
#include "resident/res_client.h"
#include "resident/res_copy.h"
#include "resident/res_io.h"
#include "support/tmux_session.h"

namespace {

using rtest::Ran;

class CopyTest : public rtest::CopyFixture {
 protected:
  // One request on a connection of its own; false when no answer came.
  bool ask(const ResRequest& r, ResAnswer* a, int passFd = -1) const {
    const int fd = dosConnectUnix(resSocketPath(private_));
    if (fd < 0) return false;
    const bool ok = resExchange(fd, r, a, 3000, passFd);
    dosCloseFd(fd);
    return ok;
  }
  // Raw bytes on a connection of their own; the answer's result, or -1
  // when the copy closed the connection without one.
  int askRaw(const std::vector<std::byte>& bytes) const {
    const int fd = dosConnectUnix(resSocketPath(private_));
    if (fd < 0) return -2;
    dosSendAll(fd, bytes);
    // The copy gives a connection two seconds for its whole request.
    shutdown(fd, SHUT_WR);
    std::uint16_t op = 0;
    std::vector<std::byte> payload;
    int fds[kDosPassFds];
    const bool got = resReadMessage(fd, 4000, &op, &payload, fds);
    resCloseFds(fds);
    dosCloseFd(fd);
    ResAnswer a;
    if (!got || op != resOpAnswer || !resDecodeAnswer(payload, a)) return -1;
    return a.result;
  }
};

TEST_F(CopyTest, InstallQuietlyTwiceAndRemove) {
  // /I /Q: nothing written, no viewer (there is no terminal at all).
  const Ran first = tambo("/I /Q");
  EXPECT_EQ(first.rc, 0) << first.err;
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(first.out, "");
  const int pid = copyPid();
  ASSERT_GT(pid, 0);
  struct stat st {};
  ASSERT_EQ(lstat(private_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // Again: the copy is there, with its keys.
  const Ran second = tambo("/I /K=CF1,AL");
  EXPECT_EQ(second.rc, 0);
  EXPECT_EQ(second.err, "tambo already installed.  Use <Alt>+<H> or <Alt>+<L> to pop up.\n\n");
  EXPECT_EQ(copyPid(), pid);

  const Ran removed = tambo("/U");
  EXPECT_EQ(removed.rc, 0);
  EXPECT_EQ(removed.err, "tambo removed from memory.\n");
  EXPECT_TRUE(waitGone(pid));
  EXPECT_FALSE(std::filesystem::exists(private_ + "socket"));

  const Ran none = tambo("/U");
  EXPECT_EQ(none.rc, 1);
  EXPECT_EQ(none.err, "Can't uninstall: Currently not resident in memory.\n");
}

TEST_F(CopyTest, KeysThatCannotBeBoundInTmuxSaySoAndInstallNothing) {
  // Inside a tmux whose server is gone: the keys cannot be bound.
  const tsupport::EnvGuard tmux("TMUX", (dir_ + "no-server,1,0").c_str());
  const Ran r = tambo("/I /Q");
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.err, "The hot keys cannot be bound in tmux.\nUnable to install.  Hypertext viewer not active.\n\n");
  EXPECT_EQ(copyPid(), -1);
}

TEST_F(CopyTest, TheKeysOfTheCopyAndItsReportAfterAQuietRemoval) {
  ASSERT_EQ(tambo("/I /Q /K=CF1,NONE").rc, 0);
  const Ran again = tambo("/I");
  EXPECT_EQ(again.err, "tambo already installed.  Use <Ctrl>+<F1> or (not used) to pop up.\n\n");
  const Ran quiet = tambo("/U /Q");
  EXPECT_EQ(quiet.rc, 0);
  EXPECT_EQ(quiet.err, "");
}

TEST_F(CopyTest, DiskSwappingKeepsItsImageFileUntilRemoved) {
  ASSERT_EQ(tambo("/ID /Q").rc, 0);
  const std::string image = private_ + "{tb}swap.tsr";
  EXPECT_TRUE(std::filesystem::is_regular_file(image));
  ResAnswer a;
  ASSERT_TRUE(ask(ResRequest{}, &a));
  EXPECT_EQ(a.result, resResident);
  EXPECT_EQ(a.swapKind, 'D');
  const int pid = copyPid();
  ASSERT_EQ(tambo("/U").rc, 0);
  EXPECT_TRUE(waitGone(pid));
  EXPECT_FALSE(std::filesystem::exists(image));
}

TEST_F(CopyTest, TheApiFunctionsThroughTheSocket) {
  ASSERT_EQ(tambo("/I /Q").rc, 0);
  ResRequest r;
  r.op = resOpApi;
  ResAnswer a;
  const auto call = [&](int function) {
    r.function = function;
    EXPECT_TRUE(ask(r, &a)) << function;
    return a.result;
  };
  EXPECT_EQ(call(0), 0x00FF);
  EXPECT_EQ(call(6), 0x0000);  // no pop-up yet
  // Each request is queued: 0 at once, and F1h from function 6 while it
  // waits for a terminal.
  r.hasText = true;
  r.text = "SOME TOPIC";
  EXPECT_EQ(call(1), 0);
  EXPECT_EQ(call(6), 0x00F1);
  r.topicCode = -7;
  EXPECT_EQ(call(2), 0);
  r.file = dir_ + "docs/guide.tmb";
  EXPECT_EQ(call(3), 0);
  EXPECT_EQ(call(4), 0);
  EXPECT_EQ(call(5), 0);
  EXPECT_EQ(call(6), 0x00F1);
  // Unknown functions, and arguments that do not fit.
  EXPECT_EQ(call(9), 0x00F0);
  EXPECT_EQ(call(200), 0x00F0);
  // A file that does not exist is queued as any other: the pop-up says
  // that it does not open.
  r.file = dir_ + "docs/missing.tmb";
  EXPECT_EQ(call(3), 0);
  r.hasText = false;
  EXPECT_EQ(call(1), 0x00F0);
  // No terminal takes the request: it lapses after about a second, and
  // function 6 says that no pop-up ran for it.
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));
  EXPECT_EQ(call(6), 0x00F1);

  // The same through the command line; the command has no terminal, so
  // the request waits for another one.
  const struct {
    const char* args;
    const char* out;
  } lines[] = {
      {"--api 0", "00FF\n"},        {"--api check", "00FF\n"},
      {"--api 5", "0000\n"},        {"--api result", "00F1\n"},
      {"--api 9", "00F0\n"},        {"--api 2 notanumber", "00F0\n"},
      {"--api lookup WORD", "0000\n"}, {"--api", "00F0\n"},
  };
  for (const auto& l : lines) {
    const Ran ran = tambo(l.args);
    EXPECT_EQ(ran.rc, 0) << l.args << ran.err;
    EXPECT_EQ(ran.out, l.out) << l.args;
  }
  // A pop-up that takes a queued request needs its terminal.
  ResRequest take;
  take.op = resOpPopUp;
  take.pending = true;
  ASSERT_TRUE(ask(take, &a));
  EXPECT_EQ(a.result, resNoTerminal);
}

TEST_F(CopyTest, APopUpRefusesATerminalOpenedOnlyForReadingOrWriting) {
  ASSERT_EQ(tambo("/I /Q").rc, 0);
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave = ptsname(master);
  for (const int mode : {O_RDONLY, O_WRONLY}) {
    const int tty = open(slave.c_str(), mode | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(tty, 0);
    ResRequest r;
    r.op = resOpPopUp;
    ResAnswer a;
    ASSERT_TRUE(ask(r, &a, tty)) << mode;
    EXPECT_EQ(a.result, resNoTerminal) << mode;
    dosCloseFd(tty);
  }
  // The copy keeps serving.
  EXPECT_EQ(tambo("--api 0").out, "00FF\n");
  dosCloseFd(master);
}

TEST_F(CopyTest, MalformedRequestsAnswerF0AndTheCopyKeepsServing) {
  ASSERT_EQ(tambo("/I /Q").rc, 0);
  std::vector<std::byte> api = resEncodeRequest([] {
    ResRequest r;
    r.op = resOpApi;
    r.function = 0;
    return r;
  }());
  std::vector<std::byte> garbage(40, std::byte{0x41});
  std::vector<std::byte> badVersion = api;
  badVersion[4] = std::byte{9};
  std::vector<std::byte> extra = api;
  extra[8] = std::byte{static_cast<unsigned char>(std::to_integer<int>(extra[8]) + 1)};
  extra.push_back(std::byte{7});
  std::vector<std::byte> huge = api;
  huge[11] = std::byte{0x10};  // 256 MB announced
  const struct {
    const char* name;
    std::vector<std::byte> bytes;
    int result;
  } cases[] = {
      {"not this protocol", garbage, 0x00F0},
      {"another version", badVersion, 0x00F0},
      {"a payload longer than its function's", extra, 0x00F0},
      {"more than the size limit", huge, 0x00F0},
      // A header announcing more than comes: closed without an answer.
      {"cut short", std::vector<std::byte>(api.begin(), api.end() - 2), -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(askRaw(c.bytes), c.result) << c.name;
    ResAnswer a;
    ASSERT_TRUE(ask(ResRequest{}, &a)) << "after " << c.name;
    EXPECT_EQ(a.result, resResident);
  }
}

TEST_F(CopyTest, AStaleSocketIsRemovedAndMeansNoCopy) {
  // A socket whose process is gone: bound, never listened on.
  std::filesystem::create_directories(private_);
  chmod(private_.c_str(), 0700);
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string path = private_ + "socket";
  std::strcpy(addr.sun_path, path.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(fd);
  ASSERT_TRUE(std::filesystem::exists(path));

  const Ran api = tambo("--api 0");
  EXPECT_EQ(api.rc, 1);
  EXPECT_EQ(api.out, "");
  EXPECT_EQ(api.err, "Currently not resident in memory.\n");
  EXPECT_FALSE(std::filesystem::exists(path));
  // Installing over a stale socket works too.
  const int again = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(bind(again, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(again);
  EXPECT_EQ(tambo("/I /Q").rc, 0);
  EXPECT_GT(copyPid(), 0);
}

TEST_F(CopyTest, SilentPeersHoldUpNoOtherClient) {
  ASSERT_EQ(tambo("/I /Q").rc, 0);
  const int pid = copyPid();
  // Connected, and never a word: each would keep a copy serving one
  // connection at a time waiting.
  std::vector<int> silent;
  for (int i = 0; i < 3; ++i) {
    const int fd = dosConnectUnix(resSocketPath(private_));
    ASSERT_GE(fd, 0);
    silent.push_back(fd);
  }
  const Ran check = tambo("--api check");
  EXPECT_EQ(check.out, "00FF\n") << check.err;
  EXPECT_TRUE(std::filesystem::exists(private_ + "socket"));
  EXPECT_EQ(copyPid(), pid);
  for (int fd : silent) dosCloseFd(fd);
}

TEST_F(CopyTest, ACopyThatDoesNotAnswerKeepsItsSocketAndIsNotInstalledTwice) {
  ASSERT_EQ(tambo("/I /Q").rc, 0);
  const int pid = copyPid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGSTOP), 0);
  const Ran check = tambo("--api check");
  EXPECT_EQ(check.rc, 1);
  EXPECT_NE(check.err.find("does not answer"), std::string::npos) << check.err;
  EXPECT_TRUE(std::filesystem::exists(private_ + "socket"));
  const Ran again = tambo("/I /Q");
  EXPECT_EQ(again.rc, 1) << again.err;
  EXPECT_NE(again.err.find("Unable to install."), std::string::npos) << again.err;
  ASSERT_EQ(kill(pid, SIGCONT), 0);
  // The copy answers again, and it is the only one.
  EXPECT_EQ(tambo("--api check").out, "00FF\n");
  EXPECT_EQ(copyPid(), pid);
}

TEST_F(CopyTest, ACopyWhoseSocketGoesEndsAndPutsItsKeysBack) {
  if (!tsupport::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  namespace fs = std::filesystem;
  const struct {
    const char* what;
    std::function<void(const std::string& dir)> remove;
    const char* left;  // a name the copy must leave as it was ("" none)
  } cases[] = {
      {"the socket removed", [](const std::string& dir) { fs::remove(dir + "socket"); }, ""},
      {"the private directory removed", [](const std::string& dir) { fs::remove_all(dir); }, ""},
      {"another file in the socket's place",
       [](const std::string& dir) {
         std::ofstream(dir + "other") << "not the copy's";
         fs::rename(dir + "other", dir + "socket");
       },
       "socket"},
  };
  for (const auto& c : cases) {
    tsupport::TmuxSession t(80, 24, "sleep 600", "gone");
    std::string server = t.tmux("display-message -p '#{socket_path}'");
    while (!server.empty() && server.back() == '\n') server.pop_back();
    const tsupport::EnvGuard tmux("TMUX", (server + ",1,0").c_str());
    ASSERT_EQ(tambo("/ID /Q").rc, 0) << c.what;
    const int pid = copyPid();
    ASSERT_GT(pid, 0) << c.what;
    ASSERT_NE(t.tmux("list-keys -T root M-h").find("--tmux-key popup"), std::string::npos) << c.what;
    c.remove(private_);
    const bool ended = waitGone(pid);
    EXPECT_TRUE(ended) << c.what;
    if (!ended) kill(pid, SIGKILL);
    EXPECT_EQ(t.tmux("list-keys -T root M-h 2>/dev/null"), "") << c.what;
    if (*c.left) EXPECT_EQ(scratch_->read(std::string("run/tambo/") + c.left), "not the copy's") << c.what;
    fs::remove_all(private_);
  }
}

TEST_F(CopyTest, APrivateDirectoryOfAnotherOwnerOrOpenToOthersIsRefused) {
  std::filesystem::create_directories(private_);
  chmod(private_.c_str(), 0750);
  Ran r = tambo("/I /Q");
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.err, "The directory " + dir_ + "run/tambo is open to other users (mode not 0700).\n"
                   "Unable to install.  Hypertext viewer not active.\n\n");
  r = tambo("--pop-up");
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("is open to other users"), std::string::npos) << r.err;
  if (geteuid() == 0) {
    chmod(private_.c_str(), 0700);
    ASSERT_EQ(chown(private_.c_str(), 4321, 4321), 0);
    r = tambo("/I /Q");
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("run/tambo belongs to another user."), std::string::npos) << r.err;
  }
  EXPECT_EQ(copyPid(), -1);
}

TEST_F(CopyTest, SigtermEndsTheCopyAndRemovesWhatItMade) {
  ASSERT_EQ(tambo("/ID /Q").rc, 0);
  const int pid = copyPid();
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(std::filesystem::exists(private_ + "{tb}swap.tsr"));
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_TRUE(waitGone(pid));
  EXPECT_FALSE(std::filesystem::exists(private_ + "socket"));
  EXPECT_FALSE(std::filesystem::exists(private_ + "{tb}swap.tsr"));
  EXPECT_EQ(tambo("--api 0").rc, 1);
}

// Every signal sent to end the copy (all those whose default action ends a
// process, but for the faults of its own code) ends it as SIGTERM does:
// its socket and image file go with it.
TEST_F(CopyTest, EverySignalThatEndsTheCopyRemovesWhatItMade) {
  const int signals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGUSR1,   SIGUSR2, SIGPIPE,  SIGALRM, SIGTERM,
                         SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,   SIGSTKFLT, SIGRTMIN,
                         SIGRTMIN + 5, SIGRTMAX};
  for (int sig : signals) {
    SCOPED_TRACE(sig);
    ASSERT_EQ(tambo("/ID /Q").rc, 0);
    const int pid = copyPid();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(std::filesystem::exists(private_ + "{tb}swap.tsr"));
    ASSERT_EQ(kill(pid, sig), 0);
    EXPECT_TRUE(waitGone(pid));
    EXPECT_FALSE(std::filesystem::exists(private_ + "socket"));
    EXPECT_FALSE(std::filesystem::exists(private_ + "{tb}swap.tsr"));
    // Whatever a failed case left, the next one starts without a copy.
    if (alive(pid)) kill(pid, SIGKILL);
    std::filesystem::remove(private_ + "socket");
    std::filesystem::remove(private_ + "{tb}swap.tsr");
  }
}

TEST_F(CopyTest, AClientOfAnotherUserGetsNoAnswer) {
  if (geteuid() != 0) GTEST_SKIP() << "needs to run as root to act as another user";
  ASSERT_EQ(tambo("/I /Q").rc, 0);
  // Let the other user reach the socket at all: the copy itself must
  // still refuse it.
  for (const std::string& d : {dir_, dir_ + "run", private_}) ASSERT_EQ(chmod(d.c_str(), 0711), 0);
  ASSERT_EQ(chmod((private_ + "socket").c_str(), 0777), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    const int fd = dosConnectUnix(resSocketPath(private_));
    if (fd < 0) _exit(4);
    ResAnswer a;
    _exit(resExchange(fd, ResRequest{}, &a, 3000) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: answered, 3: no such user, 4: could not connect";
  // Its own user is still served.
  chmod(private_.c_str(), 0700);
  ResAnswer a;
  ASSERT_TRUE(ask(ResRequest{}, &a));
  EXPECT_EQ(a.result, resResident);
}

// The processor time process pid has used, in clock ticks.
long cpuTicks(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return -1;
  // After the name: state is field 3; utime and stime are fields 14 and 15.
  std::istringstream rest(line.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

// The lowest descriptor number process pid does not hold.
int lowestFree(int pid) {
  const std::string dir = "/proc/" + std::to_string(pid) + "/fd/";
  for (int fd = 0;; ++fd)
    if (!std::filesystem::exists(std::filesystem::symlink_status(dir + std::to_string(fd)))) return fd;
}

// A copy that has run out of descriptors cannot take a waiting connection.
// With its descriptor in reserve it turns the client away with an answer
// that says why; without room even for that, the connection waits. Either
// way the copy does not spin on the socket meanwhile, and serves again once
// descriptors are free.
TEST_F(CopyTest, OutOfDescriptorsClientsAreTurnedAwayWithoutSpinning) {
  ASSERT_EQ(tambo("/I /Q").rc, 0);
  const int pid = copyPid();
  ASSERT_GT(pid, 0);
  const struct {
    const char* name;
    bool reserve;  // else the limit leaves no room for the one in reserve
  } cases[] = {{"the one in reserve makes room", true}, {"no room at all", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Let the copy take the connection copyPid made, and settle.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    rlimit old {};
    ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, nullptr, &old), 0);
    struct Restore {
      int pid;
      rlimit limit;
      ~Restore() { prlimit(pid, RLIMIT_NOFILE, &limit, nullptr); }
    } restore{pid, old};
    rlimit none = old;
    none.rlim_cur = c.reserve ? static_cast<rlim_t>(lowestFree(pid)) : 3;
    ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, &none, nullptr), 0);

    // A client that waits the whole time: the copy is told of it at once.
    const int waiting = dosConnectUnix(resSocketPath(private_));
    ASSERT_GE(waiting, 0);
    const auto start = std::chrono::steady_clock::now();
    const long before = cpuTicks(pid);
    ResRequest check;
    check.op = resOpCheck;
    ResAnswer a;
    const bool answered = resExchange(waiting, check, &a, 1500);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const long used = cpuTicks(pid) - before;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    dosCloseFd(waiting);
    EXPECT_EQ(answered, c.reserve);
    if (c.reserve) {
      EXPECT_EQ(a.result, resBusy);
      EXPECT_EQ(a.detail, "The resident copy has run out of file descriptors.");
      // Turned away again while it lasts.
      ASSERT_TRUE(ask(check, &a));
      EXPECT_EQ(a.result, resBusy);
    }
    // Spinning takes every tick of the time; a few are the copy's own work.
    const double share = static_cast<double>(used) / (seconds * static_cast<double>(sysconf(_SC_CLK_TCK)));
    EXPECT_LT(share, 0.2) << used << " ticks in " << seconds << " s";

    ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, &old, nullptr), 0);
    ASSERT_TRUE(ask(check, &a));
    EXPECT_EQ(a.result, resResident);
    EXPECT_EQ(copyPid(), pid);
  }
}

TEST(ResParseApi, ArgumentsOfEachFunction) {
  ResRequest r;
  ASSERT_TRUE(resParseApi({"3", "/docs/g.tmb", "-7"}, r));
  EXPECT_EQ(r.function, 3);
  EXPECT_EQ(r.file, "/docs/g.tmb");
  EXPECT_FALSE(r.hasText);
  EXPECT_EQ(r.topicCode, -7);
  ASSERT_TRUE(resParseApi({"open", "/docs/g.tmb", "KEYS"}, r));
  EXPECT_TRUE(r.hasText);
  EXPECT_EQ(r.text, "KEYS");
  ASSERT_TRUE(resParseApi({"open", "/docs/g.tmb"}, r));
  EXPECT_EQ(r.topicCode, -8);
  ASSERT_TRUE(resParseApi({"open", "rel.tmb"}, r));
  EXPECT_EQ(r.file.front(), '/');
  EXPECT_EQ(r.file.substr(r.file.size() - 8), "/rel.tmb");
  ASSERT_TRUE(resParseApi({"2", "-32768"}, r));
  EXPECT_EQ(r.topicCode, -32768);
  EXPECT_FALSE(resParseApi({"2", "32768"}, r));
  EXPECT_FALSE(resParseApi({"1"}, r));
  ASSERT_TRUE(resParseApi({"lookup", std::string(300, 'w')}, r));
  EXPECT_EQ(r.text.size(), resTextRoom);
  ASSERT_TRUE(resParseApi({"7"}, r));
  EXPECT_EQ(r.function, 0xFF);
}

}  // namespace
