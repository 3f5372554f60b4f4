// The keyboard as key codes, the mouse in text cells, and the timed waits,
// on the headless machine.
#include "ui/kbd.h"
#include "ui/mou.h"
#include "ui/tmr.h"

#include <gtest/gtest.h>

#include "platform/pc.h"
#include "support/headless_screen.h"
#include "ui/kbdkeys.h"
#include "ui/vid.h"

namespace {

TEST(Kbd, ReadGivesCharactersAndNegatedScanCodes) {
  HeadlessScreen screen;
  struct Case {
    uint16_t word;
    int code;
  } cases[] = {
      {0x3B00, keyF1},  {0x4400, keyF10}, {0x5400, keyShiftF1}, {0x5E00, keyCtrlF1},
      {0x48E0, keyUp},  {0x50E0, keyDown}, {0x4BE0, keyLeft},   {0x4DE0, keyRight},  // grey arrows
      {0x4800, keyUp},  {0x1E00, keyAlt('a')}, {0x7800, keyAlt1}, {0x8100, keyAlt0},
      {0x1C0D, 13},     {0x011B, 27},     {0x0E08, 8},          {0x1E61, 'a'},
      {0x00E0, 0xE0},   {0x0000, 0},      {0x3920, ' '},        {0x2E03, 3},
  };
  for (const Case& c : cases) headlessPushBiosWord(screen.ui.pc, c.word);
  for (const Case& c : cases) EXPECT_EQ(kbdRead(screen.ui), c.code) << std::hex << c.word;
  EXPECT_EQ(headlessExhaustedReads(screen.ui.pc), 0);
}

TEST(Kbd, PeekLeavesTheKeyAndIsNeverZeroWhileOneWaits) {
  HeadlessScreen screen;
  EXPECT_EQ(kbdPeek(screen.ui), 0);
  EXPECT_EQ(kbdWaiting(screen.ui), 0);
  headlessPushBiosWord(screen.ui.pc, 0x0000);  // Ctrl+Break
  headlessPushBiosWord(screen.ui.pc, 0x3B00);
  headlessPushBiosWord(screen.ui.pc, 0x1E61);
  headlessPushBiosWord(screen.ui.pc, 0xE00D);  // keypad Enter
  EXPECT_EQ(kbdWaiting(screen.ui), 1);
  EXPECT_EQ(kbdPeek(screen.ui), 3);  // peeked once more below: the key stays
  struct Step {
    int peek;
    int read;
  } steps[] = {{3, 0}, {-59, -59}, {0x1E61, 'a'}, {0xE00D, 13}};
  for (const Step& st : steps) {
    EXPECT_EQ(kbdPeek(screen.ui), st.peek);
    EXPECT_EQ(kbdRead(screen.ui), st.read);
  }
  EXPECT_EQ(kbdWaiting(screen.ui), 0);
}

TEST(Kbd, WaitKeyOrClick) {
  HeadlessScreen screen;
  screen.key('q');
  EXPECT_EQ(kbdWaitKeyOrClick(screen.ui), 'q');  // no mouse: the keyboard alone
  mouInit(screen.ui);
  screen.mouse(4, 4, 0);
  screen.mouse(4, 4, 2);
  screen.mouse(9, 9, 2);
  screen.mouse(9, 9, 0);
  screen.key('k');
  EXPECT_EQ(kbdWaitKeyOrClick(screen.ui), 0);
  EXPECT_EQ(mouButtons(screen.ui), 0) << "returns after the release";
  EXPECT_EQ(kbdWaitKeyOrClick(screen.ui), 'k');
  EXPECT_EQ(headlessExhaustedReads(screen.ui.pc), 0);
  // Nothing more comes: the wait ends with Esc instead of hanging.
  EXPECT_EQ(kbdWaitKeyOrClick(screen.ui), 27);
  EXPECT_EQ(headlessExhaustedReads(screen.ui.pc), 1);
}

TEST(Kbd, AClickBehindAnUnreadKeyIsSeenAfterIt) {
  HeadlessScreen screen;
  mouInit(screen.ui);
  screen.key('k');
  screen.mouse(6, 3, 1);
  screen.mouse(6, 3, 0);
  // A look at the keyboard (a delay, a redraw) has put the key into the
  // buffer; then a wait looks at the mouse first, as the zone waits do.
  ASSERT_EQ(kbdWaiting(screen.ui), 1);
  mouPoll(screen.ui);
  EXPECT_EQ(mouButtons(screen.ui), 0) << "the press waits behind the key";
  EXPECT_NE(kbdPeek(screen.ui), 0);
  EXPECT_EQ(kbdRead(screen.ui), 'k');
  mouPoll(screen.ui);
  EXPECT_EQ(mouButtons(screen.ui), 1) << "the click is not lost to the key read";
  EXPECT_EQ(mouCol(screen.ui), 6);
  EXPECT_EQ(mouRow(screen.ui), 3);
  mouWaitRelease(screen.ui);
  EXPECT_EQ(mouButtons(screen.ui), 0);
  EXPECT_EQ(headlessExhaustedReads(screen.ui.pc), 0);
}

TEST(Kbd, ResizeKeyOnlyWhenAskedFor) {
  HeadlessScreen screen;
  headlessResize(screen.ui.pc, 30, 90);
  screen.key('a');
  EXPECT_EQ(kbdRead(screen.ui), 'a');
  kbdSetResizeKey(screen.ui, 1);
  headlessResize(screen.ui.pc, 31, 90);
  EXPECT_EQ(kbdRead(screen.ui), keyResize);
  EXPECT_EQ(vidTakeResize(screen.ui), 1);
  kbdSetResizeKey(screen.ui, 0);
}

TEST(Mou, DetectAndInitFollowTheDriver) {
  HeadlessScreen screen;
  headlessSetMouse(screen.ui.pc, 0);
  EXPECT_EQ(mouDetect(screen.ui), 0);
  mouInit(screen.ui);
  EXPECT_EQ(mouPresent(screen.ui), 0);
  mouShow(screen.ui);  // absent: nothing reaches the driver
  mouSetPos(screen.ui, 3, 3);
  mouPoll(screen.ui);
  EXPECT_EQ(mouCol(screen.ui), 0);
  headlessSetMouse(screen.ui.pc, 1);
  EXPECT_EQ(mouDetect(screen.ui), 1);
  mouInit(screen.ui);
  EXPECT_EQ(mouPresent(screen.ui), 1);
  EXPECT_EQ(mouDetect(screen.ui), 1);
  mouPoll(screen.ui);
  EXPECT_EQ(mouCol(screen.ui), 40);  // the driver centres the pointer
  EXPECT_EQ(mouRow(screen.ui), 12);
  mouSetPresent(screen.ui, 0);
  EXPECT_EQ(mouPresent(screen.ui), 0);
}

TEST(Mou, PollGivesCellsAndButtons) {
  HeadlessScreen screen;
  mouInit(screen.ui);
  screen.mouse(17, 6, 5);
  mouPoll(screen.ui);
  EXPECT_EQ(mouCol(screen.ui), 17);
  EXPECT_EQ(mouRow(screen.ui), 6);
  EXPECT_EQ(mouButtons(screen.ui), 5);
  mouSetPos(screen.ui, 70, 20);
  mouPoll(screen.ui);
  EXPECT_EQ(mouCol(screen.ui), 70);
  EXPECT_EQ(mouRow(screen.ui), 20);
}

TEST(Mou, LimitsReachTheDriverOnlyWhenTheyChange) {
  HeadlessScreen screen;
  mouInit(screen.ui);
  mouSetLimits(screen.ui, 0, 79, 0, 24);  // the first call always reaches the driver
  pcMouSetXLimits(screen.ui.pc, 0, 8 * 5 + 7);
  mouSetLimits(screen.ui, 0, 79, 0, 24);  // the same values: not sent again
  screen.mouse(60, 3, 0);
  mouPoll(screen.ui);
  EXPECT_EQ(mouCol(screen.ui), 5);
  mouSetLimits(screen.ui, 10, 20, 2, 4);
  screen.mouse(60, 23, 0);
  mouPoll(screen.ui);
  EXPECT_EQ(mouCol(screen.ui), 20);
  EXPECT_EQ(mouRow(screen.ui), 4);
  screen.mouse(0, 0, 0);
  mouPoll(screen.ui);
  EXPECT_EQ(mouCol(screen.ui), 10);
  EXPECT_EQ(mouRow(screen.ui), 2);
}

TEST(Mou, PointerCharacterAndHideShow) {
  HeadlessScreen screen;
  vidPutStr(screen.ui, "abc", 3, 3, 0x1F);
  mouInit(screen.ui);
  mouSetPos(screen.ui, 4, 3);
  mouShow(screen.ui);
  EXPECT_EQ(headlessCell(screen.ui.pc, 3, 4), 0x6800);  // blank cell, colours inverted
  mouSetPtrChr(screen.ui, 0x18);
  EXPECT_EQ(mouPtrChr(screen.ui), 0x18);
  EXPECT_EQ(headlessCell(screen.ui.pc, 3, 4), 0x6818);  // the arrow character shown
  mouSetPtrChr(screen.ui, 0);
  EXPECT_EQ(headlessCell(screen.ui.pc, 3, 4), 0x6862);  // the character stays, colours inverted
  mouHide(screen.ui);
  mouHide(screen.ui);
  mouShow(screen.ui);
  EXPECT_EQ(headlessCell(screen.ui.pc, 3, 4), 0x1F62);
  mouShow(screen.ui);
  EXPECT_EQ(headlessCell(screen.ui.pc, 3, 4), 0x6862);
  mouReset(screen.ui);
  EXPECT_EQ(headlessCell(screen.ui.pc, 3, 4), 0x1F62) << "after a reset the pointer is hidden";
}

TEST(Mou, WaitReleaseReturnsWhenAllButtonsAreUp) {
  HeadlessScreen screen;
  mouInit(screen.ui);
  screen.mouse(1, 1, 1);
  screen.mouse(2, 1, 3);
  screen.mouse(3, 1, 2);
  screen.mouse(3, 1, 0);
  screen.key('x');
  mouWaitRelease(screen.ui);
  EXPECT_EQ(mouButtons(screen.ui), 0);
  EXPECT_EQ(mouCol(screen.ui), 3);
  EXPECT_EQ(kbdRead(screen.ui), 'x');
  EXPECT_EQ(headlessExhaustedReads(screen.ui.pc), 0);
}

TEST(Tmr, TicksComeFromTheTimer) {
  HeadlessScreen screen;
  uint32_t t = tmrTicks(screen.ui);
  headlessAdvanceTicks(screen.ui.pc, 18);
  EXPECT_EQ(tmrTicks(screen.ui) - t, 18u);
}

// Headless, every look costs the same virtual time, and the measuring loop
// reads the timer once for every keyboard check it counts: a counted check
// is two looks, as on the PC where both are memory reads.
TEST(Tmr, CalibrationKeepsTheSmallestOfFiveAndAtMost1000) {
  {
    HeadlessScreen screen;
    headlessSetLookCost(screen.ui.pc, 10000);  // 10 us a look: a tick is 5492 looks
    EXPECT_EQ(tmrPollsPerMs(screen.ui), 5492 / 2 / 55);
  }
  {
    HeadlessScreen screen;
    headlessSetLookCost(screen.ui.pc, 100);  // very fast looks: capped
    tmrCalibrate(screen.ui);
    EXPECT_EQ(tmrPollsPerMs(screen.ui), 1000);
  }
}

TEST(Tmr, DelayTakesAboutItsTimeAndEndsAtAKey) {
  HeadlessScreen screen;
  headlessSetLookCost(screen.ui.pc, 10000);
  tmrCalibrate(screen.ui);
  uint32_t t = tmrTicks(screen.ui);
  tmrDelay(screen.ui, 1100);  // half a millisecond a count here (see above): ten ticks
  uint32_t passed = tmrTicks(screen.ui) - t;
  EXPECT_GE(passed, 9u);
  EXPECT_LE(passed, 11u);

  screen.key('k');
  t = tmrTicks(screen.ui);
  tmrDelay(screen.ui, 1500);
  EXPECT_LE(tmrTicks(screen.ui) - t, 1u) << "a waiting key ends the delay at once";
  EXPECT_EQ(kbdPeek(screen.ui), 0x256B) << "and stays in the buffer";

  // A key that comes during the delay ends it there.
  kbdRead(screen.ui);
  screen.pause(3);
  screen.key('z');
  t = tmrTicks(screen.ui);
  tmrDelay(screen.ui, 1500);
  EXPECT_LE(tmrTicks(screen.ui) - t, 4u);
  EXPECT_EQ(kbdRead(screen.ui), 'z');
  EXPECT_EQ(headlessExhaustedReads(screen.ui.pc), 0);
}


// The calibration times a few checks on the machine's clock instead of
// counting them for a whole tick: it gives the same count as counting would,
// and the clock moves by less than a tick (counting took five or more).
TEST(Tmr, CalibratingRunsNoTickLongLoop) {
  HeadlessScreen screen;
  headlessSetLookCost(screen.ui.pc, 10000);
  const uint64_t before = pcNowNs(screen.ui.pc);
  tmrCalibrate(screen.ui);
  EXPECT_EQ(tmrPollsPerMs(screen.ui), 5492 / 2 / 55);
  EXPECT_LT(pcNowNs(screen.ui.pc) - before, 54925439u) << "less than one tick";
}
}  // namespace
