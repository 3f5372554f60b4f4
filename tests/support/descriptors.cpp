/*
 * Reads Linux's /proc for a process's descriptors and children; each call looks afresh and keeps
 * no state.
 */
#include "support/descriptors.h"

#include <fcntl.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace tsupport {

std::vector<int> inheritedDescriptors(int pid) {
  std::vector<int> kept;
  const std::string proc = "/proc/" + std::to_string(pid);
  std::error_code ec;
  // With ec given, a folder that cannot be opened yields an empty loop instead of an exception.
  for (const auto& e : std::filesystem::directory_iterator(proc + "/fd", ec)) {
    const int fd = std::stoi(e.path().filename().string());
    if (fd <= 2) continue;
    // "flags:" is the open file's status flags in octal, O_CLOEXEC among them.
    std::ifstream info(proc + "/fdinfo/" + std::to_string(fd));
    std::string name, flags;
    while (info >> name >> flags)
      if (name == "flags:") break;
    if (name != "flags:") continue;  // closed meanwhile
    // Where O_CLOEXEC is octal 02000000, flags "02100000" are left out and "0100002" kept.
    if ((std::stoul(flags, nullptr, 8) & O_CLOEXEC) == 0) kept.push_back(fd);
  }
  return kept;
}

std::vector<int> openDescriptors(int pid) {
  std::vector<int> fds;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
    fds.push_back(std::stoi(e.path().filename().string()));
  std::sort(fds.begin(), fds.end());
  return fds;
}

int firstChild(int pid) {
  const std::string p = std::to_string(pid);
  std::ifstream in("/proc/" + p + "/task/" + p + "/children");
  // An empty or unopened file ends the extraction before a number is parsed, so child stays -1.
  int child = -1;
  in >> child;
  return child;
}

std::vector<int> processTree(int pid) {
  std::vector<int> tree{pid};
  // The list grows while it is walked, hence an index: push_back may invalidate iterators. From 10
  // with children 11 and 12, and 13 under 11, it becomes 10, 11, 12, 13.
  for (std::size_t i = 0; i < tree.size(); ++i) {
    const std::string p = std::to_string(tree[i]);
    std::ifstream in("/proc/" + p + "/task/" + p + "/children");
    for (int child = 0; in >> child;) tree.push_back(child);
  }
  return tree;
}

}  // namespace tsupport
