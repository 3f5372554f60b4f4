/*
 * Mounts a tmpfs of limited size on a directory for the object's lifetime; each failure leaves its
 * reason in why_ and returns before mounted_ is set.
 */
#include "support/small_disk.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tsupport {

SmallDisk::SmallDisk(const std::string& dir, const char* size) : dir_(dir) {
  if (geteuid() != 0) {
    why_ = "needs to run as root to mount a small file system";
    return;
  }
  // A directory that already exists serves as the mount point.
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    why_ = "cannot make " + dir + ": " + std::strerror(errno);
    return;
  }
  const std::string options = std::string("size=") + size;
  if (mount("tambo-test", dir.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    why_ = std::string("no small file system can be mounted here: ") + std::strerror(errno);
    return;
  }
  mounted_ = true;
}

SmallDisk::~SmallDisk() {
  // Only the mount is undone; the directory stays.
  if (mounted_) umount(dir_.c_str());
}

}  // namespace tsupport
