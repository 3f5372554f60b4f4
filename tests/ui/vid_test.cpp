// The screen layer on the headless screen: detection, cells, rectangles,
// clipping, shadows, cursor, blink and mode restore.
#include "ui/vid.h"

#include <gtest/gtest.h>

#include "platform/pc.h"
#include "support/headless_screen.h"
#include "ui/kbd.h"
#include "ui/mou.h"

namespace {

// Runs the same query against a screen built for each adapter class. Cell heights follow from the
// scan lines: 400 / 25 = 16 and 400 / 50 = 8 for class 5, 350 / 25 = 14 and 350 / 43 = 8 for class
// 4. Classes 3 and 1 report a height of 0, and class 1 also has its own segment and mode.
TEST(Vid, DetectionAnswersForEachAdapter) {
  struct Case {
    int adapterClass, rows, cols;
    uint16_t segment, adapter, wantRows, charHeight, mode;
  } cases[] = {
      {5, 25, 80, 0xB800, 5, 25, 16, 3}, {5, 50, 132, 0xB800, 5, 50, 8, 3},
      {4, 43, 80, 0xB800, 4, 43, 8, 3},  {4, 25, 80, 0xB800, 4, 25, 14, 3},
      {3, 25, 80, 0xB800, 3, 25, 0, 3},  {1, 25, 80, 0xB000, 1, 25, 0, 7},
  };
  for (const Case& c : cases) {
    HeadlessScreen screen(c.rows, c.cols, c.adapterClass);
    VidState s;
    vidQueryState(screen.ui, &s);
    EXPECT_EQ(s.segment, c.segment) << c.adapterClass;
    EXPECT_EQ(s.adapter, c.adapter);
    EXPECT_EQ(s.rows, c.wantRows);
    // Classes up to 3 are expected to report 80 columns; only the higher ones take the width from
    // the screen.
    EXPECT_EQ(s.cols, c.adapterClass <= 3 ? 80 : c.cols);
    EXPECT_EQ(s.charHeight, c.charHeight);
    EXPECT_EQ(s.mode, c.mode);
    EXPECT_EQ(s.page, 0);
    EXPECT_EQ(s.blinkEnabled, 1);
    EXPECT_EQ(vidRows(screen.ui), c.wantRows);
    EXPECT_EQ(vidAdapter(screen.ui), c.adapter);
  }
}

TEST(Vid, CellsGoWhereTheyAreAddressed) {
  HeadlessScreen screen;
  vidPutStr(screen.ui, "Hi\xCD", 1, 2, 0x1F);
  EXPECT_EQ(screen.row(1, 2, 4), "Hi═");
  EXPECT_EQ(screen.attrRow(1, 2, 4), "1F1F1F");
  vidPutChar(screen.ui, 'x', 0, 0, 0x4E);
  vidPutCell(screen.ui, vidCell('y', 0x70), 0, 1);
  // A cell holds the attribute in the high byte and the character in the low byte: 0x4E and 'x'
  // (0x78) give 0x4E78.
  EXPECT_EQ(vidGetCell(screen.ui, 0, 0), 0x4E78);
  EXPECT_EQ(vidGetCell(screen.ui, 0, 1), 0x7079);
  const uint16_t cells[3] = {0x0141, 0x0242, 0x0343};
  // Starts at cell 2 * 80 + 78 = 238, so the third cell is number 240, which is row 3, column 0.
  vidPutCells(screen.ui, 2, 78, 3, cells);  // runs on into the next row, as in video memory
  EXPECT_EQ(screen.row(2, 78, 79), "AB");
  EXPECT_EQ(screen.row(3, 0, 0), "C");
  uint16_t back[3] = {};
  vidReadCells(screen.ui, 2, 78, 3, back);
  EXPECT_EQ(back[2], 0x0343);
  // Recolours two cells and leaves their characters, so the third cell keeps 1F.
  vidSetAttrs(screen.ui, 1, 2, 2, 0x2A);
  EXPECT_EQ(screen.row(1, 2, 4), "Hi═");
  EXPECT_EQ(screen.attrRow(1, 2, 4), "2A2A1F");
  // An empty string and a count of 0 must write nothing; the cell keeps its initial attribute 07.
  vidPutStr(screen.ui, "", 5, 5, 0x70);
  vidPutCells(screen.ui, 5, 5, 0, cells);
  EXPECT_EQ(screen.attrRow(5, 5, 5), "07");
}

TEST(Vid, FillsCountFromFirstToLast) {
  HeadlessScreen screen(10, 20);
  vidFillRow(screen.ui, 0, 3, 5, vidCell('-', 0x1E));
  EXPECT_EQ(screen.row(0), "   ---              ");
  vidFillRow(screen.ui, 1, 4, 3, vidCell('!', 0x1E));  // right = left - 1: nothing
  EXPECT_EQ(screen.row(1), std::string(20, ' '));
  vidFillCol(screen.ui, 0, 2, 4, vidCell('|', 0x1E));
  EXPECT_EQ(screen.row(3, 0, 0), "|");
  EXPECT_EQ(screen.row(5, 0, 0), " ");
  // VidRect is left, top, right, bottom with both ends included, so this fills columns 10 to 12 of
  // rows 6 and 7.
  vidFillRect(screen.ui, VidRect{10, 6, 12, 7}, vidCell('#', 0x40));
  EXPECT_EQ(screen.row(6, 9, 13), " ### ");
  EXPECT_EQ(screen.attrRow(7, 9, 13), "0740404007");
}

TEST(Vid, ClipRectangles) {
  // Each edge is judged on its own: one that lies outside the clip's range on either side becomes
  // the clip's matching edge. For 50 to 60 against 10 to 40, left becomes 10 and right 40. A
  // rectangle wholly outside therefore comes back with the clip's full extent on that axis, not
  // empty.
  const VidRect clip{10, 5, 40, 15};
  struct Case {
    VidRect in, want;
  } cases[] = {
      {{0, 0, 79, 24}, {10, 5, 40, 15}},
      {{12, 6, 20, 8}, {12, 6, 20, 8}},
      {{50, 6, 60, 8}, {10, 6, 40, 8}},  // wholly right: left and right become the clip's
      {{0, 6, 5, 8}, {10, 6, 40, 8}},    // wholly left
      {{12, 20, 20, 22}, {12, 5, 20, 15}},  // wholly below
  };
  for (const Case& c : cases) {
    VidRect r = c.in;
    vidClipRect(&r, clip);
    EXPECT_EQ((std::array<int, 4>{r.left, r.top, r.right, r.bottom}),
              (std::array<int, 4>{c.want.left, c.want.top, c.want.right, c.want.bottom}));
  }
  EXPECT_EQ(vidRectWidth(VidRect{3, 0, 7, 0}), 5);
  // The column comes before the row, and the edges belong to the rectangle.
  EXPECT_EQ(vidInRect(clip, 10, 5), 1);
  EXPECT_EQ(vidInRect(clip, 41, 5), 0);
  EXPECT_EQ(vidInRect(clip, 10, 16), 0);
}

TEST(Vid, ClearRectHonoursTheClipAndClearScreenHomesTheCursor) {
  HeadlessScreen screen(10, 20);
  vidFillRect(screen.ui, VidRect{0, 0, 19, 9}, vidCell('x', 0x07));
  vidSetClip(screen.ui, VidRect{2, 2, 5, 3});
  VidRect got;
  vidGetClip(screen.ui, &got);
  EXPECT_EQ(got.right, 5);
  // Asks for the whole screen, but only columns 2 to 5 of rows 2 and 3 may change; the x
  // characters around them show where it stopped.
  vidClearRect(screen.ui, VidRect{0, 0, 19, 9}, 0x1F);
  EXPECT_EQ(screen.row(2, 1, 6), "x    x");
  EXPECT_EQ(screen.attrRow(3, 1, 6), "071F1F1F1F07");
  EXPECT_EQ(screen.row(4, 1, 6), "xxxxxx");
  vidSetCursor(screen.ui, 5, 7);
  // The clip is still set, yet row 9 outside it is cleared too: clearing the screen does not go
  // through the clip.
  vidClearScreen(screen.ui, 0x70);
  EXPECT_EQ(screen.row(9), std::string(20, ' '));
  EXPECT_EQ(screen.attrRow(9, 0, 0), "70");
  uint16_t shape, pos;
  vidGetCursor(screen.ui, &shape, &pos);
  EXPECT_EQ(pos, 0);
}

TEST(Vid, ShadowIsTwoColumnsBelow35RowsElseOne) {
  for (int rows : {25, 43}) {
    HeadlessScreen screen(rows, 80, 4);
    vidFillRect(screen.ui, VidRect{0, 0, 79, static_cast<uint8_t>(rows - 1)}, vidCell('a', 0x1F));
    vidShadow(screen.ui, VidRect{10, 2, 20, 5}, 0x08);
    // The shadow lies to the right of and below the rectangle, shifted by w columns. Its bottom
    // strip runs from 10 + w to 20 + w in row 6: columns 12 to 22 at 25 rows, 11 to 21 at 43.
    int w = rows < 35 ? 2 : 1;
    EXPECT_EQ(screen.attrRow(2, 21, 22), "1F1F") << "the top row has no shadow";
    EXPECT_EQ(screen.attrRow(3, 21, 23), w == 2 ? "08081F" : "081F1F");
    EXPECT_EQ(screen.attrRow(6, 10 + w - 1, 10 + w), "1F08");
    EXPECT_EQ(screen.attrRow(6, 20 + w, 21 + w), "081F");
    EXPECT_EQ(screen.row(3, 21, 22), "aa") << "characters stay";
  }
}

TEST(Vid, CursorCalls) {
  HeadlessScreen screen;
  vidSetCursor(screen.ui, 3, 9);
  uint16_t shape = 0, pos = 0;
  vidGetCursor(screen.ui, &shape, &pos);
  // Row in the high byte, column in the low byte.
  EXPECT_EQ(pos, 0x0309);
  EXPECT_EQ(shape, 0x0607);
  vidHideCursor(screen.ui);
  vidGetCursor(screen.ui, &shape, &pos);
  EXPECT_EQ(shape, 0x2000);
  vidShowCursor(screen.ui, 0);
  EXPECT_EQ(pcGetCursorShape(screen.ui.pc), 0x100D);  // VGA: 16 scan lines
  vidShowCursor(screen.ui, 1);
  EXPECT_EQ(pcGetCursorShape(screen.ui.pc), 0x1000);
  vidRestoreCursor(screen.ui, 0x0B0C, 0x0102);
  EXPECT_EQ(pcGetCursorShape(screen.ui.pc), 0x0B0C);
  EXPECT_EQ(pcGetCursorPos(screen.ui.pc), 0x0102);

  // Sets up the same Ui again as a class 3 screen, so the calls below keep using screen.ui.
  HeadlessScreen cga(screen.ui, 25, 80, 3);
  vidShowCursor(screen.ui, 0);
  // The low byte fits the height minus 3 kept to eight bits: 16 - 3 gives 0x0D above, and 0 - 3
  // wraps to 0xFD here.
  EXPECT_EQ(pcGetCursorShape(screen.ui.pc), 0x00FD);  // character height 0 on CGA
}

TEST(Vid, BlinkAndSnow) {
  HeadlessScreen screen;
  EXPECT_EQ(vidBlinkOff(screen.ui), 0);
  // The argument has the opposite sense of blinkEnabled: 1 turns blinking off, 0 turns it on.
  // vidBlinkOff is read again only after vidInit has taken in the new state.
  vidSetBlink(screen.ui, 1);
  EXPECT_EQ(pcVideoInfo(screen.ui.pc).blinkEnabled, 0);
  vidInit(screen.ui);
  EXPECT_EQ(vidBlinkOff(screen.ui), 1);
  vidSetBlink(screen.ui, 0);
  EXPECT_EQ(pcVideoInfo(screen.ui.pc).blinkEnabled, 1);
  vidSetSnow(screen.ui, 1);
  EXPECT_EQ(vidSnow(screen.ui), 1);
  EXPECT_EQ(vidState(screen.ui).snow, 1);
  VidState s;
  vidQueryState(screen.ui, &s);
  EXPECT_EQ(s.snow, 1);
}

// The log records the BIOS calls in order: scan lines, then mode, then font. Only class 5 selects
// scan lines, and classes 3 and 1 set just the mode. A row count without a case of its own, such
// as 60, gets the same calls as 25.
TEST(Vid, RestoreModePicksFontAndScanLinesByRows) {
  struct Case {
    int adapter, rows;
    const char* log;
  } cases[] = {
      {5, 25, "scanlines 2\nmode 3\nfont 14\n"}, {5, 28, "scanlines 2\nmode 3\nfont 11\n"},
      {5, 43, "scanlines 1\nmode 3\nfont 12\n"}, {5, 50, "scanlines 2\nmode 3\nfont 12\n"},
      {5, 60, "scanlines 2\nmode 3\nfont 14\n"}, {4, 43, "mode 3\nfont 12\n"},
      {3, 25, "mode 3\n"},                       {1, 25, "mode 7\n"},
  };
  for (const Case& c : cases) {
    HeadlessScreen screen(c.rows, 80, c.adapter);
    VidState s;
    vidQueryState(screen.ui, &s);
    // Made different from the screen's current state, so the check below proves that the passed
    // state is applied.
    s.blinkEnabled = 0;
    vidRestoreMode(screen.ui, s);
    EXPECT_EQ(headlessBiosLog(screen.ui.pc), c.log) << c.adapter << " " << c.rows;
    EXPECT_EQ(pcVideoInfo(screen.ui.pc).blinkEnabled, 0);
  }
}

TEST(Vid, ThePointerIsHiddenWhileTheScreenIsTouched) {
  HeadlessScreen screen;
  mouInit(screen.ui);
  mouShow(screen.ui);
  mouSetPos(screen.ui, 5, 5);
  EXPECT_EQ(headlessCell(screen.ui.pc, 5, 5), 0x7000) << "the pointer: a blank cell, colours inverted";
  vidPutChar(screen.ui, 'Q', 5, 5, 0x1F);
  EXPECT_EQ(vidGetCell(screen.ui, 5, 5), 0x1F51) << "reads see the screen, not the pointer";
  // The pointer is drawn again over the new cell: attribute 0x1F XOR 0x77 is 0x68, just as 0x07
  // became 0x70 before.
  EXPECT_EQ(headlessCell(screen.ui.pc, 5, 5), 0x6800);
  // Hiding and showing around the write must balance, or the pointer would stay hidden after it.
  EXPECT_EQ(pcMouShowCount(screen.ui.pc), 0);
  mouHide(screen.ui);
  EXPECT_EQ(headlessCell(screen.ui.pc, 5, 5), 0x1F51);
  mouShow(screen.ui);
}

TEST(Vid, ResizeIsReportedOnceAndPickedUpByInit) {
  HeadlessScreen screen;
  vidInit(screen.ui);
  EXPECT_EQ(vidTakeResize(screen.ui), 0);
  headlessResize(screen.ui.pc, 30, 100);
  EXPECT_EQ(vidTakeResize(screen.ui), 1);
  // Asking consumes the report, so a caller has to act on the first 1 it gets.
  EXPECT_EQ(vidTakeResize(screen.ui), 0);
  EXPECT_EQ(vidRows(screen.ui), 25) << "the module keeps its state until vidInit";
  VidState s;
  // A query reads the screen itself and already sees 30 rows, while vidRows still answers from the
  // stored state.
  vidQueryState(screen.ui, &s);
  EXPECT_EQ(s.rows, 30);
  vidInit(screen.ui);
  EXPECT_EQ(vidRows(screen.ui), 30);
  EXPECT_EQ(vidCols(screen.ui), 100);
}

TEST(Snd, ErrorBeepFollowsTheSetting) {
  HeadlessScreen screen;
  sndBeep(screen.ui);
  sndErrorBeep(screen.ui);
  EXPECT_EQ(screen.bells(), 2);
  // Silences only the error beep: the count stays at 2 after sndErrorBeep, and a plain sndBeep
  // still raises it to 3.
  sndSetBeepDisable(screen.ui, 1);
  sndErrorBeep(screen.ui);
  EXPECT_EQ(screen.bells(), 2);
  sndBeep(screen.ui);
  EXPECT_EQ(screen.bells(), 3);
}

}  // namespace
