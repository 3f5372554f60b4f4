// Another process's working directory, opened through its process id: only
// for a process of this user whose directory still exists.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "dos/dos_proc.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// Runs body in the directory dir and comes back to where the test was.
template <typename F>
void inDir(const fs::path& dir, F body) {
  const fs::path back = fs::current_path();
  fs::current_path(dir);
  body();
  fs::current_path(back);
}

TEST(DosProcessDir, OpensOnlyALiveDirectoryOfThisUsersProcess) {
  tsupport::ScratchDir scratch("tpd");
  ASSERT_TRUE(scratch.ok());
  const fs::path base = fs::canonical(scratch.dir());
  fs::create_directories(base / "here");
  fs::create_directories(base / "gone");

  // This process in a directory of its own: changing into what was opened
  // lands there, wherever this process went meanwhile.
  int fd = -1;
  inDir(base / "here", [&] { fd = dosOpenProcessDir(getpid()); });
  ASSERT_GE(fd, 0);
  const fs::path back = fs::current_path();
  ASSERT_EQ(dosChangeDirFd(fd), 0);
  EXPECT_EQ(fs::current_path(), base / "here");
  fs::current_path(back);
  ::close(fd);

  // A directory removed under the process is no place to work in.
  inDir(base / "gone", [&] {
    fs::remove(base / "gone");
    fd = dosOpenProcessDir(getpid());
  });
  EXPECT_EQ(fd, -1);

  // No such process.
  EXPECT_EQ(dosOpenProcessDir(0), -1);
  EXPECT_EQ(dosOpenProcessDir(-5), -1);
  const pid_t ended = fork();
  ASSERT_GE(ended, 0);
  if (ended == 0) _exit(0);
  ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
  EXPECT_EQ(dosOpenProcessDir(ended), -1);
  EXPECT_EQ(dosChangeDirFd(-1), -1);
}

TEST(DosProcessDir, AnotherUsersProcessIsRefused) {
  if (getuid() != 0) {
    // Process 1 belongs to the system.
    EXPECT_EQ(dosOpenProcessDir(1), -1);
    return;
  }
  // Run as the super-user: a child that becomes another user, says so,
  // and waits.
  int go[2], ready[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(go[1]);
    ::close(ready[0]);
    if (chdir("/tmp") != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(1);
    char b = 'u';
    (void)!write(ready[1], &b, 1);
    (void)!read(go[0], &b, 1);
    _exit(0);
  }
  ::close(go[0]);
  ::close(ready[1]);
  char b = 0;
  ASSERT_EQ(read(ready[0], &b, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(dosOpenProcessDir(child), -1);
  ::close(go[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
