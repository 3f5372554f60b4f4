// The search list: the directories the file list is built from, in the
// order TAMBOPATH, the initial database's directory, the current directory,
// the program's own data directory.
#include <cstring>

#include "dos/dos.h"
#include "features/filelist.h"
#include "text/str.h"

#ifndef TAMBO_DATA_DIR
#define TAMBO_DATA_DIR "/usr/local/share/tambo/"
#endif

namespace {

constexpr const char kBundledManual[] = "tambo.tmb";

// dir as an absolute directory with one final '/': an empty dir is the
// current directory, a relative one is taken from the current directory.
// False when it does not fit.
bool absoluteDir(const char* dir, char* out, std::size_t room) {
  std::size_t n = 0;
  if (dir[0] != '/') {
    if (dosCurDir(out, 0, room) != 0) return false;
    n = std::strlen(out);
  }
  const std::size_t len = std::strlen(dir);
  if (n + len + 2 > room) return false;
  std::memcpy(out + n, dir, len + 1);
  n += len;
  if (n == 0 || out[n - 1] != '/') {
    out[n++] = '/';
    out[n] = '\0';
  }
  return true;
}

void addDir(FileList& fl, const char* dir) {
  char abs[kDosPathMax];
  if (absoluteDir(dir, abs, sizeof abs)) pathListAdd(fl.searchList, abs, sizeof fl.searchList);
}

// True when dir + the bundled manual's name names an existing file.
bool hasManual(const char* dir) {
  char path[kDosPathMax];
  const std::size_t n = std::strlen(dir);
  if (n == 0 || n + sizeof kBundledManual > sizeof path) return false;
  std::memcpy(path, dir, n);
  std::memcpy(path + n, kBundledManual, sizeof kBundledManual);
  return dosFileExists(path) != 0;
}

// The program's data directory: the program file's own directory when the
// bundled manual lies beside it (a build or unpacked tree); else share/tambo/
// beside the program's bin directory, when the manual is there (an install
// under any prefix); else the data directory the build was configured with.
void programDataDir(char* out, std::size_t room) {
  char prog[kDosPathMax];
  if (progPath(prog, sizeof prog)) {
    char dir[kDosPathMax];
    pathDir(dir, prog);
    if (hasManual(dir) && std::strlen(dir) < room) {
      strCopy(out, dir);
      return;
    }
    // "/prefix/bin/" -> "/prefix/share/tambo/".
    std::size_t n = std::strlen(dir);
    if (n >= 2) {
      n -= 1;  // the final '/'
      while (n > 0 && dir[n - 1] != '/') --n;
      constexpr const char kShare[] = "share/tambo/";
      if (n > 0 && n + sizeof kShare <= sizeof dir) {
        std::memcpy(dir + n, kShare, sizeof kShare);
        if (hasManual(dir) && std::strlen(dir) < room) {
          strCopy(out, dir);
          return;
        }
      }
    }
  }
  strCopyMax(out, fileDataDir(), room - 1);
}

}  // namespace

const char* fileDataDir() { return TAMBO_DATA_DIR; }

void fileSearchListSet(FileList& fl, const char* list) {
  strCopyMax(fl.searchList, list, sizeof fl.searchList - 1);
}

const char* fileSearchList(const FileList& fl) { return fl.searchList; }

void fileSearchListBuild(FileList& fl, const char* initialDatabase) {
  fl.searchList[0] = '\0';

  char env[kDosPathMax];
  if (envGet("TAMBOPATH", env, sizeof env)) {
    char dir[kDosPathMax];
    for (const char* p = env; *p != '\0';) {
      p += pathListNext(dir, p, sizeof dir - 1);
      if (dir[0] != '\0') addDir(fl, dir);
    }
  }

  char dir[kDosPathMax] = "";
  if (initialDatabase != nullptr) pathDir(dir, initialDatabase);
  addDir(fl, dir);  // empty: the current directory
  addDir(fl, "");
  char data[kDosPathMax];
  programDataDir(data, sizeof data);
  addDir(fl, data);
}
