/*
 * Makes a uniquely named directory, reads and writes whole files in it byte for byte, and deletes
 * the tree on destruction.
 */
#include "support/scratch_dir.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace tsupport {

ScratchDir::ScratchDir(std::string_view prefix) {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string tmpl = (base / (std::string(prefix) + "-XXXXXX")).string();
  // mkdtemp replaces the X's inside tmpl, so the real name is known only after the call; on
  // failure path_ stays empty.
  if (::mkdtemp(tmpl.data())) path_ = tmpl;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // An empty path_ means there is nothing to remove. A failed removal is reported in ec, which is
  // ignored, instead of being thrown.
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

std::string ScratchDir::write(std::string_view name, std::string_view content) const {
  const std::string full = file(name);
  std::ofstream(full, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
  return full;
}

std::string ScratchDir::write(std::string_view name, std::span<const std::uint8_t> bytes) const {
  const std::string full = file(name);
  std::ofstream(full, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return full;
}

std::string ScratchDir::read(std::string_view name) const {
  std::ifstream in(file(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace tsupport
