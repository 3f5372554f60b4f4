// The headless machine: scripted input, virtual time, the grids, and the
// rule that a wait the script cannot end is ended instead of hanging.
#include "platform/headless.h"

#include <gtest/gtest.h>

#include "platform/pc.h"

namespace {

TEST(Headless, GridsShowCharactersAndAttributes) {
  headlessStart(3, 4);
  std::span<uint16_t> mem = pcVideoMemory();
  mem[0] = 0x1FC9;  // double top-left corner
  mem[1] = 0x1FCD;
  mem[5] = 0x4E41;
  EXPECT_EQ(headlessChars(), "╔═  \n A  \n    \n");
  EXPECT_EQ(headlessAttrs(), "1F1F0707\n074E0707\n07070707\n");
  EXPECT_EQ(headlessCharsRow(1, 1, 1), "A");
  EXPECT_EQ(headlessAttrsRow(0, 0, 1), "1F1F");
  EXPECT_EQ(headlessCell(1, 1), 0x4E41);
}

TEST(Headless, KeysArriveInOrderAsBiosWords) {
  headlessStart();
  headlessPushKey(-59);
  headlessPushText("a\r");
  headlessPushBiosWord(0x0000);
  EXPECT_EQ(pcKeyWaiting(), 1);
  uint16_t w = 0;
  EXPECT_EQ(pcKeyPeek(&w), 1);
  EXPECT_EQ(w, 0x3B00);
  EXPECT_EQ(pcKeyRead(), 0x3B00);
  EXPECT_EQ(pcKeyRead(), 0x1E61);
  EXPECT_EQ(pcKeyRead(), 0x1C0D);
  EXPECT_EQ(pcKeyRead(), 0x0000);
  EXPECT_EQ(headlessExhaustedReads(), 0);
}

TEST(Headless, TheBufferHoldsFifteenKeysAndTheRestWaits) {
  headlessStart();
  headlessPushText("abcdefghijklmnopq");  // 17 keys
  EXPECT_EQ(pcKeyWaiting(), 1);
  for (char c = 'a'; c <= 'q'; ++c) EXPECT_EQ(pcKeyRead() & 0xFF, static_cast<uint16_t>(c));
  EXPECT_EQ(headlessExhaustedReads(), 0);
}

TEST(Headless, AReadWithTheScriptUsedUpGivesEsc) {
  headlessStart();
  EXPECT_EQ(pcKeyRead(), 0x011B);
  EXPECT_EQ(headlessExhaustedReads(), 1);
}

TEST(Headless, APollingLoopWithTheScriptUsedUpEnds) {
  headlessStart();
  headlessPushMouse(5, 5, 1);  // held, never released
  int looks = 0;
  for (;;) {
    ++looks;
    ASSERT_LT(looks, 100000);
    PcMouState s = pcMouGetState();
    uint16_t w = 0;
    if (pcKeyPeek(&w)) {
      EXPECT_EQ(w, 0x011B);
      break;
    }
    (void)s;
  }
  EXPECT_EQ(pcMouGetState().buttons, 0);  // the buttons went up too
  EXPECT_EQ(headlessExhaustedReads(), 1);
}

TEST(Headless, PausesPassWithTimeAndReadsPassThem) {
  headlessStart();
  headlessPushPause(2);
  headlessPushKey('x');
  EXPECT_EQ(pcKeyWaiting(), 0);
  uint32_t t0 = pcTicks();
  EXPECT_EQ(pcKeyRead() & 0xFF, 'x');  // the read waits the pause out
  EXPECT_GE(pcTicks() - t0, 2u);
  headlessAdvanceTicks(18);
  EXPECT_GE(pcTicks() - t0, 20u);
}

TEST(Headless, EveryPressAndReleaseIsSeenAtItsPosition) {
  headlessStart();
  headlessPushKey('k');
  headlessPushMouse(3, 4, 1);
  headlessPushMouse(7, 4, 1);
  headlessPushMouse(7, 4, 0);
  PcMouState s = pcMouGetState();
  EXPECT_EQ(s.buttons, 0) << "the key typed before the press comes first";
  EXPECT_EQ(pcKeyRead() & 0xFF, 'k');
  s = pcMouGetState();
  EXPECT_EQ(s.buttons, 1);
  EXPECT_EQ(s.x, 3 * 8);
  s = pcMouGetState();  // the move and the release at the new place
  EXPECT_EQ(s.buttons, 0);
  EXPECT_EQ(s.x, 7 * 8);
  EXPECT_EQ(headlessPending(), 0);
}

TEST(Headless, AKeyReadPassesClicksNobodyLooksAt) {
  headlessStart();
  headlessPushClick(1, 1);
  headlessPushKey('z');
  EXPECT_EQ(pcKeyRead() & 0xFF, 'z');
  EXPECT_EQ(headlessExhaustedReads(), 0);
}

TEST(Headless, AKeyReadLetsGoOfAHeldButton) {
  headlessStart();
  headlessPushMouse(1, 1, 1);  // a press whose release is lost
  headlessPushKey('z');
  EXPECT_EQ(pcMouGetState().buttons, 1);
  EXPECT_EQ(pcKeyRead() & 0xFF, 'z');
  EXPECT_EQ(pcMouGetState().buttons, 0);
  headlessPushMouse(2, 1, 1);  // a report of the button held presses it again
  PcMouState s = pcMouGetState();
  EXPECT_EQ(s.buttons, 1);
  EXPECT_EQ(s.x, 16);
  EXPECT_EQ(headlessExhaustedReads(), 0);
}

TEST(Headless, ThePointerIsDrawnIntoVideoMemory) {
  headlessStart();
  pcVideoMemory()[2 * 80 + 3] = 0x1F41;
  pcMouSetTextPointer(0xFF00, 0x7700);  // blank cell, colours inverted
  pcMouSetPos(3 * 8, 2 * 8);
  EXPECT_EQ(headlessCell(2, 3), 0x1F41) << "hidden after reset";
  pcMouShow();
  EXPECT_EQ(headlessCell(2, 3), 0x6800);
  pcMouHide();
  pcMouHide();
  pcMouShow();
  EXPECT_EQ(headlessCell(2, 3), 0x1F41) << "shows only after as many shows as hides";
  pcMouShow();
  pcMouSetTextPointer(0xFFFF, 0x7700);  // the character stays, colours inverted
  EXPECT_EQ(headlessCell(2, 3), 0x6841);
  headlessPushMouse(10, 10, 0);
  pcMouGetState();
  EXPECT_EQ(headlessCell(2, 3), 0x1F41);
  EXPECT_EQ(headlessCell(10, 10), 0x7020 ^ 0x0000 ^ 0x0700 ^ 0x0700);  // 07h inverted is 70h
}

TEST(Headless, MouseLimitsClampThePointer) {
  headlessStart();
  pcMouSetXLimits(10 * 8, 20 * 8 + 7);
  pcMouSetYLimits(2 * 8, 5 * 8 + 7);
  headlessPushMouse(70, 20, 0);
  PcMouState s = pcMouGetState();
  EXPECT_EQ(s.x, 20 * 8 + 7);
  EXPECT_EQ(s.y, 5 * 8 + 7);
  pcMouSetPos(0, 0);
  s = pcMouGetState();
  EXPECT_EQ(s.x, 10 * 8);
  EXPECT_EQ(s.y, 2 * 8);
}

TEST(Headless, AResizeChangesTheScreenAndCanArriveAsAKey) {
  headlessStart();
  pcVideoMemory()[0] = 0x1F41;
  headlessResize(30, 100);
  EXPECT_EQ(pcVideoRows(), 30);
  EXPECT_EQ(pcVideoCols(), 100);
  EXPECT_EQ(pcVideoInfo().rows, 30);
  EXPECT_EQ(headlessCell(0, 0), 0x1F41);
  EXPECT_EQ(pcTakeResize(), 1);
  EXPECT_EQ(pcTakeResize(), 0);
  EXPECT_EQ(pcKeyWaiting(), 0);
  pcSetResizeKey(1);
  headlessResize(40, 120);
  EXPECT_EQ(pcKeyRead(), pcResizeKeyWord);
  headlessStart(25, 80, 1);  // monochrome: always 80 x 25
  headlessResize(40, 120);
  EXPECT_EQ(pcVideoRows(), 25);
}

TEST(Headless, BellsAndModesAreRecorded) {
  headlessStart();
  pcBell();
  pcBell();
  EXPECT_EQ(headlessBellCount(), 2);
  pcSelectScanLines(2);
  pcSetMode(3);
  pcLoadRomFont(0x14);
  EXPECT_EQ(headlessBiosLog(), "scanlines 2\nmode 3\nfont 14\n");
}

}  // namespace
