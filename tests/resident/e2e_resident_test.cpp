// The resident copy as a user meets it, in a real terminal: installed,
// popped up in a tmux pane with `tambo --pop-up`, left and popped up again;
// driven from a script with --api; its client killed; removed.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "copy_fixture.h"
#include "kernel/db.h"
#include "kernel/dbwrite.h"
#include "support/descriptors.h"
#include "support/command_home.h"
#include "support/tmux_session.h"

namespace {

using tsupport::TmuxSession;

// The processes whose parent is pid.
std::vector<int> childrenOf(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::vector<int> out;
  for (int c; in >> c;) out.push_back(c);
  return out;
}

class ResidentE2E : public rtest::CopyFixture {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    CopyFixture::SetUp();
  }
  // A pane with a plain shell; lines typed into it run there.
  std::unique_ptr<TmuxSession> pane() const {
    auto t = std::make_unique<TmuxSession>(80, 25, "env PS1='$ ' bash --norc --noprofile", "res");
    t->waitFor("$");
    return t;
  }
  void type(const TmuxSession& t, const std::string& line) const {
    t.raw(line);
    t.keys("Enter");
  }
  // The child of the pane's shell (the command it runs), or -1.
  static int shellChild(const TmuxSession& t) {
    const std::string shell = t.flag("pane_pid");
    std::ifstream in("/proc/" + shell + "/task/" + shell + "/children");
    int pid = -1;
    in >> pid;
    return pid;
  }
};

struct Kind {
  const char* option;
  bool keepsState;
};

class ResidentKinds : public ResidentE2E, public ::testing::WithParamInterface<Kind> {};

TEST_P(ResidentKinds, PopUpLeaveAndPopUpAgain) {
  const Kind k = GetParam();
  ASSERT_EQ(tambo(std::string(k.option) + " /Q").rc, 0);
  const int copy = copyPid();
  ASSERT_GT(copy, 0);
  const auto t = pane();
  type(*t, "clear; echo FOREGROUND-MARK; " + command("--pop-up") + "; echo POPUP-RC=$?");
  ASSERT_TRUE(t->waitFor("Copy Guide home")) << t->screen();
  // The window stands over the user's screen, which comes back after.
  t->keys("Enter");  // the first link: the second page
  ASSERT_TRUE(t->waitFor("Text of the second page.")) << t->screen();
  t->keys("F10");
  ASSERT_TRUE(t->waitFor("POPUP-RC=0")) << t->screen();
  EXPECT_NE(t->screen().find("FOREGROUND-MARK"), std::string::npos) << t->screen();
  EXPECT_EQ(t->flag("alternate_on"), "0");

  type(*t, "clear; " + command("--pop-up") + "; echo AGAIN-RC=$?");
  if (k.keepsState) {
    // The pop-up goes on where the last one was left.
    ASSERT_TRUE(t->waitFor("Text of the second page.")) << t->screen();
  } else {
    // Every pop-up starts from the state at installation.
    ASSERT_TRUE(t->waitFor("Copy Guide home")) << t->screen();
    EXPECT_EQ(t->screen().find("Text of the second page."), std::string::npos) << t->screen();
  }
  t->keys("F10");
  ASSERT_TRUE(t->waitFor("AGAIN-RC=0")) << t->screen();

  type(*t, command("/U") + "; echo REMOVE-RC=$?");
  ASSERT_TRUE(t->waitFor("REMOVE-RC=0")) << t->screen();
  EXPECT_NE(t->screen().find("tambo removed from memory."), std::string::npos) << t->screen();
  EXPECT_TRUE(waitGone(copy));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ResidentKinds,
                         ::testing::Values(Kind{"/IC", true}, Kind{"/ID", false}, Kind{"/IE", true},
                                           Kind{"/IX", false}),
                         [](const auto& info) { return std::string(info.param.option + 2); });

TEST_F(ResidentE2E, EachTerminalSessionHasItsOwnState) {
  ASSERT_EQ(tambo("/I /Q").rc, 0);
  const auto a = pane();
  const auto b = pane();
  type(*a, "clear; " + command("--pop-up") + "; echo A-RC=$?");
  ASSERT_TRUE(a->waitFor("Copy Guide home")) << a->screen();
  a->keys("Enter");
  ASSERT_TRUE(a->waitFor("Text of the second page.")) << a->screen();
  a->keys("F10");
  ASSERT_TRUE(a->waitFor("A-RC=0")) << a->screen();
  // The other session starts where installation left the viewer.
  type(*b, "clear; " + command("--pop-up") + "; echo B-RC=$?");
  ASSERT_TRUE(b->waitFor("Copy Guide home")) << b->screen();
  EXPECT_EQ(b->screen().find("Text of the second page."), std::string::npos) << b->screen();
  b->keys("F10");
  ASSERT_TRUE(b->waitFor("B-RC=0")) << b->screen();
  // The first one goes on from its own.
  type(*a, "clear; " + command("--pop-up") + "; echo A2-RC=$?");
  ASSERT_TRUE(a->waitFor("Text of the second page.")) << a->screen();
  a->keys("F10");
  ASSERT_TRUE(a->waitFor("A2-RC=0")) << a->screen();
}

TEST_F(ResidentE2E, ATerminalsStateGoesWhenItsSessionEnds) {
  ASSERT_EQ(tambo("/I /Q").rc, 0);
  const int copy = copyPid();
  ASSERT_GT(copy, 0);
  const auto children = [copy] { return childrenOf(copy); };
  // Two terminals outside any multiplexer, each with a pop-up state.
  auto a = pane();
  const auto b = pane();
  for (const auto* t : {a.get(), b.get()}) {
    type(*t, "clear; unset TMUX TMUX_PANE; " + command("--pop-up") + "; echo RC=$?");
    ASSERT_TRUE(t->waitFor("Copy Guide home")) << t->screen();
    t->keys("F10");
    ASSERT_TRUE(t->waitFor("RC=0")) << t->screen();
  }
  ASSERT_EQ(children().size(), 2u);
  // The first terminal closes (its shell, the session's leader, ends): its
  // state goes with it; the other's stays.
  a.reset();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (children().size() != 1 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(children().size(), 1u);
  type(*b, "clear; " + command("--pop-up") + "; echo B2-RC=$?");
  ASSERT_TRUE(b->waitFor("Copy Guide home")) << b->screen();
  b->keys("F10");
  ASSERT_TRUE(b->waitFor("B2-RC=0")) << b->screen();
  EXPECT_EQ(children().size(), 1u);
}

TEST_F(ResidentE2E, AKilledTmuxSessionsStateGoesWhileItsServerGoesOn) {
  ASSERT_EQ(tambo("/I /Q").rc, 0);
  const int copy = copyPid();
  ASSERT_GT(copy, 0);
  const auto children = [copy] { return childrenOf(copy); };
  const auto t = pane();
  type(*t, "clear; " + command("--pop-up") + "; echo RC=$?");
  ASSERT_TRUE(t->waitFor("Copy Guide home")) << t->screen();
  t->keys("F10");
  ASSERT_TRUE(t->waitFor("RC=0")) << t->screen();
  // (The copy may be running a short tmux command of its own just then.)
  ASSERT_TRUE(t->waitUntil([&] { return children().size() == 1; })) << children().size();
  // A second session of the same server pops up, the first is killed,
  // then the second pops up again: only its own state is left.
  t->tmux("new-session -d -s second -x 80 -y 25 \"env PS1='$ ' bash --norc --noprofile\"");
  const std::string second = "second:0.0";
  const auto run = [&](const std::string& mark) {
    t->tmux("send-keys -t " + second + " " + tsupport::shellQuote("clear; " + command("--pop-up") + "; echo $((40+2))" + mark) +
            " Enter");
    return t->waitUntil([&] { return t->tmux("capture-pane -p -t " + second).find("Copy Guide home") != std::string::npos; });
  };
  ASSERT_TRUE(run("S1")) << t->tmux("capture-pane -p -t " + second);
  t->tmux("send-keys -t " + second + " F10");
  ASSERT_TRUE(t->waitUntil([&] { return t->tmux("capture-pane -p -t " + second).find("42S1") != std::string::npos; }));
  ASSERT_TRUE(t->waitUntil([&] { return children().size() == 2; })) << children().size();
  const std::string first = t->flag("session_name");
  t->tmux("kill-session -t " + first);
  ASSERT_TRUE(run("S2"));
  t->tmux("send-keys -t " + second + " F10");
  ASSERT_TRUE(t->waitUntil([&] { return t->tmux("capture-pane -p -t " + second).find("42S2") != std::string::npos; }));
  // Once that pop-up has ended the copy lets the killed session's state go.
  EXPECT_TRUE(t->waitUntil([&] { return children().size() == 1; })) << children().size();
}

TEST_F(ResidentE2E, DiskSwappingStartsEachPopUpFromItsImageFile) {
  ASSERT_EQ(tambo("/ID /Q").rc, 0);
  // An image file that is not the one written at installation: no pop-up.
  {
    std::ofstream out(private_ + "{tb}swap.tsr", std::ios::binary | std::ios::trunc);
    out << "not an image";
  }
  const auto t = pane();
  type(*t, "clear; " + command("--pop-up") + "; echo POPUP-RC=$?");
  ASSERT_TRUE(t->waitFor("POPUP-RC=1")) << t->screen();
  EXPECT_NE(t->screen().find("The swap file cannot be read."), std::string::npos) << t->screen();
  EXPECT_EQ(t->flag("alternate_on"), "0");
}

TEST_F(ResidentE2E, TheForegroundScreenStaysAroundASmallWindow) {
  scratch_->write("cfg/TAMBO.INI", "[Copy Guide]\r\nwindow=5,10,14,50\r\n");
  ASSERT_EQ(tambo("/I /Q").rc, 0);
  const auto t = pane();
  // Inside tmux the pane as it was is the foreground screen.
  type(*t, "clear; echo FOREGROUND-MARK; " + command("--pop-up") + "; echo POPUP-RC=$?");
  ASSERT_TRUE(t->waitFor("Copy Guide home")) << t->screen();
  EXPECT_EQ(t->flag("alternate_on"), "1");
  EXPECT_EQ(t->row(0).rfind("FOREGROUND-MARK", 0), 0u) << t->screen();
  t->keys("F10");
  ASSERT_TRUE(t->waitFor("POPUP-RC=0")) << t->screen();
  // A screen handed in as a file takes its place.
  scratch_->write("screen.txt", "LINE ONE OF THE FILE\nSECOND\n");
  type(*t, "clear; " + command("--pop-up --screen " + dir_ + "screen.txt --cursor 1,3") +
               "; echo FILE-RC=$?");
  ASSERT_TRUE(t->waitFor("Copy Guide home")) << t->screen();
  EXPECT_EQ(t->row(0).rfind("LINE ONE OF THE FILE", 0), 0u) << t->screen();
  EXPECT_EQ(t->row(1).rfind("SECOND", 0), 0u) << t->screen();
  t->keys("F10");
  ASSERT_TRUE(t->waitFor("FILE-RC=0")) << t->screen();
}

TEST_F(ResidentE2E, TheForegroundAroundASmallWindowKeepsItsCharactersAndColours) {
  scratch_->write("cfg/TAMBO.INI", "[Copy Guide]\r\nwindow=6,10,14,50\r\n");
  ASSERT_EQ(tambo("/I /Q").rc, 0);
  const auto t = pane();
  // Wide characters, 24-bit and 256 colours, the terminal's default
  // colours and attributes the cells of the viewer have no room for.
  const std::string lines =
      "printf 'wide \\344\\270\\255\\346\\226\\207 text \\360\\237\\230\\200 end\\n"
      "\\033[38;2;10;200;30mdirect green\\033[0m plain \\033[48;5;202mcube\\033[0m\\n"
      "\\033[3;4mitalic under\\033[0m default\\n'";
  type(*t, "clear; " + lines + "; " + command("--pop-up") + "; echo POPUP-RC=$?");
  ASSERT_TRUE(t->waitFor("Copy Guide home")) << t->screen();
  const auto rowsOf = [](const std::string& screen) {
    std::vector<std::string> out;
    std::size_t at = 0;
    for (std::size_t nl; (nl = screen.find('\n', at)) != std::string::npos; at = nl + 1)
      out.push_back(screen.substr(at, nl - at));
    return out;
  };
  const std::vector<std::string> during = rowsOf(t->screen(true));
  t->keys("F10");
  ASSERT_TRUE(t->waitFor("POPUP-RC=0")) << t->screen();
  // The rows above the window, as they were before the pop-up.
  const std::vector<std::string> after = rowsOf(t->screen(true));
  ASSERT_GE(during.size(), 4u);
  ASSERT_GE(after.size(), 4u);
  for (int r = 0; r < 3; ++r) EXPECT_EQ(during[r], after[r]) << "row " << r;
  EXPECT_NE(during[0].find("\u4E2D\u6587"), std::string::npos) << during[0];
}

TEST_F(ResidentE2E, AViewerThatCannotStartSaysSoInItsBox) {
  ASSERT_EQ(tambo("/I /Q").rc, 0);
  std::filesystem::remove(dir_ + "docs/guide.tmb");
  const auto t = pane();
  type(*t, "clear; " + command("--pop-up") + "; echo POPUP-RC=$?");
  ASSERT_TRUE(t->waitFor("initializing Viewer.")) << t->screen();
  EXPECT_NE(t->screen().find("Press any key"), std::string::npos) << t->screen();
  t->keys("Enter");
  ASSERT_TRUE(t->waitFor("POPUP-RC=1")) << t->screen();
  EXPECT_NE(t->screen().find("The pop-up ended with result 00"), std::string::npos) << t->screen();
  EXPECT_EQ(t->flag("alternate_on"), "0");
  // The copy is still there.
  EXPECT_EQ(tambo("--api 0").out, "00FF\n");
}

// A manual whose home page runs commands: a pop-up never runs them, and it
// ends by itself (nothing else to show) instead of going round the page
// for ever; the copy answers afterwards.
TEST_F(ResidentE2E, AHomePageThatRunsCommandsEndsThePopUp) {
  const DbwDatabase db = tsupport::commandHomeDatabase();
  DbwError err;
  ASSERT_EQ(dbwWriteFile(db, (dir_ + "docs/home.tmb").c_str(), err), dbwOk) << err.message;
  ASSERT_EQ(tambo("/I /Q docs/home.tmb").rc, 0);
  const auto t = pane();
  type(*t, "clear; " + command("--pop-up") + "; echo POPUP-RC=$?");
  ASSERT_TRUE(t->waitFor("POPUP-RC=0")) << t->screen();
  EXPECT_EQ(t->screen().find("YOU-RAN-IT"), std::string::npos) << t->screen();
  EXPECT_EQ(t->flag("alternate_on"), "0");
  EXPECT_EQ(tambo("--api 0").out, "00FF\n");
}

// No descriptor of the copy, of the task that holds a pop-up or of the
// pop-up's client would reach a program one of them starts (the print
// command, say) while a pop-up is up, not even one the copy got from the
// shell that installed it.
TEST_F(ResidentE2E, NoDescriptorOfTheCopyReachesItsChildPrograms) {
  // Installed with a descriptor of the installing shell open as well.
  ASSERT_EQ(tambo("/I /Q 7</dev/null").rc, 0);
  const int copy = copyPid();
  ASSERT_GT(copy, 0);
  const auto t = pane();
  type(*t, "clear; " + command("--pop-up") + "; echo POPUP-RC=$?");
  ASSERT_TRUE(t->waitFor("Copy Guide home")) << t->screen();
  std::vector<int> processes = tsupport::processTree(copy);
  EXPECT_GE(processes.size(), 2u) << "the copy and the task of the pop-up";
  processes.push_back(shellChild(*t));
  for (int pid : processes) {
    SCOPED_TRACE(pid);
    EXPECT_EQ(tsupport::inheritedDescriptors(pid), std::vector<int>{});
  }
  t->keys("F10");
  ASSERT_TRUE(t->waitFor("POPUP-RC=0")) << t->screen();
}

TEST_F(ResidentE2E, InstallShowsTheReport) {
  const auto t = pane();
  type(*t, command("/I") + "; echo INSTALL-RC=$?");
  // The viewer is shown once first; leaving it installs the copy.
  ASSERT_TRUE(t->waitFor("Copy Guide home")) << t->screen();
  t->keys("F10");
  ASSERT_TRUE(t->waitFor("INSTALL-RC=0")) << t->screen();
  const std::string s = t->screen();
  EXPECT_NE(s.find("│ RAM-resident hypertext viewer is now active.│"), std::string::npos) << s;
  EXPECT_NE(s.find("K other swapping storage."), std::string::npos) << s;
  EXPECT_NE(s.find("Initial hypertext manual: " + dir_ + "docs/guide.tmb"), std::string::npos) << s;
  EXPECT_NE(s.find("Use <Alt>+<H> or <Alt>+<L> to pop up."), std::string::npos) << s;
  EXPECT_NE(s.find("Use tambo /U to remove from memory."), std::string::npos) << s;
  EXPECT_GT(copyPid(), 0);
}

TEST_F(ResidentE2E, DiskSwappingReportsItsFileAndItsRealSize) {
  const auto t = pane();
  type(*t, command("/ID") + " 2>report.txt; echo INSTALL-RC=$?");
  ASSERT_TRUE(t->waitFor("Copy Guide home")) << t->screen();
  t->keys("F10");
  ASSERT_TRUE(t->waitFor("INSTALL-RC=0")) << t->screen();
  rtest::Ran r;
  r.err = scratch_->read("report.txt");
  const std::string file = private_ + "{tb}swap.tsr";
  ASSERT_TRUE(std::filesystem::exists(file));
  const auto kilobytes = (std::filesystem::file_size(file) + 1023) / 1024;
  EXPECT_NE(r.err.find(", " + std::to_string(kilobytes) + "K disk swapping storage.\n"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("Swap file: " + file + "\n"), std::string::npos) << r.err;
}

TEST_F(ResidentE2E, ApiPopUpAndItsLastResult) {
  ASSERT_EQ(tambo("/I /Q").rc, 0);
  const auto t = pane();
  type(*t, "clear; " + command("--api 5") + "; echo API-RC=$?");
  ASSERT_TRUE(t->waitFor("Copy Guide home")) << t->screen();
  // While the viewer is up, the last result is F1h.
  EXPECT_EQ(tambo("--api 6").out, "00F1\n");
  t->keys("F10");
  ASSERT_TRUE(t->waitFor("API-RC=0")) << t->screen();
  EXPECT_NE(t->screen().find("0000\nAPI-RC=0"), std::string::npos) << t->screen();
  EXPECT_EQ(tambo("--api 6").out, "0000\n");
}

TEST_F(ResidentE2E, ALookUpTextKeepsItsFirst62Characters) {
  ASSERT_EQ(tambo("/I /Q").rc, 0);
  const auto t = pane();
  // 70 characters: the index entry is the first 62 of them.
  type(*t, "clear; " + command("--api 1 " + std::string(62, 'Q') + "ABCDEFGH") + "; echo API-RC=$?");
  ASSERT_TRUE(t->waitFor("Found by its 62 characters.")) << t->screen();
  t->keys("F10");
  ASSERT_TRUE(t->waitFor("API-RC=0")) << t->screen();
}

TEST_F(ResidentE2E, APopUpFromAReadOnlyStandardInputUsesTheTerminal) {
  ASSERT_EQ(tambo("/I /Q").rc, 0);
  const auto t = pane();
  // Standard input is the terminal opened for reading only: the viewer
  // needs to write it too, so the client hands on its own terminal.
  type(*t, "clear; " + command("--pop-up") + " < $(tty); echo READONLY-RC=$?");
  ASSERT_TRUE(t->waitFor("Copy Guide home")) << t->screen();
  t->keys("F10");
  ASSERT_TRUE(t->waitFor("READONLY-RC=0")) << t->screen();
}

TEST_F(ResidentE2E, APopUpFollowsItsTerminalsSize) {
  ASSERT_EQ(tambo("/I /Q").rc, 0);
  const auto t = pane();
  type(*t, "clear; " + command("--pop-up") + "; echo POPUP-RC=$?");
  ASSERT_TRUE(t->waitFor("Copy Guide home")) << t->screen();
  ASSERT_NE(t->row(24).find("F1:Help"), std::string::npos) << t->screen();
  t->resize(100, 30);
  // The window is drawn again at the new size: the button bar on the last row.
  ASSERT_TRUE(t->waitUntil([&] { return t->row(29).find("F1:Help") != std::string::npos; }))
      << t->screen();
  t->keys("F10");
  ASSERT_TRUE(t->waitFor("POPUP-RC=0")) << t->screen();
}

TEST_F(ResidentE2E, AKilledPopUpOrCopyLeavesTheTerminalRestored) {
  ASSERT_EQ(tambo("/I /Q").rc, 0);
  const int copy = copyPid();
  const auto t = pane();
  // The process that runs the pop-up is killed outright: the client puts
  // the terminal back and says so; the copy stays.
  type(*t, "clear; " + command("--pop-up") + "; echo POPUP-RC=$?");
  ASSERT_TRUE(t->waitFor("Copy Guide home")) << t->screen();
  std::vector<int> tasks = childrenOf(copy);
  ASSERT_EQ(tasks.size(), 1u);
  ASSERT_EQ(kill(tasks[0], SIGKILL), 0);
  ASSERT_TRUE(t->waitFor("POPUP-RC=1")) << t->screen();
  EXPECT_NE(t->screen().find("The pop-up ended abnormally."), std::string::npos) << t->screen();
  EXPECT_EQ(t->flag("alternate_on"), "0");
  type(*t, "clear; echo TYPED-BACK");
  ASSERT_TRUE(t->waitFor("TYPED-BACK\n")) << t->screen();
  EXPECT_EQ(tambo("--api 0").out, "00FF\n");

  // The copy itself is killed outright: its pop-up goes with it.
  type(*t, "clear; " + command("--pop-up") + "; echo AGAIN-RC=$?");
  ASSERT_TRUE(t->waitFor("Copy Guide home")) << t->screen();
  tasks = childrenOf(copy);
  ASSERT_EQ(tasks.size(), 1u);
  ASSERT_EQ(kill(copy, SIGKILL), 0);
  ASSERT_TRUE(t->waitFor("AGAIN-RC=1")) << t->screen();
  EXPECT_TRUE(waitGone(tasks[0]));
  ASSERT_TRUE(t->waitUntil([&] { return t->flag("alternate_on") == "0"; })) << t->screen();
  type(*t, "clear; echo TYPED-AGAIN");
  ASSERT_TRUE(t->waitFor("TYPED-AGAIN\n")) << t->screen();
  // Its socket is stale now: no copy.
  EXPECT_EQ(tambo("--api 0").rc, 1);
}

TEST_F(ResidentE2E, AKilledClientLeavesTheCopyWorkingAndTheTerminalRestored) {
  ASSERT_EQ(tambo("/I /Q").rc, 0);
  const int copy = copyPid();
  const auto t = pane();
  type(*t, "clear; " + command("--pop-up"));
  ASSERT_TRUE(t->waitFor("Copy Guide home")) << t->screen();
  const int client = shellChild(*t);
  ASSERT_GT(client, 0);
  ASSERT_EQ(kill(client, SIGKILL), 0);
  // The viewer goes, the shell's screen and modes come back.
  ASSERT_TRUE(t->waitGone("Copy Guide home")) << t->screen();
  ASSERT_TRUE(t->waitUntil([&] { return t->flag("alternate_on") == "0"; })) << t->screen();
  type(*t, "echo TYPED-BACK");
  ASSERT_TRUE(t->waitFor("TYPED-BACK\n")) << t->screen();  // echoed and run: not raw
  EXPECT_EQ(tambo("--api 0").out, "00FF\n");
  EXPECT_EQ(copyPid(), copy);
  // And it pops up again.
  type(*t, "clear; " + command("--pop-up") + "; echo AGAIN-RC=$?");
  ASSERT_TRUE(t->waitFor("Copy Guide home")) << t->screen();
  t->keys("F10");
  ASSERT_TRUE(t->waitFor("AGAIN-RC=0")) << t->screen();
}

TEST_F(ResidentE2E, APopUpWritesItsPasteFileInTheCallersDirectory) {
  namespace fs = std::filesystem;
  // The copy is installed from the scratch directory and works in "/";
  // the pop-up is asked for from another directory.
  ASSERT_EQ(tambo("/I /Q").rc, 0);
  fs::create_directories(dir_ + "work");
  std::error_code ec;
  const bool rootHad = fs::exists("/PASTE.TXT");
  const auto rootTime = rootHad ? fs::last_write_time("/PASTE.TXT", ec) : fs::file_time_type{};
  const auto t = pane();
  type(*t, "clear; cd " + tsupport::shellQuote(dir_ + "work") + " && XDG_RUNTIME_DIR=" +
               tsupport::shellQuote(dir_ + "run") + " " + tsupport::shellQuote(program_) +
               " --pop-up; echo POPUP-RC=$?");
  ASSERT_TRUE(t->waitFor("Copy Guide home")) << t->screen();
  t->keys("S-F5");
  ASSERT_TRUE(t->waitFor("Move to FIRST line")) << t->screen();
  t->keys("Enter");
  ASSERT_TRUE(t->waitFor("Move to LAST line")) << t->screen();
  t->keys("Enter");
  ASSERT_TRUE(t->waitFor("Copy 1 lines of text to paste file:")) << t->screen();
  t->keys("Enter");
  ASSERT_TRUE(t->waitGone("Copy 1 lines")) << t->screen();
  EXPECT_EQ(t->screen().find("Unable to save"), std::string::npos) << t->screen();
  t->keys("F10");
  ASSERT_TRUE(t->waitFor("POPUP-RC=0")) << t->screen();
  std::ifstream in(dir_ + "work/PASTE.TXT");
  const std::string pasted((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(pasted.find("Second page"), std::string::npos) << pasted;
  EXPECT_FALSE(fs::exists(dir_ + "PASTE.TXT"));
  // Nothing was written into "/" (the copy's own working directory).
  if (rootHad) {
    EXPECT_EQ(fs::last_write_time("/PASTE.TXT", ec), rootTime);
  } else {
    EXPECT_FALSE(fs::exists("/PASTE.TXT"));
    fs::remove("/PASTE.TXT", ec);
  }
}

}  // namespace

TEST_F(ResidentE2E, GoingBackLeavesALookUpAfterAPopUpWasLeftByGoingBack) {
  ASSERT_EQ(tambo("/I /Q").rc, 0);
  const auto t = pane();
  // Going back from the home page leaves the viewer and uses the history up.
  type(*t, "clear; " + command("--pop-up") + "; echo FIRST-RC=$?");
  ASSERT_TRUE(t->waitFor("Copy Guide home")) << t->screen();
  t->keys("Escape");
  ASSERT_TRUE(t->waitFor("FIRST-RC=0")) << t->screen();
  // The next pop-up looks a topic up; going back leads through the index
  // and the home page out of the viewer, as it does the first time.
  type(*t, "clear; " + command("--pop-up --lookup " + std::string(62, 'Q')) + "; echo LOOKUP-RC=$?");
  ASSERT_TRUE(t->waitFor("Found by its 62 characters.")) << t->screen();
  t->keys("Escape");
  ASSERT_TRUE(t->waitGone("Found by its 62 characters.")) << t->screen();
  ASSERT_TRUE(t->waitFor("Index")) << t->screen();
  t->keys("Escape");
  ASSERT_TRUE(t->waitFor("Copy Guide home")) << t->screen();
  t->keys("Escape");
  ASSERT_TRUE(t->waitFor("LOOKUP-RC=0")) << t->screen();
}

TEST_F(ResidentE2E, AFileThatDoesNotOpenLeavesTheManualOfTheNextPopUp) {
  ASSERT_EQ(tambo("/I /Q").rc, 0);
  scratch_->write("docs/broken.tmb", "not a manual at all\n");
  const auto t = pane();
  type(*t, "clear; " + command("--api open " + dir_ + "docs/broken.tmb") + "; echo OPEN-RC=$?");
  ASSERT_TRUE(t->waitFor("in hypertext Viewer.")) << t->screen();
  t->keys("Enter");
  ASSERT_TRUE(t->waitFor("OPEN-RC=0")) << t->screen();
  // The next pop-up of this terminal comes up on the manual it had.
  type(*t, "clear; " + command("--pop-up") + "; echo POPUP-RC=$?");
  ASSERT_TRUE(t->waitFor("Copy Guide home")) << t->screen();
  t->keys("F10");
  ASSERT_TRUE(t->waitFor("POPUP-RC=0")) << t->screen();
}

TEST_F(ResidentE2E, AnOpenThatFailsIsShownByThePopUpAndItsResultKept) {
  ASSERT_EQ(tambo("/I /Q").rc, 0);
  scratch_->write("docs/broken.tmb", "not a manual at all\n");
  const struct {
    const char* what;
    const char* file;
  } cases[] = {{"a file that is not a manual", "docs/broken.tmb"},
               {"a file that does not exist", "docs/missing.tmb"}};
  const auto t = pane();
  for (const auto& c : cases) {
    type(*t, "clear; " + command(std::string("--api open ") + dir_ + c.file) + "; echo OPEN-RC=$?");
    ASSERT_TRUE(t->waitFor("in hypertext Viewer.")) << c.what << "\n" << t->screen();
    t->keys("Enter");
    ASSERT_TRUE(t->waitFor("OPEN-RC=0")) << c.what << "\n" << t->screen();
    // The request was taken (0000); its pop-up's result is the failure.
    EXPECT_NE(t->screen().find("0000\nOPEN-RC=0"), std::string::npos) << c.what << "\n" << t->screen();
    const std::string result = tambo("--api result").out;
    EXPECT_NE(result, "0000\n") << c.what;
    EXPECT_NE(result, "00F1\n") << c.what;
    EXPECT_EQ(result.size(), 5u) << c.what << result;
  }
}

TEST_F(ResidentE2E, AnOpenOfAManualLargerThanAnyAtInstallationShowsIt) {
  // Installed with the small guide only; the larger manual lies elsewhere.
  ASSERT_EQ(tambo("/I /Q").rc, 0);
  DbwDatabase big;
  big.name = "Big Manual";
  DbwPage home;
  home.title = "Big Manual home";
  for (int i = 0; i < 1500; ++i) home.lines.push_back("Line " + std::to_string(i) + " of the big manual.");
  big.pages = {home};
  big.topics = {{-8, 0}};
  std::filesystem::create_directories(dir_ + "extra");
  DbwError err;
  ASSERT_EQ(dbwWriteFile(big, (dir_ + "extra/big.tmb").c_str(), err), dbwOk) << err.message;
  std::uint16_t bigNeed = 0, guideNeed = 0;
  ASSERT_EQ(dbProbe((dir_ + "extra/big.tmb").c_str(), &bigNeed, nullptr), dbOk);
  ASSERT_EQ(dbProbe((dir_ + "docs/guide.tmb").c_str(), &guideNeed, nullptr), dbOk);
  ASSERT_GT(bigNeed, guideNeed);
  const auto t = pane();
  type(*t, "clear; " + command("--api open " + dir_ + "extra/big.tmb") + "; echo OPEN-RC=$?");
  ASSERT_TRUE(t->waitFor("Line 0 of the big manual.")) << t->screen();
  EXPECT_EQ(t->screen().find("in hypertext Viewer."), std::string::npos) << t->screen();
  t->keys("F10");
  ASSERT_TRUE(t->waitFor("OPEN-RC=0")) << t->screen();
  EXPECT_EQ(tambo("--api result").out, "0000\n");
}

TEST_F(ResidentE2E, RequestsThatShowNothingSaySoToAPollingCaller) {
  ASSERT_EQ(tambo("/I /Q").rc, 0);
  const int copy = copyPid();
  const auto t = pane();
  // A request while the viewer is up in the same terminal session is
  // refused, and nothing else comes up.
  type(*t, "clear; " + command("--pop-up") + "; echo POPUP-RC=$?");
  ASSERT_TRUE(t->waitFor("Copy Guide home")) << t->screen();
  t->tmux("new-window -d " + tsupport::shellQuote(command("--api popup") + " >" +
                                                  tsupport::shellQuote(dir_ + "api-out") + " 2>&1"));
  ASSERT_TRUE(t->waitUntil([&] { return scratch_->read("api-out").find('\n') != std::string::npos; }))
      << scratch_->read("api-out");
  EXPECT_EQ(scratch_->read("api-out"), "00F1\n");
  t->keys("F10");
  ASSERT_TRUE(t->waitFor("POPUP-RC=0")) << t->screen();
  EXPECT_EQ(tambo("--api result").out, "0000\n");

  // A pop-up of the interface whose viewer is killed: the lost pop-up's code.
  type(*t, "clear; " + command("--api popup") + "; echo API-RC=$?");
  ASSERT_TRUE(t->waitFor("Copy Guide home")) << t->screen();
  const std::vector<int> tasks = childrenOf(copy);
  ASSERT_EQ(tasks.size(), 1u);
  ASSERT_EQ(kill(tasks[0], SIGKILL), 0);
  ASSERT_TRUE(t->waitFor("API-RC=")) << t->screen();
  EXPECT_EQ(tambo("--api result").out, "00F5\n");
}

TEST_F(ResidentE2E, ACopyInstalledFromElsewhereMeanwhileIsKept) {
  const auto t = pane();
  type(*t, command("/I") + "; echo INSTALL-RC=$?");
  // The viewer is shown first; meanwhile a copy is installed from elsewhere.
  ASSERT_TRUE(t->waitFor("Copy Guide home")) << t->screen();
  ASSERT_EQ(tambo("/I /Q").rc, 0);
  const int other = copyPid();
  ASSERT_GT(other, 0);
  t->keys("F10");
  ASSERT_TRUE(t->waitFor("INSTALL-RC=0")) << t->screen();
  // That copy goes on answering; no second one was started beside it.
  EXPECT_NE(t->screen().find("tambo already installed.  Use <Alt>+<H> or <Alt>+<L> to pop up."),
            std::string::npos)
      << t->screen();
  EXPECT_EQ(t->screen().find("now active"), std::string::npos) << t->screen();
  EXPECT_EQ(copyPid(), other);
  EXPECT_TRUE(alive(other));
}
