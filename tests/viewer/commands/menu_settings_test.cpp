// The menus' settings items and the state the menus show, on the real
// viewer loop: marks and disabled items from the settings, each settings
// command's effect on the live record and the screen, Startup with this
// file with its question, the database's own menu, Save Setup's failure.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/screenimage.h"
#include "ui/menu.h"
#include "ui/vid.h"
#include "viewer/commands/menu_settings.h"
#include "viewer_fixture.h"

namespace {

using vloop::Page;
using vloop::ViewerLoop;

// Reads the whole file into one string. If the file can't be opened, the two iterators are equal
// at once and the result is "", so a check that looks for text in it fails instead of crashing.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A test first writes its database with threePages, then takes one of two ways: init() and direct
// calls, to look at the menu state without the loop, or runKeys, to go through the real loop.
// Settings for the second way must be put in start before runKeys is called.
class MenuSettings : public ViewerLoop {
 protected:
  // Home, Middle, Last.
  std::string threePages(std::vector<DbwKeyValue> values = {}) {
    // The pages get the numbers 0, 1 and 2 in the order pushed, and the tests rely on them: menu
    // command 1 leads to Middle, and page 2 is the last. Only page 0 has a topic. The returned
    // path is what the startup tests expect in the configuration.
    DbwDatabase db;
    db.settings = std::move(values);
    db.pages.push_back(Page("Home").line("Welcome.").page);
    db.pages.push_back(Page("Middle").line("Between.").page);
    db.pages.push_back(Page("Last").line("The end.").page);
    db.topics.push_back({dbTopicHome, 0});
    return write(db);
  }
  // Runs from home with keys, then F10.
  void runKeys(const std::vector<int>& keys) {
    // The keys are queued before the loop starts, so a case has to list the answer to every box
    // that its commands open, in order. F10 comes last to end the loop.
    for (int k : keys) screen.key(k);
    screen.key(keyF10);
    EXPECT_EQ(run(dbTopicHome), 0);
    // The two zero counts go together: no read found the queue empty, and no key was left in it. A
    // command that asks one question more or less than the case expects fails here.
    EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
    EXPECT_EQ(headlessPending(s.pc), 0);
    EXPECT_FALSE(screenHas("Unimplemented Feature"));
  }
  std::string ini() const { return s.config.strings.iniPath; }
};

TEST_F(MenuSettings, StateFollowsTheSettings) {
  const struct {
    // An item's number has the menu in its high byte and the item in its low byte, so 0x0401 is
    // item 1 of menu 4. Low byte 0 is the menu's title, as with 0x0800 below.
    const char* name;
    std::uint16_t flags;
    // The first number is the top row and the third the height. The top half takes rows 0 to 11
    // and the bottom half 13 to 24 (13 + 12 - 1), so row 12 belongs to neither. A window that fits
    // none of the three layouts leaves 0x0301 to 0x0303 unmarked.
    CfgWindow window;
    // 0x0402 and 0x0404 run opposite to the flags: they are marked with flags 0 and unmarked in
    // the case that sets every option, because their flags turn something off.
    std::vector<std::pair<int, int>> marked;    // item, expected mark
    std::vector<std::pair<int, int>> disabled;  // item, expected state
  } cases[] = {
      {"defaults", 0, {0, 0, 25, 80},
       {{0x0401, 0}, {0x0402, 1}, {0x0403, 0}, {0x0404, 1}, {0x0301, 1}, {0x0302, 0}, {0x0303, 0},
        {0x0203, 0}, {0x0204, 0}},
       {{0x0003, 0}, {0x0005, 0}, {0x0405, 0}}},
      {"every option on, top half",
       cfgFlagPrnFilter | cfgFlagZoomOff | cfgFlagCgaSnow | cfgFlagBeepOff | cfgFlagPrintOff |
           cfgFlagCopyOff | cfgFlagNoBlink | cfgFlagBlackWhite,
       {0, 0, 12, 80},
       {{0x0401, 1}, {0x0402, 0}, {0x0403, 1}, {0x0404, 0}, {0x0301, 0}, {0x0302, 1}, {0x0303, 0},
        {0x0203, 1}, {0x0201, 0}, {0x0202, 0}, {0x0204, 1}},
       {{0x0003, 1}, {0x0005, 1}}},
      {"bottom half", 0, {13, 0, 12, 80}, {{0x0301, 0}, {0x0302, 0}, {0x0303, 1}}, {}},
      {"another size", 0, {3, 0, 10, 80}, {{0x0301, 0}, {0x0302, 0}, {0x0303, 0}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    threePages();
    ASSERT_EQ(init(), 0);
    // Written after init() and straight into the live record, replacing its flags and window
    // whole. The marks checked below therefore come from menuUpdateState alone, with no command
    // run.
    s.view.live.flags = c.flags;
    s.view.live.window = c.window;
    menuUpdateState(s);
    for (auto [id, on] : c.marked) EXPECT_EQ(menuIsMarked(s.ui, id), on) << std::hex << id;
    for (auto [id, on] : c.disabled) EXPECT_EQ(menuIsDisabled(s.ui, id), on) << std::hex << id;
  }
}

TEST_F(MenuSettings, FindAgainBrowsingAndThePasteFile) {
  threePages();
  ASSERT_EQ(init(), 0);
  const std::string paste = std::filesystem::path(ini()).parent_path() / "PASTE.TXT";
  strCopy(s.config.strings.manPasteFile, paste.c_str());
  // The steps share one session, with no fresh() between them, and their order matters: the last
  // one passes only because the step before it found the paste file.
  struct Step {
    const char* name;
    const char* text;
    int nextPage, nextLine;
    int page;
    bool pasteFile;
    int findAgain, prev, next, pasteView;  // disabled states
  } steps[] = {
      {"before any search, first page", "", 0, 0, 0, false, 1, 1, 0, 1},
      {"after a hit, middle page", "end", 2, 1, 1, false, 0, 0, 0, 1},
      // Find Again then starts again at the first page.
      {"after a failed search, last page", "end", 0, 0, 2, true, 0, 0, 1, 0},
      // Once found the paste file is not looked for again.
      {"paste file gone again", "end", 0, 0, 2, false, 0, 0, 1, 0},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.name);
    strCopy(s.search.text, st.text);
    s.search.nextPage = st.nextPage;
    s.search.nextLine = st.nextLine;
    ASSERT_EQ(dbLoadPage(s.kernel, st.page), dbOk);
    if (st.pasteFile)
      std::ofstream(paste) << "x\n";
    else
      std::filesystem::remove(paste);
    menuUpdateState(s);
    // Find Again depends on there being a text, not on the position: with "end" and position 0, 0
    // it stays enabled, and only the empty text of the first step disables it.
    EXPECT_EQ(menuIsDisabled(s.ui, 0x050B), st.findAgain);
    EXPECT_EQ(menuIsDisabled(s.ui, 0x0507), st.prev);
    EXPECT_EQ(menuIsDisabled(s.ui, 0x0506), st.next);
    EXPECT_EQ(menuIsDisabled(s.ui, 0x0006), st.pasteView);
  }
}

TEST_F(MenuSettings, FindAgainsKeyAfterAFailedSearchStartsAtTheFirstPage) {
  threePages();
  // A text searched for, nothing to go on with (as after "Text not
  // found."): Shift+F4 finds its item enabled and searches from the first
  // page, where line 0 has the text.
  strCopy(s.search.text, "Welcome");
  // The key codes go down as the function key's number goes up, so Shift+F1 minus 3 is Shift+F4.
  runKeys({keyShiftF1 - 3});
  EXPECT_EQ(s.search.nextPage, 0);
  EXPECT_EQ(s.search.nextLine, 1);
  EXPECT_EQ(screen.bells(), 0);
  EXPECT_NE(titleRow().find("Home"), std::string::npos) << titleRow();
  EXPECT_EQ(menuIsDisabled(s.ui, 0x050B), 0);
}

TEST_F(MenuSettings, StartupWithThisFileIsMarkedWhenTheConfigurationNamesIt) {
  const std::string path = threePages();
  ASSERT_EQ(init(), 0);
  menuUpdateState(s);
  EXPECT_EQ(menuIsMarked(s.ui, 0x0405), 0);
  std::string upper = path;
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char can hold for bytes above 127.
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // The stream is a temporary, so the file is written out and closed at the end of this statement,
  // before menuUpdateState looks at it. No new init() is needed for the mark to follow the file.
  std::ofstream(ini()) << "[Viewer Global]\nmanStartupFile=" << upper << "\n";
  menuUpdateState(s);
  EXPECT_EQ(menuIsMarked(s.ui, 0x0405), 1);  // the case of letters does not count
}

TEST_F(MenuSettings, CommandsChangeTheLiveRecord) {
  const CfgWindow full{0, 0, 25, 80}, top{0, 0, 12, 80}, bottom{13, 0, 12, 80};
  const struct {
    const char* name;
    std::uint16_t flags;  // besides the fixture's
    CfgWindow window;
    std::vector<int> keys;
    std::function<void(Session&)> check;
  } cases[] = {
      {"Printer Filter on", 0, full, {menuAltCode('C'), 'o', 'p'},
       [](Session& s) { EXPECT_TRUE(s.view.live.flags & cfgFlagPrnFilter); }},
      {"Printer Filter on and off", 0, full, {menuAltCode('C'), 'o', 'p', menuAltCode('C'), 'o', 'p'},
       [](Session& s) { EXPECT_FALSE(s.view.live.flags & cfgFlagPrnFilter); }},
      {"Zoom Effect off", 0, full, {menuAltCode('C'), 'o', 'z'},
       [](Session& s) { EXPECT_TRUE(s.view.live.flags & cfgFlagZoomOff); }},
      {"Control CGA Snow", 0, full, {menuAltCode('C'), 'o', 'c'},
       [](Session& s) {
         EXPECT_TRUE(s.view.live.flags & cfgFlagCgaSnow);
         // The flag alone would not be enough: the command must also pass the setting on to the
         // video module at once.
         EXPECT_EQ(vidSnow(s.ui), 1);
       }},
      {"beep on Error off", 0, full, {menuAltCode('C'), 'o', 'e'},
       [](Session& s) { EXPECT_TRUE(s.view.live.flags & cfgFlagBeepOff); }},
      {"Top half", 0, full, {menuAltCode('C'), 'w', 't'},
       [](Session& s) {
         EXPECT_EQ(s.view.live.window.top, 0);
         EXPECT_EQ(s.view.live.window.height, 12);
         // The layout's bottom is the last row inside the window: 0 + 12 - 1 = 11.
         EXPECT_EQ(s.winLayout.window.bottom, 11);
       }},
      {"Bottom half", 0, full, {menuAltCode('C'), 'w', 'b'},
       [](Session& s) {
         EXPECT_EQ(s.view.live.window.top, 13);
         EXPECT_EQ(s.view.live.window.height, 12);
         EXPECT_EQ(s.winLayout.window.top, 13);
       }},
      {"Full Screen", 0, bottom, {menuAltCode('C'), 'w', 'f'},
       [](Session& s) {
         EXPECT_EQ(s.view.live.window.top, 0);
         EXPECT_EQ(s.view.live.window.height, 25);
       }},
      {"force Black and white", 0, top, {menuAltCode('C'), 'c', 'b'},
       [](Session& s) {
         EXPECT_TRUE(s.view.live.flags & cfgFlagBlackWhite);
         EXPECT_EQ(0, std::memcmp(s.view.live.colors, cfgMonoDefaults, kColorCount));
         EXPECT_EQ(menuIsMarked(s.ui, 0x0203), 1);
         // Row 2, column 1 is the first cell of the page's text, below the menu bar and the frame.
         // It shows that the page was drawn again and not just that the table changed.
         EXPECT_EQ(headlessAttrsRow(s.pc, 2, 1, 1), "07");  // the page drawn in them
       }},
      {"Black and white off keeps the colours", cfgFlagBlackWhite, full, {menuAltCode('C'), 'c', 'b'},
       [](Session& s) {
         EXPECT_FALSE(s.view.live.flags & cfgFlagBlackWhite);
         // Turning the flag off does not bring the earlier colours back: the monochrome table
         // stays until another command, such as Reset, replaces it.
         EXPECT_EQ(0, std::memcmp(s.view.live.colors, cfgMonoDefaults, kColorCount));
         EXPECT_EQ(menuIsMarked(s.ui, 0x0203), 0);
       }},
      {"Reset to file defaults", cfgFlagBlackWhite, full, {menuAltCode('C'), 'c', 'r'},
       [](Session& s) {
         EXPECT_FALSE(s.view.live.flags & cfgFlagBlackWhite);
         EXPECT_EQ(0, std::memcmp(s.view.live.colors, cfgColorDefaults, kColorCount));
         EXPECT_EQ(headlessAttrsRow(s.pc, 2, 1, 1), "1F");
       }},
      {"place bookmark 3 from the Bookmarks menu", 0, full, {menuAltCode('G'), 'm', 'p', '3'},
       [](Session& s) {
         EXPECT_TRUE(bookmarkIsSet(s.features.bookmarks, 3));
         EXPECT_EQ(bookmarkCode(s.features.bookmarks, 3), dbTopicHome);  // as the page was shown
         // Slot 1 is checked too, to show that the digit picks the slot and the bookmark doesn't
         // simply go to the first one.
         EXPECT_FALSE(bookmarkIsSet(s.features.bookmarks, 1));
       }},
      {"High contrast, also out of black and white", cfgFlagBlackWhite, full, {menuAltCode('C'), 'c', 'h'},
       [](Session& s) {
         EXPECT_FALSE(s.view.live.flags & cfgFlagBlackWhite);
         EXPECT_EQ(0, std::memcmp(s.view.live.colors, cfgContrastColors, kColorCount));
         EXPECT_EQ(menuIsMarked(s.ui, menuItemHighContrast), 1);
         EXPECT_EQ(headlessAttrsRow(s.pc, 2, 1, 1), "0F");  // the page drawn in them
       }},
      {"High contrast, then Reset", 0, full, {menuAltCode('C'), 'c', 'h', menuAltCode('C'), 'c', 'r'},
       [](Session& s) {
         EXPECT_EQ(0, std::memcmp(s.view.live.colors, cfgColorDefaults, kColorCount));
         EXPECT_EQ(menuIsMarked(s.ui, menuItemHighContrast), 0);
       }},
      {"disable blink+bold bkgd", 0, full, {menuAltCode('C'), 'c', 'k'},
       [](Session& s) {
         EXPECT_TRUE(s.view.live.flags & cfgFlagNoBlink);
         EXPECT_EQ(menuIsMarked(s.ui, 0x0204), 1);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    threePages();
    // The case's flags are added to those the fixture sets, while the window replaces the
    // fixture's. Both must be in start before the run, since the loop begins from it.
    start.flags |= c.flags;
    start.window = c.window;
    runKeys(c.keys);
    EXPECT_EQ(screen.bells(), 0);
    c.check(s);
  }
}

TEST_F(MenuSettings, ResetReadsTheDatabaseColoursAndTopHalfShowsTheSavedScreen) {
  // A database with colours of its own: Reset takes them.
  std::string colours = "4e";
  // Entry 0 is already in the string, so the loop starts at 1 and the list names all kColorCount
  // entries. The differing first value shows that the order is kept.
  for (int i = 1; i < kColorCount; ++i) colours += ",1f";
  threePages({{"Colors", colours}});
  // What was on the screen before the viewer: a picture with a marked row.
  ScreenImage before;
  // Twenty line feeds put the text on row 20, well below the top half. The escape sequence selects
  // green, which is attribute 02 on the screen.
  ASSERT_TRUE(pcParsePaneCapture(std::string(20, '\n') + "\x1b[32mEARLIER SCREEN", 25, 80, before));
  pcLoadScreen(s.pc, before);
  // The picture has to be saved before the run, as the viewer then draws over the full screen. Top
  // half takes the rows it gives up from this saved copy.
  ASSERT_EQ(vidSaveScreen(s.ui), 0);
  runKeys({menuAltCode('C'), 'c', 'r', menuAltCode('C'), 'w', 't'});
  EXPECT_EQ(s.view.live.colors[clrText], 0x4E);
  EXPECT_EQ(s.view.live.colors[clrLink], 0x1F);
  // The window on rows 0..11; below it the screen from before.
  EXPECT_NE(screen.row(10).find("└"), std::string::npos) << screen.row(10);
  EXPECT_NE(screen.row(11).find("F1:Help"), std::string::npos) << screen.row(11);
  EXPECT_EQ(screen.row(20, 0, 13), "EARLIER SCREEN");
  EXPECT_EQ(screen.attrRow(20, 0, 0), "02");
  // Row 13 was blank in the picture but lay inside the full-screen window, so spaces here mean
  // that nothing of the old window is left.
  EXPECT_EQ(screen.row(13), std::string(80, ' '));
}

TEST_F(MenuSettings, StartupWithThisFileAsksFirst) {
  const struct {
    const char* name;
    int answer;
    bool saved;
  } cases[] = {{"Enter saves", keyEnter, true}, {"Esc changes nothing", keyEsc, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    const std::string path = threePages();
    // With the file gone beforehand, its absence after Esc proves that nothing was written.
    std::filesystem::remove(ini());
    std::vector<int> keys{menuAltCode('C'), 'o', 's', c.answer};
    if (c.saved) keys.push_back(keyEnter);  // "Configuration saved."
    runKeys(keys);
    EXPECT_EQ(screen.bells(), 0);
    EXPECT_EQ(menuIsMarked(s.ui, 0x0405), c.saved ? 1 : 0);
    if (c.saved) {
      const std::string text = readFile(ini());
      EXPECT_NE(text.find("manStartupFile=" + path), std::string::npos) << text;
    } else {
      EXPECT_FALSE(std::filesystem::exists(ini()));
    }
  }
}

// ---- the database's own menu -------------------------------------------------

std::string menuValue(int command, int key, int hot, int pos, const std::string& text) {
  // Four right-aligned decimal fields of 5, 5, 3 and 3 characters, so the text starts at offset
  // 16. The masks keep a negative command within five digits: -11 becomes 65525. The title T gives
  // "    0    0 84  0Tools".
  char head[32];
  std::snprintf(head, sizeof head, "%5u%5u%3u%3u", command & 0xFFFF, key & 0xFFFF, hot, pos);
  return head + text;
}

TEST_F(MenuSettings, TheDatabaseMenuIsLoaded) {
  std::vector<DbwKeyValue> values = {
      {"_mA", menuValue(0, 0, 'T', 0, "Tools")},
      {"_mB", menuValue(1, static_cast<std::uint16_t>(keyShiftF9), 'M', 0, "Middle page")},
      {"_mC", menuValue(0, 0, 0, 0, "-")},
      {"_mD", menuValue(static_cast<std::uint16_t>(-11), 0, 'P', 3, "Helper")},
  };
  // The letter gives the item number: _mA is the title, _mB item 1, and so on. This loop fills _mE
  // to _mS, items 4 to 18, so that _mT is item 19 (0x0813) and _mU would be item 20 (0x0814).
  for (int i = 4; i < 19; ++i)
    values.push_back({std::string("_m") + static_cast<char>('A' + i), menuValue(2, 0, 0, 0, "Item")});
  values.push_back({"_mT", menuValue(2, 0, 0, 0, "Item 19")});
  values.push_back({"_mU", menuValue(2, 0, 0, 0, "beyond")});  // never read
  threePages(values);
  ASSERT_EQ(init(), 0);
  const MenuItem* title = menuFind(s.ui, 0x0800);
  // An ASSERT, because the pointer is dereferenced right below.
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->flags, 0);
  EXPECT_STREQ(title->text, "&Tools");
  const MenuItem* first = menuFind(s.ui, 0x0801);
  EXPECT_STREQ(first->text, "&Middle page");
  EXPECT_EQ(first->cmd, 1);
  EXPECT_EQ(first->key, keyShiftF9);
  EXPECT_EQ(first->hot, 'M');
  EXPECT_EQ(menuFind(s.ui, 0x0802)->flags, menuDisabled | menuSeparator);
  const MenuItem* help = menuFind(s.ui, 0x0803);
  // The position counts from 0: the three letters "Hel" come first, then the mark, then "per".
  EXPECT_STREQ(help->text, "Hel&per");  // the hot letter at position 3
  // The stored 65525 is read back as a signed 16-bit number, which gives -11 again.
  EXPECT_EQ(help->cmd, -11);
  EXPECT_EQ(menuFind(s.ui, 0x0813)->flags, 0);  // item 19
  EXPECT_STREQ(menuFind(s.ui, 0x0813)->text, "Item 19");
  EXPECT_EQ(menuFind(s.ui, 0x0814)->flags, menuDisabled | menuHidden);  // never used

  // On the bar between Goto and Help; its items reach their commands.
  menuDrawBar(s, -1);
  EXPECT_EQ(screen.row(0, 0, 35), "  File  Configure  Goto  Tools  Help");
  fresh();
  threePages(values);
  runKeys({menuAltCode('T'), 'm'});
  EXPECT_NE(titleRow().find("Middle"), std::string::npos) << titleRow();
  fresh();
  threePages(values);
  runKeys({keyShiftF9});  // the item's shortcut key
  EXPECT_NE(titleRow().find("Middle"), std::string::npos) << titleRow();
}

TEST_F(MenuSettings, TheDatabaseMenuEndsAtAMissingKeyOrIsAbsent) {
  const struct {
    const char* name;
    std::vector<DbwKeyValue> values;
    bool shown;
    int items;  // records 0801h.. that exist
  } cases[] = {
      {"no title", {{"_mB", menuValue(1, 0, 0, 0, "Orphan")}}, false, 0},
      {"a gap ends the list",
       {{"_mA", menuValue(0, 0, 'T', 0, "Tools")}, {"_mB", menuValue(1, 0, 0, 0, "One")},
        {"_mD", menuValue(1, 0, 0, 0, "Three")}},
       true, 1},
      {"only separators: nothing to choose",
       {{"_mA", menuValue(0, 0, 'T', 0, "Tools")}, {"_mB", menuValue(0, 0, 0, 0, "-")}}, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    threePages(c.values);
    ASSERT_EQ(init(), 0);
    EXPECT_EQ(menuIsHidden(s.ui, 0x0800), c.shown ? 0 : 1);
    int items = 0;
    // Starts at 1 to leave out the title. In the gap case _mC is missing, so reading stops there
    // and _mD is not taken up, which leaves a count of 1.
    for (int i = 1; i < menuDbItems; ++i) items += menuIsHidden(s.ui, 0x0800 + i) ? 0 : 1;
    EXPECT_EQ(items, c.items);
  }
}

}  // namespace
