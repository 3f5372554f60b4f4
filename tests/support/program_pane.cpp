/*
 * Gives each test a fresh scratch folder and builds the shell line that runs the program there;
 * the exit code comes back through a file that exitCode() polls.
 */
#include "support/program_pane.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "support/tmux_session.h"

namespace tsupport {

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
  // A failing command in before skips the program, and the status written to exit-code is then
  // that command's own.
  return "cd " + shellQuote(dir_) + " && " + before + "TAMBOINIT=" + shellQuote(dir_ + "cfg/") +
         " TAMBOPATH=" + shellQuote(dir_ + "docs") + " " + env + shellQuote(program_) + " " + args +
         "; echo $? > exit-code; exec sleep 60";
}

int ProgramPaneTest::exitCode() const {
  // 100 tries 50 ms apart allow about five seconds. A file the shell has created but not yet
  // filled fails the extraction and is tried again.
  for (int i = 0; i < 100; ++i) {
    std::ifstream in(dir_ + "exit-code");
    int code = -1;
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
