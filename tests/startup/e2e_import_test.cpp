// The real program opening an installed Info manual and a man page directly
// in a real terminal: the import into the cache, then the viewer on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <unistd.h>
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

// A man page named as man itself takes it: a section first, -s, NAME(SECTION)
// or the page's file name; the section decides between passwd(1) (the
// command) and passwd(5) (the file format).
TEST_F(EndToEndImport, ManPagesNamedWithTheirSection) {
  if (!std::filesystem::exists("/usr/bin/man")) GTEST_SKIP() << "man is not installed";
  if (!std::filesystem::exists("/usr/share/man/man5/passwd.5.gz") ||
      !std::filesystem::exists("/usr/share/man/man1/passwd.1.gz"))
    GTEST_SKIP() << "the man pages of passwd are not installed";
  const struct {
    const char* args;
    const char* shows;  // the short name on the menu bar and a line of the page
    const char* line;
  } cases[] = {
      {"--man 5 passwd", "passwd(5)", "the password file"},
      {"--man -s 5 passwd", "passwd(5)", "the password file"},
      {"--man 'passwd(5)'", "passwd(5)", "the password file"},
      {"--man passwd.5.gz", "passwd(5)", "the password file"},
      {"--man passwd", "passwd", "change user password"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    std::filesystem::remove(dir_ + "exit-code");
    TmuxSession t(100, 25, command(c.args));
    ASSERT_TRUE(t.waitFor(c.line, std::chrono::milliseconds(15000))) << t.screen();
    EXPECT_NE(t.row(0).find(c.shows), std::string::npos) << t.row(0);
    t.keys("F10");
    EXPECT_EQ(exitCode(), 0);
  }
}

// MANWIDTH sets the width a man page is formatted for, as for man.
TEST_F(EndToEndImport, ManWidthSetsTheFormattedWidth) {
  if (!std::filesystem::exists("/usr/bin/man")) GTEST_SKIP() << "man is not installed";
  if (!std::filesystem::exists("/usr/share/man/man1/ls.1.gz")) GTEST_SKIP() << "no man page of ls";
  TmuxSession t(120, 30, paneCommand("", "MANWIDTH=50 XDG_CACHE_HOME=" + shellQuote(dir_ + "cache") + " ",
                                     "--man ls"));
  ASSERT_TRUE(t.waitFor("SYNOPSIS", std::chrono::milliseconds(15000))) << t.screen();
  // No text line runs past 50 columns of the text (the frame's column, then
  // the text from the next one).
  std::size_t widest = 0;
  for (int r = 2; r < 27; ++r) {
    const std::string row = t.row(r);
    const std::size_t start = row.find("│");
    if (start == std::string::npos) continue;
    const std::size_t end = row.find("│", start + 3);  // the scroll bar's side
    if (end == std::string::npos) continue;
    std::string text = row.substr(start + 3, end - start - 3);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    widest = std::max(widest, text.size());
  }
  EXPECT_GT(widest, 30u) << t.screen();
  EXPECT_LE(widest, 50u) << t.screen();
  t.keys("F10");
  EXPECT_EQ(exitCode(), 0);
}

// A plain name, as info and man take one: a topic of a found manual first,
// else the Info manual of that name, else the man page, else the Topic Not
// Found page as before.
TEST_F(EndToEndImport, APlainNameOpensATopicAnInfoManualOrAManPage) {
  if (!tsupport::bundledManualBuilt()) GTEST_SKIP() << "the bundled manual is not built";
  if (!std::filesystem::exists("/usr/share/info/grep.info.gz")) GTEST_SKIP() << "no Info manual of grep";
  if (!std::filesystem::exists("/usr/bin/man") || !std::filesystem::exists("/usr/share/man/man1/passwd.1.gz"))
    GTEST_SKIP() << "no man page of passwd";
  const struct {
    const char* word;
    const char* shows;
  } cases[] = {
      {"bookmarks", "┤Bookmarks├"},           // in the bundled manual's index
      {"grep", "┤Top├"},                      // the Info manual
      {"passwd", "change user password"},     // the man page
      {"nosuchthingatall", "┤Topic Not Found├"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    std::filesystem::remove(dir_ + "exit-code");
    TmuxSession t(100, 25, command(std::string("/Q ") + c.word));
    ASSERT_TRUE(t.waitFor(c.shows, std::chrono::milliseconds(15000))) << t.screen();
    t.keys("F10");
    EXPECT_EQ(exitCode(), 0);
  }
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

// A man page that never ends formatting: while it is formatted a line on
// the shell screen says so; when the terminal goes, the formatter goes too.
TEST_F(EndToEndImport, AManPageBeingFormattedIsAnnouncedOnTheScreen) {
  if (!std::filesystem::exists("/usr/bin/man") && !std::filesystem::exists("/usr/bin/groff"))
    GTEST_SKIP() << "neither man nor groff is installed";
  std::ofstream(dir_ + "spin.1") << ".TH SPIN 1\n.SH NAME\nspin \\- never done\n.SH DESCRIPTION\n"
                                    ".nr i 0\n.while 1 .nr i +1\n";
  const std::string mark = "tambo-mark-e2e-" + std::to_string(getpid());
  {
    TmuxSession t(80, 25, paneCommand("", "XDG_CACHE_HOME=" + shellQuote(dir_ + "cache") +
                                              " TAMBO_TEST_MARK=" + mark + " ",
                                      "--man " + shellQuote(dir_ + "spin.1")));
    ASSERT_TRUE(t.waitFor("formatting the man page '" + dir_ + "spin.1'")) << t.screen();
    EXPECT_EQ(t.flag("alternate_on"), "0");
  }
  // The pane is gone: nothing the viewer started is left running.
  auto marked = [&] {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
      std::ifstream in(e.path() / "environ", std::ios::binary);
      const std::string env((std::istreambuf_iterator<char>(in)), {});
      if (env.find(mark) != std::string::npos) ++n;
    }
    return n;
  };
  int left = marked();
  for (int i = 0; i < 200 && left > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    left = marked();
  }
  EXPECT_EQ(left, 0) << "processes of the import are left running";
}

}  // namespace
