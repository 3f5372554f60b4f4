// The real program opening an installed Info manual and a man page directly
// in a real terminal: the import into the cache, then the viewer on it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "kernel/dbwrite.h"
#include "support/program_pane.h"
#include "support/tmux_session.h"

namespace {

using tsupport::shellQuote;
using tsupport::TmuxSession;

class EndToEndImport : public tsupport::ProgramPaneTest {
 protected:
  EndToEndImport() : ProgramPaneTest("te2ei") {}

  // The pane's command: the program with a cache of the test's own too.
  std::string command(const std::string& args) const {
    return paneCommand("", "XDG_CACHE_HOME=" + shellQuote(dir_ + "cache") + " ", args);
  }
};

TEST_F(EndToEndImport, TheGrepInfoManual) {
  const std::string grep = "/usr/share/info/grep.info.gz";
  if (!std::filesystem::exists(grep)) GTEST_SKIP() << grep << " is not installed";
  TmuxSession t(80, 25, command(shellQuote(grep)));
  // The Top node: its title in the frame, its menu further down.
  ASSERT_TRUE(t.waitFor("┤Top├", std::chrono::milliseconds(15000))) << t.screen();
  EXPECT_NE(t.row(1).find("┤Top├"), std::string::npos) << t.screen();
  EXPECT_NE(t.screen().find("Next: Introduction"), std::string::npos) << t.screen();
  // The last link of the page is the menu's last entry (Index); going six
  // links back from it reaches the entry "Invoking", which Enter follows.
  t.keys("End");
  ASSERT_TRUE(t.waitFor("* Invoking::")) << t.screen();
  t.keys("BTab BTab BTab BTab BTab BTab");
  t.keys("Enter");
  ASSERT_TRUE(t.waitFor("┤Invoking├")) << t.screen();
  EXPECT_NE(t.screen().find("Invoking 'grep'"), std::string::npos) << t.screen();
  // F3: the index page of the manual.
  t.keys("F3");
  ASSERT_TRUE(t.waitFor("┤Index of grep├")) << t.screen();
  EXPECT_NE(t.screen().find("--after-context"), std::string::npos) << t.screen();
  // Esc: back to the node before.
  t.keys("Escape");
  ASSERT_TRUE(t.waitFor("┤Invoking├")) << t.screen();
  t.keys("F10");
  EXPECT_EQ(exitCode(), 0);
  // The database stays in the cache for the next start.
  int databases = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_ + "cache/tambo"))
    if (e.path().extension() == ".tmb" && e.path().filename().string().rfind("grep-", 0) == 0)
      ++databases;
  EXPECT_EQ(databases, 1);
}

TEST_F(EndToEndImport, TheManPageOfLs) {
  if (!std::filesystem::exists("/usr/bin/man")) GTEST_SKIP() << "man is not installed";
  if (!std::filesystem::exists("/usr/share/man/man1/ls.1.gz") &&
      !std::filesystem::exists("/usr/share/man/man1/ls.1"))
    GTEST_SKIP() << "the man page of ls is not installed";
  TmuxSession t(80, 25, command("--man ls"));
  ASSERT_TRUE(t.waitFor("ls(1)", std::chrono::milliseconds(15000))) << t.screen();
  EXPECT_NE(t.screen().find("list directory contents"), std::string::npos) << t.screen();
  EXPECT_NE(t.screen().find("SYNOPSIS"), std::string::npos) << t.screen();
  t.keys("F10");
  EXPECT_EQ(exitCode(), 0);
}

// An imported manual changes pages at once: its database turns the zoom
// effect off, as the Options menu shows; a native database keeps it on.
TEST_F(EndToEndImport, ImportedManualsTurnTheZoomOff) {
  {
    DbwDatabase db;
    db.name = "Native";
    DbwPage home;
    home.title = "Home";
    home.lines = {"A native page."};
    db.pages = {home};
    db.topics = {{-8, 0}};
    DbwError err;
    ASSERT_EQ(dbwWriteFile(db, (dir_ + "docs/n.tmb").c_str(), err), dbwOk) << err.message;
  }
  const struct {
    const char* name;
    std::string args;
    const char* first;
    const char* zoomItem;
  } cases[] = {
      {"an Info manual", shellQuote("/usr/share/info/grep.info.gz"), "┤Top├", "│  Zoom Effect"},
      {"a man page", "--man ls", "list directory contents", "│  Zoom Effect"},
      {"a native database", "/Q docs/n.tmb", "A native page.", "│√ Zoom Effect"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.args.find("grep.info") != std::string::npos && !std::filesystem::exists("/usr/share/info/grep.info.gz"))
      continue;
    if (c.args == "--man ls" && !std::filesystem::exists("/usr/bin/man")) continue;
    std::filesystem::remove(dir_ + "exit-code");
    TmuxSession t(80, 25, command(c.args));
    ASSERT_TRUE(t.waitFor(c.first, std::chrono::milliseconds(15000))) << t.screen();
    t.keys("M-c");
    ASSERT_TRUE(t.waitFor("Options")) << t.screen();
    t.keys("o");
    EXPECT_TRUE(t.waitFor(c.zoomItem)) << t.screen();
    t.keys("Escape");
    ASSERT_TRUE(t.waitGone("Zoom Effect")) << t.screen();
    t.keys("Escape");
    ASSERT_TRUE(t.waitGone("Save Setup")) << t.screen();
    // A lone Esc is told from the start of a key's sequence by the pause
    // after it: F10 waits for that pause to end.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    t.keys("F10");
    EXPECT_TRUE(t.waitUntil([&] { return exitCode() == 0; })) << t.screen();
  }
}

TEST_F(EndToEndImport, AFailedImportIsReportedOnTheShellScreen) {
  std::ofstream(dir_ + "bad.info") << "no Info manual here\n";
  TmuxSession t(80, 25, command("bad.info"));
  EXPECT_EQ(exitCode(), 1);
  ASSERT_TRUE(t.waitFor("cannot import the Info manual 'bad.info'")) << t.screen();
  EXPECT_NE(t.screen().find("tambo-build: "), std::string::npos) << t.screen();
  EXPECT_EQ(t.flag("alternate_on"), "0");
}

}  // namespace
