// The vocabulary tied together: every command a menu item, a key of a key
// set or a default button issues resolves to something that carries it out,
// and every command the viewer carries out is issued by one of them (or is
// marked as the database's only).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "features/bookmark.h"
#include "kernel/db.h"
#include "ui/menu.h"
#include "viewer/commands/menu_settings.h"
#include "viewer/loop/cmd_table.h"
#include "viewer/loop/keymap.h"
#include "viewer/window/buttons.h"
#include "viewer/window/zone_page.h"

namespace {

// The topic codes the system gives meaning to: an item or button that
// issues one of them shows that page.
constexpr int kTopics[] = {dbTopicIndex, dbTopicHome,     dbTopicTitle1,    dbTopicTitle2,
                           dbTopicHelp,  dbTopicNotFound, dbTopicNoGraphics};

bool isTopic(int code) { return std::find(std::begin(kTopics), std::end(kTopics), code) != std::end(kTopics); }

// A code a menu item or button issues to the command loop: a page, a named
// topic or a command of the command table.
bool loopResolves(int code) { return code >= 0 || isTopic(code) || cmdFind(code) != nullptr; }

// The records of the initial table that are items (not a menu's own record,
// not a separator, not an absent database item), end record excluded.
std::vector<MenuItem> menuItems() {
  std::vector<MenuItem> items;
  for (const MenuItem& m : menuInitialTable()) {
    if (menuIdOf(m) == menuEndId) break;
    if (m.index == 0 || (m.flags & menuSeparator) == menuSeparator) continue;
    if (menuNumberOf(menuIdOf(m)) == menuDbMenu) continue;
    items.push_back(m);
  }
  return items;
}

ViewButtons defaultButtons() {
  ViewButtons b{};
  btnDefault(b);
  return b;
}

// Every command issued by a menu item, a key of any key set or a default
// button.
std::set<int> issuedCommands() {
  std::set<int> issued;
  for (const MenuItem& m : menuItems())
    if (!(m.flags & (menuSubmenu | menuSetting))) issued.insert(m.cmd);
  for (const KeyMap& map : keymapAll())
    for (const KeyBind& b : map.binds)
      if (b.act == KeyAct::command || b.act == KeyAct::pageOn) issued.insert(b.cmd);
  const ViewButtons buttons = defaultButtons();
  for (int i = 0; i < buttons.count; ++i) issued.insert(buttons.button[i].command);
  return issued;
}

TEST(Vocabulary, EveryMenuItemResolves) {
  const std::vector<MenuItem> items = menuItems();
  ASSERT_FALSE(items.empty());
  const auto table = menuInitialTable();
  for (const MenuItem& m : items) {
    const int id = menuIdOf(m);
    SCOPED_TRACE(testing::Message() << std::hex << id << " " << (m.text ? m.text : ""));
    if (m.flags & menuSubmenu) {
      // A submenu's own record, hidden from the bar.
      const auto head = std::find_if(table.begin(), table.end(),
                                     [&](const MenuItem& r) { return menuIdOf(r) == m.cmd; });
      ASSERT_NE(head, table.end());
      EXPECT_EQ(head->index, 0);
      EXPECT_TRUE(head->flags & menuHidden);
    } else if (m.flags & menuSetting) {
      EXPECT_TRUE(menuSettingHandles(m.cmd)) << "settings command " << std::dec << m.cmd;
    } else if (bookmarkOfItem(id) > 0) {
      // A bookmark slot: its command is the bookmark's page, set when placed.
      EXPECT_EQ(m.cmd, 0);
    } else {
      EXPECT_TRUE(loopResolves(m.cmd)) << "command " << std::dec << m.cmd;
    }
  }
}

TEST(Vocabulary, EveryOptionRowIsItsItemsSetting) {
  ASSERT_FALSE(menuSettingToggles().empty());
  for (const MenuToggle& t : menuSettingToggles()) {
    SCOPED_TRACE(t.cmd);
    const auto table = menuInitialTable();
    const auto item = std::find_if(table.begin(), table.end(),
                                   [&](const MenuItem& r) { return menuIdOf(r) == t.item; });
    ASSERT_NE(item, table.end());
    EXPECT_TRUE(item->flags & menuSetting);
    EXPECT_EQ(item->cmd, t.cmd);
    EXPECT_NE(t.flag, 0);
    EXPECT_EQ(t.flag & (t.flag - 1), 0) << "one flag bit";
  }
}

TEST(Vocabulary, EveryKeyOfEveryKeySetResolves) {
  ASSERT_FALSE(keymapAll().empty());
  std::set<KeySet> sets;
  for (const KeyMap& map : keymapAll()) {
    SCOPED_TRACE(map.name);
    EXPECT_TRUE(sets.insert(map.set).second) << "each set once";
    EXPECT_EQ(keymapOf(map.set).data(), map.binds.data());
    ASSERT_FALSE(map.binds.empty());
    std::set<int> keys;
    for (const KeyBind& b : map.binds) {
      SCOPED_TRACE(b.key);
      EXPECT_TRUE(keys.insert(b.key).second) << "each key once in a set";
      EXPECT_EQ(keymapFind(map.set, b.key), &b);
      if (b.act == KeyAct::command || b.act == KeyAct::pageOn) {
        EXPECT_NE(cmdFind(b.cmd), nullptr) << "command " << b.cmd;
      }
      if (b.act == KeyAct::topic) EXPECT_TRUE(isTopic(b.cmd)) << "topic " << b.cmd;
    }
  }
}

TEST(Vocabulary, AKeyOfAKeySetThatIsAlsoAShortcutIssuesTheSameCommand) {
  for (const KeyMap& map : keymapAll())
    for (const KeyBind& b : map.binds)
      for (const MenuItem& m : menuItems()) {
        if (m.key != b.key || (m.flags & (menuSubmenu | menuSetting))) continue;
        SCOPED_TRACE(testing::Message() << map.name << " key " << b.key);
        EXPECT_EQ(b.act, KeyAct::command);
        EXPECT_EQ(b.cmd, m.cmd);
      }
}

TEST(Vocabulary, EveryDefaultButtonResolves) {
  const ViewButtons buttons = defaultButtons();
  ASSERT_GT(buttons.count, 0);
  for (int i = 0; i < buttons.count; ++i)
    EXPECT_TRUE(loopResolves(buttons.button[i].command)) << "button " << i;
}

TEST(Vocabulary, EveryCommandIsIssuedByTheViewerUnlessOnlyTheDatabaseIssuesIt) {
  const std::set<int> issued = issuedCommands();
  for (const CmdEntry& entry : cmdTable()) {
    SCOPED_TRACE(entry.code);
    EXPECT_NE(issued.count(entry.code) != 0, entry.linkOnly)
        << (entry.linkOnly ? "marked as the database's only, but the viewer issues it"
                           : "no menu item, key or default button issues it");
  }
}

// A zone's own code can never be read as a key or a command: the in-page
// loop tells them apart by range.
TEST(Vocabulary, ZoneCodesAreNeitherKeysNorCommands) {
  const int zoneCodes[] = {zoneCodeRight, zoneCodeMenuBar, zoneCodeNothing, zoneCodeShortName};
  std::set<int> distinct;
  for (int code : zoneCodes) {
    EXPECT_TRUE(zoneIsCode(code)) << code;
    EXPECT_TRUE(distinct.insert(code).second) << code;
    EXPECT_EQ(cmdFind(code), nullptr) << code;
    EXPECT_EQ(static_cast<int16_t>(code), code) << "fits a zone record";
  }
  for (int key = -255; key <= 255; ++key) EXPECT_FALSE(zoneIsCode(key)) << key;
  for (const CmdEntry& entry : cmdTable()) EXPECT_FALSE(zoneIsCode(entry.code)) << entry.code;
  for (const KeyMap& map : keymapAll())
    for (const KeyBind& b : map.binds) EXPECT_FALSE(zoneIsCode(b.key)) << b.key;
}

}  // namespace
