// The menu loop inside the viewer: Alt plus a title's letter and a press on
// the bar open the menus, and a chosen item reaches its command.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ui/menu.h"
#include "viewer_fixture.h"

namespace {

using vloop::Page;
using vloop::ViewerLoop;

class MenuLoop : public ViewerLoop {
 protected:
  // Home, Next.
  void twoPages() {
    DbwDatabase db;
    db.pages.push_back(Page("Home").line("Welcome.").page);
    db.pages.push_back(Page("Next").line("After Home.").page);
    db.topics.push_back({dbTopicHome, 0});
    write(db);
  }
  // A held press and its release, each seen by one look of the mouse.
  void press(int col, int row) {
    screen.pause(1);
    screen.mouse(col, row, 1);
    screen.pause(1);
    screen.mouse(col, row, 0);
  }
};

TEST_F(MenuLoop, ItemsReachTheirCommands) {
  // The Goto menu under the bar (row 0): its title on columns 17 .. 23, its
  // items from row 2, Browse Next on row 7.
  const struct {
    const char* name;
    bool mouse;
    std::vector<int> keys;                  // before the mouse presses
    std::vector<std::pair<int, int>> presses;
    const char* title;
  } cases[] = {
      {"Alt+G, hot letter n", false, {menuAltCode('G'), 'n'}, {}, "Next"},
      {"Alt+G, Down to Browse Next, Enter", false,
       {menuAltCode('G'), keyDown, keyDown, keyDown, keyEnter}, {}, "Next"},
      {"Alt+G, Esc: nothing", false, {menuAltCode('G'), keyEsc}, {}, "Home"},
      {"a press on Goto, then on Browse Next", true, {}, {{19, 0}, {20, 7}}, "Next"},
      {"a press on Goto, then outside", true, {}, {{19, 0}, {70, 20}}, "Home"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    twoPages();
    if (c.mouse) start.flags &= static_cast<std::uint16_t>(~cfgFlagMouseIgnore);
    for (int k : c.keys) screen.key(k);
    for (auto [col, row] : c.presses) press(col, row);
    screen.pause(1);
    screen.key(keyF10);
    EXPECT_EQ(run(dbTopicHome), 0);
    EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
    EXPECT_EQ(headlessPending(s.pc), 0);
    EXPECT_EQ(screen.bells(), 0);
    EXPECT_NE(titleRow().find(c.title), std::string::npos) << titleRow();
    EXPECT_FALSE(screenHas("Unimplemented Feature"));
  }
}

TEST_F(MenuLoop, ExitFromTheFileMenuLeaves) {
  twoPages();
  screen.key(menuAltCode('F'));
  screen.key('x');
  EXPECT_EQ(run(dbTopicHome), 0);
  EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
  EXPECT_EQ(headlessPending(s.pc), 0);
}

TEST_F(MenuLoop, TheScreenIsRestoredWhenTheMenuCloses) {
  twoPages();
  screen.key(keyF10);
  EXPECT_EQ(run(dbTopicHome), 0);
  const std::string plainChars = screen.chars(), plainAttrs = screen.attrs();

  fresh();
  twoPages();
  // Goto, into the Bookmarks submenu and its Place bookmark submenu; one Esc
  // closes all three levels.
  for (int k : {menuAltCode('G'), int('m'), int(keyRight), int(keyEsc)})
    screen.key(k);
  screen.key(keyF10);
  EXPECT_EQ(run(dbTopicHome), 0);
  EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
  EXPECT_EQ(screen.chars(), plainChars);
  EXPECT_EQ(screen.attrs(), plainAttrs);
}

TEST_F(MenuLoop, SaveSetupWritesTheConfigurationFile) {
  twoPages();
  const std::filesystem::path ini = s.config.strings.iniPath;
  std::filesystem::remove(ini);
  // Configure, Save Setup by its letter; Enter answers "Configuration saved.".
  screen.key(menuAltCode('C'));
  screen.key('s');
  screen.key(keyEnter);
  screen.key(keyF10);
  EXPECT_EQ(run(dbTopicHome), 0);
  EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
  EXPECT_EQ(headlessPending(s.pc), 0);
  EXPECT_EQ(screen.bells(), 0);
  EXPECT_FALSE(screenHas("Unimplemented Feature"));
  std::ifstream in(ini);
  ASSERT_TRUE(in.good()) << ini;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("[Viewer Global]"), std::string::npos) << text;
}

}  // namespace
