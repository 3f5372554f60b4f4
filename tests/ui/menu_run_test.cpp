// The menu loop on the headless screen: key and mouse scripts against the
// chosen item, the screen put back, and the pull-downs as drawn.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/settings.h"
#include "dos/heap.h"
#include "platform/headless.h"
#include "support/headless_screen.h"
#include "ui/kbdkeys.h"
#include "ui/menu.h"
#include "ui/mou.h"
#include "ui/win.h"

namespace {

std::string repeat(const char* s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// A press, drag or release: the mouse at (col, row) with these buttons.
struct Mouse {
  int col, row, buttons;
};

// One scripted input: a key (mouse.buttons < 0) or a mouse event.
struct Input {
  int key = 0;
  Mouse mouse{0, 0, -1};
};
Input K(int key) { return Input{key, {0, 0, -1}}; }
Input M(int col, int row, int buttons) { return Input{0, {col, row, buttons}}; }

// A fresh screen, heap, menu table and colours.
struct Rig {
  explicit Rig(int rows = 25) : screen(rows, 80) {
    heapInitDefault(screen.ui.heap);
    menuTableReset(screen.ui);
    std::memcpy(live.colors, cfgColorDefaults, kColorCount);
    live.flags = 0;
    winSetSettings(screen.ui, &live);
    mouSetPresent(screen.ui, 1);
    // A recognisable background, so that saving and restoring shows.
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < 80; ++c) vidPutChar(screen.ui, 'a' + (r + c) % 26, r, c, 0x1E);
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;
  ~Rig() {
    menuTableReset(screen.ui);
    winSetSettings(screen.ui, nullptr);
    heapReset(screen.ui.heap);
  }

  int run(int start, const std::vector<Input>& script) {
    for (const Input& in : script) {
      if (in.mouse.buttons < 0)
        screen.key(in.key);
      else {
        // One look of the mouse sees each position: a pause between them.
        screen.pause(1);
        screen.mouse(in.mouse.col, in.mouse.row, in.mouse.buttons);
      }
    }
    bars.clear();
    return menuRun(screen.ui, bar, [this](int sel) { bars.push_back(sel); }, start);
  }

  HeadlessScreen screen;
  Settings live;
  VidRect bar{0, 0, 79, 0};
  std::vector<int> bars;  // the selections the bar was drawn with
};

struct MenuRun : ::testing::Test, Rig {};

// Columns of the titles: File 0..6, Configure 6..17, Goto 17..23, Help 23..29.
// File's items are on rows 2 (Open), 3 (rule), 4 (Print), ...; Goto's on rows
// 2 (Backtrack) .. 12 (Find Again), its Bookmarks on row 5.
TEST_F(MenuRun, ScriptsChooseItems) {
  const struct {
    const char* name;
    int start;
    std::vector<Input> script;
    int result;
    int bells;
  } cases[] = {
      {"Alt+F, Down passes the rule, Enter", 0x0000, {K(keyDown), K(keyEnter)}, 0x0003, 0},
      {"Enter on the first item", 0x0000, {K(keyEnter)}, 0x0001, 0},
      {"Up wraps and passes the disabled Find Again", 0x0500, {K(keyUp), K(keyEnter)}, 0x050A, 0},
      {"Down wraps from the last item", 0x0000, {K(keyUp), K(keyDown), K(keyEnter)}, 0x0001, 0},
      {"hot letter", 0x0000, {K('x')}, 0x0008, 0},
      {"upper-case hot letter", 0x0000, {K('V')}, 0x0006, 0},
      {"a key that matches nothing beeps", 0x0000, {K('q'), K(keyEsc)}, -1, 1},
      {"Esc cancels", 0x0100, {K(keyEsc)}, -1, 0},
      {"Left from File wraps to Help", 0x0000, {K(keyLeft), K(keyEnter)}, 0x0901, 0},
      {"Right to Configure", 0x0000, {K(keyRight), K(keyUp), K(keyEnter)}, 0x0105, 0},
      {"Right on an item of the Colors submenu opens Goto", 0x0100,
       {K(keyEnter), K(keyRight), K(keyEnter)}, 0x0501, 0},
      {"into Bookmarks and Place bookmark", 0x0500,
       {K(keyDown), K(keyDown), K(keyRight), K(keyRight), K(keyDown), K(keyEnter)}, 0x0702, 0},
      {"Esc in a submenu cancels the whole menu", 0x0500, {K('m'), K(keyEsc)}, -1, 0},
      {"Left in a submenu goes back to Goto", 0x0500,
       {K('m'), K(keyLeft), K(keyDown), K(keyEnter)}, 0x0506, 0},
      {"hot letter of a submenu item opens it", 0x0100, {K('w'), K('b')}, 0x0303, 0},
      {"mouse: press on File and release there, then a click on Print", -1,
       {M(2, 0, 1), M(2, 0, 0), M(3, 4, 1), M(3, 4, 0)}, 0x0003, 0},
      {"mouse: drag across titles to Goto, release on History", -1,
       {M(2, 0, 1), M(10, 0, 1), M(19, 0, 1), M(19, 2, 1), M(19, 3, 1), M(19, 3, 0)}, 0x0502, 0},
      {"mouse: drag into Bookmarks and Place bookmark, release on 3", -1,
       {M(19, 0, 1), M(19, 5, 1), M(41, 5, 1), M(60, 5, 1), M(60, 7, 1), M(60, 7, 0)}, 0x0703, 0},
      {"mouse: a release on a disabled item does nothing", -1,
       {M(19, 0, 1), M(19, 12, 1), M(19, 12, 0), K(keyUp), K(keyEnter)}, 0x050A, 0},
      {"mouse: a release on a rule does nothing", -1,
       {M(2, 0, 1), M(3, 3, 1), M(3, 3, 0), K(keyDown), K(keyEnter)}, 0x0001, 0},
      {"mouse: a click outside closes", 0x0000, {M(70, 20, 1), M(70, 20, 0)}, -1, 0},
      {"mouse: a press on no title opens nothing", -1, {M(60, 0, 1)}, -1, 0},
      {"mouse: a press on a title with keys afterwards", -1,
       {M(19, 0, 1), M(19, 0, 0), K(keyDown), K(keyEnter)}, 0x0501, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    HeadlessScreen& screen = rig.screen;
    if (c.start == -1 && !c.script.empty()) {
      // The press that opened the loop has already been seen.
      screen.mouse(c.script[0].mouse.col, c.script[0].mouse.row, c.script[0].mouse.buttons);
      mouPoll(screen.ui);
    }
    const std::string chars = screen.chars(), attrs = screen.attrs();
    const int bellsBefore = screen.bells();
    std::vector<Input> rest = c.script;
    if (c.start == -1 && !rest.empty()) rest.erase(rest.begin());
    EXPECT_EQ(rig.run(c.start, rest), c.result);
    EXPECT_EQ(headlessExhaustedReads(screen.ui.pc), 0);
    EXPECT_EQ(headlessPending(screen.ui.pc), 0);
    EXPECT_EQ(screen.bells() - bellsBefore, c.bells);
    // The screen under the menus is back, exactly; the bar ends unselected.
    EXPECT_EQ(screen.chars(), chars);
    EXPECT_EQ(screen.attrs(), attrs);
    ASSERT_FALSE(rig.bars.empty());
    EXPECT_EQ(rig.bars.back(), -1);
  }
}

TEST_F(MenuRun, BarShowsTheOpenTitle) {
  screen.key(keyRight);
  screen.key(keyEsc);
  EXPECT_EQ(run(0x0000, {}), -1);
  // Closing File shows Configure selected, and opening it draws it again.
  EXPECT_EQ(bars, (std::vector<int>{0x0000, 0x0100, 0x0100, -1}));
}

TEST_F(MenuRun, NothingOpensWhileTheBarIsHidden) {
  live.flags |= cfgFlagMenuBarHidden;
  EXPECT_EQ(run(0x0000, {}), -1);
  EXPECT_TRUE(bars.empty());
  EXPECT_EQ(headlessExhaustedReads(screen.ui.pc), 0);
}

// Without room to save the screen the menu still works (one error beep per
// pull-down) and its image stays: what was drawn can be read off the screen.
TEST_F(MenuRun, PullDownsAsDrawn) {
  heapReset(screen.ui.heap);
  screen.key(keyEnter);  // Configure: Colors opens its submenu
  screen.key(keyEsc);    // the whole menu closes
  EXPECT_EQ(run(0x0100, {}), -1);
  EXPECT_EQ(screen.bells(), 2);
  // Configure's box: title left 6, inner width 19 ("&Colors          ►" + 1);
  // the frame on columns 6 .. 26, rows 1 .. 7 (its lower right corner under
  // the submenu's lower left one).
  EXPECT_EQ(screen.row(7, 6, 26), "└" + repeat("─", 19) + "└");
  EXPECT_EQ(screen.row(3, 6, 26), "│ Window Size     ► │");
  EXPECT_EQ(screen.row(6, 6, 26).substr(0, std::string("│ Save Setup").size()), "│ Save Setup");
  // The separator in the disabled colour, the hot letters in the hot colour.
  EXPECT_EQ(screen.attrRow(5, 7, 8), "7878");
  EXPECT_EQ(screen.attrRow(3, 8, 8), "71");
  // Colors was selected when its submenu opened.
  EXPECT_EQ(screen.attrRow(2, 7, 25), repeat("0F", 19));
  // The shadow: two columns right of the frame (under the submenu here),
  // one row below it from the third column, running on into the submenu's.
  EXPECT_EQ(screen.attrRow(8, 7, 9), "1E0808");
  EXPECT_EQ(screen.attrRow(8, 27, 29), "080808");
  // The submenu level with its parent item, its left frame on the parent's
  // right frame: first item on row 2, frame columns 26 .. 53, five items.
  EXPECT_EQ(screen.row(1, 26, 26), "┌");
  EXPECT_EQ(screen.row(1, 53, 53), "┐");
  EXPECT_EQ(screen.row(2, 27, 52), "  Custom Colors...    F7  ");
  EXPECT_EQ(screen.row(6, 27, 52), "  High contrast           ");
  EXPECT_EQ(screen.row(7, 26, 26), "└");
  // Its shadow beside it and below it.
  EXPECT_EQ(screen.attrRow(7, 54, 55), "0808");
  EXPECT_EQ(screen.attrRow(8, 28, 30), "080808");
}

// A pull-down opened above a bar low on the screen keeps its shadow off the
// bar's row: the open title's highlight stays whole.
TEST_F(MenuRun, AShadowAboveALowBarStopsShortOfTheBar) {
  heapReset(screen.ui.heap);  // no saves: the image stays to be read
  bar = VidRect{0, 24, 79, 24};
  const MenuBox box = menuBox(screen.ui, bar, 0x0000, nullptr);
  ASSERT_LT(box.bottom, 24);
  screen.key(keyEsc);
  EXPECT_EQ(run(0x0000, {}), -1);
  const int frameRight = box.right + 1, frameBottom = box.bottom + 1;
  EXPECT_EQ(frameBottom, 23);
  EXPECT_EQ(screen.attrRow(24, 0, 79), repeat("1E", 80)) << "the bar's row is untouched";
  // The shadow beside the frame, on every row below its top down to the bar.
  for (int r = box.top + 1; r <= frameBottom; ++r)
    EXPECT_EQ(screen.attrRow(r, frameRight + 1, frameRight + 2), "0808") << r;
}

TEST_F(MenuRun, TickMarksAndDisabledItemsAsDrawn) {
  heapReset(screen.ui.heap);
  screen.key('w');  // Window Size, whose Full Screen has the tick mark
  screen.key(keyEsc);
  screen.key(keyEsc);
  EXPECT_EQ(run(0x0100, {}), -1);
  // The Window Size submenu beside its item on row 3, inner width 14.
  EXPECT_EQ(screen.row(3, 26, 41), "│√ Full Screen │");
  EXPECT_EQ(screen.row(4, 27, 40), "  Top half    ");
  screen.key(keyEsc);
  EXPECT_EQ(run(0x0500, {}), -1);
  // Goto (drawn last, over Configure's image): Find Again in the disabled colour.
  EXPECT_EQ(screen.row(12, 18, 37), " Find Again  Shft-F4");
  EXPECT_EQ(screen.attrRow(12, 19, 19), "78");
}

// Screens too short for a pull-down: the box shows a window of its items
// below the bar (Goto: 11 items, 9 rows of them at 12 rows, 7 at 10, 5 at
// 8), the window follows the selection, the frame's edge marks scroll it by
// mouse. Goto's frame spans columns 17 .. 39, its marks stand in column 28.
TEST(MenuRunShort, ScriptsOnAShortScreen) {
  const struct {
    const char* name;
    int rows;
    int start;
    std::vector<Input> script;
    int result;
  } cases[] = {
      {"12 rows: Up wraps to Find Text out of the first window", 12, 0x0500,
       {K(keyUp), K(keyEnter)}, 0x050A},
      {"12 rows: Down through the window to its end and back to the top", 12, 0x0500,
       {K(keyDown), K(keyDown), K(keyDown), K(keyDown), K(keyDown), K(keyDown), K(keyDown),
        K(keyEnter)}, 0x0501},
      {"12 rows: a click on the bottom mark brings Find Text to row 10", 12, 0x0500,
       {M(28, 11, 1), M(28, 11, 0), M(19, 10, 1), M(19, 10, 0)}, 0x050A},
      {"12 rows: without a scroll row 10 is Topic Search", 12, 0x0500,
       {M(19, 10, 1), M(19, 10, 0)}, 0x0509},
      {"12 rows: a resize closes the menu", 12, 0x0500, {K(keyUp), K(keyResize)}, -1},
      {"10 rows: Up to Find Text, click on the top mark, row 5 is Browse Next", 10, 0x0500,
       {K(keyUp), M(28, 1, 1), M(28, 1, 0), M(19, 5, 1), M(19, 5, 0)}, 0x0506},
      {"10 rows: Up to Find Text, row 5 is Browse Previous", 10, 0x0500,
       {K(keyUp), M(19, 5, 1), M(19, 5, 0)}, 0x0507},
      {"8 rows: the window follows a hot letter back to Bookmarks", 8, 0x0500,
       {K(keyUp), K('m'), K(keyLeft), M(19, 4, 1), M(19, 4, 0)}, 0x0506},
      {"8 rows: a drag onto the bottom edge scrolls once, holding still does not", 8, -1,
       {M(19, 0, 1), M(19, 2, 1), M(19, 7, 1), M(19, 7, 1), M(19, 6, 1), M(19, 6, 0)}, 0x0506},
      {"8 rows: each move past the bottom edge scrolls one more", 8, -1,
       {M(19, 0, 1), M(19, 2, 1), M(19, 7, 1), M(20, 7, 1), M(19, 6, 1), M(19, 6, 0)}, 0x0507},
      {"8 rows: into Bookmarks and Place bookmark by keys", 8, 0x0500,
       {K(keyUp), K('m'), K(keyRight), K(keyUp), K(keyEnter)}, 0x0709},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(c.rows);
    HeadlessScreen& screen = rig.screen;
    if (c.start == -1) {
      // The press that opened the loop has already been seen.
      screen.mouse(c.script[0].mouse.col, c.script[0].mouse.row, c.script[0].mouse.buttons);
      mouPoll(screen.ui);
    }
    const std::string chars = screen.chars(), attrs = screen.attrs();
    std::vector<Input> rest = c.script;
    if (c.start == -1) rest.erase(rest.begin());
    EXPECT_EQ(rig.run(c.start, rest), c.result);
    EXPECT_EQ(headlessExhaustedReads(screen.ui.pc), 0);
    EXPECT_EQ(headlessPending(screen.ui.pc), 0);
    EXPECT_EQ(screen.bells(), 0);
    EXPECT_EQ(screen.chars(), chars);
    EXPECT_EQ(screen.attrs(), attrs);
  }
}

// Without room to save the screen the last image stays and can be read.
TEST(MenuRunShort, WindowsAndMarksAsDrawn) {
  Rig rig(12);
  HeadlessScreen& screen = rig.screen;
  heapReset(screen.ui.heap);
  screen.key(keyUp);  // Find Text, the tenth item: the window shows 2 .. 10
  screen.key(keyEsc);
  EXPECT_EQ(rig.run(0x0500, {}), -1);
  EXPECT_EQ(screen.row(1, 17, 39), "┌" + repeat("─", 10) + "▲" + repeat("─", 10) + "┐");
  EXPECT_EQ(screen.row(11, 17, 39), "└" + repeat("─", 10) + "▼" + repeat("─", 10) + "┘");
  EXPECT_EQ(screen.row(2, 18, 38), " History          F8 ");
  EXPECT_EQ(screen.row(10, 18, 38), " Find Text        F4 ");
  EXPECT_EQ(screen.attrRow(10, 18, 18), "0F");  // selected
  // From Topic Search down to Find Text and on to the first item: the top
  // mark comes and goes again.
  screen.key(keyDown);
  screen.key(keyDown);
  screen.key(keyEsc);
  EXPECT_EQ(rig.run(0x0509, {}), -1);
  EXPECT_EQ(screen.row(1, 17, 39), "┌" + repeat("─", 21) + "┐");
  EXPECT_EQ(screen.row(11, 28, 28), "▼");
  EXPECT_EQ(screen.row(2, 18, 38), " Backtrack       Esc ");

  // A submenu too tall for the rows under its parent item moves up to the
  // parent's frame row and scrolls the same way: Bookmarks (11 items) beside
  // Goto, the ninth bookmark enabled and chosen with Up.
  Rig sub(12);
  heapReset(sub.screen.ui.heap);
  char label[] = " &9 Nine";
  menuSetText(sub.screen.ui, 0x060B, label);
  menuSetDisabled(sub.screen.ui, 0x060B, 0);
  sub.screen.key('m');
  sub.screen.key(keyUp);
  sub.screen.key(keyEnter);
  EXPECT_EQ(sub.run(0x0500, {}), 0x060B);
  // The submenu's frame on rows 1 .. 11 from column 39; its first item
  // hidden above, the last in view on row 10.
  EXPECT_EQ(sub.screen.row(1, 39, 39), "┌");
  EXPECT_EQ(sub.screen.row(11, 39, 39), "└");
  EXPECT_NE(sub.screen.row(1, 40, 60).find("▲"), std::string::npos) << sub.screen.row(1, 39, 60);
  EXPECT_EQ(sub.screen.row(10, 40, 47), "  9 Nine");
  EXPECT_EQ(sub.screen.row(11, 40, 60).find("▼"), std::string::npos) << sub.screen.row(11, 39, 60);

  // At 8 rows the bottom mark clicked until Bookmarks, the selected item,
  // is out of view; Right brings it back beside its submenu.
  Rig tall(8);
  heapReset(tall.screen.ui.heap);
  std::vector<Input> script = {K(keyDown), K(keyDown)};
  for (int i = 0; i < 4; ++i) script.insert(script.end(), {M(28, 7, 1), M(28, 7, 0)});
  script.insert(script.end(), {K(keyRight), K(keyEnter), K('1')});
  EXPECT_EQ(tall.run(0x0500, script), 0x0701);
  EXPECT_EQ(headlessExhaustedReads(tall.screen.ui.pc), 0);
  EXPECT_EQ(tall.screen.row(2, 18, 28), " Bookmarks ");
  EXPECT_EQ(tall.screen.row(1, 39, 39), "┌");  // its submenu beside it
  EXPECT_EQ(tall.screen.row(2, 40, 55), " Place bookmark ");
}

TEST(MenuBoxGeometry, BoxesAndSubmenus) {
  HeadlessScreen screen;
  menuTableReset(screen.ui);
  Settings live;
  std::memcpy(live.colors, cfgColorDefaults, kColorCount);
  winSetSettings(screen.ui, &live);
  const VidRect bar{0, 0, 79, 0};
  const MenuBox gotoBox = menuBox(screen.ui, bar, 0x0500, nullptr);
  EXPECT_EQ(gotoBox.left, 17);
  EXPECT_EQ(gotoBox.top, 1);
  EXPECT_EQ(gotoBox.right, 38);
  EXPECT_EQ(gotoBox.count, 11);
  EXPECT_EQ(gotoBox.bottom, 12);
  const MenuBox marks = menuBox(screen.ui, bar, 0x0600, &gotoBox);
  EXPECT_EQ(marks.left, 39);
  EXPECT_EQ(marks.top, 4);  // its first item level with Bookmarks on row 5
  // A bar at the bottom of the screen: the box stands above it.
  const VidRect low{0, 24, 79, 24};
  const MenuBox above = menuBox(screen.ui, low, 0x0000, nullptr);
  EXPECT_EQ(above.bottom, 22);
  EXPECT_EQ(above.top, 22 - 8);
  EXPECT_EQ(above.shown, above.count);
  winSetSettings(screen.ui, nullptr);
}

TEST(MenuBoxGeometry, TallBoxesShowAWindowOfTheirItems) {
  const struct {
    int rows, barRow, menu;
    int top, bottom, shown;
  } cases[] = {
      {13, 0, 0x0500, 0, 11, 11},  // fits over the bar, as before
      {12, 0, 0x0500, 1, 10, 9},
      {10, 0, 0x0500, 1, 8, 7},
      {8, 0, 0x0500, 1, 6, 5},
      {12, 6, 0x0500, 0, 4, 4},  // more room above a low bar than below it
      {12, 4, 0x0500, 5, 10, 5},
      {8, 0, 0x0100, 1, 6, 5},   // Configure fits exactly
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " rows, bar " << c.barRow << ", menu " << c.menu);
    HeadlessScreen screen(c.rows, 80);
    menuTableReset(screen.ui);
    Settings live;
    std::memcpy(live.colors, cfgColorDefaults, kColorCount);
    winSetSettings(screen.ui, &live);
    const VidRect bar{0, static_cast<uint8_t>(c.barRow), 79, static_cast<uint8_t>(c.barRow)};
    const MenuBox b = menuBox(screen.ui, bar, c.menu, nullptr);
    EXPECT_EQ(b.top, c.top);
    EXPECT_EQ(b.bottom, c.bottom);
    EXPECT_EQ(b.shown, c.shown);
    EXPECT_EQ(b.first, 0);
    EXPECT_LE(b.bottom + 1, c.rows - 1);
    winSetSettings(screen.ui, nullptr);
  }
}

TEST(MenuBoxGeometry, ABoxWiderThanTheScreenIsCutToIt) {
  // 24 columns: the Goto box (inner width 21) and the Options submenu
  // (inner width 25) keep their frames on the screen, and a menu opened and
  // closed there leaves every cell as it was.
  HeadlessScreen screen(12, 24);
  heapInitDefault(screen.ui.heap);
  menuTableReset(screen.ui);
  Settings live;
  std::memcpy(live.colors, cfgColorDefaults, kColorCount);
  live.flags = 0;
  winSetSettings(screen.ui, &live);
  const VidRect bar{0, 0, 23, 0};
  const MenuBox gotoBox = menuBox(screen.ui, bar, 0x0500, nullptr);
  EXPECT_GE(gotoBox.left, 0);
  EXPECT_LE(gotoBox.right + 1, 23);
  const MenuBox configure = menuBox(screen.ui, bar, 0x0100, nullptr);
  const MenuBox options = menuBox(screen.ui, bar, 0x0400, &configure);
  EXPECT_GE(options.left, 0);
  EXPECT_LE(options.right + 1, 23);
  for (int r = 0; r < 12; ++r)
    for (int c = 0; c < 24; ++c) vidPutChar(screen.ui, 'a' + (r + c) % 26, r, c, 0x1E);
  const std::string before = screen.chars();
  const std::string beforeAttrs = screen.attrs();
  for (int start : {0x0500, 0x0103}) {
    SCOPED_TRACE(start);
    if (start == 0x0103) screen.key(keyRight);  // Options opens its submenu
    screen.key(keyEsc);
    screen.key(keyEsc);
    EXPECT_EQ(menuRun(screen.ui, bar, [](int) {}, start), -1);
    EXPECT_EQ(screen.chars(), before);
    EXPECT_EQ(screen.attrs(), beforeAttrs);
  }
  menuTableReset(screen.ui);
  winSetSettings(screen.ui, nullptr);
  heapReset(screen.ui.heap);
}

}  // namespace
