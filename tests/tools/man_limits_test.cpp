// A man page whose formatting never ends is stopped: by the time limit when
// it loops without output, by the output limit when it writes for ever, by
// the memory limit of the formatter's processes when it grows a string; the
// formatter and every helper it started are gone afterwards, and the
// message says which limit was reached.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "man_format.h"
#include "tb_testutil.h"

namespace {

namespace fs = std::filesystem;
using tbtest::TempDir;

bool haveFormatter() { return tb::manHasProgram("man") || tb::manHasProgram("groff"); }

const char kHead[] = ".TH LOOP 1\n.SH NAME\nloop \\- a page that never ends\n.SH DESCRIPTION\n";

// The processes but this one whose environment holds `mark`: whatever the
// formatter started inherits it.
int processesMarked(const std::string& mark) {
  int n = 0;
  DIR* proc = opendir("/proc");
  if (!proc) return 0;
  const std::string self = std::to_string(getpid());
  while (const dirent* e = readdir(proc)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9' || self == e->d_name) continue;
    std::ifstream in(std::string("/proc/") + e->d_name + "/environ", std::ios::binary);
    std::string env((std::istreambuf_iterator<char>(in)), {});
    if (env.find(mark) != std::string::npos) ++n;
  }
  closedir(proc);
  return n;
}

// Waits (polling, at most about `seconds`) until `done` holds; whether it did.
bool waitUntil(const std::function<bool()>& done, int seconds) {
  for (int i = 0; i < seconds * 20; ++i) {
    if (done()) return true;
    usleep(50000);
  }
  return done();
}

// A variable every process the formatter starts inherits, for the length
// of a test.
class Mark {
 public:
  explicit Mark(const std::string& tag) : value_("tambo-mark-" + tag + "-" + std::to_string(getpid())) {
    setenv("TAMBO_TEST_MARK", value_.c_str(), 1);
  }
  ~Mark() { unsetenv("TAMBO_TEST_MARK"); }
  const std::string& value() const { return value_; }

 private:
  std::string value_;
};

TEST(ManLimits, EveryLimitStopsTheFormatterAndSaysWhich) {
  if (!haveFormatter()) GTEST_SKIP() << "neither man nor groff is installed";
  TempDir dir;
  struct Case {
    const char* what;
    const char* body;
    tb::ManLimits limits;
    const char* message;
  } cases[] = {
      {"a loop without output", ".nr i 0\n.while 1 .nr i +1\n", {1, 8u << 20, 256u << 20}, "was stopped after 1 s"},
      {"a loop that writes for ever", ".while 1 \\{\\\nline\n.br\n.\\}\n", {60, 64u << 10, 256u << 20},
       "its output passed 64 KiB"},
      {"a loop that grows a string", ".ds s x\n.while 1 .as s \\*s\n", {60, 8u << 20, 64u << 20}, "memory"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Mark mark("limit" + std::to_string(n));
    const std::string name = "endless-" + std::to_string(++n) + ".1";
    const std::string page = dir.write(name, std::string(kHead) + c.body);
    std::string out, error;
    EXPECT_FALSE(tb::manFormat(page, 78, out, error, c.limits));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_TRUE(out.empty());
    // Killed, they go as soon as the system has ended them.
    EXPECT_TRUE(waitUntil([&] { return processesMarked(mark.value()) == 0; }, 10))
        << processesMarked(mark.value()) << " processes of the formatter are still running";
  }
}

// The tool takes the time limit as an option and writes nothing.
TEST(ManLimits, TheToolStopsAPageThatNeverEnds) {
  if (!haveFormatter()) GTEST_SKIP() << "neither man nor groff is installed";
  TempDir dir;
  const std::string page = dir.write("spin.1", std::string(kHead) + ".nr i 0\n.while 1 .nr i +1\n");
  tbtest::Run r = tbtest::runTool({"--from-man", "--time-limit", "1", page, "-o", dir.path("spin.tmb")}, dir);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("was stopped after 1 s"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir.path("spin.tmb")));
  for (const char* bad : {"0", "x", "3601"}) {
    r = tbtest::runTool({"--from-man", "--time-limit", bad, page, "-o", dir.path("spin.tmb")}, dir);
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_NE(r.err.find("--time-limit needs a number of seconds"), std::string::npos) << r.err;
  }
}

// A signal that ends the program while a page is being formatted ends the
// formatter and its helpers too, though they run in a group of their own.
TEST(ManLimits, TheFormatterGoesWithTheProgram) {
  if (!haveFormatter()) GTEST_SKIP() << "neither man nor groff is installed";
  TempDir dir;
  const std::string page = dir.write("spin.1", std::string(kHead) + ".nr i 0\n.while 1 .nr i +1\n");
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    const Mark mark("signal" + std::to_string(sig));
    const std::string out = dir.path("spin.tmb");
    const pid_t pid = fork();
    if (pid == 0) {
      execl(TAMBO_BUILD_EXE, "tambo-build", "--from-man", page.c_str(), "-o", out.c_str(), nullptr);
      _exit(127);
    }
    ASSERT_GT(pid, 0);
    // The program and the formatter it started.
    ASSERT_TRUE(waitUntil([&] { return processesMarked(mark.value()) >= 2; }, 20));
    kill(pid, sig);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_TRUE(waitUntil([&] { return processesMarked(mark.value()) == 0; }, 10))
        << processesMarked(mark.value()) << " processes of the formatter are left running";
  }
}

}  // namespace
