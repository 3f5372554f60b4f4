// Shared set-up of the page-window tests: a fresh headless machine, the live
// settings with a colour for every role, a small database written to a
// temporary file and opened, and the window hooks of the viewer installed.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "config/settings.h"
#include "dos/heap.h"
#include "kernel/db.h"
#include "kernel/dbwrite.h"
#include "platform/headless.h"
#include "support/headless_screen.h"
#include "ui/dlg.h"
#include "ui/menu.h"
#include "viewer/window/buttons.h"
#include "viewer/window/layout.h"
#include "viewer/window/pagewin.h"
#include "viewer/loop/session.h"
#include "viewer/loop/viewstate.h"
#include "viewer/pages/zoom.h"
#include "pageview_fake.h"

namespace vtest {

// Attributes of the roles the page window uses, all different.
constexpr uint8_t kText = 0x17, kLink = 0x1E, kCursor = 0x70, kHigh = 0x1A, kBtnText = 0x30,
                  kBtnHot = 0x34, kBtnSep = 0x31;

// A page whose lines are built up by placing words at columns.
struct PageBuilder {
  DbwPage page;
  explicit PageBuilder(int lines, std::string title = "Test page") {
    page.title = std::move(title);
    for (int i = 0; i < lines; ++i) {
      char mark[16];
      std::snprintf(mark, sizeof mark, "L%02d", i);
      page.lines.push_back(std::string(50, ' ') + mark);
    }
  }
  void put(int line, int column, const std::string& text) {
    std::string& s = page.lines.at(static_cast<size_t>(line));
    if (s.size() < column + text.size()) s.resize(column + text.size(), ' ');
    s.replace(static_cast<size_t>(column), text.size(), text);
  }
  PageBuilder& link(int line, int column, const std::string& text, int target = 1) {
    put(line, column, text);
    page.links.push_back({line, column, static_cast<int>(text.size()), target, 0});
    return *this;
  }
};

class ViewerTest : public ::testing::Test {
 protected:
  // The viewer's session, fresh for every test.
  std::unique_ptr<Session> session_ = std::make_unique<Session>();
  Session& s = *session_;
  HeadlessScreen screen{s.ui};

  void SetUp() override {
    Settings& set = s.view.live;
    cfgInitRecord(set);
    std::memcpy(set.colors, cfgColorDefaults, kColorCount);
    set.colors[clrText] = kText;
    set.colors[clrLink] = kLink;
    set.colors[clrCursor] = kCursor;
    for (int i = clrHigh1; i <= clrHigh6; ++i) set.colors[i] = kHigh;
    set.colors[clrBtnText] = kBtnText;
    set.colors[clrBtnHot] = kBtnHot;
    set.colors[clrBtnSep] = kBtnSep;
    set.flags = 0;
    set.window = CfgWindow{0, 0, 25, 80};
    winSetSettings(s.ui, &set);
    winApplyColors(s.ui, nullptr, 0);
    // The window steps the viewer supplies: the layout, the button bar and
    // the page transition.
    view_.layout = [this] { pageLayout(s); };
    view_.drawButtons = [this] { btnDraw(s); };
    view_.zoom = [this](int kind, VidRect from, VidRect to, uint8_t attr) {
      zoomEffect(s, kind, from, to, attr);
    };
    s.view.view = &view_;
  }

  void TearDown() override {
    dbClose(s.kernel);
    dbReset(s.kernel);
    winSetSettings(s.ui, nullptr);
    if (!path_.empty()) unlink(path_.c_str());
  }

  Settings& live() { return s.view.live; }

  // Writes the database, opens it, loads page `page` and lays it out.
  void open(DbwDatabase db, int page = 0) {
    if (db.name.empty()) db.name = "Viewer test";
    path_ = "/tmp/tambo-viewer-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".tmb";
    DbwError err;
    ASSERT_EQ(dbwWriteFile(db, path_.c_str(), err), dbwOk) << err.message;
    heap_.assign(65280, 0);
    ASSERT_EQ(dbOpen(s.kernel, path_.c_str(), heap_), dbOk);
    ASSERT_EQ(dbLoadPage(s.kernel, page), dbOk);
    pageLayout(s);
  }

  void openPage(const DbwPage& page) {
    DbwDatabase db;
    db.pages.push_back(page);
    open(db);
  }

  // The page window as the user sees it: frame, lines, scroll bar.
  void drawWindow() {
    winDrawFrame(s, view_);
    winDrawPage(s, view_);
  }

  FakePageView view_{s};

 private:
  std::string path_;
  std::vector<uint8_t> heap_;
};

}  // namespace vtest
