// The main loop driven by scripted keys on a small database: which page is
// reached, where the link cursor is, what the history holds, what beeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer_fixture.h"

#include "platform/pc.h"

namespace {

using vloop::Page;
using vloop::ViewerLoop;

// Home (page 0, topic -8) with six links; Second, Third; two pop-up pages;
// Fifth; Last.
DbwDatabase loopDatabase() {
  // Pages are numbered in the order they are pushed, and the link targets and start pages in the
  // tests rely on these numbers: 0 Home, 1 Second, 2 Third, 3 and 4 the pop-ups, 5 Fifth, 6 Last.
  // Adding a page in the middle means renumbering them.
  DbwDatabase db;
  // The order of the links is the cursor position, counted from 0, so the number of Down keys in a
  // script picks the link. Code -12 has no entry in the topics and 999 lies beyond the last page.
  db.pages.push_back(Page("Home")
                         .line("Welcome home.")
                         .link("Second", 1)
                         .link("Third", 2)
                         .link("Popup", 3)
                         .link("Missing topic", -12)
                         .link("Bad page", 999)
                         .link("Files", viewCmdFileList)
                         .page);
  db.pages.push_back(Page("Second")
                         .link("Go home", dbTopicHome)
                         .link("Go back", viewCmdBack)
                         .link("Myself", 1)
                         .page);
  // Third and Fifth stand on either side of the two pop-ups, and their links hold browse commands
  // (-6 and -5) instead of page numbers.
  db.pages.push_back(Page("Third").link("Next", viewCmdBrowseNext).page);
  db.pages.push_back(Page("Note", dbwPagePopup).line("A small note.").page);
  db.pages.push_back(Page("Note two", dbwPagePopup).line("Another note.").page);
  db.pages.push_back(Page("Fifth").link("Previous", viewCmdBrowsePrev).page);
  db.pages.push_back(Page("Last").line("The end.").page);
  db.topics.push_back({dbTopicHome, 0});
  return db;
}

class Loop : public ViewerLoop {
 protected:
  // Tests that need a different database use ViewerLoop directly and write their own.
  void SetUp() override {
    ViewerLoop::SetUp();
    write(loopDatabase());
  }
  void keys(std::initializer_list<int> codes) {
    for (int k : codes) screen.key(k);
  }
  // Ends a script: F10 leaves (after pushing the page it leaves from).
  int runToExit(int code) {
    screen.key(keyF10);
    const int rc = run(code);
    // No read went past the end of the script, so the loop left at F10 or before it instead of
    // still waiting for a key.
    EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
    return rc;
  }
};

// Start-up puts two entries in the history, leave and home. The first Esc takes home and shows
// that page again, the second takes leave and ends the run, so nothing is left.
TEST_F(Loop, EscTwiceFromTheFirstPageLeaves) {
  keys({keyEsc, keyEsc});
  EXPECT_EQ(run(dbTopicHome), 0);
  EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
  EXPECT_EQ(headlessPending(s.pc), 0);
  EXPECT_EQ(histCount(s.features.history), 0);
  EXPECT_EQ(visitedTitles(), std::vector<std::string>{"Home"});
}

TEST_F(Loop, FollowingALinkShowsItsPageAndBackRestoresTheCursor) {
  keys({keyEnter});
  EXPECT_EQ(runToExit(dbTopicHome), 0);
  EXPECT_NE(titleRow().find("Second"), std::string::npos) << titleRow();
  EXPECT_TRUE(screenHas("Go home"));
  // Leave, home, the link's push from home, F10's push from Second.
  EXPECT_EQ(historyCodes(), (std::vector<int>{-2, -8, -8, 1}));
  // Entries 0 and 1 come from start-up; entry 2 is the first one the script pushed. Its link field
  // is the cursor position at the moment of leaving.
  const HistRec* link = histEntry(s.features.history, 2);
  EXPECT_EQ(link->link, 0);
  EXPECT_EQ(link->kind, 3u);
  // The zoom origin is the link "Second" (row 3, columns 2..7) grown by one.
  EXPECT_EQ(link->rect.top, 2);
  EXPECT_EQ(link->rect.left, 2);
  EXPECT_EQ(link->rect.bottom, 4);
}

TEST_F(Loop, BackReturnsToTheLinkThatWasFollowed) {
  keys({keyDown, keyEnter, keyEsc});
  EXPECT_EQ(runToExit(dbTopicHome), 0);
  EXPECT_NE(titleRow().find("Home"), std::string::npos) << titleRow();
  EXPECT_EQ(s.view.cursor, 1);  // on "Third" again
  // A page that is shown again appears once, at its latest place: Home, Third, Home gives Third,
  // Home.
  EXPECT_EQ(visitedTitles(), (std::vector<std::string>{"Third", "Home"}));
  EXPECT_EQ(historyCodes(), (std::vector<int>{-2, -8, -8}));
}

// The first link of Second holds the topic code -8 rather than page 0. The page opened that way is
// also recorded as -8, as F10's push at the end of the history shows.
TEST_F(Loop, ALinkToTheHomeCodeOpensTheHomePage) {
  keys({keyEnter, keyEnter});
  EXPECT_EQ(runToExit(dbTopicHome), 0);
  EXPECT_NE(titleRow().find("Home"), std::string::npos) << titleRow();
  EXPECT_EQ(historyCodes(), (std::vector<int>{-2, -8, -8, 1, -8}));
  EXPECT_EQ(visitedTitles(), (std::vector<std::string>{"Second", "Home"}));
  EXPECT_EQ(screen.bells(), 0);
}

TEST_F(Loop, ALinkWithTargetBackActsAsTheBackKeyAndPushesNothing) {
  keys({keyEnter, keyDown, keyEnter});
  EXPECT_EQ(runToExit(dbTopicHome), 0);
  EXPECT_NE(titleRow().find("Home"), std::string::npos) << titleRow();
  // The cursor is back on "Second", the link followed from Home. Had the back link pushed its own
  // page first, going back would have ended on Second again.
  EXPECT_EQ(s.view.cursor, 0);
  EXPECT_EQ(historyCodes(), (std::vector<int>{-2, -8, -8}));
}

TEST_F(Loop, EnterOnALinkToThePageItselfDoesNothing) {
  keys({keyEnter, keyDown, keyDown, keyEnter});
  EXPECT_EQ(runToExit(dbTopicHome), 0);
  EXPECT_NE(titleRow().find("Second"), std::string::npos) << titleRow();
  EXPECT_EQ(s.view.cursor, 2);
  // Only F10 pushed page 1; a second 1 would mean that the link to the page itself had been
  // followed.
  EXPECT_EQ(historyCodes(), (std::vector<int>{-2, -8, -8, 1}));
  EXPECT_EQ(screen.bells(), 0);
}

TEST_F(Loop, PlusOnTheLastPageBeepsAndStays) {
  keys({'+'});
  EXPECT_EQ(runToExit(6), 0);
  EXPECT_NE(titleRow().find("Last"), std::string::npos) << titleRow();
  EXPECT_EQ(screen.bells(), 1);
}

TEST_F(Loop, MinusOnTheFirstPageBeepsAndStays) {
  keys({'-'});
  EXPECT_EQ(runToExit(0), 0);
  EXPECT_NE(titleRow().find("Home"), std::string::npos) << titleRow();
  EXPECT_EQ(screen.bells(), 1);
}

TEST_F(Loop, BrowsingStepsOverPopUpPages) {
  const struct {
    const char* name;
    // The page the run starts on. From 2, forward browsing passes 3 and 4 and reaches 5; from 5,
    // backward browsing reaches 2.
    int start;
    std::vector<int> keys;
    const char* title;
  } cases[] = {
      {"+ from Third", 2, {'+'}, "Fifth"},
      {"= from Third", 2, {'='}, "Fifth"},
      {"link with target -6", 2, {keyEnter}, "Fifth"},
      {"- from Fifth", 5, {'-'}, "Third"},
      {"link with target -5", 5, {keyEnter}, "Third"},
      {"Alt++: the hot key of button +>>", 2, {menuAltCode('+')}, "Fifth"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    for (int k : c.keys) screen.key(k);
    EXPECT_EQ(runToExit(c.start), 0);
    EXPECT_NE(titleRow().find(c.title), std::string::npos) << titleRow();
    EXPECT_EQ(screen.bells(), 0);
    // The browse pushed the page it left, with a wipe.
    ASSERT_GE(histCount(s.features.history), 3);
    // Without the browse's push this entry would be F10's and hold the page that was reached, not
    // the one that was left.
    EXPECT_EQ(histEntry(s.features.history, 2)->code, c.start);
  }
}

TEST_F(Loop, ACodeWithoutAPageBeepsAndShowsTheHomePage) {
  const struct {
    const char* name;
    // Down keys needed to reach the link: position 3 is "Missing topic", position 4 is "Bad page".
    int downs;
  } cases[] = {{"topic code -12, not mapped", 3}, {"page 999", 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    for (int i = 0; i < c.downs; ++i) screen.key(keyDown);
    screen.key(keyEnter);
    EXPECT_EQ(runToExit(dbTopicHome), 0);
    EXPECT_NE(titleRow().find("Home"), std::string::npos) << titleRow();
    EXPECT_EQ(screen.bells(), 1);
    // The third entry is the link's push from Home, the fourth F10's push from the home page shown
    // instead. The code that failed is not recorded.
    EXPECT_EQ(historyCodes(), (std::vector<int>{-2, -8, -8, -8}));
  }
}

TEST_F(Loop, APopUpPageGoesBackToThePageWithTheLink) {
  // Two Downs reach "Popup" at position 2, Enter opens page 3, and 'x' closes it.
  keys({keyDown, keyDown, keyEnter, 'x'});
  EXPECT_EQ(runToExit(dbTopicHome), 0);
  EXPECT_NE(titleRow().find("Home"), std::string::npos) << titleRow();
  EXPECT_FALSE(screenHas("A small note."));
  EXPECT_EQ(s.view.cursor, 2);  // back on "Popup"
  // The pop-up's entry was popped again; only F10's push is left.
  EXPECT_EQ(historyCodes(), (std::vector<int>{-2, -8, -8}));
  // The pop-up's title, "Note", does not enter the list of visited pages.
  EXPECT_EQ(visitedTitles(), std::vector<std::string>{"Home"});
}

TEST_F(Loop, PrintAndCopyGoBackToThePageTheyWereIssuedFrom) {
  const struct {
    const char* name;
    std::vector<int> keys;
  } cases[] = {
      {"F5 menu key: print topic (to the NUL device)", {keyF5}},
      {"Shift+F5 menu key: copy text, cancelled at the first line", {keyShiftF5, keyEsc}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    // Has to be set before the run, because the viewer works on a copy of the start record made
    // when it starts.
    strCopy(start.prnName, "NUL");
    for (int k : c.keys) screen.key(k);
    EXPECT_EQ(runToExit(dbTopicHome), 0);
    EXPECT_NE(titleRow().find("Home"), std::string::npos) << titleRow();
    EXPECT_FALSE(screenHas("Unimplemented Feature"));
    EXPECT_EQ(screen.bells(), 0);
    // The last -8 is F10's push; the one made for the command was popped when it finished.
    EXPECT_EQ(historyCodes(), (std::vector<int>{-2, -8, -8}));
  }
}

TEST_F(Loop, ABookmarkIsPlacedAndGoneTo) {
  // Ctrl+F1 places bookmark 1 on Second; Esc goes home; Alt+1 goes back
  // into the bookmark.
  keys({keyEnter, keyCtrlF1, keyEsc, keyAlt1});
  EXPECT_EQ(runToExit(dbTopicHome), 0);
  EXPECT_NE(titleRow().find("Second"), std::string::npos) << titleRow();
  // Esc removes a history entry but leaves the bookmark, which is kept apart and holds page 1.
  EXPECT_TRUE(bookmarkIsSet(s.features.bookmarks, 1));
  EXPECT_EQ(bookmarkCode(s.features.bookmarks, 1), 1);
  // Home was pushed before the jump, so going back returns there.
  EXPECT_EQ(historyCodes(), (std::vector<int>{-2, -8, -8, 1}));
}

TEST_F(Loop, AResizeRedrawsTheWindowAtTheNewSize) {
  screen.key(keyF10);
  // Started by hand so that the resize falls between the start, which sets the window up for the
  // old screen, and the loop, which has to notice the change. Row 29 is the last of the 30 new
  // rows, counted from 0.
  ASSERT_EQ(init(), 0);
  headlessResize(s.pc, 30, 100);
  EXPECT_EQ(viewerRun(s, dbTopicHome), 0);
  // The full-screen window follows the screen: frame corners and the
  // button bar on the new last row.
  EXPECT_EQ(s.view.live.window.height, 30);
  EXPECT_EQ(s.view.live.window.width, 100);
  EXPECT_NE(screen.row(29).find("F10:Exit"), std::string::npos) << screen.row(29);
  EXPECT_NE(titleRow().find("Home"), std::string::npos) << titleRow();
}

// The first run starts on Third, follows its link to Fifth and leaves there. The second is given
// 0, yet shows Third: neither page 0 nor the page the first run ended on.
TEST_F(Loop, ARunResumesAtTheStartPageOfTheLastRun) {
  screen.key(keyEnter);
  screen.key(keyF10);
  ASSERT_EQ(run(2), 0);
  screen.key(keyF10);
  EXPECT_EQ(viewerRun(s, 0), 0);
  EXPECT_NE(titleRow().find("Third"), std::string::npos) << titleRow();
}

// A database with a title page, an index and a not-found page.
DbwDatabase startDatabase(bool notFoundPage) {
  // The index is page 2, and the labels of its links are the words a look-up is compared with. The
  // "Not found" page exists in both variants; notFoundPage only decides whether topic -13 leads to
  // it.
  DbwDatabase db;
  db.pages.push_back(Page("Home").link("Index", dbTopicIndex).page);
  db.pages.push_back(Page("Welcome", dbwPageAnnounce).line("   WELCOME").page);
  db.pages.push_back(Page("Index").link("Installing", 3).link("Keys", 4).page);
  db.pages.push_back(Page("Installing").line("How to install.").page);
  db.pages.push_back(Page("Keys").line("The keys.").page);
  db.pages.push_back(Page("Not found").line("No such topic.").page);
  db.topics = {{dbTopicHome, 0}, {dbTopicTitle1, 1}, {dbTopicIndex, 2}};
  if (notFoundPage) db.topics.push_back({dbTopicNotFound, 5});
  return db;
}

TEST_F(ViewerLoop, ATitlePageIsShownAndTheRunGoesOnAtHome) {
  write(startDatabase(false));
  ASSERT_EQ(init(), 0);
  EXPECT_EQ(viewerTitlePage(s), 1);
  screen.key('x');  // past the announcement
  screen.key(keyF10);
  EXPECT_EQ(viewerRun(s, viewerTitlePage(s)), 0);
  EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
  EXPECT_NE(titleRow().find("Home"), std::string::npos) << titleRow();
  // The announcement was shown first but is not listed as visited.
  EXPECT_EQ(visitedTitles(), std::vector<std::string>{"Home"});
}

TEST_F(ViewerLoop, ALookUpWordStartsAtItsTopic) {
  const struct {
    const char* name;
    // Matched without regard to case, and the beginning of a label is enough: "INST" finds
    // "Installing". "NOTHING" matches neither entry; with no page for -13 it ends like other codes
    // without a page, with one bell and Home.
    const char* word;
    bool notFoundPage;
    const char* title;
    int bells;
  } cases[] = {
      {"found in the index", "INST", false, "Installing", 0},
      {"second entry", "KEY", false, "Keys", 0},
      {"not found, database has a page for -13", "NOTHING", true, "Not found", 0},
      {"not found, no page for -13: home", "NOTHING", false, "Home", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    write(startDatabase(c.notFoundPage));
    ASSERT_EQ(init(), 0);
    // The code passed to viewerRun says only that a look-up is wanted, so the word has to be
    // stored before the run.
    viewerSetTopicText(s, c.word);
    screen.key(keyF10);
    EXPECT_EQ(viewerRun(s, viewCmdLookupTopic), 0);
    EXPECT_NE(titleRow().find(c.title), std::string::npos) << titleRow();
    EXPECT_EQ(screen.bells(), c.bells);
  }
}

// A look-up that succeeds leaves the index as the place to go back to, with the matching link as
// the cursor position: "Keys" is the second entry, hence 1.
TEST_F(ViewerLoop, GoingBackFromAFoundTopicShowsTheIndex) {
  write(startDatabase(false));
  ASSERT_EQ(init(), 0);
  viewerSetTopicText(s, "KEYS");
  screen.key(keyEsc);
  screen.key(keyF10);
  EXPECT_EQ(viewerRun(s, viewCmdLookupTopic), 0);
  EXPECT_NE(titleRow().find("Index"), std::string::npos) << titleRow();
  EXPECT_EQ(s.view.cursor, 1);  // on the entry that was found
}

}  // namespace
