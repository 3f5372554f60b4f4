// Watching a directory (dos/dos_watch.h).
#include "dos/dos_watch.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

// Tells files apart by device and inode, using lstat so that a final link is identified itself,
// and reports changes in a directory through an inotify descriptor that the caller closes.
int dosFileIdOf(const std::string& path, DosFileId* id) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return -1;
  id->device = static_cast<unsigned long long>(st.st_dev);
  id->inode = static_cast<unsigned long long>(st.st_ino);
  return 0;
}

int dosWatchDir(const std::string& dir) {
  const int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (fd < 0) return -1;
  const std::uint32_t events =
      IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
  if (inotify_add_watch(fd, dir.c_str(), events) < 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void dosWatchTake(int fd) {
  // The events are discarded unparsed; the descriptor being non-blocking is what ends this loop
  // once the queue is empty.
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) continue;
    if (n < 0 && errno == EINTR) continue;
    return;
  }
}
