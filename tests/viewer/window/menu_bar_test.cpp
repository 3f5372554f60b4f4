// The menu bar on the page window's top row, on the headless screen.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <memory>

#include "config/settings.h"
#include "support/headless_screen.h"
#include "ui/menu.h"
#include "viewer/window/pagewin.h"
#include "viewer/loop/session.h"
#include "../ui/win_testutil.h"

namespace {

class MenuBar : public ::testing::Test {
 protected:
  // The viewer's session, fresh for every test.
  std::unique_ptr<Session> session_ = std::make_unique<Session>();
  Session& s = *session_;
  void SetUp() override {
    menuTableReset(s.ui);
    std::memcpy(live_.colors, cfgColorDefaults, kColorCount);
    live_.flags = 0;
    winSetSettings(s.ui, &live_);
    WinLayout lay;
    lay.window = VidRect{0, 0, 79, 24};
    lay.menuBar = VidRect{0, 0, 79, 0};
    s.winLayout = lay;
    winSetShortName(s, "GUIDE", 0);
    winPlaceShortName(s, s.winLayout.shortName);
  }
  void TearDown() override {
    menuTableReset(s.ui);
    winSetSettings(s.ui, nullptr);
    winSetShortName(s, "", 0);
  }
  HeadlessScreen screen_{s.ui};
  Settings live_;
};

TEST_F(MenuBar, TitlesFromCellOneThenTheShortName) {
  menuDrawBar(s, -1);
  EXPECT_EQ(screen_.row(0), "  File  Configure  Goto  Help" + std::string(43, ' ') +
                                "│ GUIDE ");
  EXPECT_EQ(screen_.attrRow(0), runs({{2, 0x70}, {1, 0x71}, {5, 0x70}, {1, 0x71}, {10, 0x70},
                                      {1, 0x71}, {5, 0x70}, {1, 0x71}, {46, 0x70}, {1, 0x71},
                                      {7, 0x71}}));
}

TEST_F(MenuBar, SelectedTitleInTheSelectionColour) {
  menuDrawBar(s, 0x0502);  // an item of Goto selects Goto's title
  // Goto's field is cells 18..23.
  EXPECT_EQ(screen_.attrRow(0, 16, 25), runs({{2, 0x70}, {6, 0x0F}, {1, 0x70}, {1, 0x71}}));
  menuDrawBar(s, 0x0600);  // a submenu has no title: nothing selected
  EXPECT_EQ(screen_.attrRow(0, 18, 23), runs({{1, 0x70}, {1, 0x71}, {4, 0x70}}));
}

TEST_F(MenuBar, DatabaseMenuTitleComesBeforeHelp) {
  MenuItem* title = menuFind(s.ui, 0x0800);
  title->flags = 0;
  title->text = "&Tools";
  title->hot = 'T';
  menuDrawBar(s, -1);
  EXPECT_EQ(screen_.row(0, 0, 35), "  File  Configure  Goto  Tools  Help");
}

// On a narrow bar the titles come first: the short name is shortened to the
// room after them, and left out when fewer than three letters fit.
TEST_F(MenuBar, OnANarrowBarTheShortNameGivesWay) {
  const struct {
    int cols;
    std::string row;
  } cases[] = {
      {40, "  File  Configure  Goto  Help   │ GUIDE "},
      {36, "  File  Configure  Goto  Help │ GUID"},
      {35, "  File  Configure  Goto  Help │ GUI"},
      {34, "  File  Configure  Goto  Help     "},
      {30, "  File  Configure  Goto  Help "},
      {24, "  File  Configure  Goto "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cols);
    const uint8_t right = static_cast<uint8_t>(c.cols - 1);
    s.winLayout.window = VidRect{0, 0, right, 24};
    s.winLayout.menuBar = VidRect{0, 0, right, 0};
    winPlaceShortName(s, s.winLayout.shortName);
    vidFillRow(s.ui, 0, 0, 79, vidCell(' ', 0x07));
    menuDrawBar(s, -1);
    EXPECT_EQ(screen_.row(0, 0, c.cols - 1), c.row);
  }
}

TEST_F(MenuBar, NothingWhileTheMenuBarIsHidden) {
  live_.flags = cfgFlagMenuBarHidden;
  menuDrawBar(s, -1);
  EXPECT_EQ(screen_.row(0), std::string(80, ' '));
}

}  // namespace
