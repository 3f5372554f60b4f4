// The announcement page on the cleared screen: centred lines, the continue
// line, the timed form and picture pages.
#include <gtest/gtest.h>

#include <string>

#include "layout_fixture.h"
#include "platform/pc.h"
#include "viewer/pages/announce.h"

namespace {

class Announce : public vtest::ViewerTest {
 protected:
  void openAnnouncement(uint32_t flags) {
    DbwPage p;
    p.flags = flags;
    p.lines = {"Welcome", "to the", "manual"};
    openPage(p);
  }
};

TEST_F(Announce, CentredWithTheContinueLine) {
  openAnnouncement(dbwPageAnnounce);
  screen.keys("x");
  announcePage(s, false);
  EXPECT_EQ(headlessPending(s.pc), 0);
  EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
  EXPECT_EQ(screen.row(10), std::string(80, ' '));
  EXPECT_EQ(screen.row(11, 0, 6), "Welcome");
  EXPECT_EQ(screen.row(13, 0, 5), "manual");
  EXPECT_EQ(screen.row(24, 25, 54), " Press any key to continue... ");
  EXPECT_EQ(screen.attrRow(24, 25, 25), "1E");
  EXPECT_EQ(screen.attrRow(0, 0, 0), "17");
}

TEST_F(Announce, AResizeDrawsItAgainAtTheNewSize) {
  openAnnouncement(dbwPageAnnounce);
  live().window = CfgWindow{0, 0, 25, 80};
  // The terminal shrinks while the page waits; then a key answers.
  kbdSetResizeKey(s.ui, 1);
  headlessResize(s.pc, 21, 60);
  kbdSetResizeKey(s.ui, 0);
  screen.keys("x");
  announcePage(s, false);
  EXPECT_EQ(headlessPending(s.pc), 0);
  EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
  EXPECT_EQ(kbdWaiting(s.ui), 0);  // the 'x' was the answer
  // Centred on the 60 x 21 screen, the continue line on its last row.
  EXPECT_EQ(screen.row(9, 0, 6), "Welcome");
  EXPECT_EQ(screen.row(20, 15, 44), " Press any key to continue... ");
  // The window follows the screen.
  EXPECT_EQ(live().window.height, 21);
  EXPECT_EQ(live().window.width, 60);
}

TEST_F(Announce, TimedEndsByItself) {
  openAnnouncement(dbwPageAnnounce);
  const uint32_t before = tmrTicks(s.ui);
  announcePage(s, true);
  EXPECT_GT(tmrTicks(s.ui) - before, 5u);
  EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
  EXPECT_EQ(screen.row(24), std::string(80, ' '));
  EXPECT_EQ(screen.row(12, 0, 5), "to the");
}

TEST_F(Announce, TimedEndsEarlyOnAKey) {
  openAnnouncement(dbwPageAnnounce);
  tmrCalibrate(s.ui);
  screen.keys("x");
  const uint32_t before = tmrTicks(s.ui);
  announcePage(s, true);
  EXPECT_EQ(headlessPending(s.pc), 0);
  EXPECT_LE(tmrTicks(s.ui) - before, 1u);
}

TEST_F(Announce, PictureGoesToThePictureDisplay) {
  openAnnouncement(dbwPageAnnounce | dbwPagePicture);
  int shown = 0, dropped = 0;
  bool timedSeen = false;
  view_.announcePictureFn = [&](bool timed) {
    ++shown;
    timedSeen = timed;
  };
  view_.historyDropFn = [&] { ++dropped; };
  screen.keys("x");
  announcePage(s, true);
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(timedSeen);
  EXPECT_EQ(dropped, 1);
  EXPECT_EQ(headlessPending(s.pc), 0);  // the waiting key is discarded
}

}  // namespace
