// A private directory for a fuzz target's files, removed with everything in
// it when the program ends.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// Makes <base>/<prefix>-XXXXXX, the base in memory (/dev/shm) when there is
// such a file system, else /tmp. Empty when it cannot be made.
inline std::string fuzzTempDir(const std::string& prefix) {
  std::string tmpl = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/" +
                     prefix + "-XXXXXX";
  if (mkdtemp(tmpl.data()) == nullptr) return {};
  static std::vector<std::string> made;
  if (made.empty())
    std::atexit([] {
      std::error_code ec;
      for (const std::string& d : made) std::filesystem::remove_all(d, ec);
    });
  made.push_back(tmpl);
  return tmpl;
}
