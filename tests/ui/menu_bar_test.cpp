// The rendering of menu records, on the headless screen.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/settings.h"
#include "support/headless_screen.h"
#include "ui/menu.h"
#include "ui/win.h"
#include "win_testutil.h"

namespace {

class MenuBar : public ::testing::Test {
 protected:
  void SetUp() override {
    menuTableReset(screen_.ui);
    std::memcpy(live_.colors, cfgColorDefaults, kColorCount);
    live_.flags = 0;
    winSetSettings(screen_.ui, &live_);
  }
  void TearDown() override {
    menuTableReset(screen_.ui);
    winSetSettings(screen_.ui, nullptr);
  }
  // The cells of one record rendered into n cells.
  std::string render(int id, int n, bool selected, std::string* attrs = nullptr) {
    std::vector<uint16_t> cells(n);
    menuRenderItem(screen_.ui, *menuFind(screen_.ui, id), n, selected, cells);
    for (int i = 0; i < n; ++i) vidPutCell(screen_.ui, cells[i], 10, i);
    if (attrs) *attrs = screen_.attrRow(10, 0, n - 1);
    return screen_.row(10, 0, n - 1);
  }

  HeadlessScreen screen_;
  Settings live_;
};

TEST_F(MenuBar, RenderingItems) {
  std::string attrs;
  // Plain item: the hot letter in the hot-key colour, from cell 1.
  EXPECT_EQ(render(0x0001, 21, false, &attrs), " Open...         F9  ");
  EXPECT_EQ(attrs, runs({{1, 0x70}, {1, 0x71}, {19, 0x70}}));
  // Selected: all in the selection colour, hot letter too.
  render(0x0001, 21, true, &attrs);
  EXPECT_EQ(attrs, runs({{21, 0x0F}}));
  // Separator.
  EXPECT_EQ(render(0x0002, 21, false, &attrs), " " + [] {
    std::string s;
    for (int i = 0; i < 19; ++i) s += "─";
    return s;
  }() + " ");
  // Marked tick-mark item: the tick in cell 0, the text (with its leading space) from cell 1.
  EXPECT_EQ(render(0x0402, 15, false, &attrs), "√ Zoom Effect  ");
  EXPECT_EQ(attrs, runs({{2, 0x70}, {1, 0x71}, {12, 0x70}}));
  // Disabled item in grey; its hot letter keeps the disabled colour.
  EXPECT_EQ(render(0x050B, 21, false, &attrs), " Find Again  Shft-F4 ");
  EXPECT_EQ(attrs, runs({{21, 0x78}}));
  // A submenu item shows its arrow.
  EXPECT_EQ(render(0x0504, 21, false), " Bookmarks         ► ");
  // Cut to the cells given.
  EXPECT_EQ(render(0x0001, 6, false), " Open.");
}

TEST_F(MenuBar, DisabledItemInParenthesesOnTheMonochromeSet) {
  std::memcpy(live_.colors, cfgMonoDefaults, kColorCount);
  std::string attrs;
  EXPECT_EQ(render(0x050B, 23, false, &attrs), " (Find Again  Shft-F4) ");
  EXPECT_EQ(attrs, runs({{23, 0x70}}));
  // An enabled item on the same set has no parentheses.
  EXPECT_EQ(render(0x050A, 23, false), " Find Text        F4   ");
}

}  // namespace
