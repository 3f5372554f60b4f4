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

// Appends dir as an absolute directory unless the list has it already.
void addDir(FileList& fl, const char* dir) {
  char abs[kDosPathMax];
  if (!absoluteDir(dir, abs, sizeof abs) || pathListHas(fl.searchList.c_str(), abs)) return;
  if (!fl.searchList.empty()) fl.searchList += ';';
  fl.searchList += abs;
}

bool isListSeparator(char c) { return c == ';' || c == ':'; }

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

void fileSearchListSet(FileList& fl, const char* list) { fl.searchList = list; }

const char* fileSearchList(const FileList& fl) { return fl.searchList.c_str(); }

void fileSearchListBuild(FileList& fl, const char* initialDatabase) {
  fl.searchList.clear();

  // Every entry of TAMBOPATH, however many; one longer than a path can be
  // names no directory and is left out.
  std::string env;
  if (envGet("TAMBOPATH", env)) {
    std::size_t start = 0;
    while (start <= env.size()) {
      std::size_t end = start;
      while (end < env.size() && !isListSeparator(env[end])) ++end;
      const std::string dir = env.substr(start, end - start);
      if (!dir.empty() && dir.size() < kDosPathMax) addDir(fl, dir.c_str());
      start = end + 1;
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

bool fileBundledManual(char* out, std::size_t room) {
  char dir[kDosPathMax];
  programDataDir(dir, sizeof dir);
  if (!hasManual(dir) || std::strlen(dir) + sizeof kBundledManual > room) return false;
  strCopy(out, dir);
  std::strcat(out, kBundledManual);
  return true;
}
