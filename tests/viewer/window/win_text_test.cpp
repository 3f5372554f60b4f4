// The text area of the page window, the colour set in use and the plain box.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include <memory>

#include "config/settings.h"
#include "support/headless_screen.h"
#include "ui/menu.h"
#include "viewer/window/pagewin.h"
#include "viewer/loop/session.h"
#include "../ui/win_testutil.h"
#include "pageview_fake.h"

namespace {

// A small window: text area columns 3..12, rows 4..7 (4 visible lines).
WinLayout smallLayout(int topLine = 0) {
  WinLayout lay;
  lay.window = VidRect{2, 2, 15, 9};
  lay.text = VidRect{3, 4, 12, 7};
  lay.visibleLines = 4;
  lay.textWidth = 10;
  lay.textTop = 4;
  lay.textLeft = 3;
  lay.topLine = uint16_t(topLine);
  // Six lines, as SetUp sets totalLines, less the four visible ones.
  lay.lastTopLine = 2;
  lay.scrollBar = VidRect{13, 3, 15, 8};
  lay.menuBar = VidRect{2, 2, 15, 2};
  lay.buttonBar = VidRect{2, 9, 15, 9};
  return lay;
}

// Draws onto a headless screen from a fake page view whose lines, fill string and recorded zooms
// are plain members, set by a test before it calls the window code. session_ must be declared
// first: s, screen_ and view_ refer to it, and so it is also destroyed after them.
class WinText : public ::testing::Test {
 protected:
  // The viewer's session, fresh for every test.
  std::unique_ptr<Session> session_ = std::make_unique<Session>();
  Session& s = *session_;
  void SetUp() override {
    std::memcpy(live_.colors, cfgColorDefaults, kColorCount);
    live_.flags = 0;
    // The window code gets a pointer to live_: tests change live_ directly and winApplyColors
    // writes its result into it. TearDown takes the pointer away before live_ is destroyed.
    winSetSettings(s.ui, &live_);
    s.winLayout = smallLayout();
    s.winPage.totalLines = 6;
    s.winPage.title = "T";
    // width comes in as the room in cells and goes out as the length of the whole line: with room
    // for 10, "a line too long" writes 10 cells and reports 15. A non-zero result means there is
    // no line n.
    view_.lineCells = [this](int n, int& width, uint16_t* cells, const uint8_t* colours) {
      ++lineCalls_;
      if (n >= int(lines_.size())) return 7;
      const std::string& text = lines_[n];
      for (int i = 0; i < int(text.size()) && i < width; ++i)
        cells[i] = vidCell(uint8_t(text[i]), text[i] == '*' ? colours[3] : colours[0]);
      width = int(text.size());
      return 0;
    };
    view_.value = [this](char* out, const char* key, int room) {
      // The size must stay below room because strcpy also writes the closing zero: four characters
      // need room for five. An empty fill_ counts as no value.
      if (std::strcmp(key, "Fill") != 0 || fill_.empty() || int(fill_.size()) >= room) return 7;
      std::strcpy(out, fill_.c_str());
      return 0;
    };
    view_.zoom = [this](int kind, VidRect from, VidRect to, uint8_t attr) {
      zooms_.push_back({kind, from, to, attr});
    };
  }
  void TearDown() override {
    winSetSettings(s.ui, nullptr);
    s.winPage = WinPage{};
  }
  std::string area(int row) { return screen_.row(row, 3, 12); }

  struct Zoom {
    int kind;
    VidRect from, to;
    uint8_t attr;
  };
  HeadlessScreen screen_{s.ui};
  FakePageView view_{s};
  Settings live_;
  std::vector<std::string> lines_ = {"zero", "one*", "two", "three", "four", "a line too long"};
  std::string fill_;
  std::vector<Zoom> zooms_;
  int lineCalls_ = 0;
};

TEST_F(WinText, LinesFromTheTopLineCutToTheTextWidth) {
  s.winLayout.topLine = 2;
  winDrawLines(s, view_);
  EXPECT_EQ(area(4), "two       ");
  EXPECT_EQ(area(5), "three     ");
  EXPECT_EQ(area(6), "four      ");
  EXPECT_EQ(area(7), "a line too");
  EXPECT_EQ(screen_.row(7, 13, 14), "  ");  // nothing past the width
}

// Scrolled sideways, the lines start at the left column, and a line that
// goes on past the right edge ends in the mark.
TEST_F(WinText, ASidewaysScrollShiftsTheLinesAndMarksThoseThatGoOn) {
  // 23 characters, so ten columns reach its end from left column 13 on (13 + 10 = 23); before that
  // the last cell gives way to the mark.
  lines_[5] = "a line too long to show";
  const struct {
    int left;
    int row;
    std::string want;
  } cases[] = {
      {2, 4, "o         "},          // "two" from its third column
      {2, 7, "line too →"},       // more of the line beyond the edge
      {11, 7, "long to s→"},
      {13, 7, "ng to show"},         // its last ten columns: no mark
      {20, 7, "how       "},
      {30, 7, "          "},         // nothing of it that far right
  };
  for (const auto& c : cases) {
    s.winLayout.topLine = 2;
    s.winLayout.leftColumn = uint16_t(c.left);
    // Cells past the end of a short line are not blanked by the drawing, so text from the case
    // before would show in this one.
    vidFillRect(s.ui, s.winLayout.text, vidCell(' ', 0x07));
    winDrawLines(s, view_);
    EXPECT_EQ(area(c.row), c.want) << "left column " << c.left << ", row " << c.row;
  }
}

TEST_F(WinText, LinesCarryTheLineColours) {
  live_.colors[clrText] = 0x17;
  live_.colors[clrHigh2] = 0x1C;  // line colour 3
  winApplyColors(s.ui, live_.colors, 0);
  winDrawLines(s, view_);
  EXPECT_EQ(screen_.attrRow(5, 3, 6), runs({{3, 0x17}, {1, 0x1C}}));
}

// totalLines stays at 6, so it is the failing lineCells call, not the page's line count, that ends
// the drawing.
TEST_F(WinText, StopsAtTheFirstLineThatIsMissing) {
  lines_.resize(2);
  winDrawLines(s, view_);
  EXPECT_EQ(area(4), "zero      ");
  EXPECT_EQ(area(5), "one*      ");
  EXPECT_EQ(area(6), "          ");
  EXPECT_EQ(lineCalls_, 3);  // lines 0, 1 and the missing 2
}

TEST_F(WinText, DrawPageFillsWithTheFillCharacterFirst) {
  // Only the first byte serves as the fill; 0xB1 is the shaded block in code page 437.
  fill_ = "\xB1more";
  live_.colors[clrText] = 0x1F;
  EXPECT_EQ(winDrawPage(s, view_), 1);
  EXPECT_EQ(area(4), "zero▒▒▒▒▒▒");
  EXPECT_EQ(screen_.attrRow(4, 7, 12), runs({{6, 0x1F}}));
  EXPECT_EQ(screen_.row(3, 3, 13), "────┤T├───┬");  // title line and scroll bar
}

TEST_F(WinText, DrawPageWithoutFillLeavesTheRestOfTheArea) {
  vidPutStr(s.ui, "XXXXXXXXXX", 4, 3, 0x07);
  winDrawPage(s, view_);
  EXPECT_EQ(area(4), "zeroXXXXXX");
}

TEST_F(WinText, ScrollMovesTheAreaOneLineAndBlanksTheFreedRow) {
  live_.colors[clrText] = 0x17;
  winDrawLines(s, view_);
  vidPutStr(s.ui, "#", 4, 13, 0x07);  // outside the area: untouched
  // A positive step moves the text down and frees the top row; "three" falls off the bottom. The
  // call gets no view, so it cannot fetch lines, and row 7 stays blank after the step back.
  winScrollText(s, 1);
  EXPECT_EQ(area(4), "          ");
  EXPECT_EQ(screen_.attrRow(4, 3, 12), runs({{10, 0x17}}));
  EXPECT_EQ(area(5), "zero      ");
  EXPECT_EQ(area(7), "two       ");
  EXPECT_EQ(screen_.row(4, 13, 13), "#");
  winScrollText(s, -1);
  EXPECT_EQ(area(4), "zero      ");
  EXPECT_EQ(area(6), "two       ");
  EXPECT_EQ(area(7), "          ");
}

TEST_F(WinText, ClearBlanksOnlyTheTextArea) {
  live_.colors[clrText] = 0x17;
  for (int row = 3; row <= 8; ++row) vidPutStr(s.ui, "ABCDEFGHIJKLMN", row, 2, 0x07);
  winClearText(s);
  EXPECT_EQ(screen_.row(3, 2, 15), "ABCDEFGHIJKLMN");
  for (int row = 4; row <= 7; ++row) {
    // A lies left of the area in column 2, B to K filled columns 3 to 12, and L, M and N lie right
    // of it.
    EXPECT_EQ(screen_.row(row, 2, 15), "A          LMN");
    EXPECT_EQ(screen_.attrRow(row, 3, 12), runs({{10, 0x17}}));
  }
  EXPECT_EQ(screen_.row(8, 2, 15), "ABCDEFGHIJKLMN");
}

TEST_F(WinText, PageEffectChoosesTheTransition) {
  const VidRect link{5, 5, 9, 5};
  const VidRect text = s.winLayout.text;
  auto same = [](VidRect a, VidRect b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  };
  struct Case {
    int kind, restore, wantKind;
    bool fromLink;  // forward: from the link to the text area
  };
  // Going forward, kinds 1 and 2 change places while 0 and 3 pass unchanged. Going back, the kind
  // stays as given and the zoom runs from the text area to the link.
  const Case cases[] = {{0, 0, 0, true}, {1, 0, 2, true},  {2, 0, 1, true}, {3, 0, 3, true},
                        {1, 1, 1, false}, {2, 1, 2, false}, {3, 1, 3, false}};
  for (const Case& c : cases) {
    zooms_.clear();
    winPageEffect(s, view_, c.kind, link, c.restore);
    ASSERT_EQ(zooms_.size(), 1u) << c.kind;
    EXPECT_EQ(zooms_[0].kind, c.wantKind);
    EXPECT_TRUE(same(zooms_[0].from, c.fromLink ? link : text));
    EXPECT_TRUE(same(zooms_[0].to, c.fromLink ? text : link));
    EXPECT_EQ(zooms_[0].attr, live_.colors[clrText]);
  }
  zooms_.clear();
  winPageEffect(s, view_, 4, link, 0);  // kind 4: nothing
  EXPECT_TRUE(zooms_.empty());

  live_.flags = cfgFlagZoomOff;  // zoom disabled: only the clear
  vidPutStr(s.ui, "XXXX", 5, 3, 0x07);
  winPageEffect(s, view_, 1, link, 0);
  EXPECT_TRUE(zooms_.empty());
  EXPECT_EQ(area(5), "          ");
}

TEST_F(WinText, ApplyColorsCopiesTheSetAndRunsTheNoBlinkConversion) {
  uint8_t set[kColorCount];
  std::memcpy(set, cfgColorDefaults, kColorCount);
  // The top bit of 0x9F is the blink bit of a text attribute; the conversion drops it, leaving
  // 0x1F.
  set[clrText] = 0x9F;
  // Foreground and background are both 7; with cfgFlagNoBlink the foreground comes out as 8,
  // giving 0x78.
  set[clrLink] = 0x77;
  winApplyColors(s.ui, set, 0);
  EXPECT_EQ(live_.colors[clrText], 0x9F);
  EXPECT_EQ(winLineColors(s.ui)[0], 0x9F);
  EXPECT_EQ(winLineColors(s.ui)[1], 0x77);

  live_.flags = cfgFlagNoBlink;
  winApplyColors(s.ui, set, 0);
  EXPECT_EQ(live_.colors[clrText], 0x1F);
  EXPECT_EQ(live_.colors[clrLink], 0x78);
  EXPECT_EQ(set[clrText], 0x9F);  // the set handed in stays as it was
  // The line colours skip an entry of the set: from the third on they are colors[3] to colors[8],
  // so line colour 3 is colors[4].
  const uint8_t want[8] = {0x1F, 0x78, live_.colors[3], live_.colors[4],
                           live_.colors[5], live_.colors[6], live_.colors[7], live_.colors[8]};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(winLineColors(s.ui)[i], want[i]) << i;
}

// Source and target of the colour copy are the same table here, so the 0x1B must survive it;
// passing the view also redraws the bars and the frame.
TEST_F(WinText, ApplyColorsInPlaceAndWithRedraw) {
  menuTableReset(s.ui);
  WinLayout lay;
  lay.window = VidRect{0, 0, 79, 24};
  lay.text = VidRect{1, 2, 78, 22};
  lay.visibleLines = 21;
  lay.textWidth = 78;
  lay.textTop = 2;
  lay.textLeft = 1;
  lay.scrollBar = VidRect{79, 1, 79, 23};
  lay.menuBar = VidRect{0, 0, 79, 0};
  lay.buttonBar = VidRect{0, 24, 79, 24};
  s.winLayout = lay;
  s.winPage.totalLines = 3;
  live_.colors[clrFrame] = 0x1B;
  winApplyColors(s.ui, live_.colors, &view_);  // the live table itself
  EXPECT_EQ(screen_.row(0, 0, 5), "  File");
  // The frame's bottom edge is on row 23, as the button bar holds row 24.
  EXPECT_EQ(screen_.row(23, 0, 1), "└─");
  EXPECT_EQ(screen_.attrRow(23, 0, 0), "1B");
}

TEST_F(WinText, BoxAndShadow) {
  winBoxShadow(s.ui, VidRect{2, 1, 7, 4}, 0x70, 0x08);
  EXPECT_EQ(screen_.row(1, 2, 9), "┌────┐  ");
  EXPECT_EQ(screen_.row(2, 2, 9), "│    │  ");
  EXPECT_EQ(screen_.row(3, 2, 9), "│    │  ");
  EXPECT_EQ(screen_.row(4, 2, 9), "└────┘  ");
  // The shadow starts one row below the top of the box: beside row 1, columns 8 and 9 keep 0x07,
  // and from row 2 they turn 0x08.
  EXPECT_EQ(screen_.attrRow(1, 2, 9), runs({{6, 0x70}, {2, 0x07}}));
  EXPECT_EQ(screen_.attrRow(2, 2, 9), runs({{6, 0x70}, {2, 0x08}}));
  // Under the box the shadow is shifted two columns to the right: columns 2 and 3 stay as they
  // were, 4 to 9 are shaded.
  EXPECT_EQ(screen_.attrRow(5, 2, 9), runs({{2, 0x07}, {6, 0x08}}));
}

}  // namespace
