// Shared helpers of the feature tests: a scratch directory per test, small
// databases made by the writer, and a fresh viewer-side world (working heap,
// headless screen, menu table, file list, history, visited list, bookmarks,
// current file, configuration strings) for every test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "dos/heap.h"
#include "dos/report.h"
#include "features/bookmark.h"
#include "features/features.h"
#include "features/filelist.h"
#include "features/fileopen.h"
#include "features/history.h"
#include "features/visited.h"
#include "kernel/db.h"
#include "kernel/dbwrite.h"
#include "kernel/kernel.h"
#include "platform/pc.h"
#include "support/env_guard.h"
#include "support/headless_screen.h"
#include "support/scratch_dir.h"
#include "text/str.h"
#include "ui/dlg.h"
#include "ui/menu.h"
#include "ui/ui.h"
#include "ui/win.h"

namespace ftest {

using tsupport::EnvGuard;

// Runs in a directory for the scope.
class InDir {
 public:
  explicit InDir(const std::string& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InDir() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
  }
  InDir(const InDir&) = delete;
  InDir& operator=(const InDir&) = delete;

 private:
  std::filesystem::path old_;
};

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A small database named `name` with `pages` pages titled "<name> page i".
inline DbwDatabase smallDatabase(const std::string& name, int pages = 3) {
  DbwDatabase db;
  db.name = name;
  for (int i = 0; i < pages; ++i) {
    DbwPage p;
    p.title = name + " page " + std::to_string(i);
    p.lines = {"Line one of " + p.title, "Line two"};
    db.pages.push_back(p);
  }
  db.topics = {{-8, 0}};
  return db;
}

// Takes every free block of the working heap for its scope, so that the next
// allocation fails.
class HeapHog {
 public:
  explicit HeapHog(Heap& heap) : heap_(heap) {
    for (std::size_t n = heapLargest(heap_); n > 0; n = heapLargest(heap_)) {
      void* p = heapAlloc(heap_, n);
      if (p == nullptr) break;
      blocks_.push_back(p);
    }
  }
  ~HeapHog() {
    for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it) heapFree(heap_, *it);
  }
  HeapHog(const HeapHog&) = delete;
  HeapHog& operator=(const HeapHog&) = delete;

 private:
  Heap& heap_;
  std::vector<void*> blocks_;
};

// The viewer's side of opening a file: each step that is given runs the
// test's function.
struct FeaturePageView : PageView {
  Settings* live = nullptr;
  std::function<void()> fileChangedFn;
  std::function<void()> layout;
  std::function<VidRect()> window;
  std::function<void()> redraw;

  Settings* liveSettings() override { return live; }
  void fileChanged() override {
    if (fileChangedFn) fileChangedFn();
  }
  void pageLayout() override {
    if (layout) layout();
  }
  VidRect pageWindow() override { return window ? window() : VidRect{}; }
  void pageRedraw() override {
    if (redraw) redraw();
  }
};

class FeatureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_.emplace("tambo-features");
    ASSERT_TRUE(scratch_->ok());
    root_ = scratch_->path();
    heapInitDefault(heap_);
    reportSetHook(heap_.reporter, [](const char*, void* ctx) { ++*static_cast<int*>(ctx); }, &reports_);
    dlgResetModule(ui_);
    menuTableReset(ui_);
    winSetSettings(ui_, nullptr);
    cfgInitStrings(config_);
    cfgInitRecord(live_);
    live_.kernelMem = kernel_.data();
    live_.kernelMemSize = static_cast<std::uint16_t>(kernel_.size());
    std::memcpy(live_.colors, cfgColorDefaults, kColorCount);
    winSetSettings(ui_, &live_);
    ini_ = root_ + "/cfg/TAMBO.INI";
    strCopyMax(config_.strings.iniPath, ini_.c_str(), kIniPathRoom);
    fileOpenReset(f_.current);
    view_.live = &live_;
    view_.fileChangedFn = [this] { ++fileChanges_; };
    // The page window drawn again: its rectangle in the text colour.
    view_.redraw = [this] { vidFillRect(ui_, window_, vidCell(' ', winColor(ui_, clrText))); };
    view_.layout = [this] { ++layouts_; };
    view_.window = [this] { return window_; };
    fileSearchListSet(f_.fileList, "");
  }

  void TearDown() override {
    // Everything that holds working-heap blocks lets go before the heap.
    histFree(f_.history, heap_);
    visitedClear(f_.visited, heap_);
    bookmarksClear(f_.bookmarks, heap_, ui_);
    fileListClear(f_.fileList, heap_);
    fileOpenReset(f_.current);
    dbReset(kern_);
    menuTableReset(ui_);
    winSetSettings(ui_, nullptr);
    cfgInitStrings(config_);
    reportSetHook(heap_.reporter, nullptr);
    heapReset(heap_);
    scratch_.reset();
  }

  // A directory under the scratch root, created, with a final '/'.
  std::string dir(const std::string& name) const {
    const std::string d = root_ + "/" + name;
    std::filesystem::create_directories(d);
    return d + "/";
  }

  // Writes a database file; the path.
  std::string writeDb(const std::string& dirPath, const std::string& file, const DbwDatabase& db) {
    const std::string path = dirPath + file;
    DbwError err;
    EXPECT_EQ(dbwWriteFile(db, path.c_str(), err), dbwOk) << err.message;
    return path;
  }
  std::string writeDb(const std::string& dirPath, const std::string& file, const std::string& name) {
    return writeDb(dirPath, file, smallDatabase(name));
  }

  // A text file that passes the text test.
  std::string writeText(const std::string& dirPath, const std::string& file,
                        const std::string& text = "Hello\r\nworld\r\n") {
    writeFile(dirPath + file, text);
    return dirPath + file;
  }

  std::vector<std::string> titles() const {
    std::vector<std::string> out;
    for (int i = 0; i < fileListCount(f_.fileList); ++i)
      out.emplace_back(fileListTitle(f_.fileList, i));
    return out;
  }

  // Hermetic searches: no PATH, no TAMBOPATH of the person running the tests.
  EnvGuard path_{"PATH", ""};
  EnvGuard tambo_{"TAMBOPATH", nullptr};
  // The parts the features work on, the test's own.
  Pc pc_;
  Heap heap_;
  Kernel kern_;
  Config config_;
  Ui ui_{pc_, heap_};
  HeadlessScreen screen_{ui_};
  // The feature records under test.
  Features f_;
  std::optional<tsupport::ScratchDir> scratch_;
  std::string root_;
  std::string ini_;
  Settings live_;
  std::vector<std::uint8_t> kernel_ = std::vector<std::uint8_t>(65280);
  VidRect window_{0, 0, 79, 24};
  int fileChanges_ = 0;
  int layouts_ = 0;
  FeaturePageView view_;
  int reports_ = 0;
};

}  // namespace ftest
