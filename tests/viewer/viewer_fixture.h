// Shared set-up of the main-loop tests: a fresh headless machine and viewer
// world, a database made by the writer in a scratch directory, the viewer
// started on it with the history that start-up seeds, and helpers to read
// the screen and the history back.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "dos/heap.h"
#include "features/bookmark.h"
#include "features/filelist.h"
#include "features/fileopen.h"
#include "features/history.h"
#include "features/visited.h"
#include "kernel/db.h"
#include "kernel/dbwrite.h"
#include "platform/headless.h"
#include "support/headless_screen.h"
#include "support/scratch_dir.h"
#include "text/str.h"
#include "ui/dlg.h"
#include "ui/kbdkeys.h"
#include "ui/menu.h"
#include "ui/win.h"
#include "viewer/loop/cmd.h"
#include "viewer/loop/session.h"
#include "viewer/loop/viewer.h"
#include "viewer/loop/viewstate.h"
#include "viewer/window/zone_page.h"

namespace vloop {

// Colours of the roles the tests look at, all different.
constexpr uint8_t kText = 0x17, kLink = 0x1E, kCursor = 0x70;

// A page of plain lines with links placed on them.
struct Page {
  DbwPage page;
  explicit Page(std::string title, std::uint32_t flags = 0) {
    page.title = std::move(title);
    page.flags = flags;
  }
  Page& line(const std::string& text) {
    page.lines.push_back(text);
    return *this;
  }
  // A line holding one link: "text" at column 2, leading to target.
  Page& link(const std::string& text, int target) {
    const int line = static_cast<int>(page.lines.size());
    page.lines.push_back("  " + text);
    page.links.push_back({line, 2, static_cast<int>(text.size()), target, 0});
    return *this;
  }
};

class ViewerLoop : public ::testing::Test {
 protected:
  // The viewer's session; SetUp puts it back to a fresh start.
  std::unique_ptr<Session> session_ = std::make_unique<Session>();
  Session& s = *session_;
  HeadlessScreen screen{s.ui};

  void SetUp() override {
    scratch_.emplace("tvl");
    ASSERT_TRUE(scratch_->ok());
    dir_ = scratch_->path();
    sessionReset(s);
    // A configuration file of its own, so that bookmarks and database
    // sections never touch the user's.
    strCopy(s.config.strings.iniPath, (dir_ / "TAMBO.INI").c_str());
    kernel_.assign(65280, 0);
    cfgInitRecord(start);
    start.kernelMem = kernel_.data();
    start.kernelMemSize = static_cast<std::uint16_t>(kernel_.size());
    std::memcpy(start.colors, cfgColorDefaults, kColorCount);
    start.colors[clrText] = kText;
    start.colors[clrLink] = kLink;
    start.colors[clrCursor] = kCursor;
    start.flags = cfgFlagNoShadow | cfgFlagMouseIgnore;
    start.window = CfgWindow{0, 0, 25, 80};
  }

  void TearDown() override {
    viewerDone(s);
    sessionReset(s);
    winSetSettings(s.ui, nullptr);
    scratch_.reset();
  }

  // A fresh machine and viewer for the next case of a table.
  void fresh() {
    TearDown();
    headlessStart(s.pc);
    vidResetModule(s.ui);
    mouResetModule(s.ui);
    tmrResetModule(s.ui);
    sndSetBeepDisable(s.ui, 0);
    SetUp();
  }


 public:
  // Writes the database and names it as the start database.
  std::string write(DbwDatabase db, const std::string& file = "test.tmb") {
    if (db.name.empty()) db.name = "Loop test";
    const std::string path = (dir_ / file).string();
    DbwError err;
    EXPECT_EQ(dbwWriteFile(db, path.c_str(), err), dbwOk) << err.message;
    strCopyMax(start.manStartupFile, path.c_str(), kStartupFileRoom);
    return path;
  }

  // viewerInit on the start record and the history start-up seeds.
  int init() {
    const int rc = viewerInit(s, start);
    if (rc == 0) {
      histPush(s.features, s.heap, viewCmdLeave, 0, -1, 0);
      histPush(s.features, s.heap, dbTopicHome, 0, -1, 0);
    }
    return rc;
  }

  // Starts the viewer and runs it from code with the keys queued so far.
  int run(int code) {
    EXPECT_EQ(init(), 0);
    return viewerRun(s, code);
  }

  // The page title as the frame's top line shows it.
  std::string titleRow() const { return screen.row(1); }
  bool screenHas(const std::string& text) const {
    return screen.chars().find(text) != std::string::npos;
  }
  // The row of the screen that shows text, -1 when none does.
  int rowOf(const std::string& text) const {
    for (int r = 0; r < vidRows(s.ui); ++r)
      if (screen.row(r).find(text) != std::string::npos) return r;
    return -1;
  }

  // The codes of the history entries 0 .. count - 1.
  std::vector<int> historyCodes() const {
    std::vector<int> codes;
    for (int i = 0; i < histCount(s.features.history); ++i)
      codes.push_back(histEntry(s.features.history, i)->code);
    return codes;
  }
  std::vector<std::string> visitedTitles() const {
    std::vector<std::string> titles;
    for (int i = 0; i < visitedCount(s.features.visited); ++i)
      titles.push_back(visitedTitle(s.features.visited, i));
    return titles;
  }

  Settings start;

 protected:
  HeadlessScreen& scr() { return screen; }

 private:
  std::optional<tsupport::ScratchDir> scratch_;
  std::filesystem::path dir_;
  std::vector<std::uint8_t> kernel_;
};

}  // namespace vloop
