// The real program in a real terminal: tambo runs in a detached tmux session
// of a fixed size, keys are typed with send-keys and the screen is read with
// capture-pane. Each test checks what the user sees, the exit code, and that
// the terminal shows the shell's screen again afterwards.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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

class EndToEnd : public tsupport::ProgramPaneTest {
 protected:
  EndToEnd() : ProgramPaneTest("te2e") {}

  // The shell command of the pane: a marker line, then the program.
  std::string command(const std::string& args) const {
    return paneCommand("printf 'SHELL-SCREEN-MARK\\n' && ", "TAMBO_GRAPHICS=symbols ", args);
  }
  // docs/one.tmb: a database of one home page with these lines.
  void writeOneHomePage(const char* name, const char* title, std::vector<std::string> lines) const {
    DbwDatabase db;
    db.name = name;
    DbwPage home;
    home.title = title;
    home.lines = std::move(lines);
    db.pages = {home};
    db.topics = {{-8, 0}};
    DbwError err;
    ASSERT_EQ(dbwWriteFile(db, (dir_ + "docs/one.tmb").c_str(), err), dbwOk) << err.message;
  }
};

TEST_F(EndToEnd, TheBundledManual) {
  if (!tsupport::bundledManualBuilt()) GTEST_SKIP() << "the bundled manual is not built";
  // No database in TAMBOPATH or the current directory: the manual beside
  // the program is found.
  TmuxSession t(80, 25, command(""));
  // The picture title page: its text line as text, the logo as symbols.
  ASSERT_TRUE(t.waitFor("Press any key to continue...")) << t.screen();
  EXPECT_NE(t.screen().find("the hypertext manual viewer"), std::string::npos) << t.screen();
  t.keys("Space");
  ASSERT_TRUE(t.waitFor("TAMBO User's Guide - Contents")) << t.screen();
  std::vector<std::string> rows = t.rows();
  ASSERT_EQ(rows.size(), 25u);
  // The manual's own menu stands between Goto and Help.
  EXPECT_NE(rows[0].find("File  Configure  Goto  Manual  Help"), std::string::npos) << rows[0];
  EXPECT_NE(rows[1].find("TAMBO User's Guide - Contents"), std::string::npos) << rows[1];
  EXPECT_NE(rows[24].find("F1:Help"), std::string::npos) << rows[24];

  t.keys("F1");  // the help page
  ASSERT_TRUE(t.waitFor("Using this Viewer")) << t.screen();
  t.keys("Escape");  // back
  ASSERT_TRUE(t.waitFor("TAMBO User's Guide - Contents")) << t.screen();
  t.keys("F3");  // the index
  ASSERT_TRUE(t.waitFor("Index")) << t.screen();
  t.keys("BSpace");
  ASSERT_TRUE(t.waitFor("TAMBO User's Guide - Contents")) << t.screen();
  t.keys("F9");  // the file list
  ASSERT_TRUE(t.waitFor("<< File List >>")) << t.screen();
  t.keys("Escape");
  ASSERT_TRUE(t.waitGone("<< File List >>")) << t.screen();
  EXPECT_NE(t.screen().find("TAMBO User's Guide - Contents"), std::string::npos);

  // A terminal resize: the full-screen window follows.
  t.resize(100, 30);
  t.waitUntil([&] {
    rows = t.rows();
    return rows.size() == 30 && rows[29].find("F1:Help") != std::string::npos;
  });
  ASSERT_EQ(rows.size(), 30u);
  EXPECT_NE(rows[29].find("F1:Help"), std::string::npos) << t.screen();
  EXPECT_NE(rows[28].find("┘"), std::string::npos) << rows[28];

  t.keys("F10");
  EXPECT_EQ(exitCode(), 0);
  ASSERT_TRUE(t.waitFor("SHELL-SCREEN-MARK")) << t.screen();
  EXPECT_EQ(t.screen().find("F1:Help"), std::string::npos) << t.screen();
}

// How often `piece` occurs in `text`.
int countOf(const std::string& text, const std::string& piece) {
  int n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
  return n;
}

// The viewer's own panel pages follow a resize: the file list is laid out
// again for the new width, the cursor stays on its link and going back
// still takes one step.
TEST_F(EndToEnd, TheFileListIsLaidOutAgainAfterAResize) {
  if (!tsupport::bundledManualBuilt()) GTEST_SKIP() << "the bundled manual is not built";
  TmuxSession t(80, 25, command(""));
  ASSERT_TRUE(tsupport::passTitlePage(t));
  t.keys("F9");
  ASSERT_TRUE(t.waitFor("<< File List >>")) << t.screen();
  // The panel's top edge: the window's width less 12 columns.
  EXPECT_EQ(countOf(t.row(3), "\u2580"), 80 - 12) << t.row(3);
  t.keys("Down Down");  // the cursor past the directory's entry onto << Go Back >>
  t.resize(100, 30);
  ASSERT_TRUE(t.waitUntil([&] { return countOf(t.row(3), "\u2580") == 100 - 12; })) << t.screen();
  // Shade fills the window's new lines down to its bottom frame.
  EXPECT_NE(t.row(27).find("\u2592"), std::string::npos) << t.screen();
  // The cursor bar (its light background) is still on << Go Back >>.
  const auto lineWith = [&t](const std::string& text) {
    const std::string shown = t.screen(true);
    const std::size_t at = shown.find(text);
    if (at == std::string::npos) return std::string();
    const std::size_t start = shown.rfind('\n', at);
    return shown.substr(start == std::string::npos ? 0 : start + 1, shown.find('\n', at) - start);
  };
  EXPECT_NE(lineWith("<< Go Back >>").find("\x1b[47m"), std::string::npos) << lineWith("<< Go Back >>");
  EXPECT_EQ(lineWith("TAMBO User's Guide ").find("\x1b[47m"), std::string::npos);
  t.keys("Enter");
  ASSERT_TRUE(t.waitGone("<< File List >>")) << t.screen();
  EXPECT_NE(t.screen().find("TAMBO User's Guide - Contents"), std::string::npos) << t.screen();

  // The history list laid out again, then a page chosen from it: that page
  // is drawn on a cleared window, nothing of the list's shade left.
  t.keys("F3");
  ASSERT_TRUE(t.waitFor("Type the first letter of a topic")) << t.screen();
  t.keys("F2");
  ASSERT_TRUE(t.waitGone("Type the first letter of a topic")) << t.screen();
  t.keys("F8");
  ASSERT_TRUE(t.waitFor("<< History List >>")) << t.screen();
  t.keys("Down");  // the entry below the newest: the index
  t.resize(90, 28);
  ASSERT_TRUE(t.waitUntil([&] { return countOf(t.row(3), "\u2580") == 90 - 12; })) << t.screen();
  t.keys("Enter");
  ASSERT_TRUE(t.waitFor("Type the first letter of a topic")) << t.screen();
  ASSERT_TRUE(t.waitUntil([&] { return t.screen().find("\u2592") == std::string::npos; })) << t.screen();
  t.keys("F10");
  EXPECT_EQ(exitCode(), 0);
}

// A text file shown as a page follows a resize like the panel pages: its
// panel is laid out for the new width and its lines are cut at the new
// text width, not at the old one.
TEST_F(EndToEnd, ATextFilePageIsLaidOutAgainAfterAResize) {
  ASSERT_NO_FATAL_FAILURE(writeOneHomePage("Text resize", "Resize home", {"The home page."}));
  {
    std::ofstream paste(dir_ + "PASTE.TXT", std::ios::binary);
    paste << "short line\r\n" << std::string(120, 'x') << "\r\n";
  }
  // The longest run of 'x' on the screen: how much of the long line shows.
  const auto longestRun = [](const std::string& screen) {
    std::size_t best = 0, run = 0;
    for (char c : screen) best = std::max(best, run = c == 'x' ? run + 1 : 0);
    return best;
  };
  TmuxSession t(80, 25, command("/Q docs/one.tmb"));
  ASSERT_TRUE(t.waitFor("The home page.")) << t.screen();
  t.keys("M-f");
  ASSERT_TRUE(t.waitFor("View paste file")) << t.screen();
  t.keys("v");
  ASSERT_TRUE(t.waitFor("End of File")) << t.screen();
  EXPECT_EQ(countOf(t.row(3), "\u2580"), 80 - 12) << t.row(3);
  EXPECT_EQ(longestRun(t.screen()), 78u) << t.screen();
  t.resize(100, 30);
  ASSERT_TRUE(t.waitUntil([&] { return countOf(t.row(3), "\u2580") == 100 - 12; })) << t.screen();
  ASSERT_TRUE(t.waitUntil([&] { return longestRun(t.screen()) == 98u; })) << t.screen();
  EXPECT_NE(t.screen().find("End of File"), std::string::npos) << t.screen();
  // One step back still leaves the text file for the home page.
  t.keys("Escape");
  ASSERT_TRUE(t.waitGone("End of File")) << t.screen();
  EXPECT_NE(t.screen().find("The home page."), std::string::npos) << t.screen();
  t.keys("F10");
  EXPECT_EQ(exitCode(), 0);
}

// A dialog stays open while the terminal is made smaller than it and large
// again: when the terminal has its old size back, so has the dialog, with
// its buttons, and it still answers.
TEST_F(EndToEnd, ADialogCutByASmallerTerminalIsWholeWhenItGrowsBack) {
  ASSERT_NO_FATAL_FAILURE(writeOneHomePage("Dialog resize", "Dialog home", {"The home page.", "A word to find: walnut."}));
  TmuxSession t(80, 25, command("/Q docs/one.tmb"));
  ASSERT_TRUE(t.waitFor("The home page.")) << t.screen();
  t.keys("F4");
  ASSERT_TRUE(t.waitFor("[Esc=Cancel]")) << t.screen();
  t.resize(40, 12);
  ASSERT_TRUE(t.waitGone("[Esc=Cancel]")) << t.screen();
  t.resize(80, 25);
  ASSERT_TRUE(t.waitFor("[Esc=Cancel]")) << t.screen();
  EXPECT_NE(t.screen().find("Text to Find:"), std::string::npos) << t.screen();
  EXPECT_NE(t.screen().find("A word to find"), std::string::npos) << t.screen();
  t.keys("walnut");
  t.keys("Enter");
  ASSERT_TRUE(t.waitGone("[Esc=Cancel]")) << t.screen();
  ASSERT_TRUE(t.waitFor("The home page.")) << t.screen();
  t.keys("F10");
  EXPECT_EQ(exitCode(), 0);
}

// A picture page of the bundled manual through the symbol presenter, on a
// terminal as tall as the 30-row grid of its two-colour mode: the title bar,
// the text line and the prompt bar are text, the picture block symbols.
TEST_F(EndToEnd, APicturePageOfTheBundledManualAsSymbols) {
  if (!tsupport::bundledManualBuilt()) GTEST_SKIP() << "the bundled manual is not built";
  TmuxSession t(80, 30, command("\"Screen at a glance\""));
  ASSERT_TRUE(t.waitFor("Press any key to continue...")) << t.screen();
  std::vector<std::string> rows = t.rows();
  ASSERT_EQ(rows.size(), 30u);
  EXPECT_NE(rows[0].find("The Screen at a Glance"), std::string::npos) << rows[0];
  // The bar is spaces on white, which a capture of the text leaves out at
  // the end of the row.
  EXPECT_NE(rows[29].find(" Press any key to continue..."), std::string::npos) << rows[29];
  EXPECT_NE(t.screen().find("menu bar, window with title and scroll bar, button bar"), std::string::npos)
      << t.screen();
  // The picture (320 x 160 pixels, centred: columns 20..59, rows 7..16 of
  // the grid between the bars) is drawn with symbols of the block range.
  int symbolRows = 0;
  for (int r = 2; r < 29; ++r) {
    const std::string& row = rows[static_cast<size_t>(r)];
    // U+2580..U+259F in UTF-8: E2 96 80..E2 96 9F.
    for (size_t at = row.find("\xE2\x96"); at != std::string::npos; at = row.find("\xE2\x96", at + 1))
      if (static_cast<unsigned char>(row[at + 2]) <= 0x9F) {
        ++symbolRows;
        break;
      }
  }
  EXPECT_GE(symbolRows, 8) << t.screen();
  // The title and the prompt are dark on the white bar (256 colours or
  // 24-bit, as the terminal has them): the last colours set on their row
  // before them.
  const std::string colours = t.screen(true);
  for (const char* text : {"The Screen at a Glance", "Press any key to continue..."}) {
    SCOPED_TRACE(text);
    const size_t at = colours.find(text);
    ASSERT_NE(at, std::string::npos);
    const size_t rowStart = colours.rfind('\n', at) == std::string::npos ? 0 : colours.rfind('\n', at) + 1;
    const std::string pen = colours.substr(rowStart, at - rowStart);
    size_t bg = std::string::npos;
    for (const char* set : {"48;5;", "48;2;"}) {
      const size_t p = pen.rfind(set);
      if (p != std::string::npos && (bg == std::string::npos || p > bg)) bg = p;
    }
    ASSERT_NE(bg, std::string::npos) << pen;
    EXPECT_TRUE(pen.compare(bg, 8, "48;5;231") == 0 || pen.compare(bg, 16, "48;2;255;255;255") == 0) << pen;
    EXPECT_TRUE(pen.find("38;5;16") != std::string::npos || pen.find("38;2;0;0;0") != std::string::npos) << pen;
  }

  t.keys("+");  // the next page is a text page: the window again
  ASSERT_TRUE(t.waitFor("F1:Help")) << t.screen();
  EXPECT_EQ(t.screen().find("Press any key to continue..."), std::string::npos) << t.screen();
  t.keys("Escape");  // back to the picture page, in graphics again
  ASSERT_TRUE(t.waitFor("The Screen at a Glance")) << t.screen();
  ASSERT_TRUE(t.waitFor("Press any key to continue...")) << t.screen();
  t.keys("x");
  ASSERT_TRUE(t.waitGone("Press any key to continue...")) << t.screen();
  t.keys("F10");
  EXPECT_EQ(exitCode(), 0);
  ASSERT_TRUE(t.waitFor("SHELL-SCREEN-MARK")) << t.screen();
}

// On a terminal smaller than the grid the picture page is the whole
// screen scaled to the terminal (not its top-left corner), and the sketch
// of one plane stays in its two colours.
TEST_F(EndToEnd, APicturePageOnASmallTerminalIsScaledInItsTwoColours) {
  if (!tsupport::bundledManualBuilt()) GTEST_SKIP() << "the bundled manual is not built";
  TmuxSession t(40, 12, command("\"Screen at a glance\""));
  // The scaled screen: 32 x 12 cells in columns 4..35; the picture
  // (grid columns 20..59) in columns 12..27.
  auto blockAt = [](const std::string& row, int from, int to) {
    // Columns of a row of the capture, counting each UTF-8 character once.
    int col = 0;
    for (size_t i = 0; i < row.size(); ++col) {
      const unsigned char b = static_cast<unsigned char>(row[i]);
      const size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      const bool block = len == 3 && b == 0xE2 && static_cast<unsigned char>(row[i + 1]) == 0x96 &&
                         static_cast<unsigned char>(row[i + 2]) <= 0x9F;
      if (block && col >= from && col <= to) return true;
      i += len;
    }
    return false;
  };
  ASSERT_TRUE(t.waitUntil([&] {
    for (const std::string& row : t.rows())
      if (blockAt(row, 0, 39)) return true;
    return false;
  })) << t.screen();
  const std::vector<std::string> rows = t.rows();
  int inside = 0;
  for (int r = 1; r < 11; ++r) {
    const std::string& row = rows[static_cast<size_t>(r)];
    inside += blockAt(row, 12, 27);
    EXPECT_FALSE(blockAt(row, 29, 39)) << r << ": " << row;
  }
  EXPECT_GE(inside, 3) << t.screen();
  // Black and white only (as the 256-colour palette's 16 and 231), and the
  // bars white across the scaled screen.
  const std::string colours = t.screen(true);
  for (size_t at = colours.find("8;5;"); at != std::string::npos; at = colours.find("8;5;", at + 1)) {
    const int index = std::atoi(colours.c_str() + at + 4);
    EXPECT_TRUE(index == 16 || index == 231) << index;
  }
  t.keys("x");
  t.keys("F10");
  EXPECT_EQ(exitCode(), 0);
}

TEST_F(EndToEnd, ATextFileOfTheFileList) {
  if (!tsupport::bundledManualBuilt()) GTEST_SKIP() << "the bundled manual is not built";
  std::ofstream(dir_ + "docs/notes.txt") << "Hello notes\n\tTabbed line\ncaf\xC3\xA9 \xE2\x94\x80 end\n";
  TmuxSession t(80, 25, command(""));
  ASSERT_TRUE(tsupport::passTitlePage(t));
  t.keys("F9");
  ASSERT_TRUE(t.waitFor("notes.txt (text)")) << t.screen();
  EXPECT_NE(t.screen().find("\u221A  TAMBO User's Guide"), std::string::npos) << t.screen();
  t.keys("Down");
  t.keys("Enter");
  ASSERT_TRUE(t.waitFor("End of File")) << t.screen();
  const std::string page = t.screen();
  EXPECT_NE(page.find("<< File: " + dir_ + "docs/notes.txt >>"), std::string::npos) << page;
  EXPECT_NE(page.find("\u2502Hello notes"), std::string::npos) << page;
  EXPECT_NE(page.find("\u2502        Tabbed line"), std::string::npos) << page;
  EXPECT_NE(page.find("\u2502caf\u00E9 \u2500 end"), std::string::npos) << page;
  t.keys("Escape");
  ASSERT_TRUE(t.waitFor("<< File List >>")) << t.screen();
  t.keys("Escape");
  ASSERT_TRUE(t.waitFor("TAMBO User's Guide - Contents")) << t.screen();
  // F8 lists the visited pages, newest first, and opens the one chosen.
  t.keys("Enter");
  ASSERT_TRUE(t.waitFor("What TAMBO Is")) << t.screen();
  t.keys("F8");
  ASSERT_TRUE(t.waitFor("<< History List >>")) << t.screen();
  const std::string history = t.screen();
  const std::size_t newest = history.find("What TAMBO Is      ");
  const std::size_t older = history.find("TAMBO User's Guide - Contents  ");
  ASSERT_NE(newest, std::string::npos) << history;
  ASSERT_NE(older, std::string::npos) << history;
  EXPECT_LT(newest, older) << history;
  t.keys("Down");
  t.keys("Enter");
  ASSERT_TRUE(t.waitFor("TAMBO User's Guide - Contents")) << t.screen();
  EXPECT_EQ(t.screen().find("<< History List >>"), std::string::npos) << t.screen();
  t.keys("F10");
  EXPECT_EQ(exitCode(), 0);
}

// A text file named on the command line is the first page, over the
// manual found as without a name: going back leads to the manual's home
// page, and the file list has both, the manual checked once it is open.
TEST_F(EndToEnd, ATextFileNamedOnTheCommandLine) {
  ASSERT_NO_FATAL_FAILURE(writeOneHomePage("One manual", "One home", {"The home page."}));
  std::filesystem::create_directories(dir_ + "other");
  std::ofstream(dir_ + "other/notes") << "First line of the notes\nSecond line\n";
  TmuxSession t(80, 25, command("other/notes"));
  ASSERT_TRUE(t.waitFor("End of File")) << t.screen();
  const std::string page = t.screen();
  EXPECT_NE(page.find("<< File: " + dir_ + "other/notes >>"), std::string::npos) << page;
  EXPECT_NE(page.find("\u2502First line of the notes"), std::string::npos) << page;
  EXPECT_EQ(page.find("The home page."), std::string::npos) << page;
  t.keys("Escape");
  ASSERT_TRUE(t.waitFor("The home page.")) << t.screen();
  EXPECT_EQ(t.screen().find("End of File"), std::string::npos) << t.screen();
  t.keys("F9");
  ASSERT_TRUE(t.waitFor("notes (text)")) << t.screen();
  EXPECT_NE(t.screen().find("\u221A  One manual"), std::string::npos) << t.screen();
  t.keys("Escape");
  ASSERT_TRUE(t.waitGone("<< File List >>")) << t.screen();
  t.keys("F10");
  EXPECT_EQ(exitCode(), 0);
  ASSERT_TRUE(t.waitFor("SHELL-SCREEN-MARK")) << t.screen();
  EXPECT_EQ(t.screen().find("F1:Help"), std::string::npos) << t.screen();
}

// Home with links to its own code, to -8 through another page, to a pop-up
// page, and the last page of the database.
DbwDatabase edgeDatabase() {
  auto page = [](const std::string& title, std::uint32_t flags,
                 std::vector<std::pair<std::string, int>> links, std::string text = "") {
    DbwPage p;
    p.title = title;
    p.flags = flags;
    if (!text.empty()) p.lines.push_back(text);
    for (const auto& [label, target] : links) {
      p.links.push_back({static_cast<int>(p.lines.size()), 2, static_cast<int>(label.size()), target, 0});
      p.lines.push_back("  " + label);
    }
    return p;
  };
  DbwDatabase db;
  db.name = "Edge cases";
  db.pages.push_back(page("Edge home", 0,
                          {{"To second", 1}, {"Open note", 2}, {"Unmapped", -12}, {"Myself", -8}},
                          "The home page."));
  db.pages.push_back(page("Second", 0, {{"Home code", -8}, {"Back link", -4}}, "Page two."));
  db.pages.push_back(page("A note", dbwPagePopup, {}, "Text of the pop-up note."));
  db.pages.push_back(page("Last page", 0, {}, "Nothing follows."));
  db.topics.push_back({-8, 0});
  return db;
}

TEST_F(EndToEnd, AltFOpensTheFileMenuAndEscPutsTheScreenBack) {
  if (!tsupport::bundledManualBuilt()) GTEST_SKIP() << "the bundled manual is not built";
  TmuxSession t(80, 25, command(""));
  ASSERT_TRUE(tsupport::passTitlePage(t));
  const std::string before = t.screen();
  const std::string beforeColours = t.screen(true);

  t.keys("M-f");  // Alt+F arrives as Esc and the letter
  ASSERT_TRUE(t.waitFor("Open...")) << t.screen();
  std::vector<std::string> rows = t.rows();
  EXPECT_NE(rows[1].find("┌"), std::string::npos) << rows[1];
  EXPECT_NE(rows[2].find("Open...         F9"), std::string::npos) << rows[2];
  EXPECT_NE(rows[4].find("Print topic     F5"), std::string::npos) << rows[4];
  EXPECT_NE(rows[9].find("eXit           F10"), std::string::npos) << rows[9];
  EXPECT_EQ(t.screen().find("Unimplemented Feature"), std::string::npos);
  t.keys("Right");  // on to Configure
  ASSERT_TRUE(t.waitFor("Save Setup")) << t.screen();
  EXPECT_EQ(t.screen().find("Open..."), std::string::npos) << t.screen();
  t.keys("Enter");  // Colors opens its submenu
  ASSERT_TRUE(t.waitFor("Custom Colors...")) << t.screen();
  t.keys("Escape");  // the whole menu closes, the submenu and Configure
  ASSERT_TRUE(t.waitGone("Custom Colors...")) << t.screen();
  ASSERT_TRUE(t.waitGone("Save Setup")) << t.screen();
  EXPECT_EQ(t.screen(), before);
  EXPECT_EQ(t.screen(true), beforeColours);
  t.keys("F10");
  EXPECT_EQ(exitCode(), 0);
}

TEST_F(EndToEnd, EdgeCasesOnADatabaseOfTheWriter) {
  DbwError err;
  ASSERT_EQ(dbwWriteFile(edgeDatabase(), (dir_ + "docs/edge.tmb").c_str(), err), dbwOk)
      << err.message;
  TmuxSession t(80, 25, command("/Q docs/edge.tmb"));
  ASSERT_TRUE(t.waitFor("Edge home")) << t.screen();

  t.keys("Enter");  // "To second"
  ASSERT_TRUE(t.waitFor("Page two.")) << t.screen();
  t.keys("Enter");  // "Home code": the link to -8
  ASSERT_TRUE(t.waitFor("The home page.")) << t.screen();
  t.keys("Down Enter");  // the pop-up page
  ASSERT_TRUE(t.waitFor("Text of the pop-up note.")) << t.screen();
  EXPECT_NE(t.screen().find("Unmapped"), std::string::npos) << t.screen();  // the page stays behind it
  t.keys("x");
  ASSERT_TRUE(t.waitGone("Text of the pop-up note.")) << t.screen();
  std::string before = t.screen(true);
  t.keys("Down Enter");  // "Unmapped": beeps and shows home (drawn again)
  t.waitChange(before);
  t.waitFor("The home page.");
  EXPECT_NE(t.screen().find("Edge home"), std::string::npos) << t.screen();
  t.keys("Enter");  // to second again, then its back link
  ASSERT_TRUE(t.waitFor("Page two.")) << t.screen();
  t.keys("Down Enter");
  ASSERT_TRUE(t.waitFor("The home page.")) << t.screen();

  t.keys("+");  // browse: Second (the pop-up page is skipped next)
  ASSERT_TRUE(t.waitFor("Page two.")) << t.screen();
  t.keys("+");
  ASSERT_TRUE(t.waitFor("Nothing follows.")) << t.screen();
  before = t.screen(true);
  t.keys("+");  // the last page stays (drawn again, with the wipe)
  t.waitChange(before);
  t.waitFor("Nothing follows.");
  EXPECT_NE(t.screen().find("Nothing follows."), std::string::npos) << t.screen();

  // Back through everything until the viewer leaves.
  for (int i = 0; i < 20 && t.screen().find("SHELL-SCREEN-MARK") == std::string::npos; ++i) {
    t.keys("Escape");
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  EXPECT_EQ(exitCode(), 0);
  ASSERT_TRUE(t.waitFor("SHELL-SCREEN-MARK")) << t.screen();
  EXPECT_EQ(t.screen().find("Edge home"), std::string::npos) << t.screen();
}

// A database whose pages hold a word twice, and an index of topics.
DbwDatabase searchDatabase(const std::string& name, const std::string& topic) {
  DbwDatabase db;
  db.name = name;
  auto page = [](const std::string& title, std::vector<std::string> lines) {
    DbwPage p;
    p.title = title;
    p.lines = std::move(lines);
    return p;
  };
  db.pages.push_back(page(name + " home", {"The home page of " + name + "."}));
  DbwPage index = page("Index", {"  " + topic});
  index.links.push_back({0, 2, static_cast<int>(topic.size()), 2, 0});
  db.pages.push_back(index);
  db.pages.push_back(page(topic + " topic", {"All about " + topic + ".", "Where the walrus sleeps."}));
  db.pages.push_back(page("Far page", {"nothing here", "a second WALRUS at the end"}));
  db.topics = {{-8, 0}, {-7, 1}};
  return db;
}

TEST_F(EndToEnd, FindTextFindAgainAndTheLookUpWord) {
  DbwError err;
  ASSERT_EQ(dbwWriteFile(searchDatabase("Alpha", "Apples"), (dir_ + "docs/a.tmb").c_str(), err), dbwOk)
      << err.message;
  ASSERT_EQ(dbwWriteFile(searchDatabase("Beta", "Bananas"), (dir_ + "docs/b.tmb").c_str(), err), dbwOk)
      << err.message;
  {
    TmuxSession t(80, 25, command("/Q docs/a.tmb"));
    ASSERT_TRUE(t.waitFor("The home page of Alpha.")) << t.screen();
    t.keys("F4");
    ASSERT_TRUE(t.waitFor("Text to Find:")) << t.screen();
    EXPECT_NE(t.screen().find("[Enter=Search]"), std::string::npos) << t.screen();
    t.raw("walrus");
    t.keys("Enter");
    ASSERT_TRUE(t.waitFor("Where the walrus sleeps.")) << t.screen();
    // The hit is marked on both sides, the markers over the cells beside it.
    ASSERT_TRUE(t.waitFor("Where the\u25BAwalrus\u25C4sleeps.")) << t.screen();
    EXPECT_NE(t.row(1).find("Apples topic"), std::string::npos) << t.row(1);
    t.keys("S-F4");  // Find Again: the next page with it, in capitals
    ASSERT_TRUE(t.waitFor("a second\u25BAWALRUS\u25C4at the end")) << t.screen();
    EXPECT_NE(t.row(1).find("Far page"), std::string::npos) << t.row(1);
    t.keys("S-F4");  // no more
    ASSERT_TRUE(t.waitFor("Text not found.")) << t.screen();
    t.keys("Enter");
    ASSERT_TRUE(t.waitGone("Text not found.")) << t.screen();
    t.keys("F10");
    EXPECT_EQ(exitCode(), 0);
  }
  std::filesystem::remove(dir_ + "exit-code");
  {
    // The look-up word is only in the second database of the search path.
    TmuxSession t(80, 25, command("/M=docs/a.tmb bananas"));
    ASSERT_TRUE(t.waitFor("All about Bananas.")) << t.screen();
    EXPECT_NE(t.row(1).find("Bananas topic"), std::string::npos) << t.row(1);
    t.keys("Escape");  // the index the topic was found in
    ASSERT_TRUE(t.waitFor("Index")) << t.screen();
    t.keys("Escape");  // the home page of the first database
    ASSERT_TRUE(t.waitFor("The home page of Alpha.")) << t.screen();
    t.keys("F10");
    EXPECT_EQ(exitCode(), 0);
  }
}

TEST_F(EndToEnd, FailuresAreReportedOnTheShellScreen) {
  {
    TmuxSession t(80, 25, command("/M=nothing"));
    EXPECT_EQ(exitCode(), 1);
    ASSERT_TRUE(t.waitFor("File 'nothing' not found or not a hypertext file.")) << t.screen();
    EXPECT_NE(t.screen().find("SHELL-SCREEN-MARK"), std::string::npos);
  }
  std::filesystem::remove(dir_ + "exit-code");
  {
    TmuxSession t(80, 25, command("/Z"));
    EXPECT_EQ(exitCode(), 1);
    ASSERT_TRUE(t.waitFor("Unknown or invalid command option.")) << t.screen();
    EXPECT_NE(t.screen().find("Hypertext Viewer Version 2.01"), std::string::npos);
  }
  // A file name holding an escape sequence is shown, never sent.
  std::filesystem::remove(dir_ + "exit-code");
  {
    TmuxSession t(80, 25, command("\"/M=$(printf '/tmp/\\033]0;PWNED\\007.tmb')\""));
    EXPECT_EQ(exitCode(), 1);
    ASSERT_TRUE(t.waitFor("File '/tmp/\\033]0;PWNED\\007.tmb' not found or not a hypertext file."))
        << t.screen();
  }
  // --help: the usage on standard output, exit 0.
  std::filesystem::remove(dir_ + "exit-code");
  {
    TmuxSession t(80, 25, command("--help"));
    EXPECT_EQ(exitCode(), 0);
    ASSERT_TRUE(t.waitFor("/Q   (Quiet) Don't display logo; minimize messages.")) << t.screen();
  }
}

TEST_F(EndToEnd, AFifoIsRefusedAsNotFoundWithoutWaiting) {
  // A FIFO with no writer would hold a plain open for ever, on a blank raw
  // screen; it is no file, and is reported as a missing one.
  ASSERT_EQ(mkfifo((dir_ + "f").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((dir_ + "g.tmb").c_str(), 0600), 0);
  struct Case {
    std::string args, shown;
  };
  const Case cases[] = {
      {shellQuote(dir_ + "f"), dir_ + "f"},
      {shellQuote("/M=" + dir_ + "f"), dir_ + "f"},
      {shellQuote(dir_ + "g.tmb"), dir_ + "g.tmb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    std::filesystem::remove(dir_ + "exit-code");
    TmuxSession t(200, 25, command(c.args));
    EXPECT_EQ(exitCode(), 1);
    ASSERT_TRUE(t.waitFor("File '" + c.shown + "' not found or not a hypertext file.")) << t.screen();
  }
}


// A terminal that erases in the background colour gets erases (ED, EL,
// ECH) instead of spaces; what the user sees is the same, colours and all,
// as on one where the program writes every blank.
TEST_F(EndToEnd, ErasingShowsTheSameScreenAsWritingBlanks) {
  if (!tsupport::bundledManualBuilt()) GTEST_SKIP() << "the bundled manual is not built";
  std::vector<std::string> seen;
  for (const char* term : {"screen", "xterm-256color"}) {
    SCOPED_TRACE(term);
    TmuxSession t(80, 25, "TERM=" + std::string(term) + " " + command(""));
    ASSERT_TRUE(tsupport::passTitlePage(t));
    std::string shots = t.screen(true);
    t.keys("Enter");  // the first link
    ASSERT_TRUE(t.waitFor("What TAMBO Is")) << t.screen();
    t.keys("Escape");  // back: the longer page comes again over the shorter one
    ASSERT_TRUE(t.waitGone("What TAMBO Is")) << t.screen();
    ASSERT_TRUE(t.waitFor("TAMBO User's Guide - Contents")) << t.screen();
    shots += t.screen(true);
    seen.push_back(shots);
    t.keys("F10");
    EXPECT_EQ(exitCode(), 0);
    std::filesystem::remove(dir_ + "exit-code");
  }
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], seen[1]);
}

// The zoom effect saved off in TAMBO.INI stays off once a database is open
// (a database without DisableZoom used to clear it): Save Setup writes it
// back as it was.
TEST_F(EndToEnd, ASavedZoomOffStaysOffWithADatabaseOpen) {
  if (!tsupport::bundledManualBuilt()) GTEST_SKIP() << "the bundled manual is not built";
  std::ofstream(dir_ + "cfg/TAMBO.INI") << "[Viewer Global]\r\nvidZoomDisable=1\r\nsndBeepDisable=1\r\n";
  TmuxSession t(80, 25, command(""));
  ASSERT_TRUE(tsupport::passTitlePage(t));
  ASSERT_TRUE(tsupport::saveSetup(t));
  t.keys("F10");
  EXPECT_EQ(exitCode(), 0);
  const std::string ini = read("cfg/TAMBO.INI");
  EXPECT_NE(ini.find("vidZoomDisable=1"), std::string::npos) << ini;
  EXPECT_NE(ini.find("sndBeepDisable=1"), std::string::npos) << ini;
}

}  // namespace

// A terminal that cannot place its cursor (TERM=dumb, or no TERM at all, as
// in an editor's shell buffer) is refused with a message and exit code 1:
// nothing of the screen is drawn into it.
TEST_F(EndToEnd, ATerminalThatCannotPlaceItsCursorIsRefused) {
  const struct {
    const char* env;
    const char* says;
  } cases[] = {
      {"env TERM=dumb ", "the terminal type 'dumb' cannot place the cursor"},
      {"env -u TERM ", "TERM is not set"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.env);
    std::filesystem::remove(dir_ + "exit-code");
    TmuxSession t(100, 25, paneCommand("printf 'SHELL-SCREEN-MARK\\n' && ", c.env, "/Q"));
    EXPECT_EQ(exitCode(), 1);
    ASSERT_TRUE(t.waitFor(c.says)) << t.screen();
    EXPECT_NE(t.screen().find("SHELL-SCREEN-MARK"), std::string::npos) << t.screen();
    EXPECT_EQ(t.screen().find("File  Configure"), std::string::npos) << t.screen();
  }
}

// An option not understood is named after the invalid-option message.
TEST_F(EndToEnd, AnUnknownOptionIsNamed) {
  TmuxSession t(100, 40, command("--hlep"));
  EXPECT_EQ(exitCode(), 1);
  ASSERT_TRUE(t.waitFor("Unknown or invalid command option.")) << t.screen();
  EXPECT_NE(t.screen().find("unrecognized option '--hlep'"), std::string::npos) << t.screen();
}

// Black and white (/B) shows on a colour terminal as on a monochrome screen:
// bold, underline and reverse, never a colour (a blue on black would be one).
TEST_F(EndToEnd, BlackAndWhiteSendsNoColourOnAColourTerminal) {
  if (!tsupport::bundledManualBuilt()) GTEST_SKIP() << "the bundled manual is not built";
  for (const char* colours : {"terminal", "256", "24bit"}) {
    SCOPED_TRACE(colours);
    std::filesystem::remove(dir_ + "exit-code");
    TmuxSession t(80, 25, paneCommand("", std::string("TAMBO_COLORS=") + colours + " ", "/B /Q"));
    ASSERT_TRUE(t.waitFor("TAMBO User's Guide - Contents")) << t.screen();
    const std::string shown = t.screen(true);
    // Every SGR parameter list: none may set a colour.
    for (std::size_t at = shown.find("\x1b["); at != std::string::npos; at = shown.find("\x1b[", at + 2)) {
      const std::size_t end = shown.find('m', at);
      ASSERT_NE(end, std::string::npos);
      std::string params = shown.substr(at + 2, end - at - 2) + ";";
      for (std::size_t p = 0, q; (q = params.find(';', p)) != std::string::npos; p = q + 1) {
        const int n = std::atoi(params.substr(p, q - p).c_str());
        EXPECT_FALSE((n >= 30 && n <= 38) || (n >= 40 && n <= 48) || (n >= 90 && n <= 107))
            << "colour " << n << " in " << params;
      }
    }
    EXPECT_NE(shown.find("\x1b[7m"), std::string::npos) << "the reverse cursor";
    t.keys("F10");
    EXPECT_EQ(exitCode(), 0);
  }
}

// In xterm's default setup Alt+G arrives as "ç" in UTF-8: outside an input
// line it opens the Goto menu; typed into the Find box it is the letter.
TEST_F(EndToEnd, EightBitAltOpensMenusButTypesLettersInAnInputLine) {
  if (!tsupport::bundledManualBuilt()) GTEST_SKIP() << "the bundled manual is not built";
  TmuxSession t(80, 25, paneCommand("", "XTERM_VERSION='XTerm(379)' LANG=C.UTF-8 ", "/Q"));
  ASSERT_TRUE(t.waitFor("TAMBO User's Guide - Contents")) << t.screen();
  t.raw("\xC3\xA7");  // Alt+G
  ASSERT_TRUE(t.waitFor("Backtrack       Esc")) << t.screen();
  t.keys("Escape");
  ASSERT_TRUE(t.waitGone("Backtrack       Esc")) << t.screen();
  t.keys("F4");
  ASSERT_TRUE(t.waitFor("Text to Find:")) << t.screen();
  t.raw("gar\xC3\xA7on");
  ASSERT_TRUE(t.waitFor("garçon")) << t.screen();
  t.keys("Escape");
  ASSERT_TRUE(t.waitGone("Text to Find:")) << t.screen();
  t.keys("F10");
  EXPECT_EQ(exitCode(), 0);
}
