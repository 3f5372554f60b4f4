// What the main loop does around the things it does not have yet and around
// changes of the screen's size: the menu after a press on the menu bar,
// browsing onto pages with pictures, waits that a resize does not end, and
// a terminal made too small for the window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc.h"
#include "viewer/window/layout.h"
#include "viewer/commands/menu_settings.h"
#include "viewer_fixture.h"

namespace {

using vloop::Page;
using vloop::ViewerLoop;

// A picture record: 8 header words and an empty bitmap.
std::vector<std::uint8_t> aPicture() { return std::vector<std::uint8_t>(16, 0); }

class Modal : public ViewerLoop {
 protected:
  // A resize that came while the viewer was waiting: the screen has the new
  // size and the machine has put the resize key into the keyboard buffer.
  void resizeArrives(int rows, int cols) {
    headlessResize(s.pc, rows, cols);
    headlessPushBiosWord(s.pc, pcResizeKeyWord);
  }
  std::string blankRow(int cols) const { return std::string(static_cast<std::size_t>(cols), ' '); }
};

// Home, then a picture page, a page with a picture, Next; Home links to the
// picture page.
DbwDatabase pictureDatabase() {
  DbwDatabase db;
  db.pages.push_back(Page("Home").line("Welcome.").link("Picture", 1).page);
  db.pages.push_back(Page("Picture page", dbwPagePicture).line("drawn").page);
  DbwPage withPicture = Page("With a picture").line("text and a picture").page;
  withPicture.pictures.push_back(aPicture());
  db.pages.push_back(withPicture);
  db.pages.push_back(Page("Next").line("After the pictures.").page);
  db.topics.push_back({dbTopicHome, 0});
  return db;
}

TEST_F(Modal, BrowsingShowsPagesWithPictures) {
  const struct {
    const char* name;
    std::vector<int> keys;
    const char* title;  // of the page the run ends on
    int shots;          // graphics screens shown
    int bells;
  } cases[] = {
      {"+ from Home shows the picture page; a key goes back", {'+', 'x'}, "Home", 1, 0},
      {"+ on through both pages with pictures reaches Next", {'+', '+', '+'}, "Next", 2, 0},
      {"- from Next shows the page with a picture", {'+', '+', '+', '-', 'x'}, "Next", 3, 0},
      {"+ on Next is the end", {'+', '+', '+', '+'}, "Next", 2, 1},
      {"a link to the picture page shows it", {keyEnter, 'x'}, "Home", 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    write(pictureDatabase());
    for (int k : c.keys) screen.key(k);
    screen.key(keyF10);
    EXPECT_EQ(run(dbTopicHome), 0);
    EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
    EXPECT_NE(titleRow().find(c.title), std::string::npos) << titleRow();
    EXPECT_EQ(headlessGraphicsShots(s.pc), c.shots);
    EXPECT_EQ(screen.bells(), c.bells);
  }
}

TEST_F(Modal, APressOnTheMenuBarOpensItsMenuUntilEsc) {
  DbwDatabase db;
  db.pages.push_back(Page("Home").line("Welcome.").page);
  db.topics.push_back({dbTopicHome, 0});
  write(db);
  start.flags &= static_cast<std::uint16_t>(~cfgFlagMouseIgnore);
  // Press on "File", held while the loop looks at the mouse a few times
  // (each look passes one pause), and released there: the File menu stays
  // open; Esc closes it; F10 leaves.
  screen.mouse(2, 0, 1);
  for (int i = 0; i < 10; ++i) screen.pause(1);
  screen.mouse(2, 0, 0);
  screen.key(keyEsc);
  screen.key(keyF10);
  EXPECT_EQ(run(dbTopicHome), 0);
  EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
  EXPECT_EQ(headlessPending(s.pc), 0);
  // The Esc went to the menu: on the page it would have gone back out of
  // the viewer and left the F10 unread.
  EXPECT_EQ(screen.bells(), 0);
  EXPECT_FALSE(screenHas("Unimplemented Feature"));
}

TEST_F(Modal, AResizeDoesNotEndAWaitAndTheWindowFollowsItAfterwards) {
  // The first page of the run waits for a key: an announcement, a pop-up
  // page or the dialog of a command page (Esc there runs nothing, and the
  // database's page for -14 is Home).
  const struct {
    const char* name;
    std::uint32_t flags;
    int rows, cols;
    int answer;
  } cases[] = {
      {"announcement, larger", dbwPageAnnounce, 30, 100, 'x'},
      {"announcement, smaller", dbwPageAnnounce, 20, 60, 'x'},
      {"pop-up page, larger", dbwPagePopup, 30, 100, 'x'},
      {"pop-up page, smaller", dbwPagePopup, 20, 60, 'x'},
      {"command page box, larger", dbwPageCommand, 30, 100, keyEsc},
      {"command page box, smaller", dbwPageCommand, 20, 60, keyEsc},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    DbwDatabase db;
    db.pages.push_back(Page("Home").line("Welcome home.").page);
    db.pages.push_back(Page("First", c.flags).line("The first page.").page);
    db.pages.back().values.push_back({"_rA", "Ntrue"});
    db.topics.push_back({dbTopicHome, 0});
    db.topics.push_back({dbTopicTitle1, 1});
    db.topics.push_back({-14, 0});
    write(db);
    ASSERT_EQ(init(), 0);
    resizeArrives(c.rows, c.cols);
    screen.key(c.answer);  // the answer to the wait
    screen.key(keyF10);
    EXPECT_EQ(viewerRun(s, dbTopicTitle1), 0);
    EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
    EXPECT_EQ(headlessPending(s.pc), 0);
    EXPECT_EQ(screen.bells(), 0);  // the 'x' did not reach the page
    EXPECT_EQ(vidRows(s.ui), c.rows);
    EXPECT_EQ(vidCols(s.ui), c.cols);
    EXPECT_EQ(s.view.live.window.height, c.rows);
    EXPECT_EQ(s.view.live.window.width, c.cols);
    EXPECT_NE(titleRow().find("Home"), std::string::npos) << titleRow();
    // The bar fitted to the new width: narrower than its labels, by keys.
    const std::string bar = c.cols >= 80 ? "F10:Exit" : "F1│F2│F3│F4│F9│F10│<<-│+>>│Esc";
    EXPECT_NE(screen.row(c.rows - 1).find(bar), std::string::npos) << screen.row(c.rows - 1);
    EXPECT_FALSE(screenHas("The first page."));
    EXPECT_FALSE(screenHas("Unimplemented Feature"));
  }
}

TEST_F(Modal, AScreenTooSmallShowsOneLineUntilALeavingKey) {
  DbwDatabase db;
  db.pages.push_back(Page("Home").line("Welcome home.").link("Second", 1).page);
  db.pages.push_back(Page("Second").line("The second page.").page);
  db.topics.push_back({dbTopicHome, 0});
  const struct {
    const char* name;
    int rows, cols;
    std::vector<int> keys;
  } cases[] = {
      {"too few rows: F10 leaves", 5, 80, {'a', keyEnter, keyF10}},
      {"too few columns: F10 leaves", 25, viewMinCols - 1, {keyDown, keyF10}},
      {"20 x 5: Esc twice leaves", 5, 20, {'+', keyEsc, keyEsc}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    write(db);
    ASSERT_EQ(init(), 0);
    resizeArrives(c.rows, c.cols);
    for (int k : c.keys) screen.key(k);
    EXPECT_EQ(viewerRun(s, dbTopicHome), 0);
    EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
    EXPECT_EQ(headlessPending(s.pc), 0);
    // Only the short line, on a cleared screen; the other keys did nothing
    // (Enter did not follow the link, '+' did not browse).
    EXPECT_EQ(screen.row(0), ("Terminal too small" + blankRow(c.cols)).substr(0, c.cols));
    for (int r = 1; r < c.rows; ++r) EXPECT_EQ(screen.row(r), blankRow(c.cols)) << r;
    EXPECT_EQ(screen.bells(), 0);
    EXPECT_EQ(visitedTitles(), std::vector<std::string>{"Home"});
  }
}

TEST_F(Modal, AScreenLargeEnoughAgainShowsThePage) {
  DbwDatabase db;
  db.pages.push_back(Page("Home").line("Welcome home.").page);
  db.topics.push_back({dbTopicHome, 0});
  write(db);
  ASSERT_EQ(init(), 0);
  pageLayout(s);
  headlessResize(s.pc, 6, 30);
  EXPECT_TRUE(viewTakeResize(s));
  EXPECT_FALSE(viewWindowFits(s));
  // The window comes back at the size of the screen.
  headlessResize(s.pc, viewMinRows, viewMinCols);
  EXPECT_EQ(viewTooSmallWait(s), 0);
  EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
  EXPECT_TRUE(viewWindowFits(s));
  EXPECT_NE(titleRow().find("Home"), std::string::npos) << titleRow();
  EXPECT_NE(screen.row(2).find("Welcome"), std::string::npos) << screen.row(2);
  EXPECT_FALSE(screenHas("Terminal too small"));
}

// A window size chosen from the menu outlives a terminal made smaller than
// it: when the terminal grows again, the window is the half it was, not the
// whole screen.
TEST_F(Modal, AWindowSizeChosenSurvivesASmallerTerminal) {
  DbwDatabase db;
  db.pages.push_back(Page("Home").line("Welcome home.").page);
  db.topics.push_back({dbTopicHome, 0});
  write(db);
  ASSERT_EQ(init(), 0);
  pageLayout(s);
  const struct {
    const char* name;
    int item;  // Window Size item
    CfgWindow after;
  } cases[] = {
      {"top half", 0x0302, {0, 0, 12, 80}},
      {"bottom half", 0x0303, {13, 0, 12, 80}},
      {"full screen", 0x0301, {0, 0, 25, 80}},
  };
  for (const auto& c : cases) {
    menuSettingCommand(s, c.item);
    for (const auto& [rows, cols] : {std::pair{10, 40}, std::pair{8, 80}, std::pair{25, 80}}) {
      headlessResize(s.pc, rows, cols);
      EXPECT_TRUE(viewTakeResize(s)) << c.name;
    }
    const CfgWindow& w = s.view.live.window;
    EXPECT_EQ(w.top, c.after.top) << c.name;
    EXPECT_EQ(w.left, c.after.left) << c.name;
    EXPECT_EQ(w.height, c.after.height) << c.name;
    EXPECT_EQ(w.width, c.after.width) << c.name;
  }
  // Full Screen chosen on the small terminal, where the squeezed top half
  // looks the same: the whole screen comes back.
  menuSettingCommand(s, 0x0302);
  headlessResize(s.pc, 10, 80);
  EXPECT_TRUE(viewTakeResize(s));
  menuSettingCommand(s, 0x0301);
  headlessResize(s.pc, 25, 80);
  EXPECT_TRUE(viewTakeResize(s));
  EXPECT_EQ(s.view.live.window.height, 25);
}

// The bottom half follows a taller terminal down to its last row and leaves
// nothing of itself on the rows it stood on before.
TEST_F(Modal, TheBottomHalfMovesDownCleanlyOnATallerTerminal) {
  DbwDatabase db;
  db.pages.push_back(Page("Home").line("Welcome home.").page);
  db.topics.push_back({dbTopicHome, 0});
  write(db);
  ASSERT_EQ(init(), 0);
  pageLayout(s);
  menuSettingCommand(s, 0x0303);  // Bottom half: rows 13 to 24
  ASSERT_EQ(rowOf("Welcome home."), 15);
  headlessResize(s.pc, 30, 100);
  EXPECT_TRUE(viewCheckResize(s));
  EXPECT_EQ(rowOf("Welcome home."), 20);
  EXPECT_NE(screen.row(29).find("F10:Exit"), std::string::npos) << screen.row(29);
  for (int r = 0; r < 18; ++r) EXPECT_EQ(screen.row(r), blankRow(100)) << r;
}

}  // namespace
