/*
 * Carries an output file from a temporary name to its final one. The calls run open, write as
 * often as needed, then finish and publish; publish finishes by itself when finish was skipped.
 * fd_, temp_ and finished_ record how far a file has got, and direct_ marks a pipe or device,
 * which has no temporary and so skips the rename. Every early exit ends in discard, which the
 * destructor also calls.
 */
#include "outfile.h"

#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "text/str.h"

namespace tb {
namespace {

constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Six letters or digits for a temporary's name.
std::string randomTail() {
  unsigned char bytes[6] = {};
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // No random bytes: the process number and a counter still give a name
    // that O_EXCL checks.
    static unsigned counter = 0;
    unsigned v = static_cast<unsigned>(getpid()) * 7919u + ++counter;
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(v), v = v * 31u + 17u;
  }
  std::string s;
  // sizeof counts the closing NUL, hence the 1 taken off: 62 letters remain, so byte 65 gives 65 %
  // 62 = 3, 'D'.
  for (unsigned char b : bytes) s += kLetters[b % (sizeof kLetters - 1)];
  return s;
}

}  // namespace

OutFile::~OutFile() { discard(); }

// The member defaults are set first, so the discard() inside the assignment finds no descriptor
// and no temporary.
OutFile::OutFile(OutFile&& other) noexcept { *this = std::move(other); }

OutFile& OutFile::operator=(OutFile&& other) noexcept {
  if (this != &other) {
    discard();
    dir_ = other.dir_;
    fd_ = std::exchange(other.fd_, -1);
    writeErrno_ = other.writeErrno_;
    finished_ = other.finished_;
    direct_ = other.direct_;
    name_ = std::move(other.name_);
    // A moved-from string may keep its text; emptied here, it stops the other object's destructor
    // from removing the file this one now owns.
    temp_ = std::exchange(other.temp_, std::string());
    shown_ = std::move(other.shown_);
  }
  return *this;
}

std::string OutFile::reason(const char* what, int err) const {
  return std::string(what) + " '" + strShowable(shown_) + "': " + std::strerror(err);
}

bool OutFile::open(int dirFd, const std::string& name, std::string& error, const std::string& shown) {
  discard();
  dir_ = dirFd;
  name_ = name;
  shown_ = shown.empty() ? name : shown;
  writeErrno_ = 0;
  finished_ = false;
  direct_ = false;
  // A FIFO or a character device under the name (a pipe to another
  // program, /dev/stdout) is written into; a file is never made beside it.
  struct stat st {};
  // Flags 0 follow a link, so a link to a device counts as the device. A name that does not exist
  // yet fails here and goes on to the temporary.
  if (::fstatat(dirFd, name.c_str(), &st, 0) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))) {
    fd_ = ::openat(dirFd, name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
      error = reason("cannot write", errno);
      return false;
    }
    direct_ = true;
    return true;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = name + "." + randomTail();
    // O_EXCL: a name that exists, a link among them, is never opened.
    const int fd = ::openat(dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      fd_ = fd;
      temp_ = std::move(temp);
      return true;
    }
    // Only a taken name is worth another try.
    if (errno != EEXIST) break;
  }
  error = reason("cannot create", errno);
  return false;
}

void OutFile::write(std::string_view bytes) {
  while (!bytes.empty() && fd_ >= 0 && writeErrno_ == 0) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno; ENOSPC stands in so that finish() still fails.
      writeErrno_ = n < 0 ? errno : ENOSPC;
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool OutFile::finish(std::string& error) {
  if (fd_ < 0) {
    error = reason("cannot write", EBADF);
    return false;
  }
  int err = writeErrno_;
  // close can report a late write error, but an earlier one takes precedence. fd_ is already -1 by
  // then, so discard() cannot close it twice.
  if (::close(std::exchange(fd_, -1)) != 0 && err == 0) err = errno;
  if (err != 0) {
    error = reason("cannot write", err);
    discard();
    return false;
  }
  finished_ = true;
  return true;
}

bool OutFile::publish(std::string& error) {
  if (!finished_ && !finish(error)) return false;
  if (direct_) {
    finished_ = false;
    return true;
  }
  if (::renameat(dir_, temp_.c_str(), dir_, name_.c_str()) != 0) {
    error = reason("cannot write", errno);
    discard();
    return false;
  }
  // With temp_ empty, the destructor has nothing left to unlink.
  temp_.clear();
  finished_ = false;
  return true;
}

void OutFile::discard() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (!temp_.empty() && !direct_) ::unlinkat(dir_, temp_.c_str(), 0);
  temp_.clear();
  finished_ = false;
}

bool outWriteFileAt(int dirFd, const std::string& name, std::string_view bytes, std::string& error,
                    const std::string& shown) {
  OutFile f;
  if (!f.open(dirFd, name, error, shown)) return false;
  f.write(bytes);
  return f.publish(error);
}

bool outWriteFile(const std::string& path, std::string_view bytes, std::string& error) {
  return outWriteFileAt(AT_FDCWD, path, bytes, error);
}

}  // namespace tb
