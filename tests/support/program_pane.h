// The real program driven in a tmux pane from a scratch folder of its own:
// the folder holds "cfg" (the configuration directory, TAMBOINIT) and
// "docs" (the search path, TAMBOPATH); the pane runs the program through
// the shell, writes its exit code into the file "exit-code" and stays open
// so that the screen can still be read after the program has ended.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/scratch_dir.h"

namespace tsupport {

class TmuxSession;

// Whether the program's own manual (built beside it) is there.
bool bundledManualBuilt();
// On the bundled manual: waits for its title page, passes it with Space and
// waits for its contents page. The failure names the wait that ran out and
// shows the screen.
::testing::AssertionResult passTitlePage(const TmuxSession& t);
// Save Setup from the Configure menu, and its "Configuration saved." box
// answered with Enter until it is gone.
::testing::AssertionResult saveSetup(const TmuxSession& t);

class ProgramPaneTest : public ::testing::Test {
 protected:
  // prefix names the scratch folder.
  explicit ProgramPaneTest(std::string prefix) : prefix_(std::move(prefix)) {}

  // Skips the test where tmux is missing; fails it where the program is not
  // built. A fixture that extends this returns when the test IsSkipped() or
  // HasFatalFailure().
  void SetUp() override;
  void TearDown() override { scratch_.reset(); }

  // The pane's shell command: in the folder, first the shell words before
  // (each ending in " && "), then the program with its own configuration
  // directory, search path and the further assignments env (each ending in
  // a space), on args (already quoted for the shell); its exit code into
  // "exit-code".
  std::string paneCommand(const std::string& before, const std::string& env,
                          const std::string& args) const;
  // The exit code once the program has ended (-1 when it did not end).
  int exitCode() const;
  // A file of the folder ("" when it cannot be read).
  std::string read(const std::string& name) const;

  std::string program_;
  std::optional<ScratchDir> scratch_;
  std::string dir_;  // the folder, with its final '/'

 private:
  std::string prefix_;
};

}  // namespace tsupport
