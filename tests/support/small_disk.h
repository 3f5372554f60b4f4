// A small file system of its own for tests of a full disk: a tmpfs of the
// given size mounted on a new folder, unmounted when the object goes. Only
// root can mount; ok() says whether the disk is there, why() why not.
#pragma once

#include <string>

namespace tsupport {

class SmallDisk {
 public:
  SmallDisk(const std::string& dir, const char* size);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool ok() const { return mounted_; }
  const std::string& why() const { return why_; }

 private:
  std::string dir_;
  std::string why_;
  bool mounted_ = false;
};

}  // namespace tsupport
