// Files and devices: open, create, read, write, seek, close, device status,
// commit, rename, delete.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/internal.h"

extern char** environ;

namespace {

enum class DeviceKind { Printer, Null, Console };

struct Device {
  DeviceKind kind;
  pid_t child = -1;      // the print command, for the printer
  bool ready = true;     // false: no print command could be started
};

// The devices among the open handles. Process-wide, as the handles are: a
// handle opened by one caller may be written and closed by any other.
std::map<int, Device> g_devices;
// Per thread, as errno is (dos.h).
thread_local int g_lastErrno = 0;

char foldUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// The device a bare name stands for ("prn", "LPT2:", ...), if any.
bool deviceName(const char* name, DeviceKind* kind) {
  char up[6];
  std::size_t n = 0;
  for (; name[n] != '\0'; ++n) {
    if (n >= 5) return false;
    up[n] = foldUpper(name[n]);
  }
  if (n > 0 && up[n - 1] == ':') --n;
  up[n] = '\0';
  const std::string_view v(up, n);
  if (v == "PRN" || v == "LPT1" || v == "LPT2" || v == "LPT3") {
    *kind = DeviceKind::Printer;
    return true;
  }
  if (v == "NUL") {
    *kind = DeviceKind::Null;
    return true;
  }
  if (v == "CON") {
    *kind = DeviceKind::Console;
    return true;
  }
  return false;
}

std::string findOnPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::string list = path ? path : "/usr/bin:/bin";
  std::size_t pos = 0;
  while (pos <= list.size()) {
    std::size_t end = list.find(':', pos);
    if (end == std::string::npos) end = list.size();
    std::string dir = list.substr(pos, end - pos);
    if (!dir.empty()) {
      std::string full = dir + "/" + program;
      struct stat st;
      if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(full.c_str(), X_OK) == 0)
        return full;
    }
    pos = end + 1;
  }
  return {};
}

std::vector<std::string> printArgv(std::span<const std::string> command) {
  if (!command.empty()) {
    if (::access(command[0].c_str(), X_OK) != 0) return {};
    return {command.begin(), command.end()};
  }
  for (const char* name : {"lp", "lpr"}) {
    std::string full = findOnPath(name);
    if (!full.empty()) return {full, name};
  }
  return {};
}

// Starts the print command reading from a socket (a socket, not a pipe, so
// that a write after the command has gone fails with EPIPE instead of raising
// SIGPIPE). Without a print command the printer is a device that is not
// ready. Returns the handle or -1.
int openPrinter(std::span<const std::string> command) {
  std::vector<std::string> argv = printArgv(command);
  if (!argv.empty()) {
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) == 0) {
      posix_spawn_file_actions_t fa;
      posix_spawn_file_actions_init(&fa);
      posix_spawn_file_actions_adddup2(&fa, sv[1], 0);
      posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
      std::vector<char*> args;
      for (std::size_t i = 1; i < argv.size(); ++i) args.push_back(argv[i].data());
      if (args.empty()) args.push_back(argv[0].data());
      args.push_back(nullptr);
      pid_t pid = -1;
      const int rc = ::posix_spawn(&pid, argv[0].c_str(), &fa, nullptr, args.data(), environ);
      posix_spawn_file_actions_destroy(&fa);
      ::close(sv[1]);
      if (rc == 0) {
        ::shutdown(sv[0], SHUT_RD);
        g_devices[sv[0]] = Device{DeviceKind::Printer, pid, true};
        return sv[0];
      }
      ::close(sv[0]);
    }
  }
  const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  g_devices[fd] = Device{DeviceKind::Printer, -1, false};
  return fd;
}

int openDevice(DeviceKind kind, int flags, std::span<const std::string> printCommand) {
  switch (kind) {
    case DeviceKind::Printer: return openPrinter(printCommand);
    case DeviceKind::Null: {
      const int fd = ::open("/dev/null", flags | O_CLOEXEC);
      if (fd >= 0) g_devices[fd] = Device{DeviceKind::Null};
      return fd;
    }
    case DeviceKind::Console: {
      const int fd = ::open("/dev/tty", flags | O_CLOEXEC | O_NOCTTY);
      if (fd >= 0) g_devices[fd] = Device{DeviceKind::Console};
      return fd;
    }
  }
  return -1;
}

const Device* deviceOf(int handle) {
  auto it = g_devices.find(handle);
  return it == g_devices.end() ? nullptr : &it->second;
}

// open(2) of a regular file. The open never waits (a FIFO without a writer
// would block it for ever), and anything that is not a regular file - a
// directory, a FIFO, a device node, a socket - is refused as a file that
// does not exist, as a DOS open refuses what is not a file. The DOS device
// names are not files and never come here.
int openFile(const char* name, int flags, mode_t mode) {
  const int fd = ::open(name, flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, mode);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = S_ISDIR(st.st_mode) ? EISDIR : ENOENT;
    ::close(fd);
    errno = err;
    return -1;
  }
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) < 0) {
    const int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

// The folder part of a name ("." for a bare name, "/" for one in the root).
std::string folderPart(const char* name) {
  const char* slash = std::strrchr(name, '/');
  if (slash == nullptr) return ".";
  if (slash == name) return "/";
  return std::string(name, static_cast<std::size_t>(slash - name));
}

// openFile for an append in a folder others may share: the file is opened
// relative to its folder, which is looked at through the same descriptor, so
// that neither can be swapped between the check and the open.
int openAppendFile(const char* name) {
  const char* slash = std::strrchr(name, '/');
  const char* base = slash == nullptr ? name : slash + 1;
  if (*base == '\0') {
    errno = EISDIR;
    return -1;
  }
  const int dir = ::open(folderPart(name).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return -1;
  struct stat folder {};
  if (::fstat(dir, &folder) != 0) {
    const int err = errno;
    ::close(dir);
    errno = err;
    return -1;
  }
  const int fd =
      ::openat(dir, base, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
  const int openErr = errno;
  ::close(dir);
  if (fd < 0) {
    errno = openErr;
    return -1;
  }
  struct stat st {};
  int err = 0;
  if (::fstat(fd, &st) != 0)
    err = errno;
  else if (!S_ISREG(st.st_mode))
    err = S_ISDIR(st.st_mode) ? EISDIR : ENOENT;
  else if ((folder.st_mode & S_ISVTX) != 0 && st.st_uid != ::geteuid())
    err = EACCES;
  if (err == 0) {
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) < 0 || ::lseek(fd, 0, SEEK_END) < 0)
      err = errno;
  }
  if (err != 0) {
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

}  // namespace

namespace dosimpl {

void setLastErrno(int err) { g_lastErrno = err; }

bool isCharDevice(int handle) {
  if (deviceOf(handle) != nullptr) return true;
  struct stat st;
  return ::fstat(handle, &st) == 0 && S_ISCHR(st.st_mode);
}

}  // namespace dosimpl

using dosimpl::critCall;

int dosLastErrno() { return g_lastErrno; }

std::string dosErrnoText(int err) {
  char buffer[256];
  // The GNU form returns the text (in the buffer or a static one).
  return ::strerror_r(err, buffer, sizeof buffer);
}

int dosOpen(const char* name, int accessMode, std::span<const std::string> printCommand) {
  int flags;
  switch (accessMode & 7) {
    case 0: flags = O_RDONLY; break;
    case 1: flags = O_WRONLY; break;
    case 2: flags = O_RDWR; break;
    default:
      dosimpl::setLastErrno(EINVAL);
      return -1;
  }
  DeviceKind kind;
  const bool device = deviceName(name, &kind);
  return static_cast<int>(critCall(DosOp::Open, -1, [&]() -> long {
    return device ? openDevice(kind, flags, printCommand) : openFile(name, flags, 0);
  }));
}

int dosCreate(const char* name, std::span<const std::string> printCommand) {
  DeviceKind kind;
  const bool device = deviceName(name, &kind);
  return static_cast<int>(critCall(DosOp::Create, -1, [&]() -> long {
    return device ? openDevice(kind, O_WRONLY, printCommand) : openFile(name, O_RDWR | O_CREAT | O_TRUNC, 0666);
  }));
}

int dosOpenAppend(const char* name, std::span<const std::string> printCommand) {
  DeviceKind kind;
  const bool device = deviceName(name, &kind);
  return static_cast<int>(critCall(DosOp::Open, -1, [&]() -> long {
    return device ? openDevice(kind, O_WRONLY, printCommand) : openAppendFile(name);
  }));
}

int dosTruncate(int handle, std::uint32_t size) {
  const long rc = critCall(DosOp::Write, handle, [&]() -> long {
    if (::ftruncate(handle, static_cast<off_t>(size)) != 0) return -1;
    return ::lseek(handle, 0, SEEK_END) < 0 ? -1 : 0;
  });
  return rc < 0 ? -1 : 0;
}

int dosCreateNew(const char* name) {
  // A file that is there already (another process made it first, or a link
  // stands under the name) is not an error a handler could mend.
  bool exists = false;
  const long fd = critCall(DosOp::Create, -1, [&]() -> long {
    exists = false;
    const int h = openFile(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (h < 0 && errno == EEXIST) {
      exists = true;
      return 0;
    }
    return h;
  });
  if (exists) {
    dosimpl::setLastErrno(EEXIST);
    return -2;
  }
  return static_cast<int>(fd);
}

int dosRead(int handle, void* buffer, std::size_t count, std::size_t* got) {
  if (got) *got = 0;
  const long n = critCall(DosOp::Read, handle, [&]() -> long {
    const ssize_t r = ::read(handle, buffer, count);
    return r < 0 ? -1 : static_cast<long>(r);
  });
  if (n < 0) return -1;
  if (got) *got = static_cast<std::size_t>(n);
  return n == 0 ? -2 : 0;
}

int dosWrite(int handle, const void* buffer, std::size_t count) {
  const Device* dev = deviceOf(handle);
  const auto* bytes = static_cast<const char*>(buffer);
  std::size_t done = 0;
  const long rc = critCall(DosOp::Write, handle, [&]() -> long {
    if (count == 0) {
      // A write of no bytes cuts a file at the current position.
      if (dev != nullptr || dosimpl::isCharDevice(handle)) return 0;
      const off_t pos = ::lseek(handle, 0, SEEK_CUR);
      if (pos < 0) return -1;
      return ::ftruncate(handle, pos) < 0 ? -1 : 0;
    }
    if (dev != nullptr && dev->kind == DeviceKind::Printer && !dev->ready) {
      errno = ENXIO;
      return -1;
    }
    while (done < count) {
      ssize_t w;
      if (dev != nullptr && dev->kind == DeviceKind::Printer)
        w = ::send(handle, bytes + done, count - done, MSG_NOSIGNAL);
      else
        w = ::write(handle, bytes + done, count - done);
      if (w < 0) return -1;
      if (w == 0) {
        errno = EIO;
        return -1;
      }
      done += static_cast<std::size_t>(w);
    }
    return 0;
  });
  return rc < 0 ? -1 : 0;
}

int dosClose(int handle) {
  // close(2) releases the descriptor even when it reports an error, so a
  // retry after that must not close again (the number may be reused).
  bool released = false;
  const long rc = critCall(DosOp::Close, handle, [&]() -> long {
    if (released) return 0;
    const int r = ::close(handle);
    if (r == 0 || errno != EBADF) released = true;
    if (r < 0 && errno == EINTR) return 0;
    return r;
  });
  if (released) {
    auto it = g_devices.find(handle);
    if (it != g_devices.end()) {
      const pid_t child = it->second.child;
      g_devices.erase(it);
      if (child > 0) {
        int status;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
      }
    }
  }
  return rc < 0 ? -1 : 0;
}

int dosSeek32(int handle, std::int32_t offset, int origin) {
  int whence;
  switch (origin) {
    case 0: whence = SEEK_SET; break;
    case 1: whence = SEEK_CUR; break;
    case 2: whence = SEEK_END; break;
    default:
      dosimpl::setLastErrno(EINVAL);
      return -1;
  }
  const long rc = critCall(DosOp::Seek, handle, [&]() -> long {
    return ::lseek(handle, offset, whence) < 0 ? -1 : 0;
  });
  return rc < 0 ? -1 : 0;
}

int dosSeek(int handle, std::uint16_t low, std::uint16_t high, int origin) {
  const auto offset = static_cast<std::int32_t>((std::uint32_t{high} << 16) | low);
  return dosSeek32(handle, offset, origin);
}

int dosSeekStart(int handle, std::uint16_t low, std::uint16_t high) {
  return dosSeek(handle, low, high, 0);
}

int dosSeekEnd(int handle, std::uint16_t low, std::uint16_t high) {
  return dosSeek(handle, low, high, 2);
}

std::uint32_t dosTell(int handle) {
  const off_t pos = ::lseek(handle, 0, SEEK_CUR);
  if (pos < 0) {
    dosimpl::setLastErrno(errno);
    return 0;
  }
  return static_cast<std::uint32_t>(pos);
}

std::uint32_t dosFileSize(int handle) {
  const std::uint32_t here = dosTell(handle);
  if (dosSeekEnd(handle, 0, 0) != 0) return 0;
  const std::uint32_t size = dosTell(handle);
  dosSeek32(handle, static_cast<std::int32_t>(here), 0);
  return size;
}

int dosAtEnd(int handle) { return dosTell(handle) == dosFileSize(handle) ? 1 : 0; }

int dosIsDevice(int handle) {
  bool device = false;
  const long rc = critCall(DosOp::IsDevice, -1, [&]() -> long {
    if (deviceOf(handle) != nullptr) {
      device = true;
      return 0;
    }
    struct stat st;
    if (::fstat(handle, &st) < 0) return -1;
    device = S_ISCHR(st.st_mode);
    return 0;
  });
  return rc == 0 && device ? 1 : 0;
}

int dosOutputReady(int handle) {
  bool ready = false;
  const long rc = critCall(DosOp::OutputReady, handle, [&]() -> long {
    const Device* dev = deviceOf(handle);
    if (dev != nullptr && !dev->ready) return 0;
    struct pollfd p{handle, POLLOUT, 0};
    int n;
    while ((n = ::poll(&p, 1, 0)) < 0 && errno == EINTR) {
    }
    if (n < 0) return -1;
    if ((p.revents & POLLNVAL) != 0) {
      errno = EBADF;
      return -1;
    }
    ready = (p.revents & POLLOUT) != 0 && (p.revents & (POLLERR | POLLHUP)) == 0;
    return 0;
  });
  return rc == 0 && ready ? 1 : 0;
}

int dosCommit(int handle) {
  const long rc = critCall(DosOp::Commit, handle, [&]() -> long {
    if (::fsync(handle) == 0) return 0;
    // Devices and pipes cannot be flushed; there is nothing to wait for.
    return (errno == EINVAL || errno == EROFS) && dosimpl::isCharDevice(handle) ? 0 : -1;
  });
  return rc < 0 ? -1 : 0;
}

int dosRename(const char* from, const char* to) {
  const long rc = critCall(DosOp::Rename, -1, [&]() -> long { return ::rename(from, to); });
  return rc < 0 ? -1 : 0;
}

int dosDelete(const char* name) {
  const long rc = critCall(DosOp::Delete, -1, [&]() -> long { return ::unlink(name); });
  return rc < 0 ? -1 : 0;
}

int dosFileTime(const char* name, std::int64_t* nanoseconds) {
  struct stat st;
  if (::stat(name, &st) != 0) {
    dosimpl::setLastErrno(errno);
    return -1;
  }
  *nanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  dosimpl::setLastErrno(0);
  return 0;
}
