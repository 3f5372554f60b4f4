// The exit status of a program run by dosExecArgs, the time of a file's last
// change, and the process number.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "support/scratch_dir.h"

namespace {

int statusOf(const std::string& script) {
  const std::vector<std::string> args = {"sh", "-c", script};
  int status = -1;
  EXPECT_EQ(dosExecArgs("/bin/sh", args, &status), 0);
  return status;
}

TEST(DosExecStatus, TheProgramsExitCode) {
  EXPECT_EQ(statusOf("exit 0"), 0);
  EXPECT_EQ(statusOf("exit 3"), 3);
  // Ended by a signal: 128 and its number.
  EXPECT_EQ(statusOf("kill -9 $$"), 128 + 9);
  // Not run at all: the error code, the status left alone.
  int status = -7;
  const std::vector<std::string> args = {"none"};
  EXPECT_EQ(dosExecArgs("/no/such/program", args, &status), 2);
  EXPECT_EQ(status, -7);
}

TEST(DosShellRun, TheCommandTextGoesWholeAfterMinusC) {
  tsupport::ScratchDir dir("tdosshell");
  ASSERT_TRUE(dir.ok());
  int status = -1;
  // One argument, spaces and quotes included; the processor's exit code.
  EXPECT_EQ(dosShellRun("/bin/sh", (" printf '%s|' \"$0\" a 'b c' > " + dir.file("out") + "; exit 4").c_str(),
                        &status),
            0);
  EXPECT_EQ(status, 4);
  EXPECT_EQ(dir.read("out"), "/bin/sh|a|b c|");
  // The keyboard's interrupt reaches the whole process group: it ends the
  // command, not the program that runs it. In a child of a group of its own.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setpgid(0, 0);
    int inner = -1;
    const int rc = dosShellRun("/bin/sh", "kill -INT 0; sleep 5", &inner);
    _exit(rc == 0 && inner == 128 + 2 ? 0 : 1);
  }
  int child = 0;
  ASSERT_EQ(waitpid(pid, &child, 0), pid);
  EXPECT_TRUE(WIFEXITED(child)) << "the interrupt ended the program too";
  EXPECT_EQ(WIFEXITED(child) ? WEXITSTATUS(child) : -1, 0);
  EXPECT_EQ(dosShellRun(dir.file("none").c_str(), "true"), 2);
}

TEST(DosFileTime, TheTimeOfTheLastChange) {
  tsupport::ScratchDir dir("tdostime");
  ASSERT_TRUE(dir.ok());
  std::int64_t t = 0;
  EXPECT_EQ(dosFileTime(dir.file("missing").c_str(), &t), -1);
  const std::string file = dir.write("a", "x");
  namespace fs = std::filesystem;
  const auto when = fs::file_time_type(std::chrono::seconds(1700000000));
  fs::last_write_time(file, when);
  std::int64_t first = 0;
  ASSERT_EQ(dosFileTime(file.c_str(), &first), 0);
  fs::last_write_time(file, when + std::chrono::milliseconds(1500));
  std::int64_t second = 0;
  ASSERT_EQ(dosFileTime(file.c_str(), &second), 0);
  EXPECT_EQ(second - first, 1500000000);
}

TEST(DosProcessId, StaysTheSameAndIsPositive) {
  EXPECT_GT(dosProcessId(), 0);
  EXPECT_EQ(dosProcessId(), dosProcessId());
}

}  // namespace
