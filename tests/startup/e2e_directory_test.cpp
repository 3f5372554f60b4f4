// The real program on a small library of its own (an INFOPATH folder with a
// dir file and two Info manuals that refer to each other): following a
// reference into the other manual imports and opens it there, Esc comes
// back, and references that cannot be followed say why.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/program_pane.h"
#include "support/tmux_session.h"

namespace {

using tsupport::shellQuote;
using tsupport::TmuxSession;

constexpr auto kImportWait = std::chrono::milliseconds(15000);

class EndToEndManuals : public tsupport::ProgramPaneTest {
 protected:
  EndToEndManuals() : ProgramPaneTest("te2em") {}

  // The pane's command: the program with the test library as INFOPATH and a
  // cache of the test's own.
  std::string command(const std::string& args) const {
    return paneCommand("", "INFOPATH=" + shellQuote(std::string(TAMBO_FIXTURES) + "/library") +
                               " XDG_CACHE_HOME=" + shellQuote(dir_ + "cache") + " ",
                       args);
  }

  // The number of databases of a manual in the cache.
  int cached(const std::string& manual) const {
    int n = 0;
    const std::filesystem::path cache = dir_ + "cache/tambo";
    if (!std::filesystem::exists(cache)) return 0;
    for (const auto& e : std::filesystem::directory_iterator(cache))
      if (e.path().extension() == ".tmb" && e.path().filename().string().rfind(manual + "-", 0) == 0) ++n;
    return n;
  }
};

// The links of alpha's Top node in order: Greek (Next), (dir) (Up), The
// Second Letter, Rules, Nothing, Escape, Greek (the menu).
TEST_F(EndToEndManuals, AReferenceOpensTheOtherManualAtItsNode) {
  TmuxSession t(80, 25, command("alpha.info"));
  ASSERT_TRUE(t.waitFor("┤Top├", kImportWait)) << t.screen();
  EXPECT_EQ(cached("beta"), 0);
  t.keys("Tab Tab");
  t.keys("Enter");
  // beta is imported on the way and shown at the node the reference names.
  ASSERT_TRUE(t.waitFor("┤Second Letter├", kImportWait)) << t.screen();
  EXPECT_NE(t.row(0).find("beta"), std::string::npos) << t.row(0);
  EXPECT_NE(t.screen().find("Beta is the second letter."), std::string::npos) << t.screen();
  EXPECT_EQ(cached("beta"), 1);
  // Esc: back in alpha, on the page the reference was followed from.
  t.keys("Escape");
  ASSERT_TRUE(t.waitFor("┤Top├")) << t.screen();
  EXPECT_NE(t.row(0).find("alpha"), std::string::npos) << t.row(0);
  EXPECT_NE(t.screen().find("The first manual."), std::string::npos) << t.screen();
  // And into beta again, now from the cache; from there back into alpha.
  t.keys("Enter");
  ASSERT_TRUE(t.waitFor("┤Second Letter├", kImportWait)) << t.screen();
  t.keys("Tab Tab Tab");
  t.keys("Enter");
  ASSERT_TRUE(t.waitFor("┤Greek├", kImportWait)) << t.screen();
  EXPECT_NE(t.screen().find("first letter of the Greek alphabet"), std::string::npos) << t.screen();
  t.keys("Escape");
  ASSERT_TRUE(t.waitFor("┤Second Letter├")) << t.screen();
  t.keys("Escape");
  ASSERT_TRUE(t.waitFor("┤Top├")) << t.screen();
  EXPECT_NE(t.row(0).find("alpha"), std::string::npos) << t.row(0);
  t.keys("F10");
  EXPECT_EQ(exitCode(), 0);
  EXPECT_EQ(cached("beta"), 1);
}

// References that cannot be followed: each shows a page that says why, and
// Esc comes back. Nothing outside the Info directories is opened.
TEST_F(EndToEndManuals, ReferencesThatCannotBeFollowedSayWhy) {
  const struct {
    const char* tabs;   // from the page's first link
    const char* title;  // of the page shown
    const char* line;   // a line of it
  } cases[] = {
      {"Tab Tab Tab", "Manual Not Installed", "On Debian it comes with the package make-doc."},
      {"Tab Tab Tab Tab", "Manual Not Installed", "To read it, install the manual 'nosuch'."},
      {"Tab Tab Tab Tab Tab", "Reference Not Followed", "which is not the name of a manual"},
  };
  TmuxSession t(80, 25, command("alpha.info"));
  ASSERT_TRUE(t.waitFor("┤Top├", kImportWait)) << t.screen();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    t.keys("Home");  // the first link again
    t.keys(c.tabs);
    t.keys("Enter");
    ASSERT_TRUE(t.waitFor(c.title, kImportWait)) << t.screen();
    EXPECT_NE(t.screen().find(c.line), std::string::npos) << t.screen();
    t.keys("Escape");
    ASSERT_TRUE(t.waitFor("┤Top├")) << t.screen();
  }
  t.keys("F10");
  EXPECT_EQ(exitCode(), 0);
  // Only alpha was imported.
  int databases = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_ + "cache/tambo"))
    databases += e.path().extension() == ".tmb";
  EXPECT_EQ(databases, 1);
}

// The (dir) reference of a Top node and the file list's new entry lead to
// the directory of every manual, read from the dir files of the Info
// directories; choosing an entry imports and opens that manual. A hostile
// dir file in front is named, its bad lines left out.
TEST_F(EndToEndManuals, TheDirectoryOfEveryManual) {
  const std::string hostile = dir_ + "hostile/";
  std::filesystem::create_directories(hostile);
  {
    std::ofstream dir(hostile + "dir", std::ios::binary);
    dir << "\x1f\nFile: dir,\tNode: Top\n\n* Menu:\n\nHostile\n"
        << "* Evil: (evil).    \x1b]2;owned\x07\x1b[2J\n"
        << "* Huge: (huge).    " << std::string(5000, 'x') << "\n";
  }
  const std::string env = "INFOPATH=" + shellQuote(hostile + ":" + std::string(TAMBO_FIXTURES) + "/library") +
                          " XDG_CACHE_HOME=" + shellQuote(dir_ + "cache") + " ";
  TmuxSession t(80, 40, paneCommand("", env, "alpha.info"));
  ASSERT_TRUE(t.waitFor("┤Top├", kImportWait)) << t.screen();
  t.keys("Tab");  // Up: (dir)
  t.keys("Enter");
  ASSERT_TRUE(t.waitFor("Directory of Manuals")) << t.screen();
  EXPECT_NE(t.screen().find("Test manuals"), std::string::npos) << t.screen();
  EXPECT_NE(t.screen().find("The second test manual. Its descript"), std::string::npos) << t.screen();
  EXPECT_NE(t.screen().find("Greek letters"), std::string::npos) << t.screen();
  EXPECT_EQ(t.screen().find("Evil"), std::string::npos) << t.screen();
  EXPECT_EQ(t.screen().find("Huge"), std::string::npos) << t.screen();
  EXPECT_EQ(t.screen().find("owned"), std::string::npos) << t.screen();
  // The panel is cut at the window's edge, without the wide-line marks the
  // manual asks for on its own pages.
  EXPECT_EQ(t.screen().find("→"), std::string::npos) << t.screen();
  // Beta: the second entry; imported on the way.
  t.keys("Down");
  t.keys("Enter");
  ASSERT_TRUE(t.waitFor("The second manual.", kImportWait)) << t.screen();
  EXPECT_NE(t.row(0).find("beta"), std::string::npos) << t.row(0);
  EXPECT_EQ(cached("beta"), 1);
  t.keys("Escape");
  ASSERT_TRUE(t.waitFor("Directory of Manuals")) << t.screen();
  // What was left out of the hostile file is named at the page's end.
  t.keys("End");  // the last link, << Go Back >>
  ASSERT_TRUE(t.waitFor("Left out of the dir files:")) << t.screen();
  EXPECT_NE(t.screen().find("holds control characters, skipped"), std::string::npos) << t.screen();
  EXPECT_NE(t.screen().find("is longer than 400 characters, skipped"), std::string::npos) << t.screen();
  t.keys("Escape");
  ASSERT_TRUE(t.waitFor("┤Top├")) << t.screen();
  // The file list's entry: the link above << Go Back >>.
  t.keys("F9");
  ASSERT_TRUE(t.waitFor("Directory of every manual")) << t.screen();
  t.keys("End");
  t.keys("Up");
  t.keys("Enter");
  ASSERT_TRUE(t.waitFor("Directory of Manuals")) << t.screen();
  t.keys("Escape");
  ASSERT_TRUE(t.waitFor("<< File List >>")) << t.screen();
  t.keys("F10");
  EXPECT_EQ(exitCode(), 0);
}

// F1 and the Help menu's first item in an imported manual show the viewer's
// own help, as in the bundled manual; Esc comes back to the manual.
TEST_F(EndToEndManuals, HelpInAnImportedManualIsTheViewersOwn) {
  if (!tsupport::bundledManualBuilt()) GTEST_SKIP() << "the bundled manual is not built";
  const bool man = std::filesystem::exists("/usr/bin/man") &&
                   std::filesystem::exists("/usr/share/man/man1/ls.1.gz");
  const struct {
    const char* args;
    const char* first;  // the page the manual opens on
    const char* keys;   // asking for help
    bool needsMan;
  } cases[] = {
      {"alpha.info", "┤Top├", "F1", false},
      {"alpha.info", "┤Top├", "M-h Enter", false},
      {"--man ls", "SYNOPSIS", "F1", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.args) + " " + c.keys);
    if (c.needsMan && !man) continue;
    std::filesystem::remove(dir_ + "exit-code");
    TmuxSession t(80, 25, command(c.args));
    ASSERT_TRUE(t.waitFor(c.first, kImportWait)) << t.screen();
    t.keys(c.keys);
    ASSERT_TRUE(t.waitFor("┤Using this Viewer├")) << t.screen();
    EXPECT_NE(t.screen().find("Following links"), std::string::npos) << t.screen();
    t.keys("Escape");
    ASSERT_TRUE(t.waitFor(c.first)) << t.screen();
    EXPECT_EQ(t.screen().find("Using this Viewer├"), std::string::npos) << t.screen();
    t.keys("F10");
    EXPECT_EQ(exitCode(), 0);
  }
}

}  // namespace
