// The look-up of the word at the cursor: the scan on one row as a table of
// (row text, cursor column, delimiter sets) -> text, and the look-up on a
// screen (the taken cells inverted, the wait cut short by a key).
#include "resident/lookup.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/pc.h"
#include "platform/screenimage.h"
#include "support/headless_screen.h"
#include "ui/kbd.h"
#include "ui/tmr.h"
#include "ui/vid.h"

namespace {

// Blanks fill the text up to the width, and a longer text is cut to it, since resize shrinks as
// well as grows. padded("x", 75) + "edge." therefore makes a full row of 80 columns with the word
// in its last five.
std::string padded(std::string text, std::size_t width = 80) {
  text.resize(width, ' ');
  return text;
}

// One budget of 63 steps to the left covers both backing up to a word and finding its start. In
// "ab cdef" with the cursor at column 67, 61 steps reach the f at column 6 and the two left over
// reach the d at column 4, so the c is lost.
TEST(LookupScan, RowCursorAndSetsGiveTheText) {
  // Longer than the 62 characters a text may have, while the cursor at column 30 is near enough to
  // column 0 for the step limit to play no part.
  const std::string longWord(70, 'w');
  const LookupDelims defaults;
  // With the space in neither set, blanks inside a phrase belong to it; those at its end still
  // don't come back in the text.
  const LookupDelims noSpace{"|,", "|,"};
  struct Case {
    const char* what;
    std::string row;
    int col;
    LookupDelims delims;
    std::string want;
  } cases[] = {
      {"on the f of file.txt", padded("copy file.txt"), 5, defaults, "file.txt"},
      {"on the t of .txt", padded("copy file.txt"), 11, defaults, "file.txt"},
      {"on the space after copy", padded("copy file.txt"), 4, defaults, "copy"},
      {"a row of spaces", padded(""), 40, defaults, ""},
      {"spaces back to column 0", padded("   word"), 2, defaults, ""},
      {"column 0 on a word character", padded("copy file.txt"), 0, defaults, "copy"},
      {"a 70-character word is cut at 62", padded(longWord), 30, defaults, longWord.substr(0, 62)},
      {"a word at the right edge", padded("x", 75) + "edge.", 78, defaults, "edge."},
      {"a word that fills to the edge", padded("", 76) + "last", 79, defaults, "last"},
      {"the text begins with a letter", padded("run (--verbose) now"), 8, defaults, "verbose"},
      {"dots and underscores belong", padded("x=my_file.c;"), 4, defaults, "my_file.c"},
      {"a delimiter under the cursor backs up", padded("a+b"), 1, defaults, "a"},
      {"sets without the space take a phrase", padded("see |Topic Search   | here"), 7, noSpace,
       "Topic Search"},
      {"the phrase starts after the left delimiter", padded("see |Topic Search|"), 14, noSpace,
       "Topic Search"},
      {"no left delimiter runs to column 0", padded("one two"), 5, noSpace, "one two"},
      {"63 steps back reach a word", padded("a"), 63, defaults, "a"},
      {"64 steps back are too many", padded("a"), 64, defaults, ""},
      {"the backing up counts towards the start", padded("ab cdef"), 67, defaults, "def"},
      {"a cursor off the row", padded("copy"), 80, defaults, ""},
      {"a negative cursor", padded("copy"), -1, defaults, ""},
  };
  for (const Case& c : cases) {
    const LookupSpan span = lookupScanRow(c.row, c.col, c.delims);
    EXPECT_EQ(lookupSpanText(c.row, span), c.want) << c.what;
  }
}

TEST(LookupScan, TheStepLimitStopsTheStartInsideALongRun) {
  // 70 word characters and no delimiter: finding the start stops after 63
  // steps in all, so the text starts 63 columns left of the cursor.
  const std::string row = padded(std::string(75, 'a') + "bcdef");
  // The cursor is on the e at column 78.
  const LookupSpan span = lookupScanRow(row, 78, LookupDelims{});
  EXPECT_EQ(span.col, 78 - 63);
  // The length is capped separately from the steps: columns 15 to 76 are taken, so this text ends
  // before it reaches the cursor.
  EXPECT_EQ(span.count, 62);
}

TEST(LookupScreen, TakenCellsAreInvertedAndTheTextReturned) {
  HeadlessScreen screen(25, 80);
  vidPutStr(screen.ui, "$ copy file.txt", 3, 0, 0x1E);
  // Column 4 is the p of copy, so the look-up has to go back to column 2 for the start.
  vidSetCursor(screen.ui, 3, 4);
  // One showing's delay on the machine's clock (calibrating on the way).
  tmrDelay(screen.ui, 1);
  uint64_t before = pcNowNs(screen.ui.pc);
  tmrDelay(screen.ui, lookupShowMs);
  // The measured length of a showing, not its nominal one, is the yardstick for the bounds below.
  const uint64_t one = pcNowNs(screen.ui.pc) - before;
  before = pcNowNs(screen.ui.pc);
  EXPECT_EQ(lookupAtCursor(screen.ui, LookupDelims{}), "copy");
  // One showing for each of the four characters.
  const uint64_t took = pcNowNs(screen.ui.pc) - before;
  // A tenth of a showing is allowed for timer jitter; a fifth showing would break the upper bound.
  EXPECT_GE(took, 4 * one - one / 10);
  EXPECT_LT(took, 5 * one);
  // Columns 0 to 7, the last one included. 1E with its halves exchanged is E1, and clearing bit 7
  // gives 61.
  EXPECT_EQ(screen.attrRow(3, 0, 7), "1E1E" "61616161" "1E1E");
  EXPECT_EQ(lookupInverse(0x9E), 0x69);  // bit 7 cleared after the exchange
  EXPECT_EQ(lookupInverse(0x1F), 0x71);
}

TEST(LookupScreen, AKeyEndsTheShowingAndStaysForTheViewer) {
  HeadlessScreen screen(25, 80);
  vidPutStr(screen.ui, "vim README.md", 0, 0, 0x07);
  vidSetCursor(screen.ui, 0, 6);
  tmrDelay(screen.ui, 1);
  uint64_t before = pcNowNs(screen.ui.pc);
  tmrDelay(screen.ui, lookupShowMs);
  const uint64_t one = pcNowNs(screen.ui.pc) - before;
  // Queued before the look-up starts, so the key is already waiting at the first showing.
  screen.key(27);
  before = pcNowNs(screen.ui.pc);
  EXPECT_EQ(lookupAtCursor(screen.ui, LookupDelims{}), "README.md");
  // Nine characters shown in full would take nine delays; the waiting key has to cut out even the
  // first.
  EXPECT_LT(pcNowNs(screen.ui.pc) - before, one);
  // Cutting the wait short must not leave the word half marked: all nine cells are inverted.
  EXPECT_EQ(screen.attrRow(0, 4, 12), "707070707070707070");
  // The look-up may notice the key but must not consume it.
  EXPECT_EQ(kbdRead(screen.ui), 27);
}

TEST(LookupScreen, ACursorRowOfSpacesTakesNothingAndChangesNothing) {
  HeadlessScreen screen(25, 80);
  vidSetCursor(screen.ui, 10, 10);
  const std::string attrs = screen.attrs();
  EXPECT_EQ(lookupAtCursor(screen.ui, LookupDelims{}), "");
  EXPECT_EQ(screen.attrs(), attrs);
}

}  // namespace

namespace {

// The low byte of a cell is its code page 437 character, so the result has one byte for each
// column.
std::string rowText(const ScreenImage& image, int row) {
  std::string text;
  for (int c = 0; c < image.cols; ++c)
    text += static_cast<char>(image.cells[static_cast<std::size_t>(row * image.cols + c)] & 0xFF);
  return text;
}

// The point counts characters, not bytes: in the UTF-8 row, 4 is the x, though it is the seventh
// byte. In the long line the row begins at character 26, which puts point 31 at column 5.
TEST(LookupLine, TheEditedLineIsTheOneForegroundRow) {
  struct Case {
    const char* what;
    std::string line;
    int point, cols;
    std::string row0;
    int cursorCol;
    std::string word;
  } cases[] = {
      {"a command being typed", "man printf", 6, 20, "man printf          ", 6, "printf"},
      {"the cursor past the end", "git status", 99, 12, "git status  ", 10, "status"},
      {"a negative point", "ls", -4, 4, "ls  ", 0, "ls"},
      {"UTF-8 to code page 437, a character each", "\xC3\xA9t\xC3\xA9 x", 4, 8,
       "\x82t\x82 x   ", 4, "x"},
      {"malformed bytes and characters it has not", "\xFF\xE2\x82 \xE2\x82\xAC", 0, 6, "??? ? ", 0, ""},
      {"a long line keeps the cursor on the row", std::string(30, '-') + "word", 31, 10, "----word  ", 5,
       "word"},
  };
  for (const Case& c : cases) {
    ScreenImage image;
    ASSERT_TRUE(lookupLineImage(c.line, c.point, 3, c.cols, image)) << c.what;
    EXPECT_EQ(image.rows, 3);
    EXPECT_EQ(rowText(image, 0), c.row0) << c.what;
    EXPECT_EQ(rowText(image, 2), std::string(static_cast<std::size_t>(c.cols), ' ')) << c.what;
    EXPECT_EQ(image.cursorRow, 0);
    EXPECT_EQ(image.cursorCol, c.cursorCol) << c.what;
    // The high byte of a cell is its attribute.
    EXPECT_EQ(image.cells[0] >> 8, 0x07);
    // Scanning the row just built checks that image and cursor fit the look-up: a cursor past the
    // end sits on a blank and backs up to the last word.
    const LookupSpan span = lookupScanRow(rowText(image, 0), image.cursorCol, LookupDelims{});
    EXPECT_EQ(lookupSpanText(rowText(image, 0), span), c.word) << c.what;
  }
  ScreenImage image;
  // Sizes that make no usable screen are refused: no rows here, too many columns next.
  EXPECT_FALSE(lookupLineImage("x", 0, 0, 80, image));
  EXPECT_FALSE(lookupLineImage("x", 0, 25, 256, image));
}

}  // namespace
