// The link cursor on a page of links: visibility, every movement key, the
// letter jump and the cursor bar, read back from the headless screen.
#include <gtest/gtest.h>

#include <string>

#include "layout_fixture.h"
#include "ui/kbdkeys.h"
#include "viewer/window/linkcursor.h"
#include "viewer/window/scroll.h"

namespace {

using vtest::PageBuilder;

// 40 lines in a window of 21 (text rows 2..22, columns 1..76, last top
// line 19). Links, numbered in reading order:
//   0 Alpha  line 0 col 2     1 Beta   line 0 col 20
//   2 Gamma  line 2 col 2     3 Delta  line 2 col 20
//   4 Echo   line 20 col 2 (the window's last row at top line 0)
//   5 Foxtrot line 21 col 4   6 Apple  line 30 col 5
//   7 Golf   line 39 col 2    8 Hotel  line 39 col 20
PageBuilder movementPage() {
  PageBuilder p(40);
  p.link(0, 2, "Alpha").link(0, 20, "Beta").link(2, 2, "Gamma").link(2, 20, "Delta");
  p.link(20, 2, "Echo").link(21, 4, "Foxtrot").link(30, 5, "Apple");
  p.link(39, 2, "Golf").link(39, 20, "Hotel");
  return p;
}

class LinkCursor : public vtest::ViewerTest {
 protected:
  void showAt(int top) {
    s.winLayout.topLine = static_cast<uint16_t>(top);
    drawWindow();
  }
};

TEST_F(LinkCursor, Visibility) {
  openPage(movementPage().page);
  LinkRec r{};
  EXPECT_EQ(linkFirstVisible(s, &r), 0);
  EXPECT_EQ(r.column, 2);
  EXPECT_EQ(linkLastVisible(s, &r), 4);
  EXPECT_EQ(r.line, 20);
  EXPECT_EQ(linkVisible(s, 5), 0);
  EXPECT_EQ(linkVisible(s, -1), 0);
  EXPECT_EQ(linkVisible(s, 9), 0);
  EXPECT_EQ(linkNextVisible(s, 4, nullptr), -1);
  EXPECT_EQ(linkPrevVisible(s, 5, nullptr), 4);
  EXPECT_EQ(linkPrevVisible(s, 0, nullptr), -1);
  showAt(19);
  EXPECT_EQ(linkFirstVisible(s, nullptr), 4);  // line 20 is still shown
  EXPECT_EQ(linkLastVisible(s, nullptr), 8);
  EXPECT_EQ(linkPrevVisible(s, 4, nullptr), -1);
}

TEST_F(LinkCursor, LinkBeyondTheTextWidthIsNotVisible) {
  PageBuilder p(30);
  p.link(1, 76, "Quebec").link(3, 75, "Romeo");  // text columns 0..75
  openPage(p.page);
  EXPECT_EQ(linkVisible(s, 0), 0);
  EXPECT_EQ(linkVisible(s, 1), 1);
  EXPECT_EQ(linkByLetter(s, -1, nullptr, 'q'), -1);
  EXPECT_EQ(linkByLetter(s, -1, nullptr, 'r'), 1);
  const int bells = screen.bells();
  EXPECT_EQ(moveCursor(s, 'q', 1), 1);
  EXPECT_EQ(screen.bells(), bells + 1);
}

TEST_F(LinkCursor, MovementKeys) {
  openPage(movementPage().page);
  struct {
    int top, from, key, cursor, topAfter;
  } cases[] = {
      {0, 0, keyRight, 1, 0},      {0, 1, keyTab, 2, 0},       {0, 2, ' ', 3, 0},
      {0, 3, '6', 4, 0},           {0, 1, keyLeft, 0, 0},      {0, 2, keyShiftTab, 1, 0},
      {0, 0, '4', 0, 0},           // nothing before, nothing to scroll
      {0, 4, keyRight, 4, 1},      // no next visible link: one line later
      {1, 4, keyLeft, 3, 1},       {1, 0, keyLeft, 0, 0},  // one line earlier
      {0, 0, keyDown, 2, 0},       {0, 1, '2', 3, 0},
      {0, 4, keyDown, 5, 1},       // scrolls one line and finds Foxtrot
      {0, 2, keyUp, 0, 0},         {0, 3, '8', 1, 0},
      {0, 0, keyUp, 0, 0},         // at the top: stays
      {1, 5, keyUp, 4, 1},
      {2, 2, keyUp, 2, 1},         // scrolls one line; Alpha is still above
      {10, 6, keyHome, 0, 0},      {10, 6, keyCtrlHome, 4, 10}, {10, 6, '7', 4, 10},
      {0, 0, keyEnd, 8, 19},       {0, 0, keyCtrlEnd, 4, 0},    {0, 0, '1', 4, 0},
      {0, 0, keyPgDn, 8, 19},      {5, 6, '3', 8, 19},          {19, 8, keyPgDn, 8, 19},
      {19, 8, keyPgUp, 0, 0},      {15, 6, '9', 0, 0},          {0, 1, keyPgUp, 0, 0},
      {19, 7, keyDown, 8, 19},     // end of the page: the next link on the line
      {19, 8, keyDown, 8, 19},     // nothing further: stays
      {0, 0, -1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("key " + std::to_string(c.key) + " from " + std::to_string(c.from) + " top " +
                 std::to_string(c.top));
    showAt(c.top);
    EXPECT_EQ(moveCursor(s, c.key, c.from), c.cursor);
    EXPECT_EQ(s.winLayout.topLine, c.topAfter);
  }
}

TEST_F(LinkCursor, CursorNotVisibleAfterAScrollBecomesNone) {
  openPage(movementPage().page);
  showAt(1);
  // Left from Alpha, which has scrolled out of view: nothing before it, so
  // one line earlier brings it back.
  EXPECT_EQ(moveCursor(s, keyLeft, 0), 0);
  EXPECT_EQ(s.winLayout.topLine, 0);
  showAt(5);
  // A cursor left on a link that is not shown, with no link to go to.
  EXPECT_EQ(moveCursor(s, -1, 0), -1);
}

TEST_F(LinkCursor, ScrollingRedrawsTheText) {
  openPage(movementPage().page);
  showAt(0);
  EXPECT_EQ(moveCursor(s, keyDown, 4), 5);
  EXPECT_EQ(screen.row(2, 51, 53), "L01");
  EXPECT_EQ(screen.row(22, 5, 11), "Foxtrot");
  EXPECT_EQ(screen.row(22, 51, 53), "L21");
  EXPECT_EQ(screen.attrRow(22, 5, 5), "1E");  // in the link colour
  EXPECT_EQ(moveCursor(s, keyPgDn, 5), 8);
  EXPECT_EQ(screen.row(2, 51, 53), "L19");
  EXPECT_EQ(screen.row(22, 51, 53), "L39");
  EXPECT_EQ(screen.row(22, 21, 25), "Hotel");
}

TEST_F(LinkCursor, LetterJumpScrollsAndCycles) {
  openPage(movementPage().page);
  showAt(0);
  // 'a' from Alpha: Apple on line 30 is brought to the top line (cut to 19).
  EXPECT_EQ(moveCursor(s, 'a', 0), 6);
  EXPECT_EQ(s.winLayout.topLine, 19);
  EXPECT_EQ(screen.row(2 + 30 - 19, 6, 10), "Apple");
  // Again: wraps round to Alpha.
  EXPECT_EQ(moveCursor(s, 'A', 6), 0);
  EXPECT_EQ(s.winLayout.topLine, 0);
  EXPECT_EQ(screen.row(2, 3, 7), "Alpha");
  // 'g' visits Gamma, Golf, then Gamma again.
  EXPECT_EQ(moveCursor(s, 'g', 0), 2);
  EXPECT_EQ(moveCursor(s, 'g', 2), 7);
  EXPECT_EQ(s.winLayout.topLine, 19);
  EXPECT_EQ(moveCursor(s, 'g', 7), 2);
  EXPECT_EQ(s.winLayout.topLine, 2);
  // A letter no link begins with beeps and leaves the cursor.
  const int bells = screen.bells();
  EXPECT_EQ(moveCursor(s, 'z', 2), 2);
  EXPECT_EQ(screen.bells(), bells + 1);
}

TEST_F(LinkCursor, RepeatedLetterCyclesThroughItsLinks) {
  PageBuilder p(5);
  p.link(0, 0, "Go one").link(1, 0, "Other").link(2, 0, "go two").link(3, 10, "(Go three)");
  openPage(p.page);
  int n = -1;
  const int expected[] = {0, 2, 3, 0, 2};
  for (int want : expected) {
    n = moveCursor(s, 'g', n);
    EXPECT_EQ(n, want);
  }
}

TEST_F(LinkCursor, LinksInColumns) {
  // Down from the link at column 10 goes to the next one at column 10 when
  // the links stand in columns, else to the nearest one.
  for (bool columns : {true, false}) {
    SCOPED_TRACE(columns ? "columns" : "no columns");
    PageBuilder p(5);
    p.link(0, 10, "Ten").link(1, 9, "Nine").link(2, 10, "Again");
    p.page.flags = columns ? dbwPageColumns : 0;
    openPage(p.page);
    EXPECT_EQ(moveCursor(s, keyDown, 0), columns ? 2 : 1);
    EXPECT_EQ(moveCursor(s, keyUp, 2), columns ? 0 : 1);
    EXPECT_EQ(linkDown(s, 1, nullptr), 2);
    TearDown();
    SetUp();
  }
}

TEST_F(LinkCursor, ColumnLinkOutOfViewFallsBackToTheNearest) {
  PageBuilder p(40);
  p.link(0, 10, "Ten").link(1, 9, "Nine").link(30, 10, "Far");
  p.page.flags = dbwPageColumns;
  openPage(p.page);
  EXPECT_EQ(linkDown(s, 0, nullptr), 1);
}

TEST_F(LinkCursor, PageWithoutLinks) {
  openPage(PageBuilder(40).page);
  showAt(0);
  const int bells = screen.bells();
  EXPECT_EQ(moveCursor(s, keyDown, -1), -1);
  EXPECT_EQ(s.winLayout.topLine, 1);
  EXPECT_EQ(moveCursor(s, keyRight, -1), -1);
  EXPECT_EQ(s.winLayout.topLine, 2);
  EXPECT_EQ(moveCursor(s, keyEnd, -1), -1);
  EXPECT_EQ(s.winLayout.topLine, 19);
  EXPECT_EQ(moveCursor(s, keyUp, -1), -1);
  EXPECT_EQ(s.winLayout.topLine, 18);
  EXPECT_EQ(moveCursor(s, keyHome, -1), -1);
  EXPECT_EQ(s.winLayout.topLine, 0);
  EXPECT_EQ(screen.bells(), bells);
  EXPECT_EQ(moveCursor(s, 'x', -1), -1);
  EXPECT_EQ(moveCursor(s, '5', -1), -1);   // keypad 5
  EXPECT_EQ(moveCursor(s, keyF1, -1), -1);
  EXPECT_EQ(screen.bells(), bells + 3);
}

TEST_F(LinkCursor, ScrollOneLineStopsAtTheEnds) {
  openPage(PageBuilder(25).page);  // last top line 4
  showAt(0);
  scrollOneLine(s, 1);
  EXPECT_EQ(s.winLayout.topLine, 0);
  for (int i = 0; i < 6; ++i) scrollOneLine(s, -1);
  EXPECT_EQ(s.winLayout.topLine, 4);
  EXPECT_EQ(screen.row(22, 51, 53), "L24");
  EXPECT_EQ(screen.row(2, 51, 53), "L04");
  scrollOneLine(s, 1);
  EXPECT_EQ(screen.row(2, 51, 53), "L03");
  EXPECT_EQ(screen.row(22, 51, 53), "L23");

  openPage(PageBuilder(10).page);  // not scrollable
  showAt(0);
  scrollOneLine(s, -1);
  EXPECT_EQ(s.winLayout.topLine, 0);
}

// A page wider than the window: '>' and '<' scroll it sideways by half the
// text width (76 columns, so by 38), as far as its widest line goes; links
// are visible, framed and restored where the shifted text shows them.
TEST_F(LinkCursor, SidewaysScrollOfAPageWiderThanTheWindow) {
  PageBuilder p(30);
  p.link(0, 2, "Alpha").link(1, 90, "Wide");
  p.put(1, 100, "END");  // the widest line: 103 columns
  openPage(p.page);
  showAt(0);
  EXPECT_EQ(linkVisible(s, 1), 0);
  // Alpha, with the cursor, goes out of view on the left.
  EXPECT_EQ(moveCursor(s, '>', 0), -1);
  EXPECT_EQ(s.winLayout.leftColumn, 27);  // 103 - 76: no further than the end
  EXPECT_EQ(linkVisible(s, 0), 0);
  EXPECT_EQ(linkVisible(s, 1), 1);
  EXPECT_NE(screen.row(3).find("Wide"), std::string::npos) << screen.row(3);
  EXPECT_NE(screen.row(3).find("END"), std::string::npos) << screen.row(3);
  VidRect r{};
  linkRect(s, 1, &r);
  EXPECT_EQ(r.left, 1 + 90 - 27);
  const std::string attrs = screen.attrRow(3);
  drawLinkCursor(s, 1, 1);
  EXPECT_NE(screen.attrRow(3), attrs);
  drawLinkCursor(s, 1, 0);
  EXPECT_EQ(screen.attrRow(3), attrs);
  // Nothing further right: a beep.
  const int bells = screen.bells();
  moveCursor(s, '>', 1);
  EXPECT_EQ(screen.bells(), bells + 1);
  EXPECT_EQ(s.winLayout.leftColumn, 27);
  // Left with no link before the cursor's goes back at the edge (and the
  // cursor's link goes out of view on the right).
  EXPECT_EQ(moveCursor(s, keyLeft, 1), -1);
  EXPECT_EQ(s.winLayout.leftColumn, 0);
  EXPECT_EQ(screen.row(2).find("│  Alpha"), 0u) << screen.row(2);
  // And Right with no link after it goes right again.
  moveCursor(s, keyRight, 0);
  EXPECT_EQ(s.winLayout.leftColumn, 27);
  moveCursor(s, '<', -1);
  EXPECT_EQ(s.winLayout.leftColumn, 0);
}

// A page no wider than the window keeps Right's and Left's scrolling by a
// line and beeps at '>' and '<', even where a line is cut under the scroll
// bar (78 columns beside a text area of 76).
TEST_F(LinkCursor, NoSidewaysScrollOnAPageThatFits) {
  PageBuilder p(30);
  p.link(0, 2, "Alpha");
  p.put(1, 70, "ABCDEFGH");
  openPage(p.page);
  showAt(0);
  const int bells = screen.bells();
  moveCursor(s, '>', 0);
  moveCursor(s, '<', 0);
  EXPECT_EQ(screen.bells(), bells + 2);
  EXPECT_EQ(s.winLayout.leftColumn, 0);
  moveCursor(s, keyRight, 0);
  EXPECT_EQ(s.winLayout.topLine, 1);
  EXPECT_EQ(s.winLayout.leftColumn, 0);
}

TEST_F(LinkCursor, LinkRectangle) {
  openPage(movementPage().page);
  showAt(0);
  VidRect r{};
  linkRect(s, 1, &r);
  EXPECT_EQ(r.left, 21);
  EXPECT_EQ(r.right, 25);
  EXPECT_EQ(r.top, 2);
  EXPECT_EQ(r.bottom, 2);
  linkRect(s, 42, &r);
  EXPECT_EQ(r.left + r.top + r.right + r.bottom, 0);
}

TEST_F(LinkCursor, CursorBarAndItsRemoval) {
  PageBuilder p(5);
  p.link(0, 0, "Start").link(1, 20, "Beta");
  openPage(p.page);
  showAt(0);
  const std::string row2 = screen.attrRow(2), row3 = screen.attrRow(3);
  const std::string chars3 = screen.row(3);
  drawLinkCursor(s, 1, 1);
  // Padded by one cell: columns 20..25 (the link is 21..24).
  EXPECT_EQ(screen.attrRow(3, 19, 26), "1770707070707017");
  EXPECT_EQ(screen.row(3), chars3);
  drawLinkCursor(s, 1, 0);
  EXPECT_EQ(screen.attrRow(3), row3);
  // At column 0 the bar starts at the text's left edge, one cell shorter.
  drawLinkCursor(s, 0, 1);
  EXPECT_EQ(screen.attrRow(2, 1, 7), "70707070707017");
  drawLinkCursor(s, 0, 0);
  EXPECT_EQ(screen.attrRow(2), row2);
  // The thin cursor covers the link's characters only.
  live().flags |= cfgFlagThinCursor;
  drawLinkCursor(s, 1, 1);
  EXPECT_EQ(screen.attrRow(3, 19, 26), "1717707070701717");
  drawLinkCursor(s, 1, 0);
  EXPECT_EQ(screen.attrRow(3), row3);
  // Not visible: nothing drawn.
  drawLinkCursor(s, 7, 1);
  EXPECT_EQ(screen.attrRow(3), row3);
}

}  // namespace
