// The menu table's data, its accessors and its key look-ups.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "config/settings.h"
#include "support/headless_screen.h"
#include "ui/menu.h"
#include "ui/win.h"

namespace {

class MenuTable : public ::testing::Test {
 protected:
  void SetUp() override {
    menuTableReset(screen.ui);
    live_ = Settings{};
    winSetSettings(screen.ui, &live_);
  }
  void TearDown() override {
    menuTableReset(screen.ui);
    winSetSettings(screen.ui, nullptr);
  }
  HeadlessScreen screen;  // the Ui whose table the tests read
  Settings live_;
};

// The hot letter of a text: the character after "&", upper case.
int hotOf(const char* text) {
  const char* amp = std::strchr(text, '&');
  if (!amp || !amp[1]) return 0;
  char c = amp[1];
  return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}

TEST_F(MenuTable, EndsWithTheEndRecordAndIdsAreUniqueAndOrdered) {
  auto table = menuTable(screen.ui);
  ASSERT_FALSE(table.empty());
  EXPECT_EQ(menuIdOf(table.back()), menuEndId);
  std::set<int> ids;
  int last = -1;
  for (const MenuItem& m : table.first(table.size() - 1)) {
    const int id = menuIdOf(m);
    EXPECT_GT(id, last) << std::hex << id;
    EXPECT_TRUE(ids.insert(id).second);
    last = id;
  }
  EXPECT_EQ(ids.size(), 88u);
}

TEST_F(MenuTable, EveryHotLetterIsTheLetterAfterItsAmpersand) {
  for (const MenuItem& m : menuTable(screen.ui)) {
    if (!m.text || m.text[0] == '\0' || m.hot == 0) continue;
    EXPECT_EQ(m.hot, hotOf(m.text)) << std::hex << menuIdOf(m) << " " << m.text;
  }
}

TEST_F(MenuTable, SubmenusAndTheirParentsPointAtEachOther) {
  int submenus = 0;
  for (const MenuItem& m : menuTable(screen.ui)) {
    if (!(m.flags & menuSubmenu)) continue;
    ++submenus;
    const MenuItem* head = menuFind(screen.ui, m.cmd);
    ASSERT_NE(head, nullptr) << std::hex << menuIdOf(m);
    EXPECT_EQ(head->index, 0);
    EXPECT_TRUE(head->flags & menuHidden);
    EXPECT_EQ(head->cmd, menuIdOf(m));
    // The item's text ends with the arrow character.
    ASSERT_TRUE(m.text);
    EXPECT_EQ(m.text[std::strlen(m.text) - 1], '\x10') << m.text;
  }
  EXPECT_EQ(submenus, 5);  // Colors, Window Size, Options, Bookmarks, Place bookmark
}

TEST_F(MenuTable, RecordsAsListed) {
  struct Row {
    int id, flags, hot, key, cmd;
    const char* text;
  };
  const Row rows[] = {
      {0x0000, 0x00, 'F', 0, 0, "&File"},
      {0x0001, 0x00, 'O', -67, -17, "&Open...         F9"},
      {0x0002, 0x05, 0, 0, 0, ""},
      {0x0005, 0x00, 'C', -88, -29, "&Copy text"},
      {0x0008, 0x00, 'X', -68, -2, "e&Xit           F10"},
      {0x0101, 0x10, 'C', 0, 0x0200, "&Colors          \x10"},
      {0x0105, 0x20, 'S', 0, 32, "&Save Setup"},
      {0x0200, 0x0C, 0, 0, 0x0101, ""},
      {0x0201, 0x20, 'C', -65, 49, " Custom &Colors...    F7"},
      {0x0204, 0x20, 'K', 0, 52, " disable blin&k+bold bkgd"},
      {0x0301, 0x22, 'F', 0, 16, " &Full Screen"},
      {0x0402, 0x22, 'Z', 0, 66, " &Zoom Effect"},
      {0x0405, 0x20, 'S', 0, 69, " &Startup with this file"},
      {0x0501, 0x00, 'B', 27, -4, "&Backtrack       Esc"},
      {0x0504, 0x10, 'M', 0, 0x0600, "Book&marks         \x10"},
      {0x0506, 0x00, 'N', 43, -6, "Browse &Next       +"},
      {0x0507, 0x00, 'P', 45, -5, "Browse &Previous   -"},
      {0x050B, 0x01, 'A', -87, -22, "Find &Again  Shft-F4"},
      {0x0601, 0x10, 'P', 0, 0x0700, "&Place bookmark  \x10"},
      {0x0603, 0x01, '1', -120, 0, ""},
      {0x060B, 0x01, '9', -128, 0, ""},
      {0x0701, 0x20, '1', -94, 80, "&1 ^F1"},
      {0x0709, 0x20, '9', -102, 88, "&9 ^F9"},
      {0x0901, 0x00, 'U', -59, -11, "&Using this Viewer  F1"},
      {0x0902, 0x00, 'A', -64, -23, "&About..."},
  };
  for (const Row& r : rows) {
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
    const MenuItem* m = menuFind(screen.ui, id);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->flags, 0x09);
    EXPECT_EQ(m->cmd, -1);
    EXPECT_EQ(m->text, nullptr);
  }
  EXPECT_EQ(menuFind(screen.ui, 0x0815), nullptr);
  EXPECT_EQ(menuFind(screen.ui, 0x0903), nullptr);
  EXPECT_EQ(menuFind(screen.ui, menuEndId), nullptr);
}

TEST_F(MenuTable, AccessorsAnswerUnknownIdsAsDocumented) {
  const int unknown = 0x0A01;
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
  EXPECT_EQ(menuItemCmd(screen.ui, unknown), -1);
}

TEST_F(MenuTable, AccessorsReadAndChangeFlagsAndCommands) {
  EXPECT_EQ(menuIsDisabled(screen.ui, 0x050B), 1);
  menuSetDisabled(screen.ui, 0x050B, 0);
  EXPECT_EQ(menuIsDisabled(screen.ui, 0x050B), 0);
  EXPECT_EQ(menuFind(screen.ui, 0x050B)->flags, 0x00);

  EXPECT_EQ(menuIsMarked(screen.ui, 0x0402), 1);
  menuToggleMarked(screen.ui, 0x0402);
  EXPECT_EQ(menuIsMarked(screen.ui, 0x0402), 0);
  EXPECT_EQ(menuFind(screen.ui, 0x0402)->flags, 0x20);  // other bits untouched
  menuSetMarked(screen.ui, 0x0401, 1);
  EXPECT_EQ(menuIsMarked(screen.ui, 0x0401), 1);

  EXPECT_EQ(menuIsHidden(screen.ui, 0x0200), 1);
  EXPECT_EQ(menuIsHidden(screen.ui, 0x0100), 0);
  EXPECT_EQ(menuHasSubmenu(screen.ui, 0x0504), 1);
  EXPECT_EQ(menuHasSubmenu(screen.ui, 0x0501), 0);
  EXPECT_EQ(menuIsSetting(screen.ui, 0x0105), 1);
  EXPECT_EQ(menuIsSetting(screen.ui, 0x0001), 0);
  EXPECT_EQ(menuItemCmd(screen.ui, 0x0001), -17);
  menuSetCmd(screen.ui, 0x0603, 1234);
  EXPECT_EQ(menuItemCmd(screen.ui, 0x0603), 1234);

  menuTableReset(screen.ui);
  EXPECT_EQ(menuIsDisabled(screen.ui, 0x050B), 1);
  EXPECT_EQ(menuIsMarked(screen.ui, 0x0402), 1);
  EXPECT_EQ(menuItemCmd(screen.ui, 0x0603), 0);
}

TEST_F(MenuTable, SetTextCutsToThirtyTwoCharactersAndKeepsTheCallersString) {
  char label[64] = " &1 A page title that is far too long for any menu";
  menuSetText(screen.ui, 0x0603, label);
  EXPECT_EQ(menuFind(screen.ui, 0x0603)->text, label);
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
  const Case cases[] = {{'+', -131}, {'-', -130}, {'0', -129}, {'1', -120}, {'9', -128},
                        {'A', -30},  {'a', -30},  {'F', -33},  {'G', -34},  {'M', -50},
                        {'Q', -16},  {'X', -45},  {'z', -44},  {'Z', -44},  {'&', 0},
                        {0, 0},      {' ', 0}};
  for (const Case& c : cases) EXPECT_EQ(menuAltCode(c.ch), c.code) << char(c.ch);
}

TEST_F(MenuTable, FindKeyFollowsTheDisabledStateOfItems) {
  EXPECT_EQ(menuFindKey(screen.ui, -67), 0x0001);  // F9: Open
  EXPECT_EQ(menuItemCmd(screen.ui, menuFindKey(screen.ui, -67)), -17);
  EXPECT_EQ(menuFindKey(screen.ui, -64), 0x0902);  // F6: About, although the text shows no key
  EXPECT_EQ(menuFindKey(screen.ui, -65), 0x0201);  // F7 in a submenu
  EXPECT_EQ(menuFindKey(screen.ui, -94), 0x0701);  // Ctrl+F1
  EXPECT_EQ(menuFindKey(screen.ui, 27), 0x0501);   // Esc: Backtrack
  EXPECT_EQ(menuFindKey(screen.ui, -87), -1);      // Shift+F4: Find Again is disabled
  EXPECT_EQ(menuFindKey(screen.ui, -121), -1);     // Alt+2: empty bookmark slot
  EXPECT_EQ(menuFindKey(screen.ui, 0), -1);        // 0 is "no key"
  menuSetDisabled(screen.ui, 0x050B, 0);
  EXPECT_EQ(menuFindKey(screen.ui, -87), 0x050B);
  menuSetDisabled(screen.ui, 0x0001, 1);
  EXPECT_EQ(menuFindKey(screen.ui, -67), -1);
}

TEST_F(MenuTable, FindHotOnTheBarAndInAMenu) {
  EXPECT_EQ(menuFindHot(screen.ui, -1, -34), 0x0500);  // Alt+G: Goto
  EXPECT_EQ(menuFindHot(screen.ui, -1, -33), 0x0000);  // Alt+F: File
  EXPECT_EQ(menuFindHot(screen.ui, -1, -35), 0x0900);  // Alt+H: Help
  EXPECT_EQ(menuFindHot(screen.ui, -1, -24), -1);      // Alt+O: no title
  EXPECT_EQ(menuFindHot(screen.ui, -1, 'G'), -1);      // titles answer only Alt codes

  // Items of Goto (any id of the menu will do).
  EXPECT_EQ(menuFindHot(screen.ui, 0x0500, 'H'), 0x0502);
  EXPECT_EQ(menuFindHot(screen.ui, 0x0501, 'h'), 0x0502);
  EXPECT_EQ(menuFindHot(screen.ui, 0x0500, -35), 0x0502);  // Alt+H inside the menu
  EXPECT_EQ(menuFindHot(screen.ui, 0x0500, 'a'), -1);      // Find Again is disabled
  EXPECT_EQ(menuFindHot(screen.ui, 0x0500, 'U'), -1);      // Help's item: the search stops
  EXPECT_EQ(menuFindHot(screen.ui, 0x0600, '1'), -1);      // empty bookmark slots are disabled
  EXPECT_EQ(menuFindHot(screen.ui, 0x0700, '3'), 0x0703);
  menuSetDisabled(screen.ui, 0x050B, 0);
  EXPECT_EQ(menuFindHot(screen.ui, 0x0500, 'a'), 0x050B);
}

TEST_F(MenuTable, FindHotFindsNothingWhileTheMenuBarIsHidden) {
  live_.flags |= cfgFlagMenuBarHidden;
  EXPECT_EQ(menuFindHot(screen.ui, -1, -34), -1);
  EXPECT_EQ(menuFindHot(screen.ui, 0x0500, 'H'), -1);
  EXPECT_EQ(menuFindKey(screen.ui, -67), 0x0001);  // shortcut keys still work
}

}  // namespace
