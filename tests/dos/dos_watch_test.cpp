// Watching a directory: a change of its names makes the watch readable,
// a look at it does not; the id of a name tells a replaced file apart.
#include "dos/dos_watch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "dos/dos_socket.h"
#include "support/scratch_dir.h"

namespace {

// The count and the flag must both agree, so a wait that ends with nothing to read counts as not
// readable. The 200 bounds that wait.
bool readable(int fd) {
  const int fds[1] = {fd};
  bool ready[1] = {};
  return dosPollRead(fds, ready, 200) > 0 && ready[0];
}

TEST(DosWatch, ChangesOfTheNamesWakeTheWatch) {
  namespace fs = std::filesystem;
  tsupport::ScratchDir scratch("tdw");
  ASSERT_TRUE(scratch.ok());
  const std::string dir = scratch.dir() + "watched";
  const struct {
    const char* what;
    std::function<void(const std::string&)> change;
    bool wakes;
  } cases[] = {
      {"a file made", [](const std::string& d) { std::filesystem::create_directory(d + "/new"); }, true},
      {"a name removed", [](const std::string& d) { fs::remove(d + "/name"); }, true},
      {"a name replaced", [](const std::string& d) { fs::rename(d + "/other", d + "/name"); }, true},
      {"the directory removed", [](const std::string& d) { fs::remove_all(d); }, true},
      {"a name only looked at", [](const std::string& d) { (void)fs::exists(d + "/name"); }, false},
  };
  for (const auto& c : cases) {
    // Each case needs the directory afresh: the one before may have removed a name, moved one over
    // another, or deleted the directory itself.
    fs::remove_all(dir);
    fs::create_directory(dir);
    scratch.write("watched/name", "x");
    scratch.write("watched/other", "y");
    // The watch starts after the two files are written, so their making is not taken for a change.
    // The check before the change shows it is quiet.
    const int fd = dosWatchDir(dir);
    ASSERT_GE(fd, 0) << c.what;
    EXPECT_FALSE(readable(fd)) << c.what;
    c.change(dir);
    EXPECT_EQ(readable(fd), c.wakes) << c.what;
    dosWatchTake(fd);
    dosCloseFd(fd);
  }
  EXPECT_EQ(dosWatchDir(scratch.dir() + "missing"), -1);
}

TEST(DosWatch, AReplacedNameHasAnotherId) {
  tsupport::ScratchDir scratch("tdi");
  ASSERT_TRUE(scratch.ok());
  // Both files exist side by side before the rename, so their ids must differ. Deleting a and
  // making it again would prove less, as a file system may hand out the old inode number once
  // more.
  scratch.write("a", "1");
  scratch.write("b", "2");
  DosFileId first, again, replaced;
  ASSERT_EQ(dosFileIdOf(scratch.dir() + "a", &first), 0);
  ASSERT_EQ(dosFileIdOf(scratch.dir() + "a", &again), 0);
  EXPECT_EQ(first, again);
  std::filesystem::rename(scratch.dir() + "b", scratch.dir() + "a");
  ASSERT_EQ(dosFileIdOf(scratch.dir() + "a", &replaced), 0);
  EXPECT_NE(first, replaced);
  EXPECT_EQ(dosFileIdOf(scratch.dir() + "gone", &replaced), -1);
}

}  // namespace
