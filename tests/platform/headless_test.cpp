// The headless machine: scripted input, virtual time, the grids, and the
// rule that a wait the script cannot end is ended instead of hanging.
#include "platform/headless.h"

#include <gtest/gtest.h>

#include "platform/pc.h"

namespace {

TEST(Headless, GridsShowCharactersAndAttributes) {
  Pc pc;
  headlessStart(pc, 3, 4);
  std::span<uint16_t> mem = pcVideoMemory(pc);
  mem[0] = 0x1FC9;  // double top-left corner
  mem[1] = 0x1FCD;
  mem[5] = 0x4E41;
  EXPECT_EQ(headlessChars(pc), "╔═  \n A  \n    \n");
  EXPECT_EQ(headlessAttrs(pc), "1F1F0707\n074E0707\n07070707\n");
  EXPECT_EQ(headlessCharsRow(pc, 1, 1, 1), "A");
  EXPECT_EQ(headlessAttrsRow(pc, 0, 0, 1), "1F1F");
  EXPECT_EQ(headlessCell(pc, 1, 1), 0x4E41);
}

TEST(Headless, KeysArriveInOrderAsBiosWords) {
  Pc pc;
  headlessStart(pc);
  headlessPushKey(pc, -59);
  headlessPushText(pc, "a\r");
  headlessPushBiosWord(pc, 0x0000);
  EXPECT_EQ(pcKeyWaiting(pc), 1);
  uint16_t w = 0;
  EXPECT_EQ(pcKeyPeek(pc, &w), 1);
  EXPECT_EQ(w, 0x3B00);
  EXPECT_EQ(pcKeyRead(pc), 0x3B00);
  EXPECT_EQ(pcKeyRead(pc), 0x1E61);
  EXPECT_EQ(pcKeyRead(pc), 0x1C0D);
  EXPECT_EQ(pcKeyRead(pc), 0x0000);
  EXPECT_EQ(headlessExhaustedReads(pc), 0);
}

TEST(Headless, TheBufferHoldsFifteenKeysAndTheRestWaits) {
  Pc pc;
  headlessStart(pc);
  headlessPushText(pc, "abcdefghijklmnopq");  // 17 keys
  EXPECT_EQ(pcKeyWaiting(pc), 1);
  for (char c = 'a'; c <= 'q'; ++c) EXPECT_EQ(pcKeyRead(pc) & 0xFF, static_cast<uint16_t>(c));
  EXPECT_EQ(headlessExhaustedReads(pc), 0);
}

TEST(Headless, AReadWithTheScriptUsedUpGivesEsc) {
  Pc pc;
  headlessStart(pc);
  EXPECT_EQ(pcKeyRead(pc), 0x011B);
  EXPECT_EQ(headlessExhaustedReads(pc), 1);
}

TEST(Headless, APollingLoopWithTheScriptUsedUpEnds) {
  Pc pc;
  headlessStart(pc);
  headlessPushMouse(pc, 5, 5, 1);  // held, never released
  int looks = 0;
  for (;;) {
    ++looks;
    ASSERT_LT(looks, 100000);
    PcMouState s = pcMouGetState(pc);
    uint16_t w = 0;
    if (pcKeyPeek(pc, &w)) {
      EXPECT_EQ(w, 0x011B);
      break;
    }
    (void)s;
  }
  EXPECT_EQ(pcMouGetState(pc).buttons, 0);  // the buttons went up too
  EXPECT_EQ(headlessExhaustedReads(pc), 1);
}

// A check for input between units of work is no poll of a program that
// waits: a long run of them with the script used up ends no wait (a run of
// mouse polls does), and they see a key and a held button as they come.
TEST(Headless, AnInputCheckBetweenUnitsOfWorkIsNoIdlePoll) {
  Pc pc;
  headlessStart(pc);
  PcMouState m;
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(pcCheckInput(pc, &m), 0) << i;
  EXPECT_EQ(headlessExhaustedReads(pc), 0);
  for (int i = 0; i < 1500; ++i) pcMouGetState(pc);
  EXPECT_EQ(headlessExhaustedReads(pc), 1) << "the same number of polls is taken for a wait";
  EXPECT_EQ(pcKeyRead(pc), 0x011B);

  headlessPushMouse(pc, 3, 2, 1);
  EXPECT_EQ(pcCheckInput(pc, &m), 0);
  EXPECT_EQ(m.buttons, 1);
  EXPECT_EQ(m.x, 3 * 8);
  headlessPushKey(pc, 'k');
  EXPECT_EQ(pcCheckInput(pc, &m), 1);
  EXPECT_EQ(pcKeyRead(pc) & 0xFF, 'k');
}

TEST(Headless, PausesPassWithTimeAndReadsPassThem) {
  Pc pc;
  headlessStart(pc);
  headlessPushPause(pc, 2);
  headlessPushKey(pc, 'x');
  EXPECT_EQ(pcKeyWaiting(pc), 0);
  uint32_t t0 = pcTicks(pc);
  EXPECT_EQ(pcKeyRead(pc) & 0xFF, 'x');  // the read waits the pause out
  EXPECT_GE(pcTicks(pc) - t0, 2u);
  headlessAdvanceTicks(pc, 18);
  EXPECT_GE(pcTicks(pc) - t0, 20u);
}

TEST(Headless, EveryPressAndReleaseIsSeenAtItsPosition) {
  Pc pc;
  headlessStart(pc);
  headlessPushKey(pc, 'k');
  headlessPushMouse(pc, 3, 4, 1);
  headlessPushMouse(pc, 7, 4, 1);
  headlessPushMouse(pc, 7, 4, 0);
  PcMouState s = pcMouGetState(pc);
  EXPECT_EQ(s.buttons, 0) << "the key typed before the press comes first";
  EXPECT_EQ(pcKeyRead(pc) & 0xFF, 'k');
  s = pcMouGetState(pc);
  EXPECT_EQ(s.buttons, 1);
  EXPECT_EQ(s.x, 3 * 8);
  s = pcMouGetState(pc);  // the move and the release at the new place
  EXPECT_EQ(s.buttons, 0);
  EXPECT_EQ(s.x, 7 * 8);
  EXPECT_EQ(headlessPending(pc), 0);
}

TEST(Headless, AClickBehindAKeyInTheBufferWaitsUntilTheKeyIsRead) {
  Pc pc;
  headlessStart(pc);
  headlessPushKey(pc, 'k');
  headlessPushClick(pc, 3, 4);
  EXPECT_EQ(pcKeyWaiting(pc), 1);  // the key is in the buffer, the click behind it
  EXPECT_EQ(pcMouGetState(pc).buttons, 0) << "the key typed before the press comes first";
  EXPECT_EQ(pcKeyRead(pc) & 0xFF, 'k');
  PcMouState s = pcMouGetState(pc);
  EXPECT_EQ(s.buttons, 1);
  EXPECT_EQ(s.x, 3 * 8);
  EXPECT_EQ(s.y, 4 * 8);
  EXPECT_EQ(pcMouGetState(pc).buttons, 0);
  EXPECT_EQ(headlessPending(pc), 0);
  EXPECT_EQ(headlessExhaustedReads(pc), 0);
}

TEST(Headless, AKeyReadPassesClicksNobodyLooksAt) {
  Pc pc;
  headlessStart(pc);
  headlessPushClick(pc, 1, 1);
  headlessPushKey(pc, 'z');
  EXPECT_EQ(pcKeyRead(pc) & 0xFF, 'z');
  EXPECT_EQ(headlessExhaustedReads(pc), 0);
}

TEST(Headless, AKeyReadLetsGoOfAHeldButton) {
  Pc pc;
  headlessStart(pc);
  headlessPushMouse(pc, 1, 1, 1);  // a press whose release is lost
  headlessPushKey(pc, 'z');
  EXPECT_EQ(pcMouGetState(pc).buttons, 1);
  EXPECT_EQ(pcKeyRead(pc) & 0xFF, 'z');
  EXPECT_EQ(pcMouGetState(pc).buttons, 0);
  headlessPushMouse(pc, 2, 1, 1);  // a report of the button held presses it again
  PcMouState s = pcMouGetState(pc);
  EXPECT_EQ(s.buttons, 1);
  EXPECT_EQ(s.x, 16);
  EXPECT_EQ(headlessExhaustedReads(pc), 0);
}

TEST(Headless, ThePointerIsDrawnIntoVideoMemory) {
  Pc pc;
  headlessStart(pc);
  pcVideoMemory(pc)[2 * 80 + 3] = 0x1F41;
  pcMouSetTextPointer(pc, 0xFF00, 0x7700);  // blank cell, colours inverted
  pcMouSetPos(pc, 3 * 8, 2 * 8);
  EXPECT_EQ(headlessCell(pc, 2, 3), 0x1F41) << "hidden after reset";
  pcMouShow(pc);
  EXPECT_EQ(headlessCell(pc, 2, 3), 0x6800);
  pcMouHide(pc);
  pcMouHide(pc);
  pcMouShow(pc);
  EXPECT_EQ(headlessCell(pc, 2, 3), 0x1F41) << "shows only after as many shows as hides";
  pcMouShow(pc);
  pcMouSetTextPointer(pc, 0xFFFF, 0x7700);  // the character stays, colours inverted
  EXPECT_EQ(headlessCell(pc, 2, 3), 0x6841);
  headlessPushMouse(pc, 10, 10, 0);
  pcMouGetState(pc);
  EXPECT_EQ(headlessCell(pc, 2, 3), 0x1F41);
  EXPECT_EQ(headlessCell(pc, 10, 10), 0x7020 ^ 0x0000 ^ 0x0700 ^ 0x0700);  // 07h inverted is 70h
}

TEST(Headless, MouseLimitsClampThePointer) {
  Pc pc;
  headlessStart(pc);
  pcMouSetXLimits(pc, 10 * 8, 20 * 8 + 7);
  pcMouSetYLimits(pc, 2 * 8, 5 * 8 + 7);
  headlessPushMouse(pc, 70, 20, 0);
  PcMouState s = pcMouGetState(pc);
  EXPECT_EQ(s.x, 20 * 8 + 7);
  EXPECT_EQ(s.y, 5 * 8 + 7);
  pcMouSetPos(pc, 0, 0);
  s = pcMouGetState(pc);
  EXPECT_EQ(s.x, 10 * 8);
  EXPECT_EQ(s.y, 2 * 8);
}

TEST(Headless, AResizeChangesTheScreenAndCanArriveAsAKey) {
  Pc pc;
  headlessStart(pc);
  pcVideoMemory(pc)[0] = 0x1F41;
  headlessResize(pc, 30, 100);
  EXPECT_EQ(pcVideoRows(pc), 30);
  EXPECT_EQ(pcVideoCols(pc), 100);
  EXPECT_EQ(pcVideoInfo(pc).rows, 30);
  EXPECT_EQ(headlessCell(pc, 0, 0), 0x1F41);
  EXPECT_EQ(pcTakeResize(pc), 1);
  EXPECT_EQ(pcTakeResize(pc), 0);
  EXPECT_EQ(pcKeyWaiting(pc), 0);
  pcSetResizeKey(pc, 1);
  headlessResize(pc, 40, 120);
  EXPECT_EQ(pcKeyRead(pc), pcResizeKeyWord);
  headlessStart(pc, 25, 80, 1);  // monochrome: always 80 x 25
  headlessResize(pc, 40, 120);
  EXPECT_EQ(pcVideoRows(pc), 25);
}

// Cells a smaller screen cut off come back when it grows again before the
// resize is taken; once it is taken (the screen drawn anew), they are gone.
TEST(Headless, CellsCutOffBySmallerScreenComeBackUntilTheResizeIsTaken) {
  Pc pc;
  headlessStart(pc);
  pcVideoMemory(pc)[0] = 0x1F41;            // row 0, column 0
  pcVideoMemory(pc)[24 * 80 + 79] = 0x1F42;  // the last cell
  pcVideoMemory(pc)[5 * 80 + 60] = 0x1F43;   // row 5, column 60
  headlessResize(pc, 12, 40);
  pcVideoMemory(pc)[0] = 0x1F44;  // drawn on the small screen
  headlessResize(pc, 20, 100);
  EXPECT_EQ(headlessCell(pc, 5, 60), 0x1F43);
  EXPECT_EQ(headlessCell(pc, 19, 79), 0x0720);
  headlessResize(pc, 25, 80);
  EXPECT_EQ(headlessCell(pc, 0, 0), 0x1F44);
  EXPECT_EQ(headlessCell(pc, 24, 79), 0x1F42);
  EXPECT_EQ(headlessCell(pc, 5, 60), 0x1F43);
  EXPECT_EQ(pcTakeResize(pc), 1);
  headlessResize(pc, 12, 40);
  headlessResize(pc, 25, 80);
  EXPECT_EQ(headlessCell(pc, 0, 0), 0x1F44);
  EXPECT_EQ(headlessCell(pc, 5, 60), 0x1F43);  // kept again from the screen taken
  EXPECT_EQ(pcTakeResize(pc), 1);
  headlessResize(pc, 12, 40);
  EXPECT_EQ(pcTakeResize(pc), 1);  // drawn anew at 12 x 40
  headlessResize(pc, 25, 80);
  EXPECT_EQ(headlessCell(pc, 5, 60), 0x0720);
  EXPECT_EQ(headlessCell(pc, 24, 79), 0x0720);
}

TEST(Headless, BellsAndModesAreRecorded) {
  Pc pc;
  headlessStart(pc);
  pcBell(pc);
  pcBell(pc);
  EXPECT_EQ(headlessBellCount(pc), 2);
  pcSelectScanLines(pc, 2);
  pcSetMode(pc, 3);
  pcLoadRomFont(pc, 0x14);
  EXPECT_EQ(headlessBiosLog(pc), "scanlines 2\nmode 3\nfont 14\n");
}

TEST(Headless, ATimedWaitEndsAtItsDeadlineOrAtInput) {
  Pc pc;
  headlessStart(pc);
  constexpr uint64_t kTick = 54925439;
  // Nothing in the script: the clock moves to the deadline, and that is no
  // endless wait.
  uint64_t t0 = pcNowNs(pc);
  EXPECT_EQ(pcWaitInputUntil(pc, t0 + 3 * kTick), 0);
  EXPECT_GE(pcNowNs(pc), t0 + 3 * kTick);
  EXPECT_EQ(headlessExhaustedReads(pc), 0);
  // A key after a pause shorter than the wait ends it there.
  headlessPushPause(pc, 2);
  headlessPushKey(pc, 'k');
  t0 = pcNowNs(pc);
  EXPECT_EQ(pcWaitInputUntil(pc, t0 + 10 * kTick), 1);
  EXPECT_LT(pcNowNs(pc), t0 + 3 * kTick);
  EXPECT_EQ(pcKeyWaiting(pc), 1);
  EXPECT_EQ(pcWaitInputUntil(pc, pcNowNs(pc) + kTick), 1) << "a waiting key ends it at once";
  EXPECT_EQ(pcKeyRead(pc) & 0xFF, 'k');
  // A pause longer than the wait: the wait ends inside it, the key comes later.
  headlessPushPause(pc, 5);
  headlessPushKey(pc, 'z');
  t0 = pcNowNs(pc);
  EXPECT_EQ(pcWaitInputUntil(pc, t0 + 2 * kTick), 0);
  EXPECT_EQ(pcKeyWaiting(pc), 0);
  EXPECT_EQ(pcKeyRead(pc) & 0xFF, 'z');
  EXPECT_GE(pcNowNs(pc), t0 + 5 * kTick);
  EXPECT_EQ(headlessExhaustedReads(pc), 0);
}

TEST(Headless, TheClockIsNoLookButTicksAre) {
  Pc pc;
  headlessStart(pc);
  const uint64_t t0 = pcNowNs(pc);
  EXPECT_EQ(pcNowNs(pc), t0);
  headlessSetLookCost(pc, 54925439);  // a tick a look
  EXPECT_EQ(pcTicks(pc), 1u);
  EXPECT_EQ(pcNowNs(pc), t0 + 54925439);
}

TEST(Headless, TwoMachinesAreApart) {
  Pc a;
  Pc b;
  headlessStart(a, 25, 80);
  headlessStart(b, 30, 100);
  headlessPushKey(a, 'a');
  pcVideoMemory(b)[0] = 0x1F42;
  EXPECT_EQ(pcKeyWaiting(b), 0);
  EXPECT_EQ(pcKeyRead(a) & 0xFF, 'a');
  EXPECT_EQ(headlessCell(a, 0, 0), 0x0720);
  EXPECT_EQ(headlessCell(b, 0, 0), 0x1F42);
  EXPECT_EQ(pcVideoCols(a), 80);
  EXPECT_EQ(pcVideoCols(b), 100);
  headlessAdvanceTicks(a, 5);
  EXPECT_EQ(pcTicks(b), 0u);
  EXPECT_EQ(headlessExhaustedReads(a) + headlessExhaustedReads(b), 0);
}

}  // namespace
