// Temporary files that replace a file whole: created exclusively in the
// file's own directory, named only when they are complete, renamed over it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "dos/dos.h"
#include "dos/internal.h"

using dosimpl::critCall;

namespace {

// Temporary names are the target's name, this mark and kRandomChars
// unpredictable characters.
constexpr const char kTempMark[] = ".new-";
constexpr std::size_t kRandomChars = 12;
// The one fixed name of earlier versions, removed when found.
constexpr const char kOldTempSuffix[] = ".new";
// A temporary file this old is no longer any save's own.
constexpr std::time_t kStaleSeconds = 60;

std::string dirOf(const std::string& target) {
  const std::size_t slash = target.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : target.substr(0, slash);
}

std::string baseOf(const std::string& target) {
  const std::size_t slash = target.find_last_of('/');
  return slash == std::string::npos ? target : target.substr(slash + 1);
}

std::string randomName(const std::string& target) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[kRandomChars];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      // No random source: the clock and the process still make a name no
      // other process predicts before it exists (the create is exclusive).
      const unsigned long seed = static_cast<unsigned long>(::time(nullptr)) ^
                                 (static_cast<unsigned long>(::getpid()) << 16) ^ got;
      for (; got < sizeof bytes; ++got) bytes[got] = static_cast<unsigned char>(seed >> (got % 8));
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  std::string name = target + kTempMark;
  for (unsigned char b : bytes) name += kAlphabet[b % (sizeof kAlphabet - 1)];
  return name;
}

// Removes what earlier saves of target left: the old fixed name, and
// temporary names of this user's that no running save can still own.
void removeStale(const std::string& target) {
  const std::string dir = dirOf(target);
  const std::string base = baseOf(target);
  ::unlink((target + kOldTempSuffix).c_str());
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  const std::string prefix = base + kTempMark;
  const std::time_t now = ::time(nullptr);
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.size() != prefix.size() + kRandomChars || name.compare(0, prefix.size(), prefix) != 0)
      continue;
    struct stat st {};
    if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (now - st.st_mtime < kStaleSeconds) continue;
    ::unlinkat(::dirfd(d), e->d_name, 0);
  }
  ::closedir(d);
}

// Links the unnamed file under a fresh unpredictable name. 0 or -1.
int linkUnnamed(DosTempFile& temp, const std::string& target) {
  const std::string self = "/proc/self/fd/" + std::to_string(temp.handle);
  for (int tries = 0; tries < 8; ++tries) {
    std::string name = randomName(target);
    int r = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
    // Without /proc the handle itself is linked (allowed to fewer users).
    if (r != 0 && errno == ENOENT)
      r = ::linkat(temp.handle, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
    if (r == 0) {
      temp.name = std::move(name);
      return 0;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

}  // namespace

int dosTempCreate(DosTempFile& temp, const char* target) {
  temp = DosTempFile{};
  const std::string t = target;
  removeStale(t);
  const std::string dir = dirOf(t);
  std::string name;
  const long fd = critCall(DosOp::Create, -1, [&]() -> long {
    int h = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (h >= 0) return h;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
    // This file system cannot hold a file without a name.
    for (int tries = 0; tries < 8; ++tries) {
      name = randomName(t);
      h = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (h >= 0 || errno != EEXIST) return h;
    }
    return -1;
  });
  if (fd < 0) return -1;
  temp.handle = static_cast<int>(fd);
  temp.name = name;
  return 0;
}

int dosTempReplace(DosTempFile& temp, const char* target) {
  if (temp.handle < 0) return -1;
  if (temp.name.empty() && linkUnnamed(temp, target) != 0) {
    dosimpl::setLastErrno(errno);
    dosTempDiscard(temp);
    return -1;
  }
  const int h = temp.handle;
  temp.handle = -1;
  if (dosClose(h) != 0 || dosRename(temp.name.c_str(), target) != 0) {
    dosTempDiscard(temp);
    return -1;
  }
  temp = DosTempFile{};
  return 0;
}

void dosTempDiscard(DosTempFile& temp) {
  if (temp.handle >= 0) dosClose(temp.handle);
  if (!temp.name.empty()) ::unlink(temp.name.c_str());
  temp = DosTempFile{};
}

int dosSetHandleMode(int handle, unsigned mode) {
  const long rc = critCall(DosOp::SetMode, handle, [&]() -> long {
    return ::fchmod(handle, static_cast<mode_t>(mode & 07777));
  });
  return rc < 0 ? -1 : 0;
}
