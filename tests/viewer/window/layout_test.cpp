// The page window layout for the settings' window, the bars and the page,
// and the page drawn into it.
#include <gtest/gtest.h>

#include <string>

#include "layout_fixture.h"


namespace {

using vtest::PageBuilder;

struct LayoutCase {
  const char* name;
  int lines;
  uint16_t flags;
  VidRect text;
  int visible, lastTop;
  VidRect scrollBar;
  bool scrollable;
};

void expectRect(const VidRect& got, const VidRect& want, const char* what) {
  EXPECT_EQ(got.left, want.left) << what;
  EXPECT_EQ(got.top, want.top) << what;
  EXPECT_EQ(got.right, want.right) << what;
  EXPECT_EQ(got.bottom, want.bottom) << what;
}

class Layout : public vtest::ViewerTest {};

TEST_F(Layout, WindowOf80x25) {
  const LayoutCase cases[] = {
      {"30 lines", 30, 0, {1, 2, 76, 22}, 21, 9, {77, 1, 79, 23}, true},
      {"30 lines, thin scroll bar", 30, cfgFlagThinScroll, {1, 2, 78, 22}, 21, 9, {79, 1, 79, 23}, true},
      {"21 lines", 21, 0, {1, 2, 78, 22}, 21, 0, {79, 1, 79, 23}, false},
      {"menu bar hidden", 30, cfgFlagMenuBarHidden, {1, 1, 76, 22}, 22, 8, {77, 0, 79, 23}, true},
      {"button bar hidden", 30, cfgFlagBtnBarHidden, {1, 2, 76, 23}, 22, 8, {77, 1, 79, 24}, true},
      {"both bars hidden, 23 lines", 23, cfgFlagMenuBarHidden | cfgFlagBtnBarHidden,
       {1, 1, 78, 23}, 23, 0, {79, 0, 79, 24}, false},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    live().flags = c.flags;
    PageBuilder p(c.lines);
    // The file's scrollable bit says the opposite of the truth: the layout wins.
    p.page.flags = c.scrollable ? 0 : dbwPageScrollable;
    openPage(p.page);
    const WinLayout& lay = s.winLayout;
    expectRect(lay.window, {0, 0, 79, 24}, "window");
    expectRect(lay.text, c.text, "text");
    expectRect(lay.scrollBar, c.scrollBar, "scroll bar");
    expectRect(lay.menuBar, {0, 0, 79, 0}, "menu bar");
    expectRect(lay.buttonBar, {0, 24, 79, 24}, "button bar");
    EXPECT_EQ(lay.visibleLines, c.visible);
    EXPECT_EQ(lay.textWidth, c.text.right - c.text.left + 1);
    EXPECT_EQ(lay.textTop, c.text.top);
    EXPECT_EQ(lay.textLeft, c.text.left);
    EXPECT_EQ(lay.lastTopLine, c.lastTop);
    EXPECT_EQ(pageScrollable(s), c.scrollable ? 1 : 0);
    EXPECT_EQ((s.view.page.flags & dbPageScrollable) != 0, c.scrollable);
    VidRect clip;
    vidGetClip(s.ui, &clip);
    expectRect(clip, c.text, "clip");
    TearDown();
    SetUp();
  }
}

TEST_F(Layout, SmallerWindowAndTopLineKeptInRange) {
  live().window = CfgWindow{3, 10, 12, 40};  // top, left, height, width
  PageBuilder p(50);
  openPage(p.page);
  WinLayout& lay = s.winLayout;
  expectRect(lay.window, {10, 3, 49, 14}, "window");
  expectRect(lay.text, {11, 5, 46, 12}, "text");
  EXPECT_EQ(lay.lastTopLine, 42);
  lay.topLine = 200;  // left from a longer page
  pageLayout(s);
  EXPECT_EQ(lay.topLine, 42);
}

TEST_F(Layout, WindowLargerThanTheScreenIsKeptOnIt) {
  live().window = CfgWindow{0, 0, 50, 132};
  PageBuilder p(5);
  openPage(p.page);
  expectRect(s.winLayout.window, {0, 0, 79, 24}, "window");
}

// A window placed partly off the screen is moved onto it, keeping its size
// where the screen has room for it.
TEST_F(Layout, WindowPartlyOffTheScreenIsMovedOntoIt) {
  live().window = CfgWindow{20, 70, 12, 50};  // top, left, height, width on 80 x 25
  PageBuilder p(5);
  openPage(p.page);
  expectRect(s.winLayout.window, {30, 13, 79, 24}, "window");
  // Wider than the screen: as wide as the screen, its height kept.
  live().window = CfgWindow{20, 70, 12, 100};
  pageLayout(s);
  expectRect(s.winLayout.window, {0, 13, 79, 24}, "window");
}

TEST_F(Layout, PageDrawnIntoTheWindow) {
  // A page that is not scrollable shows its lines up to column 78.
  PageBuilder p(3, "Drawn");
  p.page.lines[1] = std::string(77, 'a') + "Z";  // 78 characters
  openPage(p.page);
  drawWindow();
  EXPECT_EQ(screen.row(2, 1, 53), std::string(49, ' ') + " L00");
  EXPECT_EQ(screen.row(3, 1, 78), std::string(77, 'a') + "Z");
  EXPECT_EQ(s.winPage.totalLines, 3);
  EXPECT_STREQ(s.winPage.title, "Drawn");
  EXPECT_NE(screen.row(1).find("Drawn"), std::string::npos);
}

TEST_F(Layout, NoTitlePageShowsNoTitle) {
  PageBuilder p(3, "Hidden title");
  p.page.flags = dbwPageNoTitle;
  openPage(p.page);
  EXPECT_STREQ(s.winPage.title, "");
}

TEST_F(Layout, ZonesRebuiltAfterEveryLayout) {
  int rebuilt = 0;
  view_.rebuildZonesFn = [&] { ++rebuilt; };
  PageBuilder p(3);
  openPage(p.page);
  pageLayout(s);
  EXPECT_EQ(rebuilt, 2);
}

}  // namespace
