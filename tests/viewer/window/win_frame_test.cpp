// The page window's frame on the headless screen, compared cell for cell
// (characters and attributes) with what the window should look like.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include <memory>

#include "support/headless_screen.h"
#include "../ui/win_testutil.h"
#include "config/settings.h"
#include "pageview_fake.h"
#include "platform/pc.h"
#include "ui/kbd.h"
#include "ui/menu.h"
#include "ui/mou.h"
#include "viewer/window/pagewin.h"
#include "viewer/loop/session.h"

namespace {

// Test colours: every role that the frame uses has its own attribute.
constexpr uint8_t kText = 0x17, kLink = 0x1E, kTitle = 0x1F, kFrame = 0x1B, kBar = 0x13,
                  kThumb = 0x1C, kMenu = 0x70, kMenuHot = 0x74, kMenuSep = 0x71,
                  kShadow = 0x08;

// The page window layout as the viewer computes it from the window, the
// page's line count and the option flags.
WinLayout layoutFor(int left, int top, int width, int height, int lines, uint16_t flags,
                    int topLine = 0) {
  const bool menuHidden = flags & cfgFlagMenuBarHidden;
  const bool buttonsHidden = flags & cfgFlagBtnBarHidden;
  const bool thin = flags & cfgFlagThinScroll;
  const int right = left + width - 1, bottom = top + height - 1;
  // The text starts below the frame's top line, which itself stands below the menu bar when there
  // is one. On 25 rows from row 0 with both bars, the text has rows 2 to 22, so visible is 21.
  const int textTop = top + (menuHidden ? 1 : 2);
  const int textBottom = bottom - (buttonsHidden ? 1 : 2);
  const int visible = textBottom - textTop + 1;
  // A page with exactly as many lines as the window has rows doesn't scroll; 21 lines in 21 rows
  // give false and 22 give true.
  const bool scrollable = lines > visible;
  // A full scroll bar takes three columns at the right, frame line included. A thin one replaces
  // the frame line, so the text keeps the same width as on a page that does not scroll: up to
  // column 78 instead of 76 on 80 columns.
  const int textRight = (scrollable && !thin) ? right - 3 : right - 1;
  auto rect = [](int l, int t, int r, int b) {
    return VidRect{uint8_t(l), uint8_t(t), uint8_t(r), uint8_t(b)};
  };
  WinLayout lay;
  lay.window = rect(left, top, right, bottom);
  lay.text = rect(left + 1, textTop, textRight, textBottom);
  lay.visibleLines = uint16_t(visible);
  // The text begins at left + 1, so textRight - left is already the count of cells: 76 - 0 = 76
  // for columns 1 to 76.
  lay.textWidth = uint16_t(textRight - left);
  lay.textTop = uint16_t(textTop);
  lay.textLeft = uint16_t(left + 1);
  lay.topLine = uint16_t(topLine);
  // Without the max, a page shorter than the window would give a negative difference, and the cast
  // would wrap it: 10 - 21 = -11 would become 65525.
  lay.lastTopLine = uint16_t(std::max(0, lines - visible));
  // The bar's rectangle includes the two rows of the frame's corners, so the arrows stand one row
  // inside it and the track begins two rows below its top.
  lay.scrollBar = rect((scrollable && !thin) ? right - 2 : right, menuHidden ? top : top + 1,
                       right, buttonsHidden ? bottom : bottom - 1);
  lay.menuBar = rect(left, top, right, top);
  lay.buttonBar = rect(left, bottom, right, bottom);
  return lay;
}

class WinFrame : public ::testing::Test {
 protected:
  // The viewer's session, fresh for every test.
  std::unique_ptr<Session> session_ = std::make_unique<Session>();
  // Must stay declared before screen_ and view_, because their initialisers use s and members are
  // initialised in the order of declaration.
  Session& s = *session_;
  void SetUp() override {
    menuTableReset(s.ui);
    uint8_t colors[kColorCount];
    // Roles that are not overridden below still need a defined colour, since the array starts
    // uninitialised.
    std::memcpy(colors, cfgColorDefaults, kColorCount);
    colors[clrText] = kText;
    colors[clrLink] = kLink;
    colors[clrTitle] = kTitle;
    colors[clrFrame] = kFrame;
    colors[clrScrollBar] = kBar;
    colors[clrThumb] = kThumb;
    colors[clrMenuText] = kMenu;
    colors[clrMenuHot] = kMenuHot;
    colors[clrMenuSep] = kMenuSep;
    colors[clrShadow] = kShadow;
    live_.flags = 0;
    // The session works with live_ itself: show() later changes live_.flags and does not call this
    // again.
    winSetSettings(s.ui, &live_);
    winApplyColors(s.ui, colors, 0);

    // "Line n": the word in the plain-text colour, the rest in the link colour.
    view_.lineCells = [this](int n, int& width, uint16_t* cells, const uint8_t* colours) {
      // Nonzero tells the caller that there is no such line; 0 below means that the cells and the
      // width were filled in.
      if (n >= lines_) return 7;
      const std::string text = "Line " + std::to_string(n);
      const int len = int(text.size());
      for (int i = 0; i < std::min(len, width); ++i)
        cells[i] = vidCell(uint8_t(text[i]), i < 4 ? colours[0] : colours[1]);
      // width comes in as the room in cells and goes out as the length of the text.
      width = len;
      return 0;
    };
    view_.value = [](char*, const char*, int) { return 7; };
    winSetShortName(s, "GUIDE", 0);
    s.winPage.title = "Intro";
  }
  void TearDown() override {
    // live_ is declared after session_ and so is destroyed before it. Clearing the pointer here
    // keeps the session from holding the address of a dead object.
    winSetSettings(s.ui, nullptr);
    s.winPage = WinPage{};
    winSetShortName(s, "", 0);
  }

  // Lays the window out, draws the frame and the page.
  void show(int left, int top, int width, int height, int lines, uint16_t flags,
            int topLine = 0) {
    live_.flags = flags;
    // lineCells captures this and reads lines_ at each call, so setting it here is enough to
    // change the page's length.
    lines_ = lines;
    s.winPage.totalLines = uint16_t(lines);
    // Replaces the whole layout, the short name's rectangle included, so winPlaceShortName has to
    // come after it and before the drawing.
    s.winLayout = layoutFor(left, top, width, height, lines, flags, topLine);
    winPlaceShortName(s, s.winLayout.shortName);
    winDrawFrame(s, view_);
    winDrawPage(s, view_);
  }

  HeadlessScreen screen_{s.ui};
  FakePageView view_{s};
  Settings live_;
  // Count of lines that lineCells will serve; show() keeps it equal to s.winPage.totalLines.
  int lines_ = 0;
};

TEST_F(WinFrame, FullScreenWithBothBarsAndAScrollablePage) {
  show(0, 0, 80, 25, 30, 0);
  const WinLayout& lay = s.winLayout;
  EXPECT_EQ(lay.text.left, 1);
  EXPECT_EQ(lay.text.right, 76);
  EXPECT_EQ(lay.visibleLines, 21);
  EXPECT_EQ(lay.lastTopLine, 9);
  // show() doesn't set this flag; it is worked out while the window is drawn.
  EXPECT_TRUE(s.winPage.scrollable);

  EXPECT_EQ(screen_.chars(),
            "  File  Configure  Goto  Help                                           │ GUIDE \n"
            "┌───────────────────────────────────┤Intro├──────────────────────────────────┬─┐\n"
            "│Line 0                                                                      │↑│\n"
            "│Line 1                                                                      ▐█▌\n"
            "│Line 2                                                                      │░│\n"
            "│Line 3                                                                      │░│\n"
            "│Line 4                                                                      │░│\n"
            "│Line 5                                                                      │░│\n"
            "│Line 6                                                                      │░│\n"
            "│Line 7                                                                      │░│\n"
            "│Line 8                                                                      │░│\n"
            "│Line 9                                                                      │░│\n"
            "│Line 10                                                                     │░│\n"
            "│Line 11                                                                     │░│\n"
            "│Line 12                                                                     │░│\n"
            "│Line 13                                                                     │░│\n"
            "│Line 14                                                                     │░│\n"
            "│Line 15                                                                     │░│\n"
            "│Line 16                                                                     │░│\n"
            "│Line 17                                                                     │░│\n"
            "│Line 18                                                                     │░│\n"
            "│Line 19                                                                     │░│\n"
            "│Line 20                                                                     │↓│\n"
            "└────────────────────────────────────────────────────────────────────────────┴─┘\n"
            "                                                                                \n");

  // Menu bar: hot letters of File, Configure, Goto, Help; the separator and
  // the short name at the right end.
  EXPECT_EQ(screen_.attrRow(0), runs({{2, kMenu}, {1, kMenuHot}, {5, kMenu}, {1, kMenuHot},
                                      {10, kMenu}, {1, kMenuHot}, {5, kMenu}, {1, kMenuHot},
                                      {46, kMenu}, {1, kMenuSep}, {7, kMenuHot}}));
  // The tees at columns 36 and 42 count as frame, so the title colour covers the five letters
  // alone.
  EXPECT_EQ(screen_.attrRow(1), runs({{37, kFrame}, {5, kTitle}, {38, kFrame}}));
  // The bar's colour covers all three of its columns, its side lines too, while its top and bottom
  // rows keep the frame colour.
  EXPECT_EQ(screen_.attrRow(2), runs({{1, kFrame}, {4, kText}, {2, kLink}, {70, kText},
                                      {3, kBar}}));
  EXPECT_EQ(screen_.attrRow(3), runs({{1, kFrame}, {4, kText}, {2, kLink}, {70, kText},
                                      {3, kThumb}}));
  for (int row = 4; row <= 11; ++row)
    EXPECT_EQ(screen_.attrRow(row), runs({{1, kFrame}, {4, kText}, {2, kLink}, {70, kText},
                                          {3, kBar}}))
        << row;
  for (int row = 12; row <= 22; ++row)
    EXPECT_EQ(screen_.attrRow(row), runs({{1, kFrame}, {4, kText}, {3, kLink}, {69, kText},
                                          {3, kBar}}))
        << row;
  EXPECT_EQ(screen_.attrRow(23), runs({{80, kFrame}}));
  EXPECT_EQ(screen_.attrRow(24), runs({{80, kText}}));  // no button bar drawn here
}

TEST_F(WinFrame, ThinScrollBar) {
  show(0, 0, 80, 25, 30, cfgFlagThinScroll);
  EXPECT_EQ(s.winLayout.text.right, 78);
  EXPECT_EQ(screen_.row(1),
            "┌────────────────────────────────────┤Intro├───────────────────────────────────┐");
  EXPECT_EQ(screen_.row(2), "│Line 0" + std::string(72, ' ') + "↑");
  EXPECT_EQ(screen_.row(3), "│Line 1" + std::string(72, ' ') + "█");
  // The arrows are on rows 2 and 22 and the thumb on row 3, which leaves rows 4 to 21 for the
  // plain track.
  for (int row = 4; row <= 21; ++row) EXPECT_EQ(screen_.row(row, 79), "░") << row;
  EXPECT_EQ(screen_.row(22, 79), "↓");
  // The line character takes several bytes in UTF-8, so std::string(78, c) can't repeat it and a
  // loop appends it instead. The s inside is a local string, not the session.
  EXPECT_EQ(screen_.row(23), "└" + [] {
    std::string s;
    for (int i = 0; i < 78; ++i) s += "─";
    return s;
  }() + "┘");
  EXPECT_EQ(screen_.attrRow(1, 79), runs({{1, kFrame}}));
  EXPECT_EQ(screen_.attrRow(2, 79), runs({{1, kBar}}));
  EXPECT_EQ(screen_.attrRow(3, 79), runs({{1, kThumb}}));
  EXPECT_EQ(screen_.attrRow(23, 79), runs({{1, kFrame}}));
}

TEST_F(WinFrame, APageThatFitsHasAPlainRightSide) {
  show(0, 0, 80, 25, 21, 0);  // exactly as many lines as the window shows
  EXPECT_FALSE(s.winPage.scrollable);
  EXPECT_EQ(s.winLayout.text.right, 78);
  EXPECT_EQ(screen_.row(1),
            "┌────────────────────────────────────┤Intro├───────────────────────────────────┐");
  for (int row = 2; row <= 22; ++row) {
    EXPECT_EQ(screen_.row(row, 77), "  │") << row;
    EXPECT_EQ(screen_.attrRow(row, 79), runs({{1, kFrame}})) << row;
  }
  EXPECT_EQ(screen_.row(22, 0, 8), "│Line 20 ");
  EXPECT_EQ(screen_.row(23, 76), "───┘");
  EXPECT_EQ(screen_.attrRow(23), runs({{80, kFrame}}));
  // No thumb on a page that does not scroll.
  winDrawThumb(s, 79, 5);
  EXPECT_EQ(screen_.row(5, 79), "│");
}

// Without the menu bar the frame moves up to row 0 and the text gains a row. The name takes seven
// cells, GUIDE with a blank on each side, and ends at the text's last column: 70 to 76.
TEST_F(WinFrame, HiddenMenuBarPutsTheShortNameIntoTheFrame) {
  show(0, 0, 80, 25, 30, cfgFlagMenuBarHidden);
  const VidRect& name = s.winLayout.shortName;
  EXPECT_EQ(name.left, 70);
  EXPECT_EQ(name.right, 76);
  EXPECT_EQ(name.top, 0);
  EXPECT_EQ(screen_.row(0),
            "┌───────────────────────────────────┤Intro├─────────────────────────── GUIDE ┬─┐");
  EXPECT_EQ(screen_.attrRow(0), runs({{37, kFrame}, {5, kTitle}, {28, kFrame}, {7, kMenuHot},
                                      {3, kFrame}}));
  EXPECT_EQ(screen_.row(1), "│Line 0" + std::string(70, ' ') + "│↑│");
  EXPECT_EQ(screen_.row(22), "│Line 21" + std::string(69, ' ') + "│↓│");
  EXPECT_EQ(s.winLayout.visibleLines, 22);
}

TEST_F(WinFrame, ShortNameMovesRightOfALongTitle) {
  const std::string title(57, 'T');
  s.winPage.title = title.c_str();
  show(0, 0, 80, 25, 30, cfgFlagMenuBarHidden);
  // start = 0 + 40 + (57 + 3) / 2 + 1 = 71; 71 + 7 > 76, so the name starts
  // there and is cut to the six cells up to column 76.
  EXPECT_EQ(s.winLayout.shortName.left, 71);
  EXPECT_EQ(s.winLayout.shortName.right, 76);
  EXPECT_EQ(screen_.row(0, 66, 79), "TT├── GUIDE┬─┐");
}

TEST_F(WinFrame, FileNameAsShortNameIsCutWithDots) {
  // With 0 as the last argument, the test above just lost the blank after GUIDE. With 1 the cut is
  // marked: a blank, V and three dots fill cells 71 to 75, and cell 76 keeps its frame line.
  winSetShortName(s, "VERYLONGFILENAME.TMB", 1);
  const std::string title(57, 'T');
  s.winPage.title = title.c_str();
  show(0, 0, 80, 25, 30, cfgFlagMenuBarHidden);
  // Rectangle 71..76 (6 cells): the file name's text is cut to 5 with dots.
  EXPECT_EQ(screen_.row(0, 71, 77), " V...─┬");
}

TEST_F(WinFrame, ShadowOnlyWhereItStaysOnTheScreen) {
  show(10, 5, 50, 15, 30, 0);  // right 59, bottom 19
  // The shadow begins one row below the window's top, so beside the top row the cells keep their
  // 0x07. The two cells before them are the end of the short name.
  EXPECT_EQ(screen_.attrRow(5, 58, 63), runs({{2, kMenuHot}, {4, 0x07}}));
  for (int row = 6; row <= 19; ++row)
    EXPECT_EQ(screen_.attrRow(row, 60, 62), runs({{2, kShadow}, {1, 0x07}})) << row;
  // The lower shadow is as wide as the window but shifted two cells right: columns 12 to 61 for a
  // window at 10 to 59.
  EXPECT_EQ(screen_.attrRow(20, 10, 62), runs({{2, 0x07}, {50, kShadow}, {1, 0x07}}));
  EXPECT_EQ(screen_.row(20, 10, 62), std::string(53, ' '));  // characters stay

  struct Case {
    int left, top, width, height;
    bool shadow;
  };
  // The shadow needs two free columns and one free row, and is left out whole if either is
  // lacking. At right 78 there is still room below the window, yet no shadow is expected there
  // either.
  const Case cases[] = {
      {28, 4, 50, 15, true},   // right 77 = columns - 3
      {29, 4, 50, 15, false},  // right 78 = columns - 2
      {10, 9, 50, 15, true},   // bottom 23 = rows - 2
      {10, 10, 50, 15, false}, // bottom 24 = rows - 1
  };
  for (const Case& c : cases) {
    // A new screen for each case, so that shadow cells from the case before can't be taken for
    // this one's.
    HeadlessScreen fresh{s.ui};
    show(c.left, c.top, c.width, c.height, 30, 0);
    const int right = c.left + c.width - 1, bottom = c.top + c.height - 1;
    // Keeps both probes on the 80 by 25 screen: a window with bottom 24 would otherwise be probed
    // at row 25.
    const int below = std::min(bottom + 1, 24), beside = std::min(right + 1, 79);
    // A cell holds its attribute in the high byte, and >> binds tighter than ==, so this compares
    // the attribute with the shadow colour.
    const bool shaded = headlessCell(s.pc, below, right) >> 8 == kShadow ||
                        headlessCell(s.pc, c.top + 1, beside) >> 8 == kShadow;
    EXPECT_EQ(shaded, c.shadow) << c.left << "," << c.top;
  }
}

TEST_F(WinFrame, NoShadowOptionSuppressesTheShadow) {
  show(10, 5, 50, 15, 30, cfgFlagNoShadow);
  EXPECT_EQ(screen_.attrRow(20, 10, 62), runs({{53, 0x07}}));
  EXPECT_EQ(screen_.attrRow(6, 60, 62), runs({{3, 0x07}}));
}

TEST_F(WinFrame, ThumbRowsFollowTheTopLine) {
  // 100 lines, 20 visible, scroll-bar rows 1..15: a track of T = 11 rows (3..13).
  struct Case {
    // pos counts from the track's first row, so 0 is screen row 3.
    int top, pos;
  };
  const Case cases[] = {{0, 0}, {1, 1}, {40, 5}, {79, 9}, {80, 10}};
  for (const Case& c : cases) {
    WinLayout lay = layoutFor(0, 0, 80, 25, 100, 0, c.top);
    lay.visibleLines = 20;
    lay.lastTopLine = 80;
    // Fifteen rows less two corners and two arrows leave the track of 11.
    lay.scrollBar = VidRect{77, 1, 79, 15};
    s.winLayout = lay;
    s.winPage.totalLines = 100;
    VidRect thumb;
    winThumbRect(s, thumb);
    EXPECT_EQ(thumb.top, 3 + c.pos) << c.top;
    EXPECT_EQ(thumb.bottom, thumb.top);
    EXPECT_EQ(thumb.left, 77);
    EXPECT_EQ(thumb.right, 79);

    winDrawScrollBar(s);
    // Checks the whole track, so a thumb left over from the case before would show up as well.
    for (int row = 3; row <= 13; ++row) {
      const bool here = row == 3 + c.pos;
      EXPECT_EQ(screen_.row(row, 77), here ? "▐█▌" : "│░│") << c.top << " row " << row;
      EXPECT_EQ(screen_.attrRow(row, 77), runs({{3, here ? kThumb : kBar}}));
    }
  }
}

// With 10 lines in 21 rows lastTopLine is 0, so there is no scroll range to divide by, and the
// answer has to be the first track row.
TEST_F(WinFrame, ThumbOfAPageThatDoesNotScrollStaysOnTheFirstTrackRow) {
  WinLayout lay = layoutFor(0, 0, 80, 25, 10, 0);
  s.winLayout = lay;
  s.winPage.totalLines = 10;
  VidRect thumb;
  winThumbRect(s, thumb);
  EXPECT_EQ(thumb.top, lay.scrollBar.top + 2);
}

TEST_F(WinFrame, ThumbArithmeticIsSixteenBit) {
  // 4000 lines in 21 rows: R = 3979, T = 19; 19 * 3500 = 66500 wraps to 964.
  s.winLayout = layoutFor(0, 0, 80, 25, 4000, 0, 3500);
  s.winPage.totalLines = 4000;
  VidRect thumb;
  winThumbRect(s, thumb);
  EXPECT_EQ(thumb.top, 1 + 2 + 1);  // 964 / 3979 = 0, raised to 1
  s.winLayout.topLine = 3000;       // 57000 / 3979 = 14
  winThumbRect(s, thumb);
  EXPECT_EQ(thumb.top, 1 + 2 + 14);
}

TEST_F(WinFrame, ThumbDrawAndErase) {
  show(0, 0, 80, 25, 30, 0);
  winEraseThumb(s, 77, 3);
  EXPECT_EQ(screen_.row(3, 77), "│░│");
  EXPECT_EQ(screen_.attrRow(3, 77), runs({{3, kBar}}));
  winDrawThumb(s, 77, 10);
  EXPECT_EQ(screen_.row(10, 77), "▐█▌");
  EXPECT_EQ(screen_.attrRow(10, 77), runs({{3, kThumb}}));
}

TEST_F(WinFrame, LongTitleIsCutAndKeepsBothTees) {
  const std::string t73(73, 'T'), t74(74, 'U'), t90(90, 'V'), t76(76, 'W');
  s.winPage.title = t73.c_str();  // text width 76: 73 characters fit
  show(0, 0, 80, 25, 30, 0);
  // 73 letters and two tees take 75 of the 76 cells, and the one left over is the line after the
  // corner.
  EXPECT_EQ(screen_.row(1), "┌─┤" + t73 + "├┬─┐");

  s.winPage.title = t74.c_str();
  show(0, 0, 80, 25, 30, 0);
  // One letter more and the title is cut to the same 73 cells: 70 letters and three dots, which
  // are in the title's colour too.
  EXPECT_EQ(screen_.row(1), "┌─┤" + std::string(70, 'U') + "...├┬─┐");
  EXPECT_EQ(screen_.attrRow(1), runs({{3, kFrame}, {73, kTitle}, {4, kFrame}}));

  // Not scrollable: width 78, but the corner "──┐" covers the last three
  // cells of the line, so 71 characters are left.
  s.winPage.title = t90.c_str();
  show(0, 0, 80, 25, 21, 0);
  EXPECT_EQ(screen_.row(1), "┌───┤" + std::string(68, 'V') + "...├──┐");
  EXPECT_EQ(screen_.attrRow(1), runs({{5, kFrame}, {71, kTitle}, {4, kFrame}}));

  // Thin scroll bar: width 78, only the corner cell covered: 75 characters.
  s.winPage.title = t76.c_str();
  show(0, 0, 80, 25, 30, cfgFlagThinScroll);
  EXPECT_EQ(screen_.row(1), "┌─┤" + std::string(72, 'W') + "...├┐");
}

TEST_F(WinFrame, EmptyTitleLeavesTheTeesTogether) {
  // The tees are still drawn with nothing between them. They take 2 of the 76 cells, and the other
  // 74 split evenly, 37 on each side.
  s.winPage.title = "";
  show(0, 0, 80, 25, 30, 0);
  EXPECT_EQ(screen_.row(1, 37, 41), "──┤├─");  // p = 38: cells 38 and 39
}

// The rectangle equals s.winLayout.text, and it must still be set after winDrawPage, not just
// after the frame.
TEST_F(WinFrame, LeavesTheClipRectangleOnTheTextArea) {
  show(0, 0, 80, 25, 30, 0);
  VidRect clip;
  vidGetClip(s.ui, &clip);
  EXPECT_EQ(clip.left, 1);
  EXPECT_EQ(clip.top, 2);
  EXPECT_EQ(clip.right, 76);
  EXPECT_EQ(clip.bottom, 22);
}

TEST_F(WinFrame, LayoutAndButtonHooksRunDuringTheFrame) {
  int layouts = 0, buttons = 0;
  FakePageView hooks{s};
  // The test sets no layout of its own, so the frame's bottom line can be on row 23 below only if
  // this hook ran before the drawing.
  hooks.layout = [&] {
    ++layouts;
    s.winLayout = layoutFor(0, 0, 80, 25, 30, 0);
  };
  hooks.drawButtons = [&] {
    ++buttons;
    vidPutStr(s.ui, " F1:Help", 24, 0, 0x70);
  };
  // Nonzero for any line, so the page supplies no text.
  hooks.lineCells = [](int, int&, uint16_t*, const uint8_t*) { return 7; };
  hooks.value = [](char*, const char*, int) { return 7; };
  s.winPage.totalLines = 30;
  winDrawFrame(s, hooks);
  EXPECT_EQ(layouts, 1);
  EXPECT_EQ(buttons, 1);
  // The hook writes on row 24, below the frame's last line, and its text must survive the rest of
  // the drawing.
  EXPECT_EQ(screen_.row(24, 0, 8), " F1:Help ");
  EXPECT_EQ(screen_.row(23, 0, 1), "└─");
}

TEST_F(WinFrame, PointerStaysHiddenWhileTheFrameIsDrawn) {
  mouInit(s.ui);
  mouShow(s.ui);
  // A show count of 0 means that the pointer is visible; a negative count means that it is hidden.
  ASSERT_EQ(pcMouShowCount(s.pc), 0);
  // Starts above zero so that the check below fails if the hook is never called.
  int countDuringFrame = 1;
  FakePageView hooks{s};
  hooks.drawButtons = [&] { countDuringFrame = pcMouShowCount(s.pc); };
  s.winLayout = layoutFor(0, 0, 80, 25, 30, 0);
  s.winPage.totalLines = 30;
  winDrawFrame(s, hooks);
  EXPECT_LT(countDuringFrame, 0);
  // Hiding and showing must balance; a count left below 0 would keep the pointer hidden after the
  // frame is done.
  EXPECT_EQ(pcMouShowCount(s.pc), 0);
}

}  // namespace
