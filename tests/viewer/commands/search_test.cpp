// Find Text, Find Again and Topic Search driven by scripted keys on
// databases made by the writer: the page and line found, the marking of the
// hit, where Find Again goes on, the pages never searched, stopping a
// search, and the topic walk over the databases of the file list.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "viewer_fixture.h"

#include "features/filelist.h"
#include "platform/pc.h"
#include "ui/mou.h"
#include "ui/tmr.h"
#include "viewer/commands/search.h"

namespace {

using vloop::Page;
using vloop::ViewerLoop;

// The markers beside a hit, as the screen shows them.
const std::string kMarkLeft = "\u25BA";
const std::string kMarkRight = "\u25C4";

// Home; Guide with the case and repeat lines; the pages never searched;
// Bytes; a long last page whose last line holds "final".
DbwDatabase findDatabase() {
  DbwDatabase db;
  db.pages.push_back(Page("Home")
                         .line("Welcome home.")
                         .link("Guide", 1)
                         .line("Only here: zebra")
                         .page);
  db.pages.push_back(Page("Guide")
                         .line("Help at the start")
                         .line("also hELP here")
                         .line("twice twice")
                         .line("nothing")
                         .line("twice again")
                         .link("a linked word", 0)
                         .page);
  db.pages.push_back(Page("Note", dbwPagePopup).line("secret in a pop-up").page);
  db.pages.push_back(Page("Picture", dbwPagePicture).line("secret in a picture").page);
  db.pages.push_back(Page("Welcome", dbwPageAnnounce).line("secret in an announcement").page);
  db.pages.push_back(Page("Bytes").line("CAF\xC9 caf\xE9").page);
  Page last("Last");
  for (int i = 0; i < 40; ++i) last.line("filler line " + std::to_string(i));
  last.line("the final line");
  db.pages.push_back(last.page);
  db.topics.push_back({dbTopicHome, 0});
  return db;
}

class Find : public ViewerLoop {
 protected:
  void SetUp() override {
    ViewerLoop::SetUp();
    write(findDatabase());
  }
  // F4, the text typed into the dialog, Enter. The keys after it come a
  // moment later, while the hit flashes: a key that waits while the search
  // goes from page to page is read and dropped (Esc or Enter stop it).
  void find(const std::string& text) {
    screen.key(keyF4);
    screen.keys(text);
    screen.key(keyEnter);
    screen.pause(1);
  }
  // Shift+F4, and the keys after it a moment later.
  void again() {
    screen.key(keyShiftF4);
    screen.pause(1);
  }
  int runToExit(int code) {
    screen.key(keyF10);
    const int rc = run(code);
    EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
    return rc;
  }
  // The screen row and column of page line `line`, column `col` as shown.
  int rowOfLine(int line) const { return s.winLayout.textTop + line - s.winLayout.topLine; }
  int colOf(int col) const { return s.winLayout.textLeft + col; }
  // The attributes of n cells from (row, col), as hex digits.
  std::string attrs(int row, int col, int n) const { return screen.attrRow(row, col, col + n - 1); }
  // The selection colour, n cells; it differs from the text colour.
  std::string selected(int n) const {
    EXPECT_NE(winColor(s.ui, clrSelect), winColor(s.ui, clrText));
    std::string a;
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", winColor(s.ui, clrSelect));
    for (int i = 0; i < n; ++i) a += hex;
    return a;
  }
};

TEST_F(Find, FindsTheFirstLineInPageOrderWhateverTheCase) {
  const struct {
    const char* name;
    const char* text;
    const char* title;
    int line, column;
  } cases[] = {
      {"upper case finds Help", "HELP", "Guide", 0, 0},
      {"lower case too", "help", "Guide", 0, 0},
      {"a hit only on the first page, found from the last", "zebra", "Home", 2, 11},
      {"a byte above 127 matches only itself", "\xE9", "Bytes", 0, 8},
      {"and the other one", "\xC9", "Bytes", 0, 3},
      {"the last line of the last page", "final", "Last", 40, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    write(findDatabase());
    find(c.text);
    EXPECT_EQ(runToExit(6), 0);  // from the last page
    EXPECT_NE(titleRow().find(c.title), std::string::npos) << titleRow();
    EXPECT_EQ(s.search.nextLine, c.line + 1);
    // The hit's line is the window's second text line where the page can
    // scroll that far.
    const int expectTop = std::min(std::max(c.line - 1, 0), static_cast<int>(s.winLayout.lastTopLine));
    EXPECT_EQ(s.winLayout.topLine, expectTop);
    const int n = static_cast<int>(std::strlen(c.text));
    EXPECT_EQ(attrs(rowOfLine(c.line), colOf(c.column), n), selected(n));
    EXPECT_FALSE(menuIsDisabled(s.ui, menuItemFindAgain));
  }
}

TEST_F(Find, TheHitIsMarkedOnEachSideNotInALink) {
  find("at the");  // "Help at the start": column 5
  EXPECT_EQ(runToExit(dbTopicHome), 0);
  const int row = rowOfLine(0);
  EXPECT_EQ(screen.row(row, colOf(4), colOf(4)), kMarkLeft);
  EXPECT_EQ(screen.row(row, colOf(11), colOf(11)), kMarkRight);
}

TEST_F(Find, AHitAtColumnZeroHasNoLeftMarker) {
  find("Help");
  EXPECT_EQ(runToExit(dbTopicHome), 0);
  const int row = rowOfLine(0);
  EXPECT_EQ(screen.row(row, colOf(4), colOf(4)), kMarkRight);
  // Nothing was put left of the text area.
  EXPECT_NE(screen.row(row, colOf(0) - 1, colOf(0) - 1), kMarkLeft);
}

TEST_F(Find, AHitInsideALinkGetsTheCursorAndNoMarkers) {
  find("linked");  // "  a linked word", the link from column 2
  EXPECT_EQ(runToExit(dbTopicHome), 0);
  EXPECT_NE(titleRow().find("Guide"), std::string::npos) << titleRow();
  EXPECT_EQ(s.view.cursor, 0);
  // F10's push from the found page keeps that link.
  EXPECT_EQ(histEntry(s.features.history, histCount(s.features.history) - 1)->link, 0);
}

TEST_F(Find, AHitEndingInTheLastColumnHasNoRightMarker) {
  // The text area's width, from a first run.
  screen.key(keyF10);
  ASSERT_EQ(run(dbTopicHome), 0);
  const int width = s.winLayout.text.right - s.winLayout.text.left + 1;
  fresh();
  DbwDatabase db;
  db.pages.push_back(Page("Edge").line(std::string(width - 4, '.') + "edge").page);
  db.topics.push_back({dbTopicHome, 0});
  write(db);
  find("edge");
  EXPECT_EQ(runToExit(dbTopicHome), 0);
  const int row = rowOfLine(0);
  EXPECT_EQ(screen.row(row, colOf(width - 5), colOf(width - 5)), kMarkLeft);
  EXPECT_EQ(screen.row(row, colOf(width), colOf(width)), "\u2502");  // the frame, not a marker
}

TEST_F(Find, FindAgainGoesToTheNextLineNotTheSecondHitInALine) {
  find("twice");
  again();
  EXPECT_EQ(runToExit(dbTopicHome), 0);
  EXPECT_EQ(s.search.nextPage, 1);
  EXPECT_EQ(s.search.nextLine, 5);  // "twice again" is line 4
  EXPECT_EQ(attrs(rowOfLine(4), colOf(0), 5), selected(5));
  EXPECT_NE(attrs(rowOfLine(2), colOf(6), 5), selected(5));
}

TEST_F(Find, FindAgainFromHelpFindsHelpInTheOtherCase) {
  find("HELP");
  again();
  EXPECT_EQ(runToExit(dbTopicHome), 0);
  EXPECT_EQ(s.search.nextLine, 2);
  EXPECT_EQ(attrs(rowOfLine(1), colOf(5), 4), selected(4));
}

TEST_F(Find, AfterTheLastHitTextNotFoundAndAFreshStart) {
  find("final");
  again();  // nothing after it: "Text not found."
  screen.key('x');  // closes the box
  EXPECT_EQ(runToExit(dbTopicHome), 0);
  // Back on the page that was shown: the last page, where the hit was.
  EXPECT_NE(titleRow().find("Last"), std::string::npos) << titleRow();
  EXPECT_EQ(s.search.nextPage, 0);
  EXPECT_EQ(s.search.nextLine, 0);
  // Disabled by the failure; the menu's refresh offers it again (below).
  EXPECT_TRUE(menuIsDisabled(s.ui, menuItemFindAgain));
  EXPECT_STREQ(s.search.text, "final");
  EXPECT_FALSE(screenHas("Text not found."));
}

TEST_F(Find, FindAgainAfterTextNotFoundStartsAgainAtTheFirstPage) {
  // Shown from the Guide page: the only hit lies on the first page.
  find("zebra");
  again();  // "Text not found." after the hit on the first page
  screen.key('x');
  again();  // offered again, from the first page: the hit once more
  EXPECT_EQ(runToExit(1), 0);
  EXPECT_NE(titleRow().find("Home"), std::string::npos) << titleRow();
  EXPECT_EQ(s.search.nextPage, 0);
  EXPECT_EQ(s.search.nextLine, 3);
  EXPECT_TRUE(screenHas("zebra"));
  EXPECT_EQ(screen.bells(), 0);
}

TEST_F(Find, PagesThatArePopUpsPicturesOrAnnouncementsAreNeverSearched) {
  find("secret");
  screen.key('x');  // closes "Text not found."
  EXPECT_EQ(runToExit(dbTopicHome), 0);
  EXPECT_NE(titleRow().find("Home"), std::string::npos) << titleRow();
  EXPECT_TRUE(menuIsDisabled(s.ui, menuItemFindAgain));
  EXPECT_EQ(historyCodes(), (std::vector<int>{-2, -8, -8}));
  EXPECT_EQ(screen.bells(), 0);
}

TEST_F(Find, ACancelledOrEmptyDialogChangesNothing) {
  screen.key(keyF4);
  screen.keys("abc");
  screen.key(keyEsc);
  screen.key(keyShiftF4);  // still disabled: to the page, which beeps
  EXPECT_EQ(runToExit(dbTopicHome), 0);
  EXPECT_NE(titleRow().find("Home"), std::string::npos) << titleRow();
  EXPECT_STREQ(s.search.text, "");
  EXPECT_TRUE(menuIsDisabled(s.ui, menuItemFindAgain));
  EXPECT_EQ(historyCodes(), (std::vector<int>{-2, -8, -8}));
}

TEST_F(Find, TheDialogProposesTheLastText) {
  find("twice");
  screen.key(keyF4);
  screen.key(keyEnter);  // the proposed "twice" again, from the first page
  screen.key('q');       // waiting after page 0: read and dropped, the search goes on
  EXPECT_EQ(runToExit(dbTopicHome), 0);
  EXPECT_EQ(s.search.nextLine, 3);  // line 2 again, not line 4
}

// Find Text while a text file is shown: only its lines are searched.
class FindInText : public Find {
 protected:
  void SetUp() override {
    Find::SetUp();
    const std::string startPath = start.manStartupFile;
    dir_ = startPath.substr(0, startPath.rfind('/') + 1);
    std::ofstream(dir_ + "notes.txt", std::ios::binary)
        << "first line\r\nthe needle here\r\nnothing\r\nanother NEEDLE\r\n";
  }
  // The line of the current page that holds text, -1 when none does; the
  // column where it stands.
  int lineOf(const std::string& text, int* column = nullptr) {
    PageInfo info{};
    EXPECT_EQ(dbGetPageInfo(s.kernel, &info), dbOk);
    for (int i = 0; i < info.lineCount; ++i) {
      char line[dbLineMax] = "";
      dbGetLine(s.kernel, i, sizeof line, line);
      if (const auto at = std::string(line).find(text); at != std::string::npos) {
        if (column) *column = static_cast<int>(at);
        return i;
      }
    }
    return -1;
  }
  int runText() {
    screen.key(keyF10);
    const int rc = viewerRun(s, dbTopicHome);
    EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
    return rc;
  }
  std::string dir_;
};

TEST_F(FindInText, AHitInTheTextFileIsShownOnItsPage) {
  screen.key(keyF9);
  screen.key(keyDown);
  screen.key(keyEnter);
  find("needle");
  ASSERT_EQ(init(), 0);
  fileSearchListSet(s.features.fileList, dir_.c_str());
  EXPECT_EQ(runText(), 0);
  EXPECT_NE(titleRow().find("<< File: " + dir_ + "notes.txt >>"), std::string::npos) << titleRow();
  int column = 0;
  const int line = lineOf("the needle here", &column);
  ASSERT_GE(line, 0);
  EXPECT_EQ(s.search.nextPage, viewCmdTextFile);
  EXPECT_EQ(s.search.nextLine, line + 1);
  EXPECT_EQ(attrs(rowOfLine(line), colOf(column + 4), 6), selected(6));
  EXPECT_EQ(screen.bells(), 0);
}

TEST_F(FindInText, FindAgainGoesToTheNextHitInTheTextFile) {
  screen.key(keyF9);
  screen.key(keyDown);
  screen.key(keyEnter);
  find("needle");
  again();
  ASSERT_EQ(init(), 0);
  fileSearchListSet(s.features.fileList, dir_.c_str());
  EXPECT_EQ(runText(), 0);
  EXPECT_NE(titleRow().find("<< File: "), std::string::npos) << titleRow();
  int column = 0;
  const int line = lineOf("another NEEDLE", &column);
  ASSERT_GE(line, 0);
  EXPECT_EQ(s.search.nextPage, viewCmdTextFile);
  EXPECT_EQ(s.search.nextLine, line + 1);
  EXPECT_EQ(attrs(rowOfLine(line), colOf(column + 8), 6), selected(6));
  // The first hit is no longer marked: the page was drawn again.
  EXPECT_NE(attrs(rowOfLine(line - 2), colOf(column + 4), 6), selected(6));
}

TEST_F(FindInText, AMissReturnsToTheTextFileNotToADatabasePage) {
  // "zebra" is on the database's home page, not in the text file.
  screen.key(keyF9);
  screen.key(keyDown);
  screen.key(keyEnter);
  find("zebra");
  screen.key('x');  // closes "Text not found."
  ASSERT_EQ(init(), 0);
  fileSearchListSet(s.features.fileList, dir_.c_str());
  EXPECT_EQ(runText(), 0);
  EXPECT_NE(titleRow().find("<< File: " + dir_ + "notes.txt >>"), std::string::npos) << titleRow();
  EXPECT_TRUE(screenHas("the needle here"));
  EXPECT_EQ(s.search.nextPage, 0);
  EXPECT_EQ(s.search.nextLine, 0);
  EXPECT_TRUE(menuIsDisabled(s.ui, menuItemFindAgain));
  // The entry F4 pushed is taken back: the text page, over the file list,
  // over home; F10 pushes the text page once more.
  EXPECT_EQ(historyCodes(), (std::vector<int>{-2, -8, -8, viewCmdFileList, viewCmdTextFile}));
}

// The search itself, with the progress box open as Find Again has it.
class FindPages : public Find {
 protected:
  SearchHit search(const char* text, int page, int line) {
    if (!s.view.initialised) EXPECT_EQ(init(), 0);
    strCopy(s.search.text, text);
    EXPECT_EQ(dlgStandard(s.ui, "Find Text", 7, 40, dlgCancelButton), 1);
    const SearchHit hit = findInPages(s, text, page, line);
    dlgClose(s.ui);
    return hit;
  }
};

TEST_F(FindPages, EscOrEnterBetweenPagesStopsTheSearch) {
  for (int key : {keyEsc, keyEnter}) {
    SCOPED_TRACE(key);
    fresh();
    write(findDatabase());
    screen.key(key);
    const SearchHit hit = search("nowhere", 0, 0);
    EXPECT_FALSE(hit.found);
    EXPECT_EQ(hit.line, -1);
    EXPECT_EQ(headlessPending(s.pc), 0);
  }
}

TEST_F(FindPages, OtherKeysBetweenPagesAreDropped) {
  screen.key('q');
  const SearchHit hit = search("final", 0, 0);
  EXPECT_TRUE(hit.found);
  EXPECT_EQ(hit.page, 6);
  EXPECT_EQ(hit.line, 40);
  EXPECT_EQ(headlessPending(s.pc), 0);
}

// The look for a key or a click between pages is a check between units of
// work, never a program polling while it waits for input: a terminal would
// nap in such a poll (every page), and the headless machine, with its script
// used up, takes a long run of them for a wait and presses Esc. So a search
// over many pages with no input at all runs to its hit on the last page.
TEST_F(FindPages, TheLookBetweenPagesIsNoIdlePoll) {
  DbwDatabase db;
  constexpr int kPages = 1500;
  for (int p = 0; p < kPages; ++p)
    db.pages.push_back(Page("Page " + std::to_string(p)).line(p == kPages - 1 ? "the needle" : "hay").page);
  db.topics.push_back({dbTopicHome, 0});
  write(db);
  ASSERT_EQ(init(), 0);
  mouSetPresent(s.ui, 1);  // a terminal with a mouse, as most have
  const SearchHit hit = search("needle", 0, 0);
  EXPECT_TRUE(hit.found);
  EXPECT_EQ(hit.page, kPages - 1);
  EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
}

TEST_F(FindPages, TheSearchDoesNotWrapToTheFirstPage) {
  const SearchHit hit = search("zebra", 1, 0);
  EXPECT_FALSE(hit.found);
  EXPECT_EQ(hit.line, 0);
  const SearchHit again = search("twice", 1, 3);  // resumes inside Guide
  EXPECT_TRUE(again.found);
  EXPECT_EQ(again.line, 4);
}

// ---- Topic search -----------------------------------------------------------

// A database whose index has the given topics; its home page names it.
DbwDatabase topicDatabase(const std::string& name, std::vector<std::string> topics) {
  DbwDatabase db;
  db.name = name;
  db.pages.push_back(Page(name + " home").line("Home of " + name).link("Index", dbTopicIndex).page);
  Page index("Index");
  for (std::size_t i = 0; i < topics.size(); ++i) index.link(topics[i], static_cast<int>(i) + 2);
  db.pages.push_back(index.page);
  for (const std::string& t : topics) db.pages.push_back(Page(name + ": " + t).line("About " + t).page);
  db.topics = {{dbTopicHome, 0}, {dbTopicIndex, 1}};
  return db;
}

class Topics : public ViewerLoop {
 protected:
  // Writes the databases a.tmb, b.tmb, c.tmb (list order is name order);
  // the start database is startFile.
  void writeAll(const std::vector<DbwDatabase>& dbs, const std::string& startFile) {
    const char* files[] = {"a.tmb", "b.tmb", "c.tmb"};
    std::string startPath;
    for (std::size_t i = 0; i < dbs.size(); ++i) {
      const std::string p = write(dbs[i], files[i]);
      if (startFile == files[i]) startPath = p;
    }
    strCopyMax(start.manStartupFile, startPath.c_str(), kStartupFileRoom);
    const std::string dir = std::filesystem::path(startPath).parent_path().string() + "/";
    fileSearchListSet(s.features.fileList, dir.c_str());
  }
  // A run from the command-line look-up word.
  int lookUp(const char* word) {
    EXPECT_EQ(init(), 0);
    viewerSetTopicText(s, word);
    screen.key(keyF10);
    const int rc = viewerRun(s, viewCmdLookupTopic);
    EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
    return rc;
  }
  std::string openName() const { return s.features.current.name; }
};

TEST_F(Topics, TheOpenDatabaseIsAskedFirst) {
  writeAll({topicDatabase("Alpha", {"Shared"}), topicDatabase("Beta", {"Shared"})}, "b.tmb");
  EXPECT_EQ(lookUp("SHARED"), 0);
  EXPECT_EQ(openName(), "Beta");
  EXPECT_NE(titleRow().find("Beta: Shared"), std::string::npos) << titleRow();
}

TEST_F(Topics, FoundOnlyInTheThirdDatabaseAndBackToTheFirstOnesHome) {
  writeAll({topicDatabase("Alpha", {"Apple"}), topicDatabase("Beta", {"Banana"}),
            topicDatabase("Gamma", {"Grape"})},
           "a.tmb");
  EXPECT_EQ(init(), 0);
  viewerSetTopicText(s, "GRAPE");
  // Esc: the index of Gamma (the zoom's entry), Esc again: Alpha's home.
  screen.key(keyEsc);
  screen.key(keyEsc);
  screen.key(keyF10);
  EXPECT_EQ(viewerRun(s, viewCmdLookupTopic), 0);
  EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
  EXPECT_EQ(openName(), "Alpha");
  EXPECT_NE(titleRow().find("Alpha home"), std::string::npos) << titleRow();
}

TEST_F(Topics, TheFoundPageIsShownInItsDatabase) {
  writeAll({topicDatabase("Alpha", {"Apple"}), topicDatabase("Beta", {"Banana"}),
            topicDatabase("Gamma", {"Grape"})},
           "a.tmb");
  EXPECT_EQ(lookUp("GRAPE"), 0);
  EXPECT_EQ(openName(), "Gamma");
  EXPECT_NE(titleRow().find("Gamma: Grape"), std::string::npos) << titleRow();
  EXPECT_EQ(screen.bells(), 0);
}

TEST_F(Topics, AFailedWalkReopensTheFirstDatabase) {
  writeAll({topicDatabase("Alpha", {"Apple"}), topicDatabase("Beta", {"Banana"})}, "a.tmb");
  EXPECT_EQ(lookUp("CHERRY"), 0);
  EXPECT_EQ(openName(), "Alpha");
  EXPECT_NE(titleRow().find("Alpha home"), std::string::npos) << titleRow();
  EXPECT_EQ(screen.bells(), 1);  // no page for -13: beep and home
  EXPECT_EQ(historyCodes(), (std::vector<int>{-2, -8, -8}));
}

TEST_F(Topics, TextFilesAreNeverSearched) {
  writeAll({topicDatabase("Alpha", {"Apple"})}, "a.tmb");
  // A text file named like a database, whose text holds the topic.
  const std::string dir = fileSearchList(s.features.fileList);
  {
    std::FILE* f = std::fopen((dir + "b.tmb").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("Banana\r\nBanana again\r\n", f);
    std::fclose(f);
  }
  EXPECT_EQ(init(), 0);
  fileListBuild(s.features.fileList, s.config, s.heap, s.ui, false);
  ASSERT_EQ(fileListCount(s.features.fileList), 2);
  viewerSetTopicText(s, "BANANA");
  screen.key(keyF10);
  EXPECT_EQ(viewerRun(s, viewCmdLookupTopic), 0);
  EXPECT_EQ(openName(), "Alpha");
  EXPECT_EQ(s.features.current.kind, fileKindDatabase);
  EXPECT_NE(titleRow().find("Alpha home"), std::string::npos) << titleRow();
}

TEST_F(Topics, AnEmptyTopicOpensNothing) {
  writeAll({topicDatabase("Alpha", {"Apple"}), topicDatabase("Beta", {"Banana"})}, "a.tmb");
  EXPECT_EQ(init(), 0);
  EXPECT_EQ(topicLookupAll(s, "", false), dbTopicNotFound);
  EXPECT_EQ(openName(), "Alpha");
  EXPECT_FALSE(fileListSearched(s.features.fileList));  // not even the list was built
  EXPECT_EQ(historyCodes(), (std::vector<int>{-2, -8}));
}

TEST_F(Topics, ASingleDatabaseStaysOpen) {
  writeAll({topicDatabase("Alpha", {"Apple"})}, "a.tmb");
  EXPECT_EQ(init(), 0);
  EXPECT_EQ(topicLookupAll(s, "PEAR", false), dbTopicNotFound);
  EXPECT_EQ(openName(), "Alpha");
  EXPECT_EQ(historyCodes(), (std::vector<int>{-2, -8}));
  EXPECT_EQ(topicLookupAll(s, "APP", false), 2);
}

TEST_F(Topics, TheTopicSearchDialogLooksInEveryDatabase) {
  DbwDatabase alpha = topicDatabase("Alpha", {"Apple"});
  // A link on Alpha's home that issues Topic Search.
  alpha.pages[0].lines.push_back("  Search");
  alpha.pages[0].links.push_back({static_cast<int>(alpha.pages[0].lines.size()) - 1, 2, 6, viewCmdLookupTopic, 0});
  writeAll({alpha, topicDatabase("Beta", {"Banana"})}, "a.tmb");
  screen.key(keyDown);  // to "Search"
  screen.key(keyEnter);
  screen.keys("banana");
  screen.key(keyEnter);
  screen.pause(1);
  EXPECT_EQ(init(), 0);
  screen.key(keyEsc);  // back: Alpha's home
  screen.key(keyF10);
  EXPECT_EQ(viewerRun(s, dbTopicHome), 0);
  EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
  EXPECT_STREQ(s.view.topicText, "banana");
  EXPECT_EQ(openName(), "Alpha");
  EXPECT_NE(titleRow().find("Alpha home"), std::string::npos) << titleRow();
  EXPECT_EQ(visitedTitles(), (std::vector<std::string>{"Beta: Banana", "Alpha home"}));
}

TEST_F(Topics, TheLinkTextIsLookedUpInTheOtherDatabases) {
  DbwDatabase alpha = topicDatabase("Alpha", {"Apple"});
  // A link "Banana" on Alpha's home that issues -16: its own text is looked
  // up.
  alpha.pages[0].lines.push_back("  Banana");
  alpha.pages[0].links.push_back({static_cast<int>(alpha.pages[0].lines.size()) - 1, 2, 6, viewCmdLinkTopic, 0});
  writeAll({alpha, topicDatabase("Beta", {"Banana"})}, "a.tmb");
  screen.key(keyDown);  // to "Banana"
  screen.key(keyEnter);
  EXPECT_EQ(init(), 0);
  screen.key(keyF10);
  EXPECT_EQ(viewerRun(s, dbTopicHome), 0);
  EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
  EXPECT_STREQ(s.view.topicText, "Banana");
  EXPECT_EQ(openName(), "Beta");
  EXPECT_NE(titleRow().find("Beta: Banana"), std::string::npos) << titleRow();
}

}  // namespace
