// Unix-domain sockets, the peer's user id, passing descriptors and the
// private directory (dos/dos_socket.h).
#include "dos/dos_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Wraps Unix-domain sockets, descriptor passing and terminal lookups in calls that answer with a
// descriptor, a count or a small negative code. A private directory is first chosen by name, then
// opened and checked. Sockets in it are bound or reached by path, or by name relative to the open
// directory. Connected peers exchange bytes through dosSendAll and dosReceive, with descriptors
// riding on the first bytes. No state is kept between calls, so each descriptor handed out belongs
// to the caller.
bool fillAddress(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  // On Linux sun_path holds 108 bytes, so 107 is the longest path; the last byte stays zero from
  // the memset and ends the name.
  if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.data(), path.size());
  return true;
}

}  // namespace

unsigned dosUserId() { return static_cast<unsigned>(getuid()); }

namespace {

// The directory made (mode 0700) when missing and opened without following
// a link, its owner and mode checked on what was opened. The descriptor or
// -1 (and *why).
int openPrivate(const std::string& dir, std::string* why) {
  auto fail = [&](const std::string& text) {
    if (why) *why = "The directory " + dir + " " + text;
    return -1;
  };
  // An existing directory goes on to the same checks as a new one. Only the last component is
  // made, so a missing parent fails here.
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return fail("cannot be made.");
  // O_PATH yields a handle that can be checked and used for lookups but not read. O_DIRECTORY with
  // O_NOFOLLOW makes the open fail when the last component is a link.
  const int fd = open(dir.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // The open has failed already; this look at the name only picks the message, and the result is
    // -1 in each case.
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0) return fail("cannot be read.");
    if (S_ISLNK(st.st_mode)) return fail("is a link.");
    if (!S_ISDIR(st.st_mode)) return fail("is not a directory.");
    return fail("cannot be read.");
  }
  struct stat st {};
  const char* wrong = nullptr;
  // The checks ask the descriptor, not the name, so a rename in between cannot put another
  // directory in their place. Any group or other bit refuses: 0750 & 077 leaves 050, while 0700
  // leaves 0.
  if (fstat(fd, &st) != 0)
    wrong = "cannot be read.";
  else if (!S_ISDIR(st.st_mode))
    wrong = "is not a directory.";
  else if (st.st_uid != getuid())
    wrong = "belongs to another user.";
  else if ((st.st_mode & 077) != 0)
    wrong = "is open to other users (mode not 0700).";
  if (wrong) {
    close(fd);
    return fail(wrong);
  }
  return fd;
}

// The private directory's name with its final '/'. A runtime folder that is
// not there (the session that made it has ended, or the variable was
// carried over into another login) is no place to make ours in, nor is one
// that another user could change under us (not ours, a link, open to
// others): the folder under /tmp is used, as without the variable. Every
// client and the copy decide alike.
std::string privateDirName() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') {
    // Trailing slashes go first because lstat on "/x/" would follow a link called x, while "/x"
    // shows the link itself.
    std::string dir = runtime;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    struct stat st {};
    if (lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
        (st.st_mode & 077) == 0)
      return (dir == "/" ? dir : dir + "/") + "tambo/";
  }
  return "/tmp/tambo-" + std::to_string(getuid()) + "/";
}

// The name by which a file inside the directory open as dirFd is reached.
std::string nameAt(int dirFd, const std::string& name) {
  // Going through the descriptor keeps the path short enough for sun_path however long the
  // directory's own name is: descriptor 5 and "s" give "/proc/self/fd/5/s". dirFd must stay open
  // while the path is in use.
  return "/proc/self/fd/" + std::to_string(dirFd) + "/" + name;
}

}  // namespace

int dosCheckPrivateDir(const std::string& dir, std::string* why) {
  // The descriptor is needed only for the checks; a caller that wants to hold on to the checked
  // directory uses dosOpenPrivateDir.
  const int fd = openPrivate(dir, why);
  if (fd < 0) return -1;
  close(fd);
  return 0;
}

int dosPrivateDir(std::string& dir, std::string* why) {
  // dir is set before the check, so it names the chosen place even when the result is -1.
  dir = privateDirName();
  return dosCheckPrivateDir(dir.substr(0, dir.size() - 1), why);
}

int dosOpenPrivateDir(std::string& dir, std::string* why) {
  dir = privateDirName();
  // The final '/' is cut off for the open, since with it O_NOFOLLOW would no longer stop at a
  // link.
  return openPrivate(dir.substr(0, dir.size() - 1), why);
}

int dosListenUnix(const std::string& path) {
  sockaddr_un addr;
  if (!fillAddress(path, addr)) return -1;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  // Only the owner may connect, whatever the directory allows.
  const mode_t old = umask(077);
  const int rc = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  // Kept at once, because the close below may overwrite errno before it is compared.
  const int err = errno;
  umask(old);
  if (rc != 0) {
    close(fd);
    return err == EADDRINUSE ? -2 : -1;
  }
  if (listen(fd, 16) != 0) {
    close(fd);
    // bind has already made the name; left behind, it would make the next attempt end in -2.
    unlink(path.c_str());
    return -1;
  }
  return fd;
}

int dosConnectUnix(const std::string& path) {
  sockaddr_un addr;
  if (!fillAddress(path, addr)) return -1;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    const int err = errno;
    close(fd);
    // These errors mean that the name exists but no stream socket answers there, which a caller
    // can tell from a missing name (-1).
    return (err == ECONNREFUSED || err == ENOTSOCK || err == EPROTOTYPE) ? -2 : -1;
  }
  return fd;
}

int dosConnectUnixAt(int dirFd, const std::string& name) {
  // A slash would let the name lead out of the directory, so just a single component is accepted.
  if (dirFd < 0 || name.empty() || name.find('/') != std::string::npos) return -1;
  return dosConnectUnix(nameAt(dirFd, name));
}

int dosIsSocketAt(int dirFd, const std::string& name) {
  // A link is judged as itself, so a link to a socket answers 0.
  struct stat st {};
  return fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISSOCK(st.st_mode) ? 1 : 0;
}

int dosUnlinkAt(int dirFd, const std::string& name) {
  return unlinkat(dirFd, name.c_str(), 0) == 0 ? 0 : -1;
}

int dosAcceptUnix(int listenFd) {
  int fd;
  do {
    // On Linux the new socket does not inherit the listener's non-blocking mode, so it starts out
    // blocking.
    fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0) return fd;
  // The connection stays queued when descriptors run out, so the listener remains readable;
  // closing a descriptor from dosSpareFd makes room to accept it.
  return errno == EMFILE || errno == ENFILE ? -2 : -1;
}

int dosSpareFd() {
  const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  return fd < 0 ? -1 : fd;
}

int dosSocketPair(int fds[2]) {
  return socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0 ? 0 : -1;
}

int dosPeerUid(int fd, unsigned* uid, int* pid) {
  struct ucred cred {};
  socklen_t len = sizeof cred;
  // The kernel recorded these credentials when the connection was made; they do not follow later
  // changes in the peer.
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return -1;
  *uid = static_cast<unsigned>(cred.uid);
  if (pid) *pid = static_cast<int>(cred.pid);
  return 0;
}

int dosSendAll(int fd, std::span<const std::byte> bytes, std::span<const int> pass) {
  // Counting stops at the first negative entry: {4, -1, 7} passes only 4.
  int count = 0;
  while (count < kDosPassFds && count < static_cast<int>(pass.size()) && pass[count] >= 0) ++count;
  // Descriptors travel with the first byte: there must be one.
  if (bytes.empty()) return count > 0 ? -1 : 0;
  std::size_t done = 0;
  bool first = true;
  while (done < bytes.size()) {
    iovec iov{const_cast<std::byte*>(bytes.data()) + done, bytes.size() - done};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(kDosPassFds * sizeof(int))];
    // first stays true through EINTR and EAGAIN, so the descriptors go with the first send that
    // succeeds and are not sent again with the rest.
    if (first && count > 0) {
      const int* fds = pass.data();
      std::memset(control, 0, sizeof control);
      msg.msg_control = control;
      // The length covers the descriptors really sent, not the whole buffer, and must be set
      // before CMSG_FIRSTHDR, which reads it.
      msg.msg_controllen = CMSG_SPACE(count * sizeof(int));
      cmsghdr* c = CMSG_FIRSTHDR(&msg);
      c->cmsg_level = SOL_SOCKET;
      c->cmsg_type = SCM_RIGHTS;
      c->cmsg_len = CMSG_LEN(count * sizeof(int));
      std::memcpy(CMSG_DATA(c), fds, count * sizeof(int));
    }
    // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE.
    const ssize_t n = sendmsg(fd, &msg, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        // A full non-blocking socket is waited on for up to a second at a time, then the send is
        // tried again.
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, 1000);
        continue;
      }
      return -1;
    }
    first = false;
    // A send may take only part: if 4096 of 10000 bytes went, the next round starts at 4096.
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

long dosReceive(int fd, std::span<std::byte> buffer, int timeoutMs, int fds[kDosPassFds]) {
  // Set before any return, so the caller may inspect all entries even after a failure.
  for (int i = 0; i < kDosPassFds; ++i) fds[i] = -1;
  pollfd p{fd, POLLIN, 0};
  for (;;) {
    const int r = poll(&p, 1, timeoutMs);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return -1;
    break;
  }
  iovec iov{buffer.data(), buffer.size()};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  // There is room for more than kDosPassFds, so that surplus descriptors arrive here and can be
  // closed.
  alignas(cmsghdr) char control[CMSG_SPACE(8 * sizeof(int))];
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  ssize_t n;
  do {
    n = recvmsg(fd, &msg, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  int kept = 0;
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    // cmsg_len includes the header: with a 16-byte header and a length of 24, two 4-byte
    // descriptors follow.
    const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t i = 0; i < count; ++i) {
      int got;
      std::memcpy(&got, CMSG_DATA(c) + i * sizeof(int), sizeof got);
      if (kept < kDosPassFds)
        fds[kept++] = got;
      else
        close(got);
    }
  }
  if (n < 0) {
    for (int i = 0; i < kDosPassFds; ++i) {
      dosCloseFd(fds[i]);
      fds[i] = -1;
    }
    return -1;
  }
  return n;
}

int dosPollRead(std::span<const int> fds, std::span<bool> ready, int timeoutMs) {
  std::vector<pollfd> p;
  p.reserve(fds.size());
  // poll skips negative descriptors, so a -1 may hold a place and the indexes still match those of
  // ready.
  for (int fd : fds) p.push_back(pollfd{fd, POLLIN, 0});
  const int n = poll(p.data(), p.size(), timeoutMs);
  for (std::size_t i = 0; i < fds.size() && i < ready.size(); ++i)
    ready[i] = n > 0 && (p[i].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
  return n < 0 ? -1 : n;
}

void dosCloseFd(int fd) {
  if (fd >= 0) close(fd);
}

int dosUnlink(const std::string& path) { return unlink(path.c_str()) == 0 ? 0 : -1; }

int dosIsSocket(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) ? 1 : 0;
}

int dosIsTerminal(int fd) { return fd >= 0 && isatty(fd) ? 1 : 0; }

int dosIsReadWrite(int fd) {
  // The access mode is a value to compare, not a bit to test, since O_RDONLY is 0.
  const int flags = fd >= 0 ? fcntl(fd, F_GETFL) : -1;
  return flags >= 0 && (flags & O_ACCMODE) == O_RDWR ? 1 : 0;
}

int dosOpenTty() {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  return fd < 0 ? -1 : fd;
}

int dosTerminalSessionOf(int pid, int fd, int* sessionId) {
  struct stat st {};
  if (pid <= 0 || fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return -1;
  const pid_t sid = ::getsid(pid);
  if (sid <= 0) return -1;
  // The leader's controlling terminal (field 7 of its stat line, after the
  // name in parentheses), in the kernel's device encoding.
  std::ifstream in("/proc/" + std::to_string(sid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return -1;
  // The name may itself contain ')', as in "42 (a) b) S 1 42 42 34817", so the last one is the end
  // of it.
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(line.substr(close + 1));
  std::string state;
  long parent = 0, group = 0, session = 0, ttyNr = 0;
  // A session field other than sid means that this line does not describe the leader asked about.
  if (!(fields >> state >> parent >> group >> session >> ttyNr) || session != sid) return -1;
  const unsigned long nr = static_cast<unsigned long>(ttyNr);
  // The minor number is split around the major: 34817 is 0x8801, giving major 136 and minor 1;
  // 0x108801 gives major 136 and minor 257.
  const unsigned long major = (nr >> 8) & 0xFFF;
  const unsigned long minor = (nr & 0xFF) | ((nr >> 12) & 0xFFF00);
  if (major != ::major(st.st_rdev) || minor != ::minor(st.st_rdev)) return -1;
  *sessionId = static_cast<int>(sid);
  return 0;
}

int dosTerminalDevice(int fd, unsigned long* device) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return -1;
  *device = static_cast<unsigned long>(st.st_rdev);
  return 0;
}
