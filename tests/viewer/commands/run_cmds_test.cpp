// Command pages: which command texts reach the command processor, in which
// order, with the terminal handed back around them; the dialog that asks
// first, the setting that decides, and the resident copy that forbids them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <string>
#include <vector>

#include "viewer_fixture.h"

#include "support/env_guard.h"
#include "support/scratch_dir.h"
#include "viewer/commands/run_cmds.h"

namespace {

using vloop::Page;
using vloop::ViewerLoop;

constexpr int keyF2 = keyF1 - 1;  // the home page's key

class RunCommands : public ViewerLoop {
 protected:
  void SetUp() override {
    ViewerLoop::SetUp();
    ASSERT_TRUE(files_.ok());
    log_ = files_.file("calls.log");
    // A command processor that only writes down what it was given.
    comspec_ = files_.write("comspec", "#!/bin/sh\nprintf '[%s]' \"$@\" >> '" + log_ + "'\necho >> '" + log_ + "'\n");
    chmod(comspec_.c_str(), 0755);
  }

  // Home links to the command page holding the records (name, value).
  void writeCommandPage(const std::vector<DbwKeyValue>& records) {
    DbwDatabase db;
    db.pages.push_back(Page("Home").line("Welcome home.").link("Run it", 1).page);
    Page cmd("Commands", dbwPageCommand);
    cmd.line("never shown");
    cmd.page.values = records;
    db.pages.push_back(cmd.page);
    db.topics.push_back({dbTopicHome, 0});
    write(db, "cmds.tmb");
  }

  // Follows the link (Enter), answers the dialog with the keys, then F10.
  void follow(const std::vector<int>& answer, std::uint8_t choice = cfgRunAlways) {
    s.config.strings.runCommands = choice;
    screen.key(keyEnter);
    for (int k : answer) screen.key(k);
    screen.key(keyF10);
    EXPECT_EQ(run(dbTopicHome), 0);
    EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
  }

  std::string calls() const { return files_.read("calls.log"); }

  tsupport::ScratchDir files_{"truncmd"};
  std::string log_;
  std::string comspec_;
};

TEST_F(RunCommands, RecordsBecomeCommandTexts) {
  const struct {
    const char* name;
    std::vector<DbwKeyValue> records;
    std::string calls;
  } cases[] = {
      {"only _rA when B is missing", {{"_rA", "Necho one"}, {"_rC", "Necho three"}}, "[-c][echo one]\n"},
      {"letter order", {{"_rB", "Nsecond"}, {"_rA", "Nfirst"}}, "[-c][first]\n[-c][second]\n"},
      {"P runs the command, then the pause", {{"_rA", "Pdir"}},
       std::string("[-c][dir]\n[-c][") + runPauseCommand + "]\n"},
      {"Q adds the redirection", {{"_rA", "Q dir"}}, "[-c][ dir >/dev/null]\n"},
      {"C clears the screen first", {{"_rA", "C dir"}}, "[-c][clear]\n[-c][ dir]\n"},
      {"A runs the text after the row", {{"_rA", "A10 dir"}}, "[-c][ dir]\n"},
      {"an unknown kind is passed over", {{"_rA", "Xnothing"}, {"_rB", "Nnext"}}, "[-c][next]\n"},
      {"an A record without its digits is passed over", {{"_rA", "A1"}, {"_rB", "AZZ x"}, {"_rC", "Nlast"}},
       "[-c][last]\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    std::filesystem::remove(log_);
    tsupport::EnvGuard comspec("COMSPEC", comspec_.c_str());
    writeCommandPage(c.records);
    follow({});
    EXPECT_EQ(calls(), c.calls);
    // Back on the page the link was on, the viewer drawn again.
    EXPECT_NE(titleRow().find("Home"), std::string::npos) << titleRow();
    EXPECT_FALSE(screenHas("never shown"));
    EXPECT_EQ(screen.bells(), 0);
  }
}

TEST_F(RunCommands, TheTerminalIsHandedBackAroundTheCommands) {
  tsupport::EnvGuard comspec("COMSPEC", comspec_.c_str());
  writeCommandPage({{"_rA", "A10 dir"}, {"_rB", "Nls"}});
  follow({});
  const std::string log = headlessBiosLog(s.pc);
  const std::size_t back = log.find("hand back\n"), cursor = log.find("cursor 16 0\n"),
                    take = log.find("take back\n");
  ASSERT_NE(back, std::string::npos) << log;
  ASSERT_NE(cursor, std::string::npos) << log;
  ASSERT_NE(take, std::string::npos) << log;
  EXPECT_LT(back, cursor);
  EXPECT_LT(cursor, take);
  EXPECT_FALSE(pcHandedBack(s.pc));
}

TEST_F(RunCommands, WithoutComspecTheSystemShellRuns) {
  tsupport::EnvGuard comspec("COMSPEC", nullptr);
  const std::string out = files_.file("out.txt");
  writeCommandPage({{"_rA", "Nprintf ok > '" + out + "'"}});
  follow({});
  EXPECT_EQ(files_.read("out.txt"), "ok");
  EXPECT_EQ(runCommandProcessor(), "/bin/sh");
}

TEST_F(RunCommands, AProcessorThatCannotStartEndsTheListWithMinus14) {
  tsupport::EnvGuard comspec("COMSPEC", files_.file("no-such-shell").c_str());
  const std::string out = files_.file("out.txt");
  writeCommandPage({{"_rA", "Nfirst"}, {"_rB", "Nsecond"}});
  follow({});
  // -14 is not mapped: the beep and the home page.
  EXPECT_EQ(screen.bells(), 1);
  EXPECT_NE(titleRow().find("Home"), std::string::npos) << titleRow();
  EXPECT_EQ(historyCodes(), (std::vector<int>{-2, -8, -8, -8}));
}

TEST_F(RunCommands, TheDialogAndTheSetting) {
  const struct {
    const char* name;
    std::uint8_t choice;
    std::vector<int> answer;
    bool ran;
  } cases[] = {
      {"ask: Enter runs them", cfgRunAsk, {keyEnter}, true},
      {"ask: Esc skips them", cfgRunAsk, {keyEsc}, false},
      {"ask: other keys are no answer", cfgRunAsk, {'y', ' ', keyEsc}, false},
      {"never: no dialog, nothing runs", cfgRunNever, {}, false},
      {"always: no dialog", cfgRunAlways, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    std::filesystem::remove(log_);
    tsupport::EnvGuard comspec("COMSPEC", comspec_.c_str());
    writeCommandPage({{"_rA", "Necho hi"}});
    follow(c.answer, c.choice);
    EXPECT_EQ(calls(), c.ran ? "[-c][echo hi]\n" : "");
    // Refused: -14, unmapped here, beeps and shows the home page.
    EXPECT_EQ(screen.bells(), c.ran ? 0 : 1);
    EXPECT_NE(titleRow().find("Home"), std::string::npos) << titleRow();
  }
}

TEST_F(RunCommands, TheDialogListsTheCommandsAndTheFile) {
  writeCommandPage({{"_rA", "Necho hi"}, {"_rB", "Q rm x"}, {"_rC", "A05 ls"}, {"_rD", "N\x1B[2J"}});
  screen.key(keyF10);
  ASSERT_EQ(run(dbTopicHome), 0);
  ASSERT_EQ(cmdLoadCode(s, 1), dbOk);
  ASSERT_EQ(runDialogOpen(s, runPageRecords(s)), 1);
  const std::string shown = screen.chars();
  dlgClose(s.ui);
  for (const char* text : {"Run Commands", "cmds.tmb:", "  echo hi", "   rm x >/dev/null", "  (row 5) ls",
                           "  \\033[2J", "Run them? Enter runs them, Esc skips them.", "[Enter=OK]",
                           "[Esc=Cancel]"})
    EXPECT_NE(shown.find(text), std::string::npos) << text << "\n" << shown;
}

TEST_F(RunCommands, ADialogTooLongForTheScreenSaysHowManyMore) {
  std::vector<DbwKeyValue> records;
  for (char c = 'A'; c <= 'Z'; ++c) records.push_back({std::string("_r") + c, std::string("Ncommand-") + c});
  writeCommandPage(records);
  screen.key(keyF10);
  ASSERT_EQ(run(dbTopicHome), 0);
  ASSERT_EQ(cmdLoadCode(s, 1), dbOk);
  ASSERT_EQ(runDialogOpen(s, runPageRecords(s)), 1);
  const std::string shown = screen.chars();
  const VidRect box = dlgBox(s.ui);
  dlgClose(s.ui);
  // 25 rows leave room for 14 of the 26 commands.
  EXPECT_NE(shown.find("command-N"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("command-O"), std::string::npos) << shown;
  EXPECT_NE(shown.find("... and 12 more"), std::string::npos) << shown;
  EXPECT_LT(box.bottom, 25);
}

// Every command the dialog lists is shown whole, wrapped over as many rows
// as it needs, on any width of screen: padding cannot push the end of a
// command out of sight. What cannot be shown whole (more rows than the
// screen has) does not run: the dialog says so and only refuses.
TEST_F(RunCommands, TheDialogShowsEveryCommandWholeOrDoesNotRunThem) {
  std::string parts;  // "part-01 part-02 ...", 130 characters
  for (int i = 1; parts.size() + 8 <= 130; ++i) parts += (i < 10 ? "part-0" : "part-") + std::to_string(i) + " ";
  parts.resize(130, 'z');
  const struct {
    const char* name;
    int cols;
    std::vector<DbwKeyValue> records;
    std::vector<std::string> shown;  // each on the dialog's screen
    bool ran;
  } cases[] = {
      {"padding does not hide the end", 80,
       {{"_rA", "Necho harmless" + std::string(70, ' ') + "; touch pwned-file"}},
       {"  echo harmless", "; touch pwned-file", "[Enter=OK]"}, true},
      {"the longest record wraps", 80, {{"_rA", "N" + parts}}, {"part-01", parts.substr(120)}, true},
      {"shown escapes wrap too", 80, {{"_rA", "N" + std::string(40, '\x1B') + "tail-end"}},
       {"\\033\\033", "tail-end"}, true},
      {"a wrapped command on a wide screen", 120, {{"_rA", "N" + parts}}, {parts.substr(0, 110), parts.substr(110)}, true},
      {"a narrow screen", 40, {{"_rA", "N" + parts}, {"_rB", "Necho second"}},
       {"part-01", parts.substr(120), "echo second", "[Enter=OK]"}, true},
      {"more rows than the screen has", 80, std::vector<DbwKeyValue>(), {"cannot be shown whole", "[Cancel]"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<DbwKeyValue> records = c.records;
    if (records.empty())
      for (char l = 'A'; l <= 'H'; ++l) records.push_back({std::string("_r") + l, "N" + parts});
    // The dialog as it stands on the screen.
    fresh();
    headlessResize(s.pc, 25, c.cols);
    start.window = CfgWindow{0, 0, 25, static_cast<std::uint8_t>(c.cols)};
    writeCommandPage(records);
    screen.key(keyF10);
    ASSERT_EQ(run(dbTopicHome), 0);
    ASSERT_EQ(cmdLoadCode(s, 1), dbOk);
    bool whole = !c.ran;
    ASSERT_EQ(runDialogOpen(s, runPageRecords(s), &whole), 1);
    const std::string dialog = screen.chars();
    const VidRect box = dlgBox(s.ui);
    std::string inBox;  // the box's own rows (the menu bar may shorten a name)
    for (int r = box.top; r <= box.bottom; ++r) inBox += screen.row(r, box.left, box.right) + "\n";
    dlgClose(s.ui);
    EXPECT_EQ(whole, c.ran);
    for (const std::string& text : c.shown) EXPECT_NE(dialog.find(text), std::string::npos) << text << "\n" << dialog;
    if (c.ran) {
      EXPECT_EQ(inBox.find("..."), std::string::npos) << inBox;
      EXPECT_LT(box.right, c.cols);
      EXPECT_LT(box.bottom, 25);
    }
    // Enter runs them only when they were shown whole.
    fresh();
    headlessResize(s.pc, 25, c.cols);
    start.window = CfgWindow{0, 0, 25, static_cast<std::uint8_t>(c.cols)};
    std::filesystem::remove(log_);
    tsupport::EnvGuard comspec("COMSPEC", comspec_.c_str());
    writeCommandPage(records);
    follow({keyEnter}, cfgRunAsk);
    EXPECT_EQ(calls().empty(), !c.ran) << calls();
  }
}

TEST_F(RunCommands, NeverWhileAResidentCopyExists) {
  tsupport::EnvGuard comspec("COMSPEC", comspec_.c_str());
  writeCommandPage({{"_rA", "Necho hi"}});
  s.view.residentPresent = true;
  follow({});
  EXPECT_EQ(calls(), "");
  EXPECT_EQ(screen.bells(), 1);  // -14: the beep and the home page
  EXPECT_EQ(headlessBiosLog(s.pc).find("hand back"), std::string::npos);
}

TEST_F(RunCommands, ACommandThatChangesTheTerminalSizeLeavesTheViewerRedrawn) {
  tsupport::EnvGuard comspec("COMSPEC", comspec_.c_str());
  writeCommandPage({{"_rA", "Nresize"}});
  headlessResizeOnTakeBack(s.pc, 30, 100);
  follow({});
  EXPECT_EQ(vidRows(s.ui), 30);
  EXPECT_EQ(vidCols(s.ui), 100);
  EXPECT_EQ(s.view.live.window.height, 30);
  EXPECT_EQ(s.view.live.window.width, 100);
  EXPECT_NE(screen.row(29).find("F10:Exit"), std::string::npos) << screen.row(29);
  EXPECT_NE(titleRow().find("Home"), std::string::npos) << titleRow();
}

// A refused command page leads to a page that is not a command page, after
// one dialog at most: the database's page for -14 when that is not a
// command page, else the home page with a beep, else back to where the user
// came from (out of the viewer when that is the start). F10 and Alt+X leave
// from the dialog as from a page.
TEST_F(RunCommands, ARefusalLeadsOffTheCommandPagesAfterOneRound) {
  enum Layout { kHomeRuns, kMinus14Runs };
  const struct {
    const char* name;
    Layout layout;
    bool resident;
    int start;
    std::vector<int> keys;  // the run ends after them, with F10 or by itself
    const char* title;      // the page shown last ("" when none is checked)
    int bells;
  } cases[] = {
      {"the home page runs commands, refused at start", kHomeRuns, false, dbTopicHome, {keyEsc}, "", 1},
      {"the home page runs commands, in a pop-up", kHomeRuns, true, dbTopicHome, {}, "", 1},
      {"the home page runs commands, refused from another page", kHomeRuns, false, 1,
       {keyF2, keyEsc, keyF10}, "Other", 1},
      {"the same from another page in a pop-up", kHomeRuns, true, 1, {keyF2, keyF10}, "Other", 1},
      {"-14 is the command page itself", kMinus14Runs, false, dbTopicHome, {keyEnter, keyEsc, keyF10}, "Home", 1},
      {"-14 is the command page itself, in a pop-up", kMinus14Runs, true, dbTopicHome, {keyEnter, keyF10}, "Home",
       1},
      {"F10 in the dialog leaves", kMinus14Runs, false, dbTopicHome, {keyEnter, keyF10}, "", 0},
      {"Alt+X in the dialog leaves", kMinus14Runs, false, dbTopicHome, {keyEnter, keyAlt('X')}, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    std::filesystem::remove(log_);
    tsupport::EnvGuard comspec("COMSPEC", comspec_.c_str());
    DbwDatabase db;
    Page cmd("Commands", dbwPageCommand);
    cmd.line("never shown");
    cmd.page.values = {{"_rA", "Necho you ran it"}};
    if (c.layout == kHomeRuns) {
      db.pages.push_back(cmd.page);
      db.pages.push_back(Page("Other").line("Another page.").page);
      db.topics = {{dbTopicHome, 0}};
    } else {
      db.pages.push_back(Page("Home").line("Welcome home.").link("Run it", 1).page);
      db.pages.push_back(cmd.page);
      db.topics = {{dbTopicHome, 0}, {-14, 1}};
    }
    write(db, "cmds.tmb");
    s.config.strings.runCommands = cfgRunAsk;
    s.view.residentPresent = c.resident;
    for (int k : c.keys) screen.key(k);
    // First in a child that is stopped after a while: a viewer that goes
    // round for ever fails here instead of hanging the tests.
    const int failedBefore = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    EXPECT_EXIT(
        {
          alarm(10);
          const int rc = run(c.start);
          std::_Exit(rc == 0 && headlessExhaustedReads(s.pc) == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() != failedBefore)
      continue;
    EXPECT_EQ(run(c.start), 0);
    EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
    EXPECT_EQ(headlessPending(s.pc), 0);
    EXPECT_EQ(calls(), "");
    EXPECT_EQ(screen.bells(), c.bells);
    EXPECT_FALSE(screenHas("never shown"));
    if (*c.title != '\0') {
      EXPECT_NE(titleRow().find(c.title), std::string::npos) << titleRow();
    }
  }
}

TEST(RunRecord, Parse) {
  const struct {
    const char* value;
    bool runs;
    std::vector<std::string> commands;
    int row;
  } cases[] = {
      {"Nls -l", true, {"ls -l"}, -1},
      {"Q ls", true, {" ls >/dev/null"}, -1},
      {"C ls", true, {"clear", " ls"}, -1},
      {"P ls", true, {" ls", runPauseCommand}, -1},
      {"A10 ls", true, {" ls"}, 16},
      {"Aff", true, {""}, 255},
      {"A1", false, {}, -1},
      {"AG0 ls", false, {}, -1},
      {"nls", false, {}, -1},
      {"", false, {}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    RunRecord r;
    EXPECT_EQ(runParseRecord(c.value, r), c.runs);
    EXPECT_EQ(r.commands, c.commands);
    EXPECT_EQ(r.row, c.row);
  }
}

}  // namespace
