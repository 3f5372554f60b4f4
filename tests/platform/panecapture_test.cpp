// Reading a pane capture into cells, and putting a picture into video
// memory. The capture's text is what the multiplexer prints for
// `capture-pane -p -e`: UTF-8, SGR escapes, one line per row.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/pc.h"
#include "platform/screenimage.h"
#include "support/env_guard.h"

namespace {

// One row of the table below: the parameterized test parses `text` as a pane of 4 rows by 10
// columns and compares the single cell at (row, col) with `expected`. The case's name becomes the
// end of the test's name, so it has to be unique and made of letters and digits.
struct CellCase {
  const char* name;
  std::string text;
  // Both count from 0 and must stay within 4 x 10, since the index made from them is not checked.
  int row, col;      // the cell looked at
  uint16_t expected;  // character in the low byte, attribute in the high
};

class PaneCaptureCell : public testing::TestWithParam<CellCase> {};

TEST_P(PaneCaptureCell, GivesTheCell) {
  const CellCase& c = GetParam();
  ScreenImage img;
  // The size is part of what the cases mean: with 10 columns "0123456789AB" loses its last two
  // characters, and with 4 rows the text "ab\n" leaves row 3 blank.
  ASSERT_TRUE(pcParsePaneCapture(c.text, 4, 10, img));
  // An ASSERT, because the indexing that follows would read past the end of a shorter vector.
  ASSERT_EQ(img.cells.size(), 40u);
  // Cells lie row after row. For colourLastsOverLines, row 1 and column 0 give index 10, where
  // 0x0462 is 'b' (62h) in colour 4 on black.
  EXPECT_EQ(img.cells[static_cast<std::size_t>(c.row) * 10 + c.col], c.expected)
      << std::hex << img.cells[static_cast<std::size_t>(c.row) * 10 + c.col];
}

// ANSI red (1) is PC colour 4, ANSI blue (4) PC colour 1.
INSTANTIATE_TEST_SUITE_P(
    Table, PaneCaptureCell,
    testing::Values(
        CellCase{"plain", "ab", 0, 1, 0x0762},
        CellCase{"shortLinePadded", "ab", 0, 5, 0x0720},
        CellCase{"missingRowBlank", "ab\n", 3, 0, 0x0720},
        CellCase{"fgRed", "\x1b[31mx", 0, 0, 0x0478},
        CellCase{"fgWhiteDefaultBg", "\x1b[37mx", 0, 0, 0x0778},
        CellCase{"fgBrightBlue", "\x1b[94mx", 0, 0, 0x0978},
        CellCase{"bgBlue", "\x1b[44mx", 0, 0, 0x1778},
        CellCase{"bgBrightRed", "\x1b[101mx", 0, 0, 0xC778},
        CellCase{"combined", "\x1b[33;46mx", 0, 0, 0x3678},
        CellCase{"boldBrightens", "\x1b[1;32mx", 0, 0, 0x0A78},
        CellCase{"boldOff", "\x1b[1m\x1b[22;32mx", 0, 0, 0x0278},
        CellCase{"reverse", "\x1b[7;34mx", 0, 0, 0x1078},
        CellCase{"reverseOff", "\x1b[7m\x1b[27mx", 0, 0, 0x0778},
        CellCase{"reset", "\x1b[31;44m\x1b[0mx", 0, 0, 0x0778},
        CellCase{"emptyIsReset", "\x1b[31;44m\x1b[mx", 0, 0, 0x0778},
        CellCase{"defaultFg", "\x1b[31;44m\x1b[39mx", 0, 0, 0x1778},
        CellCase{"defaultBg", "\x1b[31;44m\x1b[49mx", 0, 0, 0x0478},
        CellCase{"palette256Low", "\x1b[38;5;9mx", 0, 0, 0x0C78},
        CellCase{"palette256Cube", "\x1b[38;5;196mx", 0, 0, 0x0478},  // ff0000: nearer aa0000 than ff5555
        CellCase{"palette256Grey", "\x1b[48;5;232mx", 0, 0, 0x0778},  // almost black
        CellCase{"palette256Amber", "\x1b[38;5;214mx", 0, 0, 0x0E78},
        CellCase{"rgbGreen", "\x1b[38;2;0;255;0mx", 0, 0, 0x0278},
        CellCase{"rgbLightGreen", "\x1b[38;2;80;250;80mx", 0, 0, 0x0A78},
        CellCase{"rgbDarkBlueBg", "\x1b[48;2;0;0;160mx", 0, 0, 0x1778},
        CellCase{"rgbColonForm", "\x1b[38:2:255:255:85mx", 0, 0, 0x0E78},
        CellCase{"colourLastsOverLines", "\x1b[31ma\nb", 1, 0, 0x0462},
        CellCase{"boxCorner", "\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x90", 0, 0, 0x07DA},
        CellCase{"boxLine", "\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x90", 0, 1, 0x07C4},
        CellCase{"doubleCorner", "\xe2\x95\x97", 0, 0, 0x07BB},
        CellCase{"latinAccent", "\xc3\xa9", 0, 0, 0x0782},
        CellCase{"unmappedIsQuestion", "\xe2\x82\xac", 0, 0, 0x073F},  // euro sign
        CellCase{"wideTakesTwo", "\xe6\xbc\xa2x", 0, 2, 0x0778},
        CellCase{"combiningTakesNone", "e\xcc\x81x", 0, 1, 0x0778},
        CellCase{"malformedUtf8", "\xc3x", 0, 1, 0x0778},
        CellCase{"hyperlinkSkipped", "\x1b]8;;http://a\x1b\\x\x1b]8;;\x07y", 0, 1, 0x0779},
        CellCase{"otherCsiSkipped", "\x1b[2Kx", 0, 0, 0x0778},
        CellCase{"badSgrIgnored", "\x1b[?31mx", 0, 0, 0x0778},
        CellCase{"cutRgbIgnored", "\x1b[38;2;1mx", 0, 0, 0x0778},
        CellCase{"carriageReturnNoCell", "a\r\nb", 1, 0, 0x0762},
        CellCase{"longLineCut", "0123456789AB\nz", 1, 0, 0x077A},
        CellCase{"longLineLastCell", "0123456789AB", 0, 9, 0x0739}),
    [](const testing::TestParamInfo<CellCase>& i) { return std::string(i.param.name); });

// Besides the PC cell, the parser keeps the text and the SGR state each cell came from. That state
// is rebuilt, not copied from the escapes: after `0;3;48;5;202` the sequence `39;1` gives
// "1;3;48;5;202", with bold put first and the default foreground leaving no trace.
TEST(PaneCapture, EachCellKeepsItsSource) {
  ScreenImage img;
  ASSERT_TRUE(pcParsePaneCapture("a\x1b[38;2;10;200;30m\xE4\xB8\xAD\x1b[0;3;48;5;202me\xCC\x81\x1b[39;1mb\n"
                                 "\x1b[0mx",
                                 2, 8, img));
  ASSERT_EQ(img.source.size(), 16u);
  const struct {
    // Index into the 2 x 8 picture, row after row: 8 is the first cell of the second row.
    int at;
    const char* text;
    const char* sgr;
    // A wide character's second cell has no text yet is not `empty`; `empty` marks cells no
    // character reached, whose text is a space.
    bool wide, empty;
  } want[] = {
      {0, "a", "", false, false},
      {1, "\xE4\xB8\xAD", "38;2;10;200;30", true, false},
      {2, "", "38;2;10;200;30", false, false},  // the wide character's second cell
      {3, "e\xCC\x81", "3;48;5;202", false, false},  // the mark joins its character
      {4, "b", "1;3;48;5;202", false, false},
      {5, " ", "", false, true},  // nothing written there
      {8, "x", "", false, false},
      {9, " ", "", false, true},
  };
  for (const auto& w : want) {
    const TermSourceCell& c = img.source[static_cast<std::size_t>(w.at)];
    EXPECT_EQ(c.text, w.text) << w.at;
    EXPECT_EQ(c.sgr, w.sgr) << w.at;
    EXPECT_EQ(c.wide, w.wide) << w.at;
    EXPECT_EQ(c.empty, w.empty) << w.at;
    // The source's own copy of the PC cell must agree with the picture's cell at the same index.
    EXPECT_EQ(c.cell, img.cells[static_cast<std::size_t>(w.at)]) << w.at;
  }
}

// Surplus rows still count as success, while a size out of range makes the parse return false.
TEST(PaneCapture, TooManyRowsAreDroppedAndBadSizesRefused) {
  ScreenImage img;
  ASSERT_TRUE(pcParsePaneCapture("a\nb\nc\nd\ne\n", 2, 3, img));
  EXPECT_EQ(img.rows, 2);
  EXPECT_EQ(img.cols, 3);
  EXPECT_EQ(img.cells, (std::vector<uint16_t>{0x0761, 0x0720, 0x0720, 0x0762, 0x0720, 0x0720}));
  EXPECT_FALSE(pcParsePaneCapture("x", 0, 3, img));
  // 3 x 256 is only 768 cells, so the bound is on each dimension and not on their product.
  EXPECT_FALSE(pcParsePaneCapture("x", 3, 256, img));
  EXPECT_FALSE(pcParsePaneCapture("x", 256, 3, img));
  // A cut escape at the very end is dropped.
  ASSERT_TRUE(pcParsePaneCapture("a\x1b[3", 1, 2, img));
  // The same picture held six cells before; a parse replaces the old contents instead of adding to
  // them.
  EXPECT_EQ(img.cells, (std::vector<uint16_t>{0x0761, 0x0720}));
}

TEST(PaneCapture, OutsideAMultiplexerNothingIsCaptured) {
  ScreenImage img;
  // A marker, so that the check at the end can tell whether a failed capture wrote to the caller's
  // picture.
  img.rows = 7;
  {
    tsupport::EnvGuard env("TMUX", nullptr);
    EXPECT_FALSE(pcCapturePane(img));
  }
  {
    // A pane name not of the multiplexer's form is not passed on.
    tsupport::EnvGuard a("TMUX", "/tmp/none,1,0");
    // Pane names of tmux are a % and a number; "-L" would read as an option on its command line.
    tsupport::EnvGuard b("TMUX_PANE", "-L");
    EXPECT_FALSE(pcCapturePane(img));
  }
  EXPECT_EQ(img.rows, 7);  // untouched
}

// A 4 x 6 picture goes into a 3 x 4 machine: "ef" and the row "kl" fall away. The blue background
// set before "gh" lasts into "ij", but the padding after both keeps the default 07h.
TEST(PaneCapture, LoadScreenCutsAndPadsAndSetsTheCursor) {
  Pc pc;
  headlessStart(pc, 3, 4);
  ScreenImage img;
  ASSERT_TRUE(pcParsePaneCapture("abcdef\n\x1b[44mgh\nij\nkl", 4, 6, img));
  // The capture's text says nothing of the cursor, so the test sets it by hand.
  img.cursorRow = 1;
  img.cursorCol = 5;  // beyond the machine's columns: clamped
  pcLoadScreen(pc, img);
  EXPECT_EQ(headlessChars(pc), "abcd\ngh  \nij  \n");
  EXPECT_EQ(headlessAttrs(pc), "07070707\n17170707\n17170707\n");
  // The row is in the high byte and the column in the low one: row 1, with column 5 clamped to 3,
  // the last of four.
  EXPECT_EQ(pcGetCursorPos(pc), 0x0103);
  // A smaller picture leaves blanks around it.
  ScreenImage small;
  ASSERT_TRUE(pcParsePaneCapture("z", 1, 1, small));
  pcLoadScreen(pc, small);
  EXPECT_EQ(headlessChars(pc), "z   \n    \n    \n");
  // The cursor of `small` was never set, and loading it moves the machine's cursor from 0x0103
  // back to the corner.
  EXPECT_EQ(pcGetCursorPos(pc), 0x0000);
}

}  // namespace
