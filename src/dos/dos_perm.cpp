// File permission bits and directory creation.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "dos/dos.h"
#include "dos/internal.h"

using dosimpl::critCall;

// Follows links, and leaves *mode unset on failure; on success it holds the permission bits with
// set-id and sticky, without the file type.
int dosGetFileMode(const char* name, unsigned* mode) {
  struct stat st {};
  if (::stat(name, &st) != 0) {
    dosimpl::setLastErrno(errno);
    return -1;
  }
  *mode = static_cast<unsigned>(st.st_mode & 07777);
  dosimpl::setLastErrno(0);
  return 0;
}

int dosSetFileMode(const char* name, unsigned mode) {
  const long rc = critCall(DosOp::SetMode, -1, [&]() -> long {
    return ::chmod(name, static_cast<mode_t>(mode & 07777));
  });
  return rc < 0 ? -1 : 0;
}

// Works by recursion from the deepest folder up: for "a/b/c" with only "a" there, the call for
// "a/b" makes that first, then "c" follows. An existing folder keeps its mode.
int dosMakeDirs(const char* dir) {
  std::string d(dir);
  while (d.size() > 1 && (d.back() == '/' || d.back() == '\\')) d.pop_back();
  if (d.empty()) {
    dosimpl::setLastErrno(ENOENT);
    return -1;
  }
  struct stat st {};
  if (::stat(d.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return 0;
    dosimpl::setLastErrno(ENOTDIR);
    return -1;
  }
  const std::size_t slash = d.find_last_of("/\\");
  // A slash at index 0 means the parent is the root, which needs no making.
  if (slash != std::string::npos && slash > 0 &&
      dosMakeDirs(d.substr(0, slash).c_str()) != 0)
    return -1;
  const long rc = critCall(DosOp::MakeDir, -1, [&]() -> long {
    if (::mkdir(d.c_str(), 0700) == 0) return 0;
    // Another process may make the folder between the stat and this call.
    return errno == EEXIST ? 0 : -1;
  });
  return rc < 0 ? -1 : 0;
}

int dosCheckOwnDir(const char* dir, std::string* why) {
  auto fail = [why](const char* text) {
    if (why) *why = text;
    return -1;
  };
  // With a trailing slash, lstat would follow a link instead of reporting it.
  std::string d(dir);
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  if (dosMakeDirs(d.c_str()) != 0) return fail("cannot be made");
  struct stat st {};
  if (::lstat(d.c_str(), &st) != 0) return fail("cannot be read");
  if (S_ISLNK(st.st_mode)) return fail("is a link");
  if (!S_ISDIR(st.st_mode)) return fail("is not a directory");
  if (st.st_uid != ::getuid()) return fail("belongs to another user");
  // Group or other write: 0775 & 022 gives 020 and is refused, 0755 passes.
  if ((st.st_mode & 022) != 0) return fail("can be written by other users");
  return 0;
}
