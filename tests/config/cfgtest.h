// Shared helpers of the configuration tests: a scratch directory per test,
// whole-file reads and writes, and a working heap set up for the engine.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "dos/fault.h"
#include "dos/heap.h"
#include "dos/report.h"
#include "support/scratch_dir.h"

namespace cfgtest {

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline bool exists(const std::string& path) { return std::filesystem::exists(path); }

inline unsigned modeOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return static_cast<unsigned>(st.st_mode & 07777);
}

// Every test gets a fresh directory, a fresh working heap (of the given
// size) and no pending fault injections; internal-error reports are
// counted instead of shown.
class ScratchTest : public ::testing::Test {
 protected:
  explicit ScratchTest(std::size_t heapBytes = kHeapSize) : region_(heapBytes) {}

  void SetUp() override {
    scratch_.emplace("tambo-config");
    ASSERT_TRUE(scratch_->ok());
    dir_ = scratch_->path();
    heapInit(heap_, region_.data(), region_.data() + region_.size());
    whole_ = heapLargest(heap_);
    reports_ = 0;
    reportSetHook(heap_.reporter, [](const char*, void* ctx) { ++*static_cast<int*>(ctx); }, &reports_);
    dosFaultClear();
  }

  void TearDown() override {
    dosFaultClear();
    reportSetHook(heap_.reporter, nullptr);
    heapReset(heap_);
    scratch_.reset();
  }

  std::string path(const std::string& name = "TAMBO.INI") const { return dir_ + "/" + name; }

  // Names in the directory, for checking that no temporary file is left.
  std::vector<std::string> listing() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      names.push_back(e.path().filename().string());
    return names;
  }

  // True when every block is free again: nothing of a file is held.
  bool heapWhole() { return heapLargest(heap_) == whole_; }

  std::optional<tsupport::ScratchDir> scratch_;
  std::string dir_;
  std::vector<std::uint8_t> region_;
  Heap heap_;
  std::size_t whole_ = 0;
  int reports_ = 0;
};

}  // namespace cfgtest
