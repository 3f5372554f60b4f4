// The real program in tmux: lines marked with the keyboard reach the paste
// file and View paste file shows them; a topic printed to a file and to the
// printer (a stand-in print command); a link to a command page asks first,
// runs the commands on the shell's screen and comes back to the viewer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "kernel/dbwrite.h"
#include "support/descriptors.h"
#include "support/program_pane.h"
#include "support/command_home.h"
#include "support/tmux_session.h"

namespace {

using tsupport::shellQuote;
using tsupport::TmuxSession;

DbwDatabase featureDatabase() {
  DbwDatabase db;
  db.name = "Feature test";
  DbwPage home;
  home.title = "Feature home";
  home.lines = {"Alpha line", "Beta line \xC4\xC4", "Gamma line", "Delta line", "  Run the listing"};
  home.links.push_back({4, 2, 15, 1, 0});
  db.pages.push_back(home);
  DbwPage cmd;
  cmd.title = "Commands";
  cmd.flags = dbwPageCommand;
  cmd.lines = {"not shown"};
  cmd.values = {{"_rA", "C echo COMMAND-OUTPUT-ONE"}, {"_rB", "P echo COMMAND-OUTPUT-TWO"}};
  db.pages.push_back(cmd);
  db.topics = {{-8, 0}};
  return db;
}

class FeaturesEndToEnd : public tsupport::ProgramPaneTest {
 protected:
  FeaturesEndToEnd() : ProgramPaneTest("tfe2e") {}

  void SetUp() override {
    ProgramPaneTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    std::filesystem::create_directories(dir_ + "bin");
    DbwError err;
    ASSERT_EQ(dbwWriteFile(featureDatabase(), (dir_ + "docs/feature.tmb").c_str(), err), dbwOk) << err.message;
  }

  // The program on the database with its own configuration file, the
  // stand-in print command first on PATH.
  std::string command(const std::string& ini) const {
    std::ofstream(dir_ + "cfg/TAMBO.INI") << "[Viewer Global]\r\n" << ini;
    return paneCommand("printf 'SHELL-SCREEN-MARK\\n' && ", "PATH=" + shellQuote(dir_ + "bin") + ":\"$PATH\" ",
                       "/Q docs/feature.tmb");
  }
};

TEST_F(FeaturesEndToEnd, CopyThreeLinesAndViewThePasteFile) {
  TmuxSession t(80, 25, command("prnName=OUT.PRN\r\nprnLines=0\r\n"));
  ASSERT_TRUE(t.waitFor("Feature home")) << t.screen();
  t.keys("S-F5");
  ASSERT_TRUE(t.waitFor("Mark Block: Move to FIRST line to copy and press Enter (Esc to Cancel)")) << t.screen();
  EXPECT_NE(t.row(2).find("►lpha line"), std::string::npos) << t.row(2);
  EXPECT_NE(t.row(2).find("◄"), std::string::npos) << t.row(2);
  t.keys("Enter");
  ASSERT_TRUE(t.waitFor("Move to LAST line to copy and press Enter (Esc to Cancel)")) << t.screen();
  t.keys("Down Down");
  ASSERT_TRUE(t.waitFor("►amma line")) << t.screen();
  EXPECT_NE(t.row(3).find("►eta line ──"), std::string::npos) << t.row(3);
  t.keys("Enter");
  ASSERT_TRUE(t.waitFor("Copy 3 lines of text to paste file:")) << t.screen();
  EXPECT_NE(t.screen().find("Copy to Paste File"), std::string::npos) << t.screen();
  EXPECT_NE(t.screen().find("PASTE.TXT"), std::string::npos) << t.screen();
  t.keys("Enter");
  ASSERT_TRUE(t.waitGone("Copy 3 lines")) << t.screen();
  ASSERT_TRUE(t.waitFor("F1:Help")) << t.screen();
  EXPECT_EQ(t.screen().find("►"), std::string::npos) << t.screen();
  EXPECT_EQ(read("PASTE.TXT"), "Alpha line\nBeta line ──\nGamma line\n");

  t.keys("M-f");
  ASSERT_TRUE(t.waitFor("View paste file")) << t.screen();
  t.keys("v");
  ASSERT_TRUE(t.waitFor("Text File: " + dir_ + "PASTE.TXT")) << t.screen();
  EXPECT_NE(t.screen().find("Beta line ──"), std::string::npos) << t.screen();
  t.keys("Escape");
  ASSERT_TRUE(t.waitFor("Run the listing")) << t.screen();

  t.keys("F5");  // print the topic into OUT.PRN
  for (int i = 0; i < 100 && read("OUT.PRN").find("Run the listing") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::string printed = read("OUT.PRN");
  EXPECT_NE(printed.find("Feature home"), std::string::npos) << printed;
  EXPECT_NE(printed.find("\r\n \r\nAlpha line\r\nBeta line \xE2\x94\x80\xE2\x94\x80\r\n"), std::string::npos) << printed;
  EXPECT_EQ(printed.find('\f'), std::string::npos) << printed;
  t.keys("F10");
  EXPECT_EQ(exitCode(), 0);
}

TEST_F(FeaturesEndToEnd, APrintThatFailsSaysWhyInABox) {
  const struct {
    const char* what;
    std::string file;
    const char* reason;
  } cases[] = {
      {"a folder that does not exist", dir_ + "missing/print.txt", "No such file or directory"},
      {"a folder, not a file", dir_ + "docs", "Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TmuxSession t(80, 25, command("prnName=" + c.file + "\r\nprnLines=0\r\n"));
    ASSERT_TRUE(t.waitFor("Feature home")) << t.screen();
    t.keys("F5");
    ASSERT_TRUE(t.waitFor(c.reason)) << t.screen();
    EXPECT_NE(t.screen().find(c.file), std::string::npos) << t.screen();
    EXPECT_NE(t.screen().find("Cannot print to"), std::string::npos) << t.screen();
    t.keys("Enter");
    ASSERT_TRUE(t.waitGone(c.reason)) << t.screen();
    EXPECT_NE(t.screen().find("Alpha line"), std::string::npos) << t.screen();
    t.keys("F10");
    EXPECT_EQ(exitCode(), 0);
  }
}

TEST_F(FeaturesEndToEnd, APrintFileNamedByAFullPath) {
  std::filesystem::create_directories(dir_ + "out/put");
  const std::string file = dir_ + "out/put/print.txt";
  TmuxSession t(80, 25, command("prnName=" + file + "\r\nprnLines=0\r\n"));
  ASSERT_TRUE(t.waitFor("Feature home")) << t.screen();
  t.keys("F5");
  for (int i = 0; i < 100 && read("out/put/print.txt").find("Run the listing") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_NE(read("out/put/print.txt").find("Alpha line"), std::string::npos);
  t.keys("F10");
  EXPECT_EQ(exitCode(), 0);
}

TEST_F(FeaturesEndToEnd, PrintingToThePrinterShowsTheStatusLine) {
  // The stand-in print command keeps the text and takes its time, so that
  // the status line can be seen.
  std::ofstream(dir_ + "bin/lp") << "#!/bin/sh\ncat > " << shellQuote(dir_ + "printed") << "\nsleep 1\n";
  ASSERT_EQ(chmod((dir_ + "bin/lp").c_str(), 0755), 0);
  TmuxSession t(80, 25, command("prnName=PRN\r\nprnLines=60\r\n"));
  ASSERT_TRUE(t.waitFor("Feature home")) << t.screen();
  t.keys("F5");
  ASSERT_TRUE(t.waitFor("Printing to 'PRN' (60 lines per page)")) << t.screen();
  ASSERT_TRUE(t.waitFor("F1:Help", std::chrono::milliseconds(5000))) << t.screen();
  const std::string printed = read("printed");
  EXPECT_NE(printed.find("Delta line\r\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("\r\n\f"), std::string::npos) << printed;
  t.keys("F10");
  EXPECT_EQ(exitCode(), 0);
}

TEST_F(FeaturesEndToEnd, ACommandPageAsksRunsAndComesBack) {
  TmuxSession t(80, 25, command(""));
  ASSERT_TRUE(t.waitFor("Feature home")) << t.screen();
  t.keys("Enter");  // the link to the command page
  ASSERT_TRUE(t.waitFor("Run Commands")) << t.screen();
  const std::string dialog = t.screen();
  EXPECT_NE(dialog.find("feature.tmb:"), std::string::npos) << dialog;
  EXPECT_NE(dialog.find("  clear"), std::string::npos) << dialog;
  EXPECT_NE(dialog.find("   echo COMMAND-OUTPUT-ONE"), std::string::npos) << dialog;
  EXPECT_NE(dialog.find("Press Enter to continue"), std::string::npos) << dialog;  // the pause command
  EXPECT_NE(dialog.find("[Enter=OK]"), std::string::npos) << dialog;
  t.keys("Enter");
  // The dialog names the pause's prompt too: the output says the commands ran.
  ASSERT_TRUE(t.waitFor("COMMAND-OUTPUT-TWO")) << t.screen();
  ASSERT_TRUE(t.waitUntil([&] { return !t.rows().empty() && t.screen().find("\nPress Enter to continue...") != std::string::npos; }))
      << t.screen();
  const std::string shell = t.screen();
  EXPECT_EQ(shell.find("Run Commands"), std::string::npos) << shell;
  EXPECT_NE(shell.find("COMMAND-OUTPUT-ONE"), std::string::npos) << shell;
  EXPECT_NE(shell.find("COMMAND-OUTPUT-TWO"), std::string::npos) << shell;
  EXPECT_EQ(shell.find("F1:Help"), std::string::npos) << shell;
  EXPECT_EQ(t.flag("alternate_on"), "0");
  t.keys("Enter");
  ASSERT_TRUE(t.waitFor("F1:Help")) << t.screen();
  ASSERT_TRUE(t.waitFor("Run the listing")) << t.screen();
  EXPECT_EQ(t.flag("alternate_on"), "1");
  EXPECT_EQ(t.screen().find("COMMAND-OUTPUT"), std::string::npos) << t.screen();

  // Esc in the dialog: nothing runs, the database has no page for -14, so
  // the home page comes with a beep.
  t.keys("Enter");
  ASSERT_TRUE(t.waitFor("Run Commands")) << t.screen();
  t.keys("Escape");
  ASSERT_TRUE(t.waitGone("Run Commands")) << t.screen();
  ASSERT_TRUE(t.waitFor("Run the listing")) << t.screen();
  EXPECT_EQ(t.screen().find("COMMAND-OUTPUT"), std::string::npos) << t.screen();
  t.keys("F10");
  EXPECT_EQ(exitCode(), 0);
}

// The home page itself runs commands: the dialog comes once; Esc (nothing
// else to show, so out of the viewer as Esc on a first page) and F10 both
// leave, and nothing runs.
TEST_F(FeaturesEndToEnd, AHomePageThatRunsCommandsIsAskedOnceAndLeft) {
  const DbwDatabase db = tsupport::commandHomeDatabase();
  DbwError err;
  ASSERT_EQ(dbwWriteFile(db, (dir_ + "docs/home.tmb").c_str(), err), dbwOk) << err.message;
  for (const char* key : {"Escape", "F10"}) {
    SCOPED_TRACE(key);
    std::filesystem::remove(dir_ + "exit-code");
    std::ofstream(dir_ + "cfg/TAMBO.INI") << "[Viewer Global]\r\n";
    TmuxSession t(80, 25, paneCommand("printf 'SHELL-SCREEN-MARK\\n' && ", "", "/Q docs/home.tmb"));
    ASSERT_TRUE(t.waitFor("Run Commands")) << t.screen();
    t.keys(key);
    ASSERT_TRUE(t.waitFor("SHELL-SCREEN-MARK")) << t.screen();
    EXPECT_EQ(exitCode(), 0);
    EXPECT_EQ(t.screen().find("YOU-RAN-IT"), std::string::npos) << t.screen();
    EXPECT_EQ(t.screen().find("Run Commands"), std::string::npos) << t.screen();
  }
}

// A command padded to push its end past the dialog's width is shown whole,
// its end on the next row.
TEST_F(FeaturesEndToEnd, TheRunCommandsDialogShowsAPaddedCommandWhole) {
  DbwDatabase db = featureDatabase();
  db.pages[1].values = {{"_rA", "Necho harmless" + std::string(70, ' ') + "; touch pwned-file"}};
  DbwError err;
  ASSERT_EQ(dbwWriteFile(db, (dir_ + "docs/feature.tmb").c_str(), err), dbwOk) << err.message;
  TmuxSession t(80, 25, command(""));
  ASSERT_TRUE(t.waitFor("Feature home")) << t.screen();
  t.keys("Enter");
  ASSERT_TRUE(t.waitFor("Run Commands")) << t.screen();
  EXPECT_NE(t.screen().find("   echo harmless"), std::string::npos) << t.screen();
  EXPECT_NE(t.screen().find("; touch pwned-file"), std::string::npos) << t.screen();
  t.keys("Escape");
  ASSERT_TRUE(t.waitGone("Run Commands")) << t.screen();
  t.keys("F10");
  EXPECT_EQ(exitCode(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "pwned-file"));
}

// The commands a page runs get the terminal as 0, 1 and 2 and no other
// descriptor of the viewer; the viewer hands down none while it shows a
// page either.
TEST_F(FeaturesEndToEnd, ACommandGetsNoDescriptorOfTheViewer) {
  DbwDatabase db = featureDatabase();
  // The command processor waits for a line, holding what it was given.
  db.pages[1].values = {{"_rA", "Nread line"}};
  DbwError err;
  ASSERT_EQ(dbwWriteFile(db, (dir_ + "docs/feature.tmb").c_str(), err), dbwOk) << err.message;
  TmuxSession t(80, 25, command("manRunCommands=always\r\n"));
  ASSERT_TRUE(t.waitFor("Feature home")) << t.screen();
  const int viewer = tsupport::firstChild(std::stoi(t.flag("pane_pid")));
  ASSERT_GT(viewer, 0);
  EXPECT_EQ(tsupport::inheritedDescriptors(viewer), std::vector<int>{});
  t.keys("Enter");
  // The command processor once it runs (its command line is its own).
  int processor = -1;
  ASSERT_TRUE(t.waitUntil([&] {
    processor = tsupport::firstChild(viewer);
    std::ifstream in("/proc/" + std::to_string(processor) + "/cmdline");
    const std::string line((std::istreambuf_iterator<char>(in)), {});
    return processor > 0 && line.find("read line") != std::string::npos;
  })) << t.screen();
  // Just after the exec the kernel may show the new command line while it
  // still closes the descriptors marked close-on-exec: a leak stays open.
  EXPECT_TRUE(t.waitUntil([&] { return tsupport::openDescriptors(processor) == std::vector<int>{0, 1, 2}; }))
      << ::testing::PrintToString(tsupport::openDescriptors(processor));
  t.keys("Enter");
  ASSERT_TRUE(t.waitFor("Run the listing")) << t.screen();
  t.keys("F10");
  EXPECT_EQ(exitCode(), 0);
}

}  // namespace
