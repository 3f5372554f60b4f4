#include "config/fsaux.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

int cfgFileMode(const char* path, unsigned* mode) {
  struct stat st {};
  if (stat(path, &st) != 0) return -1;
  *mode = static_cast<unsigned>(st.st_mode & 07777);
  return 0;
}

int cfgSetFileMode(const char* path, unsigned mode) {
  return chmod(path, static_cast<mode_t>(mode)) == 0 ? 0 : -1;
}

int cfgMakeDirs(const char* dir) {
  std::string d(dir);
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  if (d.empty()) return -1;
  struct stat st {};
  if (stat(d.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : -1;
  std::size_t slash = d.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    if (cfgMakeDirs(d.substr(0, slash).c_str()) != 0) return -1;
  }
  if (mkdir(d.c_str(), 0700) != 0 && errno != EEXIST) return -1;
  return 0;
}
