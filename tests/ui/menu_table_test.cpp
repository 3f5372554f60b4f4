// The menu table's data, its accessors and its key look-ups.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "config/settings.h"
#include "kernel/db.h"
#include "support/headless_screen.h"
#include "ui/cmdcodes.h"
#include "ui/kbdkeys.h"
#include "ui/menu.h"
#include "ui/win.h"

namespace {

// Fixture that gives each test its own screen, a menu table back at its initial contents, and
// settings the test can change through live_. The tests read and modify the table through
// screen.ui, so a change made in one test does not carry over into the next.
class MenuTable : public ::testing::Test {
 protected:
  void SetUp() override {
    menuTableReset(screen.ui);
    live_ = Settings{};
    // The Ui keeps this address rather than a copy, so a test can set a bit in live_ later and the
    // menu code sees it at once.
    winSetSettings(screen.ui, &live_);
  }
  void TearDown() override {
    menuTableReset(screen.ui);
    // Detaches the settings while live_ still exists. Members are destroyed in reverse order, so
    // live_ goes before screen, and the Ui would otherwise be left holding a dangling pointer.
    winSetSettings(screen.ui, nullptr);
  }
  HeadlessScreen screen;  // the Ui whose table the tests read
  Settings live_;
};

// The hot letter of a text: the character after "&", upper case.
int hotOf(const char* text) {
  const char* amp = std::strchr(text, '&');
  // A text with no "&", or with "&" as its last character, has no hot letter and yields 0, the
  // same value the table uses for "none".
  if (!amp || !amp[1]) return 0;
  char c = amp[1];
  // Only a to z are shifted, so digits pass through unchanged: "blin&k" gives 'K', and "&1 ^F1"
  // gives '1'.
  return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}

TEST_F(MenuTable, EndsWithTheEndRecordAndIdsAreUniqueAndOrdered) {
  auto table = menuTable(screen.ui);
  // Must stop the test here: back() and size() - 1 below are not valid on an empty table.
  ASSERT_FALSE(table.empty());
  EXPECT_EQ(menuIdOf(table.back()), menuEndId);
  std::set<int> ids;
  // Starts below zero because the first id may be 0, which is menuFile's value, and the comparison
  // is strict.
  int last = -1;
  // The end record is left out, so it counts neither towards the order check nor towards the 89
  // ids.
  for (const MenuItem& m : table.first(table.size() - 1)) {
    const int id = menuIdOf(m);
    EXPECT_GT(id, last) << std::hex << id;
    EXPECT_TRUE(ids.insert(id).second);
    last = id;
  }
  EXPECT_EQ(ids.size(), 89u);
}

TEST_F(MenuTable, EveryHotLetterIsTheLetterAfterItsAmpersand) {
  for (const MenuItem& m : menuTable(screen.ui)) {
    // Null is tested before the first character is read, since the database menu's records have no
    // text at all. Empty bookmark slots are skipped as well: they carry a hot digit such as '1'
    // while their text is still "".
    if (!m.text || m.text[0] == '\0' || m.hot == 0) continue;
    EXPECT_EQ(m.hot, hotOf(m.text)) << std::hex << menuIdOf(m) << " " << m.text;
  }
}

// The link is stored in cmd on both sides. The Colors item 0x0101 has cmd 0x0200, the id of the
// submenu's head record, and that head has cmd 0x0101, so code can go down into a submenu and back
// up without a separate table.
TEST_F(MenuTable, SubmenusAndTheirParentsPointAtEachOther) {
  int submenus = 0;
  for (const MenuItem& m : menuTable(screen.ui)) {
    if (!(m.flags & menuSubmenu)) continue;
    ++submenus;
    const MenuItem* head = menuFind(screen.ui, m.cmd);
    // Stops the test on a missing head, because the checks that follow dereference it.
    ASSERT_NE(head, nullptr) << std::hex << menuIdOf(m);
    EXPECT_EQ(head->index, 0);
    // The head of a submenu is hidden because it is opened from its parent item and is not a title
    // on the bar.
    EXPECT_TRUE(head->flags & menuHidden);
    EXPECT_EQ(head->cmd, menuIdOf(m));
    // The item's text ends with the arrow character.
    ASSERT_TRUE(m.text);
    EXPECT_EQ(m.text[std::strlen(m.text) - 1], '\x10') << m.text;
  }
  EXPECT_EQ(submenus, 5);  // Colors, Window Size, Options, Bookmarks, Place bookmark
}

TEST_F(MenuTable, RecordsAsListed) {
  // One expected record. The flags are written as numbers so that each bit is pinned: 0x01
  // disabled, 0x02 marked, 0x08 hidden, 0x10 has a submenu, 0x20 is a setting. Full Screen's 0x22
  // is thus a setting that starts out marked.
  struct Row {
    int id, flags, hot, key, cmd;
    const char* text;
  };
  // A sample taken from each menu, not the whole table. For entries that open a submenu, and for
  // submenu heads, cmd is the partner's id instead of a command. The bookmark slots start disabled
  // with command 0 and empty text, although their Alt+digit keys are already assigned.
  const Row rows[] = {
      {menuFile, 0x00, 'F', 0, 0, "&File"},
      {menuItemOpen, 0x00, 'O', keyF9, viewCmdFileList, "&Open...         F9"},
      {0x0002, 0x05, 0, 0, 0, ""},
      {menuItemCopy, 0x00, 'C', keyShiftF5, viewCmdPasteCopy, "&Copy text"},
      {menuItemExit, 0x00, 'X', keyF10, viewCmdLeave, "e&Xit           F10"},
      {menuItemColors, 0x10, 'C', 0, menuColors, "&Colors          \x10"},
      {menuItemSaveSetup, 0x20, 'S', 0, setCmdSaveSetup, "&Save Setup"},
      {menuColors, 0x0C, 0, 0, menuItemColors, ""},
      {menuItemCustomColors, 0x20, 'C', keyF7, setCmdCustomColors, " Custom &Colors...    F7"},
      {menuItemNoBlink, 0x20, 'K', 0, setCmdNoBlink, " disable blin&k+bold bkgd"},
      {menuItemFullScreen, 0x22, 'F', 0, setCmdFullScreen, " &Full Screen"},
      {menuItemZoom, 0x22, 'Z', 0, setCmdZoom, " &Zoom Effect"},
      {menuItemStartup, 0x20, 'S', 0, setCmdStartup, " &Startup with this file"},
      {menuItemBacktrack, 0x00, 'B', keyEsc, viewCmdBack, "&Backtrack       Esc"},
      {menuItemBookmarks, 0x10, 'M', 0, menuBookmarks, "Book&marks         \x10"},
      {menuItemBrowseNext, 0x00, 'N', keyPlus, viewCmdBrowseNext, "Browse &Next       +"},
      {menuItemBrowsePrev, 0x00, 'P', keyMinus, viewCmdBrowsePrev, "Browse &Previous   -"},
      {menuItemFindAgain, 0x01, 'A', keyShiftF4, viewCmdFindAgain, "Find &Again  Shft-F4"},
      {menuItemPlace, 0x10, 'P', 0, menuPlace, "&Place bookmark  \x10"},
      {menuBookmarkFirst, 0x01, '1', keyAltDigit(1), 0, ""},
      {menuBookmarkLast, 0x01, '9', keyAltDigit(9), 0, ""},
      {menuPlaceFirst, 0x20, '1', keyCtrlF(1), setCmdPlaceFirst, "&1 ^F1"},
      {menuPlaceLast, 0x20, '9', keyCtrlF(9), setCmdPlaceLast, "&9 ^F9"},
      {menuItemUsing, 0x00, 'U', keyF1, dbTopicHelp, "&Using this Viewer  F1"},
      {menuItemAbout, 0x00, 'A', keyF6, viewCmdAbout, "&About..."},
  };
  for (const Row& r : rows) {
    // Adds the id in hex to each failure in this pass, since the expectations themselves do not
    // say which row they belong to.
    SCOPED_TRACE(testing::Message() << std::hex << r.id);
    const MenuItem* m = menuFind(screen.ui, r.id);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->flags, r.flags);
    EXPECT_EQ(m->hot, r.hot);
    EXPECT_EQ(m->key, r.key);
    EXPECT_EQ(m->cmd, r.cmd);
    ASSERT_NE(m->text, nullptr);
    EXPECT_STREQ(m->text, r.text);
  }
  // The database menu is absent: hidden, disabled, no text, command -1.
  for (int id = 0x0800; id <= 0x0814; ++id) {
    // The records exist, so the lookup succeeds for all 21 ids; 0x09 is hidden (0x08) plus
    // disabled (0x01). Their null text differs from the "" of a separator or an unused bookmark
    // slot.
    const MenuItem* m = menuFind(screen.ui, id);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->flags, 0x09);
    EXPECT_EQ(m->cmd, -1);
    EXPECT_EQ(m->text, nullptr);
  }
  // The first two ids lie just past the last record of their menus. The end record is in the
  // table, yet a lookup by its id must not return it.
  EXPECT_EQ(menuFind(screen.ui, 0x0815), nullptr);
  EXPECT_EQ(menuFind(screen.ui, 0x0903), nullptr);
  EXPECT_EQ(menuFind(screen.ui, menuEndId), nullptr);
}

// The codes a database carries (link targets, button and menu commands,
// shortcut keys) and the ids the menus are laid out by keep their values:
// the one place they are written as numbers.
TEST(Vocabulary, NamesKeepTheirValues) {
  // The name is stored beside the value only so that a failure can say which constant moved.
  struct Pin {
    const char* name;
    int value, expected;
  };
  // Function and Alt keys are negated BIOS scan codes, so they cannot collide with plain
  // characters such as Esc (27) or '+' (43). Menu ids hold the menu in the high byte and the
  // position in the low byte: 0x0504 is item 4 of menu 5. Ranges must stay contiguous: nine
  // bookmark slots run from 0x0603 to 0x060B, and nine place commands from 80 to 88.
  const Pin pins[] = {
      {"viewCmdLeave", viewCmdLeave, -2},         {"viewCmdUnimplemented", viewCmdUnimplemented, -3},
      {"viewCmdBack", viewCmdBack, -4},           {"viewCmdBrowsePrev", viewCmdBrowsePrev, -5},
      {"viewCmdBrowseNext", viewCmdBrowseNext, -6}, {"viewCmdLinkTopic", viewCmdLinkTopic, -16},
      {"viewCmdFileList", viewCmdFileList, -17},  {"viewCmdHistoryList", viewCmdHistoryList, -18},
      {"viewCmdPrint", viewCmdPrint, -19},        {"viewCmdFind", viewCmdFind, -20},
      {"viewCmdLookupTopic", viewCmdLookupTopic, -21}, {"viewCmdFindAgain", viewCmdFindAgain, -22},
      {"viewCmdAbout", viewCmdAbout, -23},        {"viewCmdTextFile", viewCmdTextFile, -24},
      {"viewCmdTextAgain", viewCmdTextAgain, -26}, {"viewCmdColors", viewCmdColors, -27},
      {"viewCmdPasteView", viewCmdPasteView, -28}, {"viewCmdPasteCopy", viewCmdPasteCopy, -29},
      {"dbTopicHelp", dbTopicHelp, -11},          {"dbTopicNoGraphics", dbTopicNoGraphics, -14},
      {"setCmdFullScreen", setCmdFullScreen, 16}, {"setCmdSaveSetup", setCmdSaveSetup, 32},
      {"setCmdCustomColors", setCmdCustomColors, 49}, {"setCmdNoBlink", setCmdNoBlink, 52},
      {"setCmdZoom", setCmdZoom, 66},             {"setCmdStartup", setCmdStartup, 69},
      {"setCmdPlaceFirst", setCmdPlaceFirst, 80}, {"setCmdPlaceLast", setCmdPlaceLast, 88},
      {"keyF1", keyF1, -59},                      {"keyF3", keyF3, -61},
      {"keyF6", keyF6, -64},                      {"keyF7", keyF7, -65},
      {"keyF9", keyF9, -67},                      {"keyF10", keyF10, -68},
      {"keyShiftF4", keyShiftF4, -87},            {"keyShiftF5", keyShiftF5, -88},
      {"keyShiftF9", keyShiftF9, -92},            {"keyCtrlF(1)", keyCtrlF(1), -94},
      {"keyCtrlF(9)", keyCtrlF(9), -102},         {"keyAltDigit(1)", keyAltDigit(1), -120},
      {"keyAltDigit(9)", keyAltDigit(9), -128},   {"keyEsc", keyEsc, 27},
      {"keyPlus", keyPlus, 43},                   {"keyMinus", keyMinus, 45},
      {"menuFile", menuFile, 0x0000},             {"menuItemOpen", menuItemOpen, 0x0001},
      {"menuItemCopy", menuItemCopy, 0x0005},
      {"menuItemExit", menuItemExit, 0x0008},     {"menuItemColors", menuItemColors, 0x0101},
      {"menuItemSaveSetup", menuItemSaveSetup, 0x0105}, {"menuColors", menuColors, 0x0200},
      {"menuItemCustomColors", menuItemCustomColors, 0x0201},
      {"menuItemNoBlink", menuItemNoBlink, 0x0204}, {"menuItemFullScreen", menuItemFullScreen, 0x0301},
      {"menuItemZoom", menuItemZoom, 0x0402},     {"menuItemStartup", menuItemStartup, 0x0405},
      {"menuItemBacktrack", menuItemBacktrack, 0x0501}, {"menuItemBookmarks", menuItemBookmarks, 0x0504},
      {"menuItemBrowseNext", menuItemBrowseNext, 0x0506},
      {"menuItemBrowsePrev", menuItemBrowsePrev, 0x0507},
      {"menuItemFindAgain", menuItemFindAgain, 0x050B}, {"menuBookmarks", menuBookmarks, 0x0600},
      {"menuItemPlace", menuItemPlace, 0x0601},   {"menuBookmarkFirst", menuBookmarkFirst, 0x0603},
      {"menuBookmarkLast", menuBookmarkLast, 0x060B}, {"menuPlace", menuPlace, 0x0700},
      {"menuPlaceFirst", menuPlaceFirst, 0x0701}, {"menuPlaceLast", menuPlaceLast, 0x0709},
      {"menuItemUsing", menuItemUsing, 0x0901},   {"menuItemAbout", menuItemAbout, 0x0902},
  };
  for (const Pin& p : pins) EXPECT_EQ(p.value, p.expected) << p.name;
}

TEST_F(MenuTable, AccessorsAnswerUnknownIdsAsDocumented) {
  // No menu has the high byte 0x0A, so no record matches this id.
  const int unknown = 0x0A01;
  // An unknown id answers as disabled and hidden, so a caller that checks either one leaves it
  // alone. The queries for a submenu or a setting answer 0, and the command is -1.
  EXPECT_EQ(menuIsDisabled(screen.ui, unknown), 1);
  EXPECT_EQ(menuIsMarked(screen.ui, unknown), 1);
  EXPECT_EQ(menuIsHidden(screen.ui, unknown), 1);
  EXPECT_EQ(menuHasSubmenu(screen.ui, unknown), 0);
  EXPECT_EQ(menuIsSetting(screen.ui, unknown), 0);
  EXPECT_EQ(menuItemCmd(screen.ui, unknown), -1);
  EXPECT_EQ(menuItemCmd(screen.ui, -1), -1);
  menuSetDisabled(screen.ui, unknown, 1);  // no effect, no crash
  menuSetCmd(screen.ui, unknown, 5);
  menuToggleMarked(screen.ui, unknown);
  // The earlier menuSetCmd with 5 must not have created or altered a record that this lookup would
  // find.
  EXPECT_EQ(menuItemCmd(screen.ui, unknown), -1);
}

TEST_F(MenuTable, AccessorsReadAndChangeFlagsAndCommands) {
  EXPECT_EQ(menuIsDisabled(screen.ui, 0x050B), 1);
  // The last argument is the new state, so 0 enables the item. Find Again's flags go from 0x01 to
  // 0x00.
  menuSetDisabled(screen.ui, 0x050B, 0);
  EXPECT_EQ(menuIsDisabled(screen.ui, 0x050B), 0);
  EXPECT_EQ(menuFind(screen.ui, 0x050B)->flags, 0x00);

  EXPECT_EQ(menuIsMarked(screen.ui, 0x0402), 1);
  menuToggleMarked(screen.ui, 0x0402);
  EXPECT_EQ(menuIsMarked(screen.ui, 0x0402), 0);
  EXPECT_EQ(menuFind(screen.ui, 0x0402)->flags, 0x20);  // other bits untouched
  // Unlike the toggle, this sets the mark to the given state whatever it was before.
  menuSetMarked(screen.ui, 0x0401, 1);
  EXPECT_EQ(menuIsMarked(screen.ui, 0x0401), 1);

  EXPECT_EQ(menuIsHidden(screen.ui, 0x0200), 1);
  EXPECT_EQ(menuIsHidden(screen.ui, 0x0100), 0);
  EXPECT_EQ(menuHasSubmenu(screen.ui, 0x0504), 1);
  EXPECT_EQ(menuHasSubmenu(screen.ui, 0x0501), 0);
  EXPECT_EQ(menuIsSetting(screen.ui, 0x0105), 1);
  EXPECT_EQ(menuIsSetting(screen.ui, 0x0001), 0);
  EXPECT_EQ(menuItemCmd(screen.ui, 0x0001), -17);
  // Bookmark slots get their command at run time; this one starts at 0, which the reset below must
  // bring back.
  menuSetCmd(screen.ui, 0x0603, 1234);
  EXPECT_EQ(menuItemCmd(screen.ui, 0x0603), 1234);

  // The reset has to undo all three kinds of change made above: a cleared disabled bit, a toggled
  // mark and a replaced command.
  menuTableReset(screen.ui);
  EXPECT_EQ(menuIsDisabled(screen.ui, 0x050B), 1);
  EXPECT_EQ(menuIsMarked(screen.ui, 0x0402), 1);
  EXPECT_EQ(menuItemCmd(screen.ui, 0x0603), 0);
}

TEST_F(MenuTable, SetTextCutsToThirtyTwoCharactersAndKeepsTheCallersString) {
  // Has to be a writable array: an overlong text is shortened in the caller's own buffer, so a
  // string literal would not do here.
  char label[64] = " &1 A page title that is far too long for any menu";
  menuSetText(screen.ui, 0x0603, label);
  // Compares addresses, not contents. The table refers to the caller's buffer, which must
  // therefore stay alive as long as the item uses it.
  EXPECT_EQ(menuFind(screen.ui, 0x0603)->text, label);
  // The first 29 characters are kept and "..." fills the rest, 29 + 3 = 32. The "&" counts as a
  // character here.
  EXPECT_STREQ(label, " &1 A page title that is far ...");
  EXPECT_EQ(std::strlen(label), 32u);

  char shortLabel[] = " &2 Intro";
  menuSetText(screen.ui, 0x0604, shortLabel);
  EXPECT_STREQ(menuFind(screen.ui, 0x0604)->text, " &2 Intro");
}

TEST_F(MenuTable, AltCodes) {
  struct Case {
    int ch, code;
  };
  // Letter codes follow the keyboard, not the alphabet, so F and G are neighbours at -33 and -34
  // while A is -30. Upper and lower case give the same code. '0' comes after '9' (-128, then
  // -129), and a character without an Alt code gives 0.
  const Case cases[] = {{'+', -131}, {'-', -130}, {'0', -129}, {'1', -120}, {'9', -128},
                        {'A', -30},  {'a', -30},  {'F', -33},  {'G', -34},  {'M', -50},
                        {'Q', -16},  {'X', -45},  {'z', -44},  {'Z', -44},  {'&', 0},
                        {0, 0},      {' ', 0}};
  for (const Case& c : cases) EXPECT_EQ(menuAltCode(c.ch), c.code) << char(c.ch);
}

TEST_F(MenuTable, FindKeyFollowsTheDisabledStateOfItems) {
  EXPECT_EQ(menuFindKey(screen.ui, -67), 0x0001);  // F9: Open
  // The two steps a key press goes through: key to item id, then item id to command.
  EXPECT_EQ(menuItemCmd(screen.ui, menuFindKey(screen.ui, -67)), -17);
  EXPECT_EQ(menuFindKey(screen.ui, -64), 0x0902);  // F6: About, although the text shows no key
  EXPECT_EQ(menuFindKey(screen.ui, -65), 0x0201);  // F7 in a submenu
  EXPECT_EQ(menuFindKey(screen.ui, -94), 0x0701);  // Ctrl+F1
  EXPECT_EQ(menuFindKey(screen.ui, 27), 0x0501);   // Esc: Backtrack
  // Not found is -1 and cannot be 0, because 0 is the id of the File menu.
  EXPECT_EQ(menuFindKey(screen.ui, -87), -1);      // Shift+F4: Find Again is disabled
  EXPECT_EQ(menuFindKey(screen.ui, -121), -1);     // Alt+2: empty bookmark slot
  // Items without a shortcut store 0 as their key, so a search for 0 would otherwise match the
  // first of them.
  EXPECT_EQ(menuFindKey(screen.ui, 0), -1);        // 0 is "no key"
  menuSetDisabled(screen.ui, 0x050B, 0);
  EXPECT_EQ(menuFindKey(screen.ui, -87), 0x050B);
  menuSetDisabled(screen.ui, 0x0001, 1);
  EXPECT_EQ(menuFindKey(screen.ui, -67), -1);
}

TEST_F(MenuTable, FindHotOnTheBarAndInAMenu) {
  // A menu argument of -1 searches the titles on the bar.
  EXPECT_EQ(menuFindHot(screen.ui, -1, -34), 0x0500);  // Alt+G: Goto
  EXPECT_EQ(menuFindHot(screen.ui, -1, -33), 0x0000);  // Alt+F: File
  EXPECT_EQ(menuFindHot(screen.ui, -1, -35), 0x0900);  // Alt+H: Help
  EXPECT_EQ(menuFindHot(screen.ui, -1, -24), -1);      // Alt+O: no title
  EXPECT_EQ(menuFindHot(screen.ui, -1, 'G'), -1);      // titles answer only Alt codes

  // Items of Goto (any id of the menu will do).
  EXPECT_EQ(menuFindHot(screen.ui, 0x0500, 'H'), 0x0502);
  EXPECT_EQ(menuFindHot(screen.ui, 0x0501, 'h'), 0x0502);
  // The same Alt+H gives Help (0x0900) on the bar but this item inside Goto; the menu argument
  // decides.
  EXPECT_EQ(menuFindHot(screen.ui, 0x0500, -35), 0x0502);  // Alt+H inside the menu
  EXPECT_EQ(menuFindHot(screen.ui, 0x0500, 'a'), -1);      // Find Again is disabled
  EXPECT_EQ(menuFindHot(screen.ui, 0x0500, 'U'), -1);      // Help's item: the search stops
  EXPECT_EQ(menuFindHot(screen.ui, 0x0600, '1'), -1);      // empty bookmark slots are disabled
  EXPECT_EQ(menuFindHot(screen.ui, 0x0700, '3'), 0x0703);
  menuSetDisabled(screen.ui, 0x050B, 0);
  EXPECT_EQ(menuFindHot(screen.ui, 0x0500, 'a'), 0x050B);
}

TEST_F(MenuTable, FindHotFindsNothingWhileTheMenuBarIsHidden) {
  // Set after SetUp has handed over the settings, so the look-up has to read the live flags on
  // each call.
  live_.flags |= cfgFlagMenuBarHidden;
  EXPECT_EQ(menuFindHot(screen.ui, -1, -34), -1);
  EXPECT_EQ(menuFindHot(screen.ui, 0x0500, 'H'), -1);
  EXPECT_EQ(menuFindKey(screen.ui, -67), 0x0001);  // shortcut keys still work
}

}  // namespace
