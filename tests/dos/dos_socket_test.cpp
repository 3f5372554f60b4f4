// Sockets between processes of one user: the private directory's checks,
// passing a descriptor along, the peer's user id.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "dos/dos_socket.h"
#include "support/env_guard.h"
#include "support/scratch_dir.h"

namespace {

TEST(DosSocket, ThePrivateDirectoryMustBeOursAndClosed) {
  tsupport::ScratchDir scratch("tds");
  ASSERT_TRUE(scratch.ok());
  const std::string base = scratch.dir();
  std::filesystem::create_directories(base + "open");
  chmod((base + "open").c_str(), 0755);
  std::filesystem::create_directories(base + "group");
  chmod((base + "group").c_str(), 0770);
  std::filesystem::create_directories(base + "fine");
  chmod((base + "fine").c_str(), 0700);
  scratch.write("file", "x");
  std::filesystem::create_directory_symlink(base + "fine", base + "link");
  const struct {
    const char* name;
    int rc;
    const char* why;
  } cases[] = {
      {"new", 0, ""},  // made with mode 0700
      {"fine", 0, ""},
      {"open", -1, " is open to other users (mode not 0700)."},
      {"group", -1, " is open to other users (mode not 0700)."},
      {"file", -1, " is not a directory."},
      {"link", -1, " is a link."},
      {"missing/below", -1, " cannot be made."},
  };
  for (const auto& c : cases) {
    std::string why;
    const std::string dir = base + c.name;
    EXPECT_EQ(dosCheckPrivateDir(dir, &why), c.rc) << c.name;
    EXPECT_EQ(why, c.rc == 0 ? std::string() : "The directory " + dir + c.why) << c.name;
  }
  struct stat st {};
  ASSERT_EQ(stat((base + "new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// XDG_RUNTIME_DIR is used only when it names an existing directory; else
// (unset, relative, a missing folder, a file) every process of the user
// falls back to the same folder under /tmp, and nothing is made where the
// variable points.
TEST(DosSocket, ThePrivateDirectoryFallsBackWhenTheRuntimeFolderIsMissing) {
  tsupport::ScratchDir scratch("tdr");
  ASSERT_TRUE(scratch.ok());
  const std::string base = scratch.dir();
  std::filesystem::create_directories(base + "run");
  chmod((base + "run").c_str(), 0700);
  scratch.write("plain", "x");
  const std::string fallback = "/tmp/tambo-" + std::to_string(getuid()) + "/";
  const struct {
    std::string value;  // "" unsets the variable
    std::string dir;
  } cases[] = {
      {base + "run", base + "run/tambo/"},
      {base + "run/", base + "run/tambo/"},
      {"", fallback},
      {"relative/run", fallback},
      {base + "gone", fallback},
      {base + "gone/deeper", fallback},
      {base + "plain", fallback},
  };
  tsupport::EnvGuard runtime("XDG_RUNTIME_DIR", nullptr);
  for (const auto& c : cases) {
    runtime.set(c.value.empty() ? nullptr : c.value.c_str());
    std::string dir, why;
    const int rc = dosPrivateDir(dir, &why);
    EXPECT_EQ(dir, c.dir) << c.value;
    // The folder chosen passes the owner and mode checks (the fallback may
    // be there already from another run of this user).
    EXPECT_EQ(rc, 0) << c.value << ": " << why;
  }
  EXPECT_FALSE(std::filesystem::exists(base + "gone"));
}

// A runtime folder another user could change under us is not used: one
// that is not ours, is a link, or is open to others (where she could swap
// the directory in it between a check and a connect).
TEST(DosSocket, ARuntimeFolderOthersCanReachIsNotUsed) {
  tsupport::ScratchDir scratch("tdq");
  ASSERT_TRUE(scratch.ok());
  const std::string base = scratch.dir();
  const bool root = geteuid() == 0;
  const std::string fallback = "/tmp/tambo-" + std::to_string(getuid()) + "/";
  const struct {
    const char* name;
    unsigned mode;
    int owner;  // -1: ours
    bool link;  // the variable names a link to such a folder
    bool used;
  } cases[] = {
      {"ours alone", 0700, -1, false, true},
      {"open to everyone", 0777, -1, false, false},
      {"open to everyone, sticky", 01777, -1, false, false},
      {"readable by others", 0755, -1, false, false},
      {"open to the group", 0770, -1, false, false},
      {"a link to a folder of ours alone", 0700, -1, true, false},
      {"another user's", 0700, 65534, false, false},
  };
  tsupport::EnvGuard runtime("XDG_RUNTIME_DIR", nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.owner >= 0 && !root) {
      std::printf("[  SKIPPED ] %s: only the super-user can make another user's folder\n", c.name);
      continue;
    }
    const std::string folder = base + "run-" + std::to_string(&c - cases);
    std::filesystem::create_directories(folder);
    ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
    if (c.owner >= 0) ASSERT_EQ(chown(folder.c_str(), c.owner, c.owner), 0);
    std::string value = folder;
    if (c.link) {
      value = folder + "-link";
      std::filesystem::create_directory_symlink(folder, value);
    }
    runtime.set(value.c_str());
    std::string dir, why;
    EXPECT_EQ(dosPrivateDir(dir, &why), 0) << why;
    EXPECT_EQ(dir, c.used ? value + "/tambo/" : fallback);
    EXPECT_EQ(std::filesystem::exists(folder + "/tambo"), c.used);
    // The opened directory is chosen alike.
    std::string opened;
    const int fd = dosOpenPrivateDir(opened, &why);
    EXPECT_GE(fd, 0) << why;
    EXPECT_EQ(opened, dir);
    dosCloseFd(fd);
  }
}

// The directory is opened once: a connection made through the descriptor
// reaches the socket in the directory that was checked, even after another
// directory has taken its name.
TEST(DosSocket, AConnectionThroughTheOpenDirectoryIgnoresASwap) {
  tsupport::ScratchDir scratch("tdw");
  ASSERT_TRUE(scratch.ok());
  const std::string base = scratch.dir();
  std::filesystem::create_directories(base + "run");
  chmod((base + "run").c_str(), 0700);
  tsupport::EnvGuard runtime("XDG_RUNTIME_DIR", (base + "run").c_str());
  std::string dir, why;
  const int dirFd = dosOpenPrivateDir(dir, &why);
  ASSERT_GE(dirFd, 0) << why;
  ASSERT_EQ(dir, base + "run/tambo/");
  const int checked = dosListenUnix(dir + "socket");
  ASSERT_GE(checked, 0);
  EXPECT_EQ(dosIsSocketAt(dirFd, "socket"), 1);
  EXPECT_EQ(dosIsSocketAt(dirFd, "missing"), 0);
  // The swap: the checked directory moves away, another takes its name.
  std::filesystem::rename(base + "run/tambo", base + "run/moved");
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  const int swapped = dosListenUnix(dir + "socket");
  ASSERT_GE(swapped, 0);

  const int fd = dosConnectUnixAt(dirFd, "socket");
  ASSERT_GE(fd, 0);
  int got = dosAcceptUnix(checked);
  EXPECT_GE(got, 0) << "the connection did not reach the checked directory";
  EXPECT_EQ(dosAcceptUnix(swapped), -1);
  dosCloseFd(got);
  dosCloseFd(fd);
  // By name, the other one answers.
  const int byName = dosConnectUnix(dir + "socket");
  ASSERT_GE(byName, 0);
  got = dosAcceptUnix(swapped);
  EXPECT_GE(got, 0);
  dosCloseFd(got);
  dosCloseFd(byName);
  EXPECT_EQ(dosConnectUnixAt(dirFd, "missing"), -1);
  EXPECT_EQ(dosConnectUnixAt(dirFd, "../moved/socket"), -1);  // a name, not a path
  // Removed through the descriptor: from the checked directory.
  EXPECT_EQ(dosUnlinkAt(dirFd, "socket"), 0);
  EXPECT_FALSE(std::filesystem::exists(base + "run/moved/socket"));
  EXPECT_TRUE(std::filesystem::exists(dir + "socket"));
  for (int f : {checked, swapped, dirFd}) dosCloseFd(f);
}

TEST(DosSocket, ADescriptorGoesAlongWithTheBytes) {
  int pair[2];
  ASSERT_EQ(dosSocketPair(pair), 0);
  unsigned uid = 0;
  int pid = 0;
  ASSERT_EQ(dosPeerUid(pair[0], &uid, &pid), 0);
  EXPECT_EQ(uid, dosUserId());
  EXPECT_EQ(pid, getpid());

  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const std::byte hello[3] = {std::byte{'h'}, std::byte{'i'}, std::byte{'!'}};
  const int one[] = {pipeFds[1]};
  ASSERT_EQ(dosSendAll(pair[0], hello, one), 0);
  std::byte got[8];
  int fds[kDosPassFds];
  ASSERT_EQ(dosReceive(pair[1], got, 1000, fds), 3);
  EXPECT_EQ(got[2], std::byte{'!'});
  ASSERT_GE(fds[0], 0);
  EXPECT_EQ(fds[1], -1);
  EXPECT_EQ(fds[2], -1);
  // The descriptor that came is the pipe's write end.
  const int passed = fds[0];
  ASSERT_EQ(write(passed, "z", 1), 1);
  char c = 0;
  ASSERT_EQ(read(pipeFds[0], &c, 1), 1);
  EXPECT_EQ(c, 'z');
  // Nothing more: the wait ends at its limit; a closed peer gives 0.
  EXPECT_EQ(dosReceive(pair[1], got, 10, fds), -1);
  dosCloseFd(pair[0]);
  EXPECT_EQ(dosReceive(pair[1], got, 1000, fds), 0);
  for (int fd : {pair[1], pipeFds[0], pipeFds[1], passed}) dosCloseFd(fd);
}

TEST(DosSocket, ThreeDescriptorsArriveInTheirOrderAndAFourthIsNotSent) {
  int pair[2];
  ASSERT_EQ(dosSocketPair(pair), 0);
  // Three pipes: each passed write end is told apart by what it writes.
  int pipes[3][2];
  for (auto& p : pipes) ASSERT_EQ(pipe(p), 0);
  const std::byte bytes[1] = {std::byte{'m'}};
  const int three[] = {pipes[0][1], pipes[1][1], pipes[2][1]};
  ASSERT_EQ(dosSendAll(pair[0], bytes, three), 0);
  std::byte got[4];
  int fds[kDosPassFds];
  ASSERT_EQ(dosReceive(pair[1], got, 1000, fds), 1);
  for (int i = 0; i < 3; ++i) {
    ASSERT_GE(fds[i], 0) << i;
    const char mark = static_cast<char>('0' + i);
    ASSERT_EQ(write(fds[i], &mark, 1), 1);
    char c = 0;
    ASSERT_EQ(read(pipes[i][0], &c, 1), 1);
    EXPECT_EQ(c, mark) << i;
    dosCloseFd(fds[i]);
  }
  // A missing descriptor ends the list: what follows it does not go.
  const int gap[] = {pipes[0][1], -1, pipes[2][1]};
  ASSERT_EQ(dosSendAll(pair[0], bytes, gap), 0);
  ASSERT_EQ(dosReceive(pair[1], got, 1000, fds), 1);
  EXPECT_GE(fds[0], 0);
  EXPECT_EQ(fds[1], -1);
  EXPECT_EQ(fds[2], -1);
  dosCloseFd(fds[0]);
  // Descriptors need a byte to travel with.
  EXPECT_EQ(dosSendAll(pair[0], std::span<const std::byte>(), three), -1);
  for (auto& p : pipes)
    for (int fd : p) dosCloseFd(fd);
  dosCloseFd(pair[0]);
  dosCloseFd(pair[1]);
}

}  // namespace
