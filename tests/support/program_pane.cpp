/*
 * Drives a program in a tmux pane as a chain of steps, each of which types keys and waits for the
 * screen before the next one types; the first failure ends the chain. The fixture's SetUp prepares
 * the folder and paths that paneCommand puts into a shell line. That line leaves the exit code in
 * a file, for which exitCode polls.
 */
#include "support/program_pane.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "support/tmux_session.h"

namespace tsupport {

namespace {

// Types keys, then waits for the screen to show (or, with gone, no longer
// show) text.
::testing::AssertionResult step(const TmuxSession& t, const char* keys, const std::string& text,
                                bool gone = false) {
  // Empty keys make the step a pure wait.
  if (keys[0] != '\0') t.keys(keys);
  if (gone ? t.waitGone(text) : t.waitFor(text)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << (gone ? "still shown: " : "not shown: ") << text << "\n"
                                       << t.screen();
}

}  // namespace

bool bundledManualBuilt() {
  return std::filesystem::exists(std::string(TAMBO_BUILD_DIR) + "/src/startup/tambo.tmb");
}

::testing::AssertionResult passTitlePage(const TmuxSession& t) {
  if (auto r = step(t, "", "Press any key to continue..."); !r) return r;
  return step(t, "Space", "TAMBO User's Guide - Contents");
}

::testing::AssertionResult saveSetup(const TmuxSession& t) {
  if (auto r = step(t, "M-c", "Save Setup"); !r) return r;
  if (auto r = step(t, "s", "Configuration saved."); !r) return r;
  return step(t, "Enter", "Configuration saved.", true);
}

void ProgramPaneTest::SetUp() {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  program_ = std::string(TAMBO_BUILD_DIR) + "/src/startup/tambo";
  ASSERT_TRUE(std::filesystem::exists(program_)) << program_;
  scratch_.emplace(prefix_);
  ASSERT_TRUE(scratch_->ok());
  dir_ = scratch_->dir();
  std::filesystem::create_directories(dir_ + "cfg");
  std::filesystem::create_directories(dir_ + "docs");
}

std::string ProgramPaneTest::paneCommand(const std::string& before, const std::string& env,
                                         const std::string& args) const {
  // The assignments hold for the program alone. $? is the status of the whole && chain, so a
  // failing command in before is also what lands in exit-code. The file name is relative and
  // relies on the cd.
  return "cd " + shellQuote(dir_) + " && " + before + "TAMBOINIT=" + shellQuote(dir_ + "cfg/") +
         " TAMBOPATH=" + shellQuote(dir_ + "docs") + " " + env + shellQuote(program_) + " " + args +
         "; echo $? > exit-code; exec sleep 60";
}

int ProgramPaneTest::exitCode() const {
  // 100 tries 50 ms apart give the program about five seconds to end.
  for (int i = 0; i < 100; ++i) {
    std::ifstream in(dir_ + "exit-code");
    int code = -1;
    // The shell creates the file before echo fills it; an empty one fails to parse and is tried
    // again.
    if (in >> code) return code;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return -1;
}

std::string ProgramPaneTest::read(const std::string& name) const {
  std::ifstream in(dir_ + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace tsupport
