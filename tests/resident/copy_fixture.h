// A resident copy of the real program in a scratch directory of its own:
// its private directory (XDG_RUNTIME_DIR), configuration and manuals there;
// the program run through the shell, its exit code and streams kept. The
// copy still running at the end is removed, and killed if it will not go.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/env_guard.h"
#include "support/scratch_dir.h"

namespace rtest {

struct Ran {
  int rc = -1;
  std::string out;
  std::string err;
};

class CopyFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the program with args (already quoted for the shell) and no
  // terminal.
  Ran tambo(const std::string& args) const;
  // The shell words that run the program in the scratch directory's
  // environment (for a tmux pane).
  std::string command(const std::string& args) const;
  // The process id of the copy answering on the socket, or -1.
  int copyPid() const;
  // True when process pid still exists (and is not a zombie).
  static bool alive(int pid);
  // Waits up to about two seconds for the process to end.
  static bool waitGone(int pid);

  std::string program_;
  std::optional<tsupport::ScratchDir> scratch_;
  std::string dir_;      // the scratch directory, with its final '/'
  std::string private_;  // the copy's private directory, with its final '/'
  std::optional<tsupport::EnvGuard> runtime_;
};

}  // namespace rtest
