// Files written whole or not at all. The bytes go to a new file beside the
// final name, created exclusively and never through a link, and that file
// is renamed over the name once every byte is written: a reader never sees
// a partly written file, a run killed midway or stopped by a full disk
// leaves the old file as it was, and a link planted under either name is
// replaced, never followed. A FIFO or a character device named as the file
// (a pipe, /dev/stdout) is written into as it is.
#pragma once

#include <fcntl.h>

#include <string>
#include <string_view>

namespace tb {

// One file being written beside its final name.
class OutFile {
 public:
  OutFile() = default;
  ~OutFile();  // a temporary not renamed into place is removed
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;
  OutFile(OutFile&& other) noexcept;
  OutFile& operator=(OutFile&& other) noexcept;

  // Starts the file `name` of the folder `dirFd` (AT_FDCWD: name is a path
  // of its own); `shown` is the name messages give ("" for name). false
  // with a reason when no temporary can be made.
  bool open(int dirFd, const std::string& name, std::string& error, const std::string& shown = "");
  // Appends bytes; a failure is kept and reported by finish().
  void write(std::string_view bytes);
  // Closes the temporary; false with a reason (the temporary removed) when
  // a write failed.
  bool finish(std::string& error);
  // Renames the finished temporary over the name; false with a reason (the
  // temporary removed) when it cannot be.
  bool publish(std::string& error);
  // Removes the temporary; the name is left as it was.
  void discard();

  // The temporary's name in its folder ("" when none is open).
  const std::string& temporary() const { return temp_; }

 private:
  std::string reason(const char* what, int err) const;

  int dir_ = AT_FDCWD;
  int fd_ = -1;
  int writeErrno_ = 0;  // the first write's failure, 0 while none failed
  bool finished_ = false;
  bool direct_ = false;  // a FIFO or device under the name, written into as it is
  std::string name_, temp_, shown_;
};

// The whole of `bytes` as the file `path`, through a temporary beside it.
bool outWriteFile(const std::string& path, std::string_view bytes, std::string& error);
// The same for the file `name` of the folder `dirFd`.
bool outWriteFileAt(int dirFd, const std::string& name, std::string_view bytes, std::string& error,
                    const std::string& shown = "");

}  // namespace tb
