// A fresh directory for one test, removed with everything in it afterwards.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tsupport {

class ScratchDir {
 public:
  // A new directory under the system's temporary directory, named after
  // prefix and made unique by the system; path() is empty when none could
  // be made.
  explicit ScratchDir(std::string_view prefix = "tambo-test");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  bool ok() const { return !path_.empty(); }
  // The directory without a final '/'.
  const std::string& path() const { return path_; }
  // The directory with a final '/'.
  std::string dir() const { return path_ + "/"; }
  // A name inside the directory.
  std::string file(std::string_view name) const { return dir() + std::string(name); }
  std::string path(std::string_view name) const { return file(name); }

  // Writes a file in the directory (replacing it); its full name.
  std::string write(std::string_view name, std::string_view content) const;
  std::string write(std::string_view name, std::span<const std::uint8_t> bytes) const;
  std::string writeBytes(std::string_view name, std::span<const std::uint8_t> bytes) const {
    return write(name, bytes);
  }
  // A file's content ("" when it cannot be read).
  std::string read(std::string_view name) const;

 private:
  std::string path_;
};

}  // namespace tsupport
