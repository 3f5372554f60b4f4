// Reading manuals wider or longer than the page window in a real terminal:
// an Info manual's long lines wrapped for the window with their links where
// the words went, its pointer line broken so that every pointer is on
// screen, a line with no space to break at marked at the window's edge and
// shown by scrolling sideways (a native database too when it is wider than
// the window), and the parts of a large node read on from one to the next.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/program_pane.h"
#include "support/tmux_session.h"

namespace {

using tsupport::shellQuote;
using tsupport::TmuxSession;

constexpr std::chrono::milliseconds kImport(15000);

class EndToEndWrap : public tsupport::ProgramPaneTest {
 protected:
  EndToEndWrap() : ProgramPaneTest("te2ew") {}

  std::string command(const std::string& args) const {
    return paneCommand("", "XDG_CACHE_HOME=" + shellQuote(dir_ + "cache") + " ", args);
  }

  // An Info manual of the nodes given (each "name", "pointers", "body").
  std::string writeInfo(const std::string& file, const std::vector<std::array<std::string, 3>>& nodes) const {
    std::string text = "This is " + file + ", written for the test.\n\n";
    for (const auto& [name, pointers, body] : nodes)
      text += "\037\nFile: " + file + ",  Node: " + name + pointers + "\n\n" + body;
    std::ofstream(dir_ + file, std::ios::binary) << text;
    return dir_ + file;
  }

  // The row of the screen holding text ("" when none does).
  static std::string rowWith(TmuxSession& t, const std::string& text) {
    for (const std::string& r : t.rows())
      if (r.find(text) != std::string::npos) return r;
    return {};
  }
};

TEST_F(EndToEndWrap, LongLinesAreWrappedAndTheirLinksLeadWhereTheySay) {
  const std::string para =
      "   A paragraph written on one long line, as some manuals have them, that goes on and on "
      "past the edge of the window until it names *note Far Node:: and ends with LASTWORD.\n";
  const std::string info = writeInfo("wrap.info", {{"Top", ",  Next: Far Node,  Up: (dir)", para},
                                                   {"Far Node", ",  Prev: Top,  Up: Top", "The far node.\n"}});
  TmuxSession t(80, 25, command(shellQuote(info)));
  ASSERT_TRUE(t.waitFor("┤Top├", kImport)) << t.screen();
  // Every word is on screen: the end of the line on a row of its own,
  // indented as the line is.
  EXPECT_NE(t.screen().find("LASTWORD."), std::string::npos) << t.screen();
  const std::string last = rowWith(t, "LASTWORD.");
  EXPECT_EQ(last.rfind("│   ", 0), 0u) << last;
  // Past the Next and Up pointers, the third link is the reference, which
  // Enter follows.
  t.keys("Tab Tab");
  t.keys("Enter");
  ASSERT_TRUE(t.waitFor("┤Far Node├")) << t.screen();
  t.keys("Escape");
  ASSERT_TRUE(t.waitFor("┤Top├")) << t.screen();
  t.keys("F10");
  EXPECT_EQ(exitCode(), 0);
}

TEST_F(EndToEndWrap, TheGrepManualShowsItsMenuDescriptionsWhole) {
  const std::string grep = "/usr/share/info/grep.info.gz";
  if (!std::filesystem::exists(grep)) GTEST_SKIP() << grep << " is not installed";
  // The menu entry "* Invoking::" and its description are 81 characters
  // wide in the manual.
  TmuxSession t(80, 25, command(shellQuote(grep)));
  ASSERT_TRUE(t.waitFor("┤Top├", kImport)) << t.screen();
  t.keys("End");
  ASSERT_TRUE(t.waitFor("* Invoking::")) << t.screen();
  // The description goes on under itself.
  const std::string entry = rowWith(t, "* Invoking::");
  const std::size_t column = entry.find("Command-line options");
  ASSERT_NE(column, std::string::npos) << t.screen();
  const std::string rest = rowWith(t, "status.");
  EXPECT_EQ(rest.find("status."), column) << t.screen();
  t.keys("F10");
  EXPECT_EQ(exitCode(), 0);
}

TEST_F(EndToEndWrap, EveryPointerOfAWidePointerLineIsOnScreenAndReachable) {
  const std::string next = "Controlling the Output of Long Commands";
  const std::string prev = "An Introduction to All of This";
  const std::string up = "The Options of the Command Line";
  const std::string info =
      writeInfo("nav.info", {{"Top", ",  Next: " + next + ",  Prev: " + prev + ",  Up: " + up, "Top text.\n"},
                             {next, ",  Up: Top", "Next text.\n"},
                             {prev, ",  Up: Top", "Prev text.\n"},
                             {up, ",  Up: Top", "Up text.\n"}});
  TmuxSession t(80, 25, command(shellQuote(info)));
  ASSERT_TRUE(t.waitFor("┤Top├", kImport)) << t.screen();
  for (const std::string& name : {next, prev, up})
    EXPECT_NE(t.screen().find(name), std::string::npos) << name << "\n" << t.screen();
  // The third link of the page is Up.
  t.keys("Tab Tab");
  t.keys("Enter");
  ASSERT_TRUE(t.waitFor("┤" + up + "├")) << t.screen();
  t.keys("F10");
  EXPECT_EQ(exitCode(), 0);
}

TEST_F(EndToEndWrap, ALineWithNoSpaceIsMarkedAndShownBySideways) {
  const std::string rule = "    " + std::string(60, 'x') + "-" + std::string(60, 'y') + "END";
  const std::string info = writeInfo("wide.info", {{"Top", ",  Up: (dir)", "Before the rule.\n\n" + rule + "\n"}});
  TmuxSession t(80, 25, command(shellQuote(info)));
  ASSERT_TRUE(t.waitFor("┤Top├", kImport)) << t.screen();
  std::string row = rowWith(t, "xxxx");
  // The last column of the text area holds the mark.
  EXPECT_NE(row.find("y→│"), std::string::npos) << row;
  EXPECT_EQ(t.screen().find("END"), std::string::npos) << t.screen();
  t.raw(">");
  ASSERT_TRUE(t.waitFor("yyyy")) << t.screen();
  t.raw(">");
  ASSERT_TRUE(t.waitFor("yEND")) << t.screen();
  EXPECT_EQ(rowWith(t, "yEND").find("→"), std::string::npos) << t.screen();
  // Left at the edge goes back; '<' to the start.
  t.keys("Left");
  ASSERT_TRUE(t.waitGone("yEND")) << t.screen();
  t.raw("<");
  ASSERT_TRUE(t.waitFor("│    xxxx")) << t.screen();
  EXPECT_NE(t.screen().find("│Before the rule."), std::string::npos) << t.screen();
  t.keys("F10");
  EXPECT_EQ(exitCode(), 0);
}

TEST_F(EndToEndWrap, ANativeManualWiderThanTheWindowScrollsSideways) {
  const std::string manual = std::string(TAMBO_BUILD_DIR) + "/src/startup/tambo.tmb";
  // At 40 columns the contents page is cut at the window's edge as it
  // always was; '>' shows the rest of its lines, '<' goes back.
  TmuxSession t(40, 14, paneCommand("", "", "/Q " + shellQuote(manual)));
  ASSERT_TRUE(t.waitFor("Contents")) << t.screen();
  const std::string before = t.screen();
  EXPECT_EQ(before.find("→"), std::string::npos) << before;
  t.raw(">");
  ASSERT_TRUE(t.waitChange(before)) << t.screen();
  EXPECT_NE(t.screen().find("→"), std::string::npos) << t.screen();
  t.raw("<");
  ASSERT_TRUE(t.waitUntil([&] { return t.screen() == before; })) << t.screen();
  t.keys("F10");
  EXPECT_EQ(exitCode(), 0);
}

TEST_F(EndToEndWrap, ScrollingRunsOnThroughThePartsOfALargeNode) {
  std::string body;
  for (int p = 0; p < 300; ++p) {
    for (int l = 0; l < 4; ++l)
      body += "Paragraph " + std::to_string(p) + " line " + std::to_string(l) + ", with words to fill it out.\n";
    body += "\n";
  }
  const std::string info = writeInfo("big.info", {{"Top", ",  Up: (dir)", body}});
  TmuxSession t(80, 25, command(shellQuote(info)));
  ASSERT_TRUE(t.waitFor("┤Top├", kImport)) << t.screen();
  t.keys("End");
  ASSERT_TRUE(t.waitFor("Continued on the next page")) << t.screen();
  // The part ends with a whole paragraph.
  const std::string end = t.screen();
  const std::size_t at = end.rfind("Paragraph ");
  ASSERT_NE(at, std::string::npos) << end;
  EXPECT_NE(end.find(" line 3,", at), std::string::npos) << end;
  // Down past the last line: the next part at its top, opening with a
  // paragraph's first line.
  t.keys("Down");
  ASSERT_TRUE(t.waitFor("(part 2 of ")) << t.screen();
  EXPECT_NE(t.screen().find("<< Continued from the previous page"), std::string::npos) << t.screen();
  const std::string top = t.screen();
  const std::size_t first = top.find("Paragraph ");
  ASSERT_NE(first, std::string::npos) << top;
  EXPECT_EQ(top.find(" line 0,", first), top.find(" line ", first)) << top;
  // Up before the first line: the part before at its end.
  t.keys("Up");
  ASSERT_TRUE(t.waitFor("┤Top├")) << t.screen();
  EXPECT_NE(t.screen().find("Continued on the next page"), std::string::npos) << t.screen();
  // PgDn at the end runs on as well.
  t.keys("PgDn");
  ASSERT_TRUE(t.waitFor("(part 2 of ")) << t.screen();
  t.keys("PgUp");
  ASSERT_TRUE(t.waitFor("┤Top├")) << t.screen();
  t.keys("F10");
  EXPECT_EQ(exitCode(), 0);
}

TEST_F(EndToEndWrap, TheManPageOfBashReadsOnThroughItsParts) {
  if (!std::filesystem::exists("/usr/bin/man")) GTEST_SKIP() << "man is not installed";
  if (!std::filesystem::exists("/usr/share/man/man1/bash.1.gz") &&
      !std::filesystem::exists("/usr/share/man/man1/bash.1"))
    GTEST_SKIP() << "the man page of bash is not installed";
  TmuxSession t(80, 25, command("--man bash"));
  ASSERT_TRUE(t.waitFor("bash(1)", kImport)) << t.screen();
  ASSERT_TRUE(t.waitFor("/36)")) << t.screen();
  // End, then Down past the last line: the second part at its top.
  t.keys("End");
  ASSERT_TRUE(t.waitFor("Next part:")) << t.screen();
  t.keys("Down");
  ASSERT_TRUE(t.waitFor("(2/36)")) << t.screen();
  EXPECT_NE(t.screen().find("bash(1), part 2 of 36"), std::string::npos) << t.screen();
  // PgUp before its first line: the first part at its end.
  t.keys("PgUp");
  ASSERT_TRUE(t.waitFor("(1/36)")) << t.screen();
  EXPECT_NE(t.screen().find("Next part:"), std::string::npos) << t.screen();
  t.keys("F10");
  EXPECT_EQ(exitCode(), 0);
}

}  // namespace
