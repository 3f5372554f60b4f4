// The hot keys over other programs, on the real program: a tmux server of
// the test's own ("inner") whose client runs inside the test's terminal
// (the outer TmuxSession), so that the inner server sees the keys typed and
// shows its pop-up windows where capture-pane of the outer terminal reads
// them; and the bash and zsh command lines with their line-editor bindings
// (each on a terminal of its own, the copy installed outside tmux). The resident
// copy lives in the test's own private directory (XDG_RUNTIME_DIR) and is
// removed at the end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "dos/dos_socket.h"
#include "resident/res_copy.h"
#include "support/program_pane.h"
#include "support/scratch_dir.h"
#include "support/tmux_session.h"

namespace {

using tsupport::runCapture;
using tsupport::shellQuote;
using tsupport::TmuxSession;

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

class HotKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    program_ = std::string(TAMBO_BUILD_DIR) + "/src/startup/tambo";
    ASSERT_TRUE(std::filesystem::exists(program_)) << program_;
    if (!tsupport::bundledManualBuilt()) GTEST_SKIP() << "the bundled manual is not built";
    scratch_.emplace("thot");
    ASSERT_TRUE(scratch_->ok());
    dir_ = scratch_->dir();
    for (const char* d : {"run", "cfg", "docs"}) std::filesystem::create_directories(dir_ + d);
    ::chmod((dir_ + "run").c_str(), 0700);
  }
  void TearDown() override {
    if (!scratch_) return;
    // Whatever the test left: the inner server (its key table goes with
    // it, so nothing can refuse the removal), then the resident copy.
    runCapture("tmux -S " + shellQuote(dir_ + "in.sock") + " kill-server 2>/dev/null");
    runCapture(envPrefix() + shellQuote(program_) + " /U /Q 2>&1");
    outer_.reset();
    scratch_.reset();
  }

  // The environment of everything the test starts: its own private
  // directory, configuration and (empty) search path, a short prompt.
  std::string envPrefix() const {
    return "env -u TMUX -u TMUX_PANE XDG_RUNTIME_DIR=" + shellQuote(dir_ + "run") +
           " TAMBOINIT=" + shellQuote(dir_ + "cfg/") + " TAMBOPATH=" + shellQuote(dir_ + "docs") +
           " PS1='$ ' ";  // (tmux's shell does not pass PS1 on: set again in the pane)
  }
  // A tmux command on the inner server.
  std::string inner(const std::string& args) const {
    return runCapture("tmux -S " + shellQuote(dir_ + "in.sock") + " " + args + " 2>/dev/null");
  }
  std::string innerPane(bool colours) const {
    return inner(std::string("capture-pane -p ") + (colours ? "-e " : "") + "-t in");
  }
  std::string binding(const std::string& key) const { return trimmed(inner("list-keys -T root " + key)); }
  // Runs a command line in the inner pane and waits for the prompt after it.
  bool innerRun(const std::string& line) const {
    const std::string mark = "done-" + std::to_string(++serial_);
    outer_->raw(line + "; echo " + mark);
    outer_->keys("Enter");
    return outer_->waitUntil([&] { return innerPane(false).find(mark + "\n$") != std::string::npos; });
  }
  // Esc until the viewer has left (going back from a looked-up topic passes
  // the index and the contents) and the terminal shows `before` again. Each
  // Esc is given time to take effect, so that none reaches the program
  // under the pop-up.
  bool escapeTo(const std::string& before) const {
    for (int i = 0; i < 5; ++i) {
      const std::string now = outer_->screen(true);
      outer_->keys("Escape");
      // The viewer answers (it draws the page it goes back to, or leaves).
      outer_->waitUntil([&] {
        const std::string s = outer_->screen(true);
        return s == before || s != now;
      }, std::chrono::milliseconds(2500));
      // Its drawing (or the pane's redrawing) ends.
      if (outer_->waitUntil([&] { return outer_->screen(true) == before; }, std::chrono::milliseconds(400)))
        return true;
    }
    return false;
  }
  // Whether a key's command of the inner server (`--tmux-key`) still runs.
  bool keyCommandRunning() const {
    const std::string server = "TMUX=" + dir_ + "in.sock,";
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
      const std::string pid = e.path().filename().string();
      if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
      if (readProc(pid, "cmdline").find("--tmux-key") == std::string::npos) continue;
      if (readProc(pid, "environ").find(server) != std::string::npos) return true;
    }
    return false;
  }
  // A file of a process, "" when the process has gone (even while it is read).
  static std::string readProc(const std::string& pid, const char* name) {
    std::string text;
    if (std::FILE* f = std::fopen(("/proc/" + pid + "/" + name).c_str(), "rb")) {
      char buffer[4096];
      for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, got);
      std::fclose(f);
    }
    return text;
  }
  // Starts the outer terminal with the inner server's client in it.
  void startInner() {
    std::filesystem::create_directories(dir_ + "home");
    // A status line that does not change with the clock or the command.
    const std::string conf = scratch_->write(
        "in.conf", "set -s escape-time 100\nset -g status-right ''\nset -g automatic-rename off\n");
    outer_.emplace(80, 25,
                   "cd " + shellQuote(dir_) + " && " + envPrefix() + "HOME=" + shellQuote(dir_ + "home") +
                       " tmux -S " + shellQuote(dir_ + "in.sock") + " -f " + shellQuote(conf) +
                       " new-session -s in \"env PS1='$ ' bash --norc --noprofile\"",
                   "outer");
    // (capture-pane leaves out the space after the prompt's '$')
    ASSERT_TRUE(outer_->waitUntil([&] { return innerPane(false).rfind("$", 0) == 0; }))
        << outer_->screen();
  }

  std::string program_;
  std::optional<tsupport::ScratchDir> scratch_;
  std::string dir_;
  std::optional<TmuxSession> outer_;
  mutable int serial_ = 0;
};

TEST_F(HotKeys, TmuxPopUpAndLookUpOverAPaneWhichComesBackAsItWas) {
  startInner();
  inner("bind-key -T root M-h display-message earlier");
  const std::string earlierH = binding("M-h");
  ASSERT_NE(earlierH, "");
  const std::string p = shellQuote(program_);
  ASSERT_TRUE(innerRun(p + " /I /Q")) << outer_->screen();
  EXPECT_NE(binding("M-l").find("--tmux-key lookup"), std::string::npos) << binding("M-l");
  EXPECT_NE(binding("M-H").find("--tmux-key popup"), std::string::npos) << binding("M-H");

  // Text on the pane and a command line being typed, the cursor just after
  // an index word of the bundled manual.
  ASSERT_TRUE(innerRun("clear; printf '\\033[1;33mcolour text\\033[0m and a line\\n'"));
  outer_->raw("echo bookmarks");
  ASSERT_TRUE(outer_->waitFor("$ echo bookmarks"));
  const std::string paneBefore = innerPane(true);
  const std::string screenBefore = outer_->screen(true);

  outer_->keys("M-l");
  ASSERT_TRUE(outer_->waitFor("Each manual has nine bookmarks.", std::chrono::seconds(10))) << outer_->screen();
  // The pop-up covers the pane exactly: the status line below it stays.
  EXPECT_NE(outer_->row(24).find("[in]"), std::string::npos) << outer_->row(24);
  EXPECT_NE(outer_->screen().find("Bookmarks"), std::string::npos);
  ASSERT_TRUE(escapeTo(screenBefore)) << outer_->screen();
  EXPECT_EQ(innerPane(true), paneBefore);

  // The pop-up key, with Shift held (it does not matter): the manual over
  // the pane, the line still being typed after.
  outer_->keys("M-H");
  ASSERT_TRUE(outer_->waitFor("F10:Exit", std::chrono::seconds(10))) << outer_->screen();
  ASSERT_TRUE(escapeTo(screenBefore)) << outer_->screen();
  EXPECT_EQ(innerPane(true), paneBefore);

  // An editor's look-up through the interface: over the pane it runs in.
  outer_->keys("C-u");
  outer_->raw(p + " --api lookup bookmarks");
  outer_->keys("Enter");
  ASSERT_TRUE(outer_->waitFor("Each manual has nine bookmarks.", std::chrono::seconds(10))) << outer_->screen();
  EXPECT_NE(outer_->row(24).find("[in]"), std::string::npos) << outer_->row(24);
  outer_->keys("F10");
  ASSERT_TRUE(outer_->waitGone("Each manual has nine bookmarks.")) << outer_->screen();
  EXPECT_TRUE(outer_->waitUntil([&] { return innerPane(false).find("\n0000\n$") != std::string::npos; }))
      << innerPane(false);

  // Removal puts the earlier bindings back.
  outer_->keys("C-u");
  ASSERT_TRUE(innerRun(p + " /U"));
  EXPECT_NE(innerPane(false).find("removed from memory."), std::string::npos) << innerPane(false);
  EXPECT_EQ(binding("M-h"), earlierH);
  for (const char* key : {"M-H", "M-l", "M-L"}) EXPECT_EQ(binding(key), "") << key;
}

TEST_F(HotKeys, TmuxRequestsFromAPaneNoClientShowsLapse) {
  startInner();
  const std::string p = shellQuote(program_);
  ASSERT_TRUE(innerRun(p + " /I /Q"));
  inner("new-window -d -n bg \"env PS1='$ ' bash --norc --noprofile\"");
  inner("new-session -d -s other \"env PS1='$ ' bash --norc --noprofile\"");
  const struct {
    const char* what;
    const char* target;
  } cases[] = {{"a window in the background", "in:bg"}, {"a session no client shows", "other"}};
  const std::string before = outer_->screen(true);
  for (const auto& c : cases) {
    const std::string out = dir_ + "api-" + c.target[0] + ".txt";
    inner(std::string("send-keys -t ") + c.target + " " +
          shellQuote(p + " --api popup >" + shellQuote(out) + " 2>&1") + " Enter");
    ASSERT_TRUE(outer_->waitUntil([&] { return scratch_->read(out.substr(dir_.size())).size() >= 5; }))
        << c.what << "\n" << outer_->screen();
    EXPECT_EQ(scratch_->read(out.substr(dir_.size())), "0000\n") << c.what;
    // Nothing comes up over the pane the client shows, and the request
    // lapses untaken.
    EXPECT_FALSE(outer_->waitUntil([&] { return outer_->screen(true) != before; }, std::chrono::milliseconds(1500)))
        << c.what << "\n" << outer_->screen();
    EXPECT_EQ(runCapture(envPrefix() + p + " --api result"), "00F1\n") << c.what;
  }
  ASSERT_TRUE(innerRun(p + " /U"));
}

TEST_F(HotKeys, TmuxLookUpFlashLeavesThePaneAsItLooksButForTheWordTaken) {
  startInner();
  ASSERT_TRUE(innerRun(shellQuote(program_) + " /I /Q"));
  ASSERT_TRUE(innerRun(
      "clear; printf 'wide \\344\\270\\255\\346\\226\\207 \\033[38;2;10;200;30mdirect\\033[0m "
      "\\033[48;5;202mcube\\033[0m plain\\n'"));
  // A long word under the cursor: each of its letters is shown inverted for
  // a moment, one after the other.
  outer_->raw("echo abcdefghijklmnopqrstuvwxyz");
  ASSERT_TRUE(outer_->waitFor("$ echo abcdefghijklmnopqrstuvwxyz"));
  const auto rowsOf = [](const std::string& screen) {
    std::vector<std::string> out;
    std::size_t at = 0;
    for (std::size_t nl; (nl = screen.find('\n', at)) != std::string::npos; at = nl + 1)
      out.push_back(screen.substr(at, nl - at));
    return out;
  };
  const std::vector<std::string> before = rowsOf(outer_->screen(true));
  outer_->keys("M-l");
  // The flash has begun: the pop-up draws the pane itself, a letter of
  // the word inverted.
  // (rows: the printed line, the mark of the command, the prompt)
  ASSERT_GT(before.size(), 2u);
  ASSERT_TRUE(outer_->waitUntil([&] {
    const std::vector<std::string> now = rowsOf(outer_->screen(true));
    return now.size() > 2 && now[2] != before[2] && now[2].find("echo") != std::string::npos;
  }, std::chrono::seconds(10))) << outer_->screen(true);
  const std::vector<std::string> during = rowsOf(outer_->screen(true));
  ASSERT_GT(during.size(), 2u);
  EXPECT_EQ(during[0], before[0]);
  EXPECT_EQ(during[1], before[1]);
  EXPECT_NE(during[2].find("$ echo "), std::string::npos) << during[2];
  EXPECT_NE(during[2].find("\x1b[7m"), std::string::npos) << during[2];
  ASSERT_TRUE(outer_->waitFor("F10:Exit", std::chrono::seconds(10))) << outer_->screen();
  outer_->keys("F10");
  EXPECT_TRUE(outer_->waitUntil([&] { return outer_->screen(true) == outer_->screen(true) && !keyCommandRunning(); }));
}

TEST_F(HotKeys, TmuxPopUpWritesItsPasteFileInThePanesDirectory) {
  startInner();
  const std::string p = shellQuote(program_);
  ASSERT_TRUE(innerRun(p + " /I /Q"));
  // The pane works in a directory of its own, not the session's.
  std::filesystem::create_directories(dir_ + "work");
  ASSERT_TRUE(innerRun("cd " + shellQuote(dir_ + "work") + " && clear"));
  const std::string screenBefore = outer_->screen(true);
  outer_->keys("M-h");
  ASSERT_TRUE(outer_->waitFor("F10:Exit", std::chrono::seconds(10))) << outer_->screen();
  outer_->keys("S-F5");
  ASSERT_TRUE(outer_->waitFor("Move to FIRST line")) << outer_->screen();
  outer_->keys("Enter");
  ASSERT_TRUE(outer_->waitFor("Move to LAST line")) << outer_->screen();
  outer_->keys("Enter");
  ASSERT_TRUE(outer_->waitFor("lines of text to paste file:")) << outer_->screen();
  outer_->keys("Enter");
  ASSERT_TRUE(outer_->waitGone("lines of text to paste file:")) << outer_->screen();
  outer_->keys("F10");
  // The pop-up window is closed once the pane shows again: only then do
  // typed keys reach the pane's shell.
  ASSERT_TRUE(outer_->waitUntil([&] { return outer_->screen(true) == screenBefore; })) << outer_->screen();
  EXPECT_TRUE(std::filesystem::exists(dir_ + "work/PASTE.TXT"));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "PASTE.TXT"));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "home/PASTE.TXT"));
  ASSERT_TRUE(innerRun(p + " /U"));
}

TEST_F(HotKeys, TmuxRemovalRefusedWhenAKeyWasBoundAgain) {
  startInner();
  const std::string p = shellQuote(program_);
  ASSERT_TRUE(innerRun(p + " /I /Q"));
  inner("bind-key -T root M-L display-message theirs");
  ASSERT_TRUE(innerRun(p + " /U; echo code=$?"));
  const std::string pane = innerPane(false);
  EXPECT_NE(pane.find("Can't uninstall: Memory allocation has changed."), std::string::npos) << pane;
  EXPECT_NE(pane.find("code=0"), std::string::npos) << pane;
  EXPECT_NE(binding("M-h").find("--tmux-key popup"), std::string::npos);  // still working
  // The copy still answers.
  EXPECT_EQ(runCapture(envPrefix() + shellQuote(program_) + " --api check"), "00FF\n");
}

TEST_F(HotKeys, TmuxKeysPutBackWhenTheCopyIsEnded) {
  startInner();
  inner("bind-key -T root M-L display-message earlier");
  const std::string earlierL = binding("M-L");
  ASSERT_TRUE(innerRun(shellQuote(program_) + " /I /Q"));
  ASSERT_NE(binding("M-L").find("--tmux-key lookup"), std::string::npos);
  // The copy is the process at the other end of its socket.
  const int fd = dosConnectUnix(resSocketPath(dir_ + "run/tambo/"));
  ASSERT_GE(fd, 0);
  unsigned uid = 0;
  int pid = -1;
  ASSERT_EQ(dosPeerUid(fd, &uid, &pid), 0);
  dosCloseFd(fd);
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  // The copy puts the keys back one after another: wait for the last too.
  EXPECT_TRUE(outer_->waitUntil([&] {
    return binding("M-L") == earlierL && binding("M-h").empty() && binding("M-H").empty() &&
           binding("M-l").empty();
  })) << binding("M-L");
  for (const char* key : {"M-h", "M-H", "M-l"}) EXPECT_EQ(binding(key), "") << key;
}

TEST_F(HotKeys, TmuxInstallInAnotherServerBindsTheKeysThereToo) {
  const std::string p = shellQuote(program_);
  // The copy is installed outside tmux; /I inside it finds the copy there.
  ASSERT_EQ(runCapture(envPrefix() + p + " /I /Q 2>&1; echo rc=$?"), "rc=0\n");
  startInner();
  inner("bind-key -T root M-L display-message earlier");
  const std::string earlierL = binding("M-L");
  ASSERT_TRUE(innerRun(p + " /I"));
  EXPECT_NE(innerPane(false).find("tambo already installed.  Use <Alt>+<H> or <Alt>+<L> to pop up."),
            std::string::npos)
      << innerPane(false);
  EXPECT_NE(binding("M-h").find("--tmux-key popup"), std::string::npos) << binding("M-h");
  EXPECT_NE(binding("M-L").find("--tmux-key lookup"), std::string::npos) << binding("M-L");
  ASSERT_TRUE(innerRun("clear"));
  const std::string screenBefore = outer_->screen(true);
  outer_->keys("M-h");
  ASSERT_TRUE(outer_->waitFor("F10:Exit", std::chrono::seconds(10))) << outer_->screen();
  ASSERT_TRUE(escapeTo(screenBefore)) << outer_->screen();
  // Removal takes them back here too, the earlier binding as it was.
  ASSERT_TRUE(innerRun(p + " /U"));
  EXPECT_NE(innerPane(false).find("tambo removed from memory."), std::string::npos) << innerPane(false);
  EXPECT_EQ(binding("M-L"), earlierL);
  for (const char* key : {"M-h", "M-H", "M-l"}) EXPECT_EQ(binding(key), "") << key;
}

TEST_F(HotKeys, TmuxRemovalFromAServerStartedAgainUnderTheSameName) {
  startInner();
  const std::string p = shellQuote(program_);
  ASSERT_TRUE(innerRun(p + " /I /Q"));
  // The server that holds the bindings ends; a new one starts in its place.
  inner("kill-server");
  outer_.reset();
  startInner();
  ASSERT_EQ(binding("M-h"), "");
  ASSERT_TRUE(innerRun(p + " /U; echo code=$?"));
  const std::string pane = innerPane(false);
  EXPECT_NE(pane.find("tambo removed from memory."), std::string::npos) << pane;
  EXPECT_NE(pane.find("code=0"), std::string::npos) << pane;
  EXPECT_EQ(runCapture(envPrefix() + p + " --api check"), "");
}

TEST_F(HotKeys, TmuxBindingsOfTheUserOutliveACopyThatWasKilled) {
  startInner();
  inner("bind-key -T root M-h display-message mine");
  const std::string mine = binding("M-h");
  ASSERT_NE(mine.find("display-message mine"), std::string::npos) << mine;
  const std::string p = shellQuote(program_);
  ASSERT_TRUE(innerRun(p + " /I /Q"));
  const int fd = dosConnectUnix(resSocketPath(dir_ + "run/tambo/"));
  ASSERT_GE(fd, 0);
  unsigned uid = 0;
  int pid = -1;
  ASSERT_EQ(dosPeerUid(fd, &uid, &pid), 0);
  dosCloseFd(fd);
  ASSERT_GT(pid, 0);
  // Killed: nothing is put back, and the keys stay bound to the copy.
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  ASSERT_TRUE(outer_->waitUntil([&] { return ::kill(pid, 0) != 0; }));
  ASSERT_NE(binding("M-h").find("--tmux-key popup"), std::string::npos);
  // The next copy takes over the keys; its removal puts the user's own
  // binding back, as the first copy would have.
  ASSERT_TRUE(innerRun(p + " /I /Q"));
  ASSERT_TRUE(innerRun(p + " /U"));
  EXPECT_NE(innerPane(false).find("removed from memory."), std::string::npos) << innerPane(false);
  EXPECT_EQ(binding("M-h"), mine);
  for (const char* key : {"M-H", "M-l", "M-L"}) EXPECT_EQ(binding(key), "") << key;
  // Nothing of the saved bindings is left behind.
  EXPECT_FALSE(std::filesystem::exists(dir_ + "run/tambo/keys"));
}

// The other signals that end the copy put the keys back too, and take the
// socket away.
TEST_F(HotKeys, TmuxKeysPutBackOnEverySignalThatEndsTheCopy) {
  startInner();
  const std::string socket = dir_ + "run/tambo/socket";
  for (int sig : {SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM}) {
    SCOPED_TRACE(sig);
    ASSERT_TRUE(innerRun(shellQuote(program_) + " /I /Q"));
    ASSERT_NE(binding("M-l").find("--tmux-key lookup"), std::string::npos);
    const int fd = dosConnectUnix(resSocketPath(dir_ + "run/tambo/"));
    ASSERT_GE(fd, 0);
    unsigned uid = 0;
    int pid = -1;
    ASSERT_EQ(dosPeerUid(fd, &uid, &pid), 0);
    dosCloseFd(fd);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, sig), 0);
    EXPECT_TRUE(outer_->waitUntil([&] {
      return binding("M-h").empty() && binding("M-H").empty() && binding("M-l").empty() &&
             binding("M-L").empty() && !std::filesystem::exists(socket);
    })) << binding("M-l");
    // A case that failed leaves nothing in the way of the next.
    inner("unbind-key -a -T root");
    std::filesystem::remove(socket);
  }
}

TEST_F(HotKeys, TmuxKeysOfAKilledCopySaySoOnTheStatusLine) {
  startInner();
  ASSERT_TRUE(innerRun(shellQuote(program_) + " /I /Q"));
  const int fd = dosConnectUnix(resSocketPath(dir_ + "run/tambo/"));
  ASSERT_GE(fd, 0);
  unsigned uid = 0;
  int pid = -1;
  ASSERT_EQ(dosPeerUid(fd, &uid, &pid), 0);
  dosCloseFd(fd);
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  ASSERT_TRUE(outer_->waitUntil([&] { return ::kill(pid, 0) != 0; }));
  // Its keys are still bound: pressing one tells why nothing comes up.
  ASSERT_NE(binding("M-l").find("--tmux-key lookup"), std::string::npos);
  outer_->keys("M-l");
  EXPECT_TRUE(outer_->waitFor("tambo: Currently not resident in memory.")) << outer_->screen();
  // The key's command ends well: the pane is not put into a mode showing
  // its status or output.
  ASSERT_TRUE(outer_->waitUntil([&] { return !keyCommandRunning(); })) << outer_->screen();
  EXPECT_EQ(trimmed(inner("display -p '#{pane_in_mode}'")), "0") << outer_->screen();
  EXPECT_EQ(outer_->screen().find("returned"), std::string::npos) << outer_->screen();
  EXPECT_EQ(("\n" + outer_->screen()).find("\nCurrently not resident in memory."), std::string::npos)
      << outer_->screen();
}

TEST_F(HotKeys, TmuxPopUpOnANarrowPaneShowsEveryButton) {
  startInner();
  ASSERT_TRUE(innerRun(shellQuote(program_) + " /I /Q"));
  inner("split-window -h -l 40 \"env PS1='$ ' bash --norc --noprofile\"");
  ASSERT_TRUE(outer_->waitUntil([&] { return trimmed(inner("display -p '#{pane_width}'")) == "40"; }));
  outer_->keys("M-h");
  // The pop-up over the right-hand pane: its bottom row, the bar, shows
  // every key up to Esc.
  ASSERT_TRUE(outer_->waitFor("F10", std::chrono::seconds(10))) << outer_->screen();
  EXPECT_TRUE(outer_->waitUntil([&] { return outer_->row(23).find("F1│F2│F3│F4│F9│F10│<<-│+>>│Esc") != std::string::npos; }))
      << outer_->screen();
  outer_->keys("F10");
  EXPECT_TRUE(outer_->waitGone("F10│")) << outer_->screen();
}

TEST_F(HotKeys, TmuxPopUpThatEndsInAnErrorLeavesThePaneOutOfAnyMode) {
  startInner();
  ASSERT_TRUE(innerRun(shellQuote(program_) + " /I /Q"));
  // A pane too short for the viewer's window: the pop-up says so in its box.
  inner("split-window -v -l 6 \"env PS1='$ ' bash --norc --noprofile\"");
  ASSERT_TRUE(outer_->waitUntil([&] { return trimmed(inner("display -p '#{pane_height}'")) == "6"; }));
  outer_->keys("M-h");
  const std::string tooSmall = "The pane is too small: the viewer needs 8 rows, it has 6.";
  ASSERT_TRUE(outer_->waitFor(tooSmall, std::chrono::seconds(10))) << outer_->screen();
  EXPECT_EQ(outer_->screen().find("Err 10"), std::string::npos) << outer_->screen();
  // No internal error: the box has no such title.
  EXPECT_EQ(outer_->screen().find("Internal Error"), std::string::npos) << outer_->screen();
  outer_->keys("Enter");
  ASSERT_TRUE(outer_->waitGone(tooSmall)) << outer_->screen();
  // Once the key's command has ended, the pane shows its shell, not a
  // report of that command.
  ASSERT_TRUE(outer_->waitUntil([&] { return !keyCommandRunning(); })) << outer_->screen();
  EXPECT_EQ(trimmed(inner("display -p '#{pane_in_mode}'")), "0") << outer_->screen();
  EXPECT_EQ(trimmed(innerPane(false)), "$") << outer_->screen();
  EXPECT_EQ(outer_->screen().find("returned"), std::string::npos) << outer_->screen();
}

TEST_F(HotKeys, TmuxLookUpOverAnEditor) {
  if (runCapture("command -v vim").empty()) GTEST_SKIP() << "vim is not installed";
  scratch_->write("notes.txt", "Notes\n\nSee the bookmarks page of the guide.\n");
  startInner();
  ASSERT_TRUE(innerRun(shellQuote(program_) + " /I /Q"));
  outer_->raw("vim -u NONE -N notes.txt");
  outer_->keys("Enter");
  ASSERT_TRUE(outer_->waitFor("See the bookmarks page")) << outer_->screen();
  outer_->raw("/book");
  outer_->keys("Enter");  // the editor's cursor on the word
  ASSERT_TRUE(outer_->waitUntil([&] { return trimmed(inner("display -p -t in '#{cursor_x},#{cursor_y}'")) == "8,2"; }))
      << inner("display -p -t in '#{cursor_x},#{cursor_y}'");
  const std::string before = outer_->screen(true);
  outer_->keys("M-l");
  ASSERT_TRUE(outer_->waitFor("Each manual has nine bookmarks.", std::chrono::seconds(10))) << outer_->screen();
  ASSERT_TRUE(escapeTo(before)) << outer_->screen();
  // The editor goes on as before.
  outer_->raw(":q!");
  outer_->keys("Enter");
  EXPECT_TRUE(outer_->waitUntil([&] {
    const std::string pane = trimmed(innerPane(false));
    return !pane.empty() && pane.back() == '$';
  })) << innerPane(false);
}

TEST_F(HotKeys, ShellCommandLineLookUp) {
  // The shell on its own terminal, the copy installed without tmux; each
  // case with its own copy, removed at its end.
  struct Case {
    const char* shell;
    const char* install;  // options of /I
    const char* line;     // the command line typed
    int lefts;            // cursor moves to the left after it
    const char* page;     // a line of the topic looked up
    const char* typed;    // typed afterwards, where the cursor was
    const char* output;   // the line's output
  } cases[] = {
      {"bash --norc --noprofile", "", "echo bookmarks | tr a-z A-Z", 14,
       "Each manual has nine bookmarks.", "sh", "BOOKMARKSHS"},
      {"zsh -f", "", "echo bookmarks | tr a-z A-Z", 14, "Each manual has nine bookmarks.", "sh",
       "BOOKMARKSHS"},
      // /L sets without the space: the phrase between the brackets.
      {"bash --norc --noprofile", " '/L=\"[\",\"]\"'", "echo [topic search] | tr a-z A-Z", 20,
       "Goto, Topic Search asks for a topic name", "x", "[TOPIC XSEARCH]"},
  };
  const std::string p = shellQuote(program_);
  for (const Case& c : cases) {
    const std::string shell = c.shell;
    const std::string name = shell.substr(0, shell.find(' '));
    if (runCapture("command -v " + name).empty()) {
      ADD_FAILURE() << name << " is not installed (scripts/install-deps.sh)";
      continue;
    }
    outer_.emplace(80, 25, "cd " + shellQuote(dir_) + " && " + envPrefix() + shell, "shell");
    ASSERT_TRUE(outer_->waitFor("$")) << shell;
    outer_->raw(p + " /I /Q" + c.install + " && eval \"$(" + p + " --shell-init " + name + ")\" && clear");
    outer_->keys("Enter");
    ASSERT_TRUE(outer_->waitUntil([&] { return trimmed(outer_->screen()) == "$"; }))
        << shell << "\n" << outer_->screen();
    outer_->raw(c.line);
    std::string lefts;
    for (int i = 0; i < c.lefts; ++i) lefts += " Left";
    outer_->keys(lefts);
    const std::string before = outer_->screen(true);
    outer_->keys("M-l");
    ASSERT_TRUE(outer_->waitFor(c.page, std::chrono::seconds(10))) << shell << "\n" << outer_->screen();
    ASSERT_TRUE(escapeTo(before)) << shell << "\n" << outer_->screen();
    // The line is still being edited, the cursor where it was.
    outer_->raw(c.typed);
    outer_->keys("Enter");
    EXPECT_TRUE(outer_->waitFor(std::string("\n") + c.output + "\n")) << shell << "\n" << outer_->screen();
    outer_->raw(p + " /U");
    outer_->keys("Enter");
    EXPECT_TRUE(outer_->waitFor("removed from memory.")) << shell << "\n" << outer_->screen();
  }
}

TEST_F(HotKeys, ZshSaysWhyNothingPopsUpWithoutACopy) {
  if (runCapture("command -v zsh").empty()) GTEST_SKIP() << "zsh is not installed";
  const std::string p = shellQuote(program_);
  outer_.emplace(80, 25, "cd " + shellQuote(dir_) + " && " + envPrefix() + "zsh -f", "shell");
  ASSERT_TRUE(outer_->waitFor("$")) << outer_->screen();
  outer_->raw("eval \"$(" + p + " --shell-init zsh)\" && clear");
  outer_->keys("Enter");
  ASSERT_TRUE(outer_->waitUntil([&] { return trimmed(outer_->screen()) == "$"; })) << outer_->screen();
  outer_->raw("echo typed");
  ASSERT_TRUE(outer_->waitFor("$ echo typed")) << outer_->screen();
  // No copy is installed: the key says so, and the line redrawn after it
  // does not wipe the message out.
  outer_->keys("M-h");
  ASSERT_TRUE(outer_->waitFor("Currently not resident in memory.")) << outer_->screen();
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  EXPECT_NE(outer_->screen().find("Can't pop up: Currently not resident in memory."), std::string::npos)
      << outer_->screen();
  // The line is still being edited.
  outer_->keys("Enter");
  EXPECT_TRUE(outer_->waitFor("\ntyped\n")) << outer_->screen();
}

TEST_F(HotKeys, TmuxLookUpInCopyModeTakesTheWordAtTheCopyModeCursor) {
  startInner();
  ASSERT_TRUE(innerRun(shellQuote(program_) + " /I /Q"));
  // Lines that scroll a word of the manual's index out of view; the pane's
  // own cursor stays on the prompt, far from it.
  ASSERT_TRUE(innerRun("clear; echo 'see bookmarks here'; for i in $(seq 1 40); do echo line $i; done"));
  inner("copy-mode -t in");
  inner("send-keys -t in -X search-backward bookmarks");
  ASSERT_TRUE(outer_->waitUntil([&] { return trimmed(inner("display -p -t in '#{copy_cursor_word}'")) == "bookmarks"; }))
      << inner("display -p -t in '#{copy_cursor_word} #{scroll_position}'");
  outer_->keys("M-l");
  ASSERT_TRUE(outer_->waitFor("Each manual has nine bookmarks.", std::chrono::seconds(10))) << outer_->screen();
  outer_->keys("F10");
  ASSERT_TRUE(outer_->waitGone("Each manual has nine bookmarks.")) << outer_->screen();
}

}  // namespace
