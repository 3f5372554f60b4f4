// The command table: each command once, a command without a handler shows
// the box and returns to the place it was issued from, and issuing a
// command from a page pushes that page exactly when its entry says so.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "viewer/loop/cmd_table.h"
#include "viewer_fixture.h"

namespace {

using vloop::Page;
using vloop::ViewerLoop;

// The key of the database button that issues the command under test.
constexpr int kCommandKey = 'q';

// A database button value: command, key, hot character and mark offset in
// hex at their fixed columns, then the label.
std::string buttonValue(int command, int key, const std::string& label) {
  char head[32];
  std::snprintf(head, sizeof head, "%04x %04x %02x %02x ", command & 0xFFFF, key & 0xFFFF, 0, 0);
  return head + label;
}

// Home (page 0, topic -8) with two links, the page they lead to, and a
// button bar of two buttons: 'q' issues command, F10 leaves.
DbwDatabase commandDatabase(int command) {
  DbwDatabase db;
  db.settings = {{"_bA", buttonValue(command, kCommandKey, "Command")},
                 {"_bB", buttonValue(viewCmdLeave, keyF10, "Exit")}};
  db.pages.push_back(Page("Home").line("Welcome home.").link("First", 1).link("Second", 1).page);
  db.pages.push_back(Page("Other").line("Another page.").page);
  db.topics.push_back({dbTopicHome, 0});
  return db;
}

TEST(CommandTable, EachCommandHasOneEntry) {
  for (const CmdEntry& entry : cmdTable()) {
    int entries = 0;
    for (const CmdEntry& other : cmdTable()) entries += other.code == entry.code ? 1 : 0;
    EXPECT_EQ(entries, 1) << entry.code;
    EXPECT_EQ(cmdFind(entry.code), &entry) << entry.code;
  }
}

TEST_F(ViewerLoop, ACommandWithoutAHandlerShowsTheBoxAndReturnsToItsPlace) {
  int without = 0;
  for (const CmdEntry& entry : cmdTable()) {
    if (entry.run) continue;
    ++without;
    SCOPED_TRACE(entry.code);
    fresh();
    write(commandDatabase(entry.code));
    // The cursor goes to "Second", the button issues the command, 'x'
    // closes the box (on the page it would beep), F10 leaves.
    for (int k : {keyDown, kCommandKey, static_cast<int>('x'), keyF10}) screen.key(k);
    EXPECT_EQ(run(dbTopicHome), 0);
    EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
    EXPECT_EQ(headlessPending(s.pc), 0);
    EXPECT_EQ(screen.bells(), 0);
    EXPECT_FALSE(screenHas("Unimplemented Feature"));
    // Back on Home with the cursor on "Second" again: the entry pushed for
    // the command was popped; only F10's push is left.
    EXPECT_NE(titleRow().find("Home"), std::string::npos) << titleRow();
    EXPECT_EQ(s.view.cursor, 1);
    EXPECT_EQ(historyCodes(), (std::vector<int>{-2, -8, -8}));
    EXPECT_EQ(histEntry(s.features.history, 2)->link, 1);
  }
  EXPECT_GT(without, 0);
}

TEST_F(ViewerLoop, IssuingACommandPushesThePageWhenItsEntrySaysSo) {
  for (const CmdEntry& entry : cmdTable()) {
    SCOPED_TRACE(entry.code);
    fresh();
    write(commandDatabase(entry.code));
    // The cursor goes to "Second" and the button issues the command. What
    // follows depends on the command; 'x' closes a box, and Esc goes back
    // until the viewer leaves. Going back pushes nothing, so the entry
    // above start-up's two keeps what the command pushed.
    for (int k : {keyDown, kCommandKey, static_cast<int>('x'), keyEsc, keyEsc, keyEsc, keyEsc})
      screen.key(k);
    EXPECT_EQ(run(dbTopicHome), 0);
    EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
    const HistRec* pushed = histEntry(s.features.history, 2);
    ASSERT_NE(pushed, nullptr);
    if (entry.backtrack) {
      EXPECT_EQ(pushed->code, dbTopicHome);
      EXPECT_EQ(pushed->link, 1);
      EXPECT_EQ(pushed->kind, entry.kind);
    } else {
      // Never pushed: the table's empty slot.
      EXPECT_EQ(pushed->code, 0);
      EXPECT_EQ(pushed->link, 0);
    }
  }
}

}  // namespace
