// The menus on the real program in tmux: the File menu opened by a mouse
// press, the colours dialog reached through Configure and Colors, a colour
// changed and seen on the page, Save Setup and the line it writes; the top
// half window over the pane's earlier contents; the Startup question; a
// Save Setup that fails; the database's own menu on the bar; the Goto menu
// on a screen too short for it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "kernel/dbwrite.h"
#include "support/program_pane.h"
#include "support/tmux_session.h"

namespace {

using tsupport::shellQuote;
using tsupport::TmuxSession;

DbwDatabase menusDatabase() {
  DbwDatabase db;
  db.name = "Menus test";
  DbwPage home;
  home.title = "Menus home";
  home.lines = {"Plain text of the home page.", "  Second page"};
  home.links.push_back({1, 2, 11, 1, 0});
  DbwPage second;
  second.title = "Second";
  second.lines = {"Page two."};
  db.pages = {home, second};
  db.topics = {{-8, 0}};
  // The database's own menu: a title and one item leading to page 1.
  db.settings = {{"_mA", "    0    0 84  0Tools"}, {"_mB", "    1    0 83  0Second page"}};
  return db;
}

class MenusEndToEnd : public tsupport::ProgramPaneTest {
 protected:
  MenusEndToEnd() : ProgramPaneTest("te2m") {}

  void SetUp() override {
    ProgramPaneTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    DbwError err;
    ASSERT_EQ(dbwWriteFile(menusDatabase(), (dir_ + "docs/menus.tmb").c_str(), err), dbwOk)
        << err.message;
  }

  // The pane's command: lines of the shell's screen (one in red), the
  // program on the test database.
  std::string command() const {
    return paneCommand(
        "printf 'SHELL-SCREEN-MARK\\n' && for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16; do "
        "echo \"earlier line $i\"; done && printf '\\033[31mRED EARLIER LINE\\033[0m\\n' && ",
        "", "/Q docs/menus.tmb");
  }
  std::string ini() const { return read("cfg/TAMBO.INI"); }
};

TEST_F(MenusEndToEnd, CustomColorsByMouseAndKeysThenSaveSetup) {
  TmuxSession t(80, 25, command());
  ASSERT_TRUE(t.waitFor("Plain text of the home page.")) << t.screen();
  // The database's own menu stands between Goto and Help.
  EXPECT_NE(t.row(0).find("File  Configure  Goto  Tools  Help"), std::string::npos) << t.row(0);

  t.raw("\x1b[<0;4;1M");  // a press on "File" and its release there
  t.raw("\x1b[<0;4;1m");
  ASSERT_TRUE(t.waitFor("Open...")) << t.screen();
  t.keys("Right");  // Configure opens with Colors selected
  ASSERT_TRUE(t.waitFor("Save Setup")) << t.screen();
  t.keys("Enter");
  ASSERT_TRUE(t.waitFor("Custom Colors...")) << t.screen();
  t.keys("Enter");
  ASSERT_TRUE(t.waitFor("Set File/Custom Colors")) << t.screen();
  std::vector<std::string> rows = t.rows();
  // The box from column 11, row 1: palette marks on row 3, the roles, the
  // sample window from column 35, row 5.
  EXPECT_NE(rows[3].find("[■]"), std::string::npos) << rows[3];  // Background (1) marked
  EXPECT_NE(rows[5].find("    Background      "), std::string::npos) << rows[5];
  EXPECT_NE(rows[5].find(" File  Options     │ Manual "), std::string::npos) << rows[5];
  EXPECT_NE(rows[12].find("│    Hyperlink Cursor    │░│"), std::string::npos) << rows[12];
  EXPECT_NE(rows[18].find(" Highlight Color #3 "), std::string::npos) << rows[18];
  EXPECT_NE(rows[17].find("└────────────────────────┴─┘"), std::string::npos) << rows[17];
  EXPECT_NE(rows[18].find("F1 Help│F2 xxxx  │Esc=Goback"), std::string::npos) << rows[18];
  EXPECT_NE(rows[20].find("[←][→]=select color. [↑][↓]=select screen element."), std::string::npos)
      << rows[20];
  EXPECT_NE(rows[22].find("[Enter=OK]  [Esc=Cancel]  [F9=B&W only]  [F10=Reset]"), std::string::npos)
      << rows[22];

  t.keys("Right");  // Background 2, green
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  t.keys("Enter");
  ASSERT_TRUE(t.waitGone("Set File/Custom Colors")) << t.screen();
  // The page text now on green (ANSI 42).
  t.waitUntil([&] { return t.screen(true).find("42m") != std::string::npos; });
  EXPECT_NE(t.screen(true).find("42m"), std::string::npos) << t.screen(true);
  EXPECT_EQ(t.screen().find("Unimplemented Feature"), std::string::npos);

  ASSERT_TRUE(tsupport::saveSetup(t));
  const std::string text = ini();
  EXPECT_NE(text.find("[Menus test]"), std::string::npos) << text;
  EXPECT_NE(text.find("colors=2f,"), std::string::npos) << text;

  t.keys("F10");
  EXPECT_EQ(exitCode(), 0);
}

TEST_F(MenusEndToEnd, OnASmallScreenTheColoursDialogSaysItDoesNotFit) {
  // 40 x 12: the 55 x 22 box would have its buttons below the screen. One
  // line says so; nothing of the box is drawn half, and a key takes it away.
  TmuxSession t(40, 12, command());
  ASSERT_TRUE(t.waitFor("Plain text of the home")) << t.screen();
  const std::string before = t.screen();
  t.keys("F7");
  ASSERT_TRUE(t.waitFor("Screen too small for this dialog.")) << t.screen();
  EXPECT_EQ(t.screen().find("Set File/Custom Colors"), std::string::npos) << t.screen();
  t.keys("Escape");
  ASSERT_TRUE(t.waitGone("Screen too small for this dialog.")) << t.screen();
  EXPECT_EQ(t.screen(), before);
}

TEST_F(MenusEndToEnd, TopHalfSitsOverThePanesEarlierContents) {
  TmuxSession t(80, 25, command());
  ASSERT_TRUE(t.waitFor("Plain text of the home page.")) << t.screen();
  EXPECT_EQ(t.screen().find("earlier line"), std::string::npos);  // a full-screen window
  t.keys("M-c");
  ASSERT_TRUE(t.waitFor("Window Size")) << t.screen();
  t.keys("w");
  ASSERT_TRUE(t.waitFor("Top half")) << t.screen();
  t.keys("t");
  ASSERT_TRUE(t.waitFor("earlier line 16")) << t.screen();
  std::vector<std::string> rows = t.rows();
  EXPECT_NE(rows[10].find("└"), std::string::npos) << rows[10];
  EXPECT_NE(rows[11].find("F1:Help"), std::string::npos) << rows[11];
  // Rows 12 on show what the pane showed before the program came up.
  EXPECT_EQ(rows[12].rfind("earlier line 12", 0), 0u) << t.screen();
  EXPECT_EQ(rows[17].rfind("RED EARLIER LINE", 0), 0u) << t.screen();
  EXPECT_NE(t.screen(true).find("\x1b[31mRED EARLIER LINE"), std::string::npos) << t.screen(true);

  t.keys("M-c");  // Bottom half: the earlier rows 0..12 above the window
  ASSERT_TRUE(t.waitFor("Window Size")) << t.screen();
  t.keys("w b");
  ASSERT_TRUE(t.waitFor("SHELL-SCREEN-MARK")) << t.screen();
  rows = t.rows();
  EXPECT_EQ(rows[0].rfind("SHELL-SCREEN-MARK", 0), 0u) << rows[0];
  EXPECT_NE(rows[13].find("File  Configure"), std::string::npos) << t.screen();
  EXPECT_NE(rows[14].find("Menus home"), std::string::npos) << t.screen();
  t.keys("F10");
  EXPECT_EQ(exitCode(), 0);
  ASSERT_TRUE(t.waitFor("SHELL-SCREEN-MARK")) << t.screen();
}

TEST_F(MenusEndToEnd, StartupQuestionAndAFailedSave) {
  TmuxSession t(80, 25, command());
  ASSERT_TRUE(t.waitFor("Plain text of the home page.")) << t.screen();
  t.keys("M-c");
  ASSERT_TRUE(t.waitFor("Options")) << t.screen();
  t.keys("o");
  ASSERT_TRUE(t.waitFor("Startup with this file")) << t.screen();
  t.keys("s");
  ASSERT_TRUE(t.waitFor("Set Startup File")) << t.screen();
  std::vector<std::string> rows = t.rows();
  EXPECT_NE(rows[8].find("┤Set Startup File├"), std::string::npos) << rows[8];
  EXPECT_NE(rows[10].find("Use file 'menus' as the"), std::string::npos) << t.screen();
  EXPECT_NE(rows[11].find("default when you start this"), std::string::npos) << rows[11];
  EXPECT_NE(rows[12].find("hypertext viewer in the future?"), std::string::npos) << rows[12];
  EXPECT_NE(rows[14].find("[Enter=OK]"), std::string::npos) << rows[14];
  t.keys("Enter");
  ASSERT_TRUE(t.waitFor("Configuration saved.")) << t.screen();
  t.keys("Enter");
  ASSERT_TRUE(t.waitGone("Configuration saved.")) << t.screen();
  // The database named on the command line relative to the folder the
  // viewer started in is recorded in full, so that it is found from any
  // other folder too.
  const std::string full = std::filesystem::canonical(dir_).string() + "/docs/menus.tmb";
  EXPECT_NE(ini().find("manStartupFile=" + full), std::string::npos) << ini();

  // The file's place taken by a directory: Save Setup says it failed.
  std::filesystem::remove(dir_ + "cfg/TAMBO.INI");
  std::filesystem::create_directories(dir_ + "cfg/TAMBO.INI");
  t.keys("M-c");
  ASSERT_TRUE(t.waitFor("Save Setup")) << t.screen();
  t.keys("s");
  ASSERT_TRUE(t.waitFor("Unable to open configuration file.")) << t.screen();
  t.keys("Enter");
  ASSERT_TRUE(t.waitGone("Unable to open configuration file.")) << t.screen();
  EXPECT_TRUE(std::filesystem::is_directory(dir_ + "cfg/TAMBO.INI"));

  // The database's menu leads to its page.
  t.keys("M-t");
  ASSERT_TRUE(t.waitFor("Second page")) << t.screen();
  t.keys("s");
  ASSERT_TRUE(t.waitFor("Page two.")) << t.screen();
  t.keys("F10");
  EXPECT_EQ(exitCode(), 0);
}

TEST_F(MenusEndToEnd, ATextFileOfTheFileListHasNoDatabaseMenu) {
  std::ofstream(dir_ + "docs/notes.txt") << "Plain notes\n";
  TmuxSession t(80, 25, command());
  ASSERT_TRUE(t.waitFor("Plain text of the home page.")) << t.screen();
  EXPECT_NE(t.row(0).find("File  Configure  Goto  Tools  Help"), std::string::npos) << t.row(0);
  t.keys("F9");
  ASSERT_TRUE(t.waitFor("notes.txt (text)")) << t.screen();
  // The open database is selected, first; the bundled manual may stand
  // between it and the text file.
  const std::string list = t.screen();
  const std::size_t notes = list.find("notes.txt (text)");
  ASSERT_LT(list.find("Menus test"), notes) << list;
  const std::size_t manual = list.find("TAMBO User's Guide");
  t.keys(manual < notes ? "Down Down Enter" : "Down Enter");
  ASSERT_TRUE(t.waitFor("Plain notes")) << t.screen();
  EXPECT_NE(t.row(0).find("File  Configure  Goto  Help"), std::string::npos) << t.row(0);
  EXPECT_EQ(t.row(0).find("Tools"), std::string::npos) << t.row(0);
  t.keys("F10");
  EXPECT_EQ(exitCode(), 0);
}

TEST_F(MenusEndToEnd, OnAShortScreenGotoScrollsItsItems) {
  // 12 rows: Goto shows 9 of its 11 items between the bar and the last row,
  // ▼ on its bottom edge; a click on the mark or Up to Find Text brings the
  // last items in, ▲ on its top edge.
  TmuxSession t(80, 12, command());
  ASSERT_TRUE(t.waitFor("Plain text of the home page.")) << t.screen();
  const std::string page = t.screen();
  t.keys("M-g");
  ASSERT_TRUE(t.waitFor("Backtrack")) << t.screen();
  ASSERT_TRUE(t.waitFor("\u25bc")) << t.screen();
  std::vector<std::string> rows = t.rows();
  EXPECT_NE(rows[2].find("Backtrack"), std::string::npos) << t.screen();
  EXPECT_NE(rows[10].find("Topic Search"), std::string::npos) << t.screen();
  EXPECT_NE(rows[11].find("\u2514"), std::string::npos) << t.screen();
  EXPECT_EQ(t.screen().find("Find Text"), std::string::npos) << t.screen();

  t.raw("\x1b[<0;29;12M");  // a click on the bottom mark (column 28, row 11)
  t.raw("\x1b[<0;29;12m");
  ASSERT_TRUE(t.waitFor("Find Text")) << t.screen();
  ASSERT_TRUE(t.waitFor("\u25b2")) << t.screen();
  rows = t.rows();
  EXPECT_NE(rows[10].find("Find Text"), std::string::npos) << t.screen();
  EXPECT_NE(rows[2].find("History"), std::string::npos) << t.screen();
  EXPECT_EQ(t.screen().find("Backtrack"), std::string::npos) << t.screen();

  // Esc puts the page back exactly as it was.
  t.keys("Escape");
  ASSERT_TRUE(t.waitGone("History")) << t.screen();
  ASSERT_TRUE(t.waitUntil([&] { return t.screen() == page; })) << t.screen() << "\nwanted\n" << page;

  // The keyboard: Up wraps to Find Text and the window follows; Browse Next
  // chosen by a click on its row goes to the next page.
  t.keys("M-g");
  ASSERT_TRUE(t.waitFor("Backtrack")) << t.screen();
  t.keys("Up");
  ASSERT_TRUE(t.waitFor("Find Text")) << t.screen();
  ASSERT_TRUE(t.waitGone("Backtrack")) << t.screen();
  rows = t.rows();
  int next = -1;
  for (int r = 0; r < static_cast<int>(rows.size()); ++r)
    if (rows[r].find("Browse Next") != std::string::npos) next = r;
  ASSERT_GT(next, 1) << t.screen();
  const std::string at = std::to_string(next + 1);
  t.raw("\x1b[<0;21;" + at + "M");
  t.raw("\x1b[<0;21;" + at + "m");
  ASSERT_TRUE(t.waitFor("Page two.")) << t.screen();
  ASSERT_TRUE(t.waitGone("Topic Search")) << t.screen();
  t.keys("F10");
  EXPECT_EQ(exitCode(), 0);
}

}  // namespace
