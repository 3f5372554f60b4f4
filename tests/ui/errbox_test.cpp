// The disk-error question, the internal-error box and the unimplemented
// feature box on the headless screen, with disk faults injected into the DOS
// services.
#include "ui/errbox.h"
#include "config/settings.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "support/headless_screen.h"
#include "dlg_testutil.h"
#include "dos/crit.h"
#include "dos/dos.h"
#include "dos/fault.h"
#include "dos/heap.h"
#include "dos/report.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "ui/dlg.h"
#include "ui/win.h"

namespace {

struct ErrBoxTest : ::testing::Test {
  HeadlessScreen screen;
  Config config;  // the configuration whose save messages the boxes show
  DosFaultScope faults;
  // One file per test: CTest runs the tests of this fixture side by side.
  std::string file = ::testing::TempDir() + "errbox_test_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";

  ErrBoxTest() {
    heapInitDefault(screen.ui.heap);
    dlgResetModule(screen.ui);
    winSetSettings(screen.ui, nullptr);
    winSettings(screen.ui).colors[clrCursor] = 0x3F;
    std::ofstream(file) << "0123456789";
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c) vidPutChar(screen.ui, 'a' + (r * 3 + c) % 26, r, c, 0x1E);
  }
  ~ErrBoxTest() override {
    dlgRemoveReports(screen.ui, config);
    critClear();
    heapReset(screen.ui.heap);
    std::remove(file.c_str());
  }
};

TEST_F(ErrBoxTest, DiskErrorQuestionIsTheSmallErrorBox) {
  const std::string before = screen.chars();
  ASSERT_EQ(dlgDiskErrorOpen(screen.ui), 1);
  // 36 x 6 centred: columns 21..57, rows 9..15; lines 33 wide from column 23.
  EXPECT_TRUE(boxIs(dlgBox(screen.ui), 21, 9, 57, 15));
  EXPECT_EQ(screen.row(9, 21, 57), "┌" + repeat("─", 13) + "┤Error├" + repeat("─", 15) + "┐");
  EXPECT_EQ(screen.row(11, 23, 55), "* Problem with disk or printer * ");
  EXPECT_EQ(screen.row(13, 23, 55), "Retry or Cancel?  (press R or C) ");
  EXPECT_EQ(screen.attrRow(13, 21, 57), repeat("3F", 37));
  EXPECT_EQ(zoneCount(dlgTable(screen.ui)), 0);  // no button
  dlgClose(screen.ui);
  EXPECT_EQ(screen.chars(), before);
}

TEST_F(ErrBoxTest, RetryOrCancelDecidesTheFailedOpen) {
  dlgInstallReports(screen.ui, config);
  struct Case {
    const char* name;
    const char* keys;
    int faults;  // failing calls before the drive is ready
    bool opened;
    int calls;   // open calls made, retries included
    int bells;   // the question's beep, one more for every other key
  };
  const Case cases[] = {
      {"r retries", "r", 1, true, 2, 1},
      {"R retries", "R", 1, true, 2, 1},
      {"c cancels", "c", 1, false, 1, 1},
      {"C cancels", "C", 1, false, 1, 1},
      {"other keys beep and are ignored", "x5 r", 1, true, 2, 4},
      {"asked again after each retry", "rr", 2, true, 3, 2},
      {"retry, then cancel", "rc", 5, false, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dosFaultClear();
    const std::string before = screen.chars();
    const int bells = screen.bells();
    dosFaultInject(DosOp::Open, ENXIO, c.faults);  // drive not ready
    screen.keys(c.keys);
    const int h = dosOpen(file.c_str(), 0);
    EXPECT_EQ(h >= 0, c.opened);
    if (h >= 0) {
      EXPECT_EQ(critCode(), 0);
      dosClose(h);
    } else {
      EXPECT_NE(critCode(), 0);
    }
    EXPECT_EQ(dosFaultCalls(DosOp::Open), c.calls);
    EXPECT_EQ(screen.bells() - bells, c.bells);
    EXPECT_EQ(headlessPending(screen.ui.pc), 0);
    EXPECT_EQ(dlgIsOpen(screen.ui), 0);
    EXPECT_EQ(screen.chars(), before);  // the screen under the box is back
  }
  EXPECT_EQ(headlessExhaustedReads(screen.ui.pc), 0);
}

TEST_F(ErrBoxTest, TheQuestionBeepsOnceWhenErrorBeepsAreOff) {
  dlgInstallReports(screen.ui, config);
  sndSetBeepDisable(screen.ui, 1);
  const int bells = screen.bells();
  dosFaultInject(DosOp::Open, EIO, 1);
  screen.keys("xr");
  const int h = dosOpen(file.c_str(), 0);
  ASSERT_GE(h, 0);
  dosClose(h);
  EXPECT_EQ(screen.bells() - bells, 1);
}

TEST_F(ErrBoxTest, WithoutMemoryForTheBoxTheKeysStillDecide) {
  dlgInstallReports(screen.ui, config);
  alignas(4) static unsigned char tiny[64];
  heapInit(screen.ui.heap, tiny, tiny + sizeof tiny);
  const std::string before = screen.chars();
  dosFaultInject(DosOp::Open, ENXIO, 1);
  screen.keys("c");
  EXPECT_EQ(dosOpen(file.c_str(), 0), -1);
  EXPECT_EQ(screen.chars(), before);
  EXPECT_EQ(headlessPending(screen.ui.pc), 0);
  EXPECT_EQ(dlgIsOpen(screen.ui), 0);
}

TEST_F(ErrBoxTest, InternalErrorBoxIsBlackOnGreyAndGivesTheColourBack) {
  ASSERT_EQ(errorBoxOpen(screen.ui, kHeapErrorText), 1);
  // 60 x 6 centred: columns 9..69, rows 9..15; lines 57 wide from column 11.
  const VidRect box = dlgBox(screen.ui);
  EXPECT_EQ(box.left, 9);
  EXPECT_EQ(box.right, 69);
  EXPECT_EQ(screen.row(9, 9, 69), "┌" + repeat("─", 19) + "┤* Internal Error *├" + repeat("─", 20) + "┐");
  EXPECT_EQ(screen.row(11, 11, 67), "   Internal memory error. Please exit and start again.   ");
  EXPECT_EQ(screen.row(12, 11, 67), repeat("─", 57));
  EXPECT_EQ(screen.row(13, 11, 67), std::string(20, ' ') + "Press any key..." + std::string(21, ' '));
  EXPECT_EQ(screen.attrRow(11, 9, 69), repeat("70", 61));
  EXPECT_EQ(winSettings(screen.ui).colors[clrCursor], 0x3F);
  dlgClose(screen.ui);
}

TEST_F(ErrBoxTest, BoxesWaitForAKeyOrAClick) {
  const std::string before = screen.chars();
  mouSetPresent(screen.ui, 1);
  struct Case {
    const char* name;
    void (*show)(Ui&);
  };
  const Case boxes[] = {
      {"internal error", [](Ui& ui) { errorBox(ui, "Err 5 in hypertext Viewer."); }},
      {"unimplemented feature", [](Ui& ui) { unimplementedBox(ui); }},
  };
  for (const Case& b : boxes) {
    SCOPED_TRACE(b.name);
    screen.key('q');
    b.show(screen.ui);
    EXPECT_EQ(headlessPending(screen.ui.pc), 0);
    EXPECT_EQ(screen.chars(), before);
    screen.click(3, 3);
    b.show(screen.ui);
    EXPECT_EQ(headlessPending(screen.ui.pc), 0);
    EXPECT_EQ(screen.chars(), before);
  }
  EXPECT_EQ(headlessExhaustedReads(screen.ui.pc), 0);
}

TEST_F(ErrBoxTest, UnimplementedFeatureBox) {
  ASSERT_EQ(unimplementedBoxOpen(screen.ui), 1);
  // 40 x 4 centred: columns 19..59, rows 10..14; lines 37 wide from column 21.
  const VidRect box = dlgBox(screen.ui);
  EXPECT_EQ(box.left, 19);
  EXPECT_EQ(box.top, 10);
  // An empty title leaves the top line plain.
  EXPECT_EQ(screen.row(10, 19, 59), "┌" + repeat("─", 39) + "┐");
  EXPECT_EQ(screen.row(11, 21, 57), std::string(8, ' ') + "Unimplemented Feature" + std::string(8, ' '));
  EXPECT_EQ(screen.row(12, 21, 57), repeat("─", 37));
  EXPECT_EQ(screen.row(13, 21, 57), std::string(10, ' ') + "Press any key..." + std::string(11, ' '));
  dlgClose(screen.ui);
}

TEST_F(ErrBoxTest, HeapReportsReachTheInternalErrorBox) {
  dlgInstallReports(screen.ui, config);
  const std::string before = screen.chars();
  // An allocation larger than the heap: the report opens the box, which
  // waits for the key.
  screen.key('q');
  EXPECT_EQ(heapAlloc(screen.ui.heap, kHeapSize * 2), nullptr);
  EXPECT_EQ(headlessPending(screen.ui.pc), 0);
  EXPECT_EQ(screen.chars(), before);

  // With the heap used up the box itself cannot open: a beep, no box, no
  // wait, and no report about the report.
  alignas(4) static unsigned char tiny[64];
  heapInit(screen.ui.heap, tiny, tiny + sizeof tiny);
  const int bells = screen.bells();
  screen.key('q');
  EXPECT_EQ(heapAlloc(screen.ui.heap, 200), nullptr);
  EXPECT_EQ(screen.bells() - bells, 1);
  EXPECT_EQ(headlessPending(screen.ui.pc), 1);  // the key is still there
  EXPECT_EQ(screen.chars(), before);

  // Taken out again, reports go back to the standard error handle.
  dlgRemoveReports(screen.ui, config);
  EXPECT_FALSE(critInstalled());
}

TEST_F(ErrBoxTest, SaveMessagesWaitForOneAnswer) {
  dlgInstallReports(screen.ui, config);
  // The reporter the configuration's save now calls.
  void* const context = config.reporterContext;
  const CfgSaveReporter show = cfgSetSaveReporter(config, nullptr);
  cfgSetSaveReporter(config, show, context);
  ASSERT_NE(show, nullptr);
  const std::string before = screen.chars();
  screen.key(13);
  show(context, CfgSaveMsg::saved, "Configuration saved.", 35);
  EXPECT_EQ(headlessPending(screen.ui.pc), 0);
  EXPECT_EQ(screen.chars(), before);
  // A click on " [OK] " answers too (40 x 4 centred: columns 19..59, the
  // button on row 13 from column 19 + (40 - 6) / 2 = 36).
  mouSetPresent(screen.ui, 1);
  screen.click(37, 13);
  show(context, CfgSaveMsg::cannotOpen, "Unable to open configuration file.", 40);
  EXPECT_EQ(headlessPending(screen.ui.pc), 0);
  EXPECT_EQ(screen.chars(), before);
  EXPECT_EQ(headlessExhaustedReads(screen.ui.pc), 0);
}

}  // namespace

namespace {

TEST_F(ErrBoxTest, WhileTheScreenIsHeldReportsGoToTheBoxEvenAfterAViewerRun) {
  dlgHoldScreenReports(screen.ui);
  // A run of the viewer installs its hooks and takes them out again; the
  // screen is still the viewer's, so the report must stay with the box.
  dlgInstallReports(screen.ui, config);
  dlgRemoveReports(screen.ui, config);
  EXPECT_NE(screen.ui.heap.reporter.hook, nullptr);
  const std::string before = screen.chars();
  headlessPushKey(screen.ui.pc, 'x');
  reportInternalError(screen.ui.heap.reporter, "held report");
  EXPECT_EQ(headlessPending(screen.ui.pc), 0);  // the box took the key that closes it
  EXPECT_EQ(screen.chars(), before);            // and is gone again
  // Once the screen is given back the report goes to standard error again.
  dlgReleaseScreenReports(screen.ui);
  EXPECT_EQ(screen.ui.heap.reporter.hook, nullptr);
}

}  // namespace

namespace {

// One session's toolkit and configuration, each with a screen of its own.
struct OneSession {
  HeadlessScreen screen;
  Config config;
  OneSession() {
    heapInitDefault(screen.ui.heap);
    dlgResetModule(screen.ui);
    winSetSettings(screen.ui, nullptr);
  }
};

// What one session saw of a device failure of its own: a write to a printer
// that is not ready, answered Cancel on its screen.
struct FailureSeen {
  int written = 0;
  bool codeSet = false;
  int bells = 0;  // the questions' beeps on this session's screen
};

FailureSeen failOnPrinter(OneSession& s) {
  static const std::vector<std::string> missing{"/nonexistent/print-command"};
  FailureSeen seen;
  const int bells = s.screen.bells();
  const int h = dosOpen("PRN", 1, missing);
  if (h < 0) return seen;
  seen.written = dosWrite(h, "x", 1);
  seen.codeSet = critCode() != 0;
  dosClose(h);
  seen.bells = s.screen.bells() - bells;
  return seen;
}

// Two sessions of one process, each run on a thread of its own: a device
// failure one of them meets is asked on its own screen (the question beeps
// there), although the other installed its reports after it. The steps take
// turns, never at once.
TEST(ErrBoxSessions, EachSessionAnswersItsOwnDeviceFailures) {
  auto first = std::make_unique<OneSession>();
  auto second = std::make_unique<OneSession>();
  // Cancel, as often as a failure could be asked on either screen.
  first->screen.keys("cccc");
  second->screen.keys("cccc");
  dlgInstallReports(first->screen.ui, first->config);

  std::binary_semaphore secondInstalled{0}, firstDone{0};
  FailureSeen secondSaw;
  bool secondStillInstalled = false;
  std::thread other([&] {
    dlgInstallReports(second->screen.ui, second->config);
    secondInstalled.release();
    firstDone.acquire();
    secondSaw = failOnPrinter(*second);
    dlgRemoveReports(second->screen.ui, second->config);
    secondStillInstalled = critInstalled();
  });

  secondInstalled.acquire();
  const int secondBells = second->screen.bells();
  const FailureSeen firstSaw = failOnPrinter(*first);
  const int secondBellsMeanwhile = second->screen.bells() - secondBells;
  firstDone.release();
  other.join();

  EXPECT_EQ(firstSaw.written, -1);
  EXPECT_TRUE(firstSaw.codeSet);
  EXPECT_EQ(firstSaw.bells, 1);
  EXPECT_EQ(secondBellsMeanwhile, 0) << "the first session's failure was asked on the second's screen";

  EXPECT_EQ(secondSaw.written, -1);
  EXPECT_TRUE(secondSaw.codeSet);
  EXPECT_EQ(secondSaw.bells, 1);
  EXPECT_FALSE(secondStillInstalled);

  // The first session's handler is still there for it.
  EXPECT_TRUE(critInstalled());
  dlgRemoveReports(first->screen.ui, first->config);
  EXPECT_FALSE(critInstalled());
}

}  // namespace
