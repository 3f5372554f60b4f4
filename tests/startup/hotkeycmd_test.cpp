// The hot-key commands of the command line: --shell-init and --tmux-key,
// their answers and refusals (the bindings themselves: tests/resident).
#include "startup/hotkeycmd.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/env_guard.h"

namespace {

using tsupport::EnvGuard;

// Each case runs the command in-process with both output streams captured. The words are taken
// together, so an option before --shell-init shapes the answer: /K=AF1,CL makes the zsh look-up
// binding ^L.
TEST(StartHotkeyCommand, AnswersAndRefusals) {
  struct Case {
    const char* what;
    std::vector<std::string> words;
    const char* tmux;  // $TMUX, null for none
    // No value means the words hold no hot-key command and the ordinary start goes on, as for /Q
    // word; 0 is an answer given, 1 a refusal.
    std::optional<int> rc;
    std::string out;   // a line the standard output must hold
    // Matched as a substring, so an empty string passes whatever was written and does not prove
    // that standard error stayed silent.
    std::string err;   // a line standard error must hold
  } cases[] = {
      {"bash with the default keys", {"--shell-init", "bash"}, nullptr, 0,
       "bind -x '\"\\el\": __tambo_lookup'\n", ""},
      {"zsh with /K before it", {"/K=AF1,CL", "--shell-init", "zsh"}, nullptr, 0,
       "bindkey '^L' __tambo_lookup\n", ""},
      {"/K=NONE leaves the pop-up key out", {"-k=none,al", "--shell-init", "bash"}, nullptr, 0,
       "bind -x '\"\\eL\": __tambo_lookup'\n", ""},
      {"/K=F1,A: a key of one character", {"/K=F1,A", "--shell-init", "bash"}, nullptr, 1, "",
       "Unknown or invalid command option: /K=F1,A\n"},
      {"/K with one key", {"/K=AH", "--shell-init", "bash"}, nullptr, 1, "", "invalid"},
      {"another shell", {"--shell-init", "fish"}, nullptr, 1, "", "--shell-init takes bash or zsh.\n"},
      {"no shell", {"--shell-init"}, nullptr, 1, "", "--shell-init takes bash or zsh.\n"},
      {"a look-up word besides", {"--shell-init", "bash", "word"}, nullptr, 1, "", "invalid"},
      {"--tmux-key outside tmux", {"--tmux-key", "popup", "%1", "/dev/pts/1"}, nullptr, 1, "",
       "--tmux-key runs inside tmux only.\n"},
      {"--tmux-key with a bad pane", {"--tmux-key", "lookup", "%1;x", "/dev/pts/1"}, "/tmp/s,1,0", 1,
       "", "--tmux-key: not a pane.\n"},
      {"--tmux-key of another kind", {"--tmux-key", "other", "%1", "/dev/pts/1"}, "/tmp/s,1,0", 1, "",
       "--tmux-key takes popup or lookup"},
      {"--tmux-key without the client", {"--tmux-key", "popup", "%1"}, "/tmp/s,1,0", 1, "",
       "--tmux-key takes popup or lookup"},
      {"an ordinary start", {"/Q", "word"}, nullptr, std::nullopt, "", ""},
  };
  for (const Case& c : cases) {
    // Set anew for each case, so that a test run started inside tmux does not change the result of
    // the cases that expect to be outside it.
    EnvGuard tmux("TMUX", c.tmux);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const std::optional<int> rc = startHotkeyCommand(c.words);
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, c.rc) << c.what;
    EXPECT_NE(out.find(c.out), std::string::npos) << c.what << "\n" << out;
    EXPECT_NE(err.find(c.err), std::string::npos) << c.what << "\n" << err;
    // The search above accepts any output when the expected text is empty; this check makes
    // refusals and the ordinary start leave standard output empty.
    if (c.out.empty()) EXPECT_EQ(out, "") << c.what;
  }
}

TEST(StartHotkeyCommand, ThePopupClientIsToldItsPane) {
  // A quote in the program's path must not end the shell word: t's becomes 't'\''s', which closes
  // the quotes, adds an escaped one and opens them again. The closing exit 0 hides the viewer's
  // own exit code from whoever runs the command.
  EXPECT_EQ(startPopupClientCommand("/opt/t's/tambo", "%3", true),
            "TMUX_PANE=%3 '/opt/t'\\''s/tambo' --pop-up --lookup; exit 0");
  // The path is quoted even when it has no special character, and false leaves out --lookup.
  EXPECT_EQ(startPopupClientCommand("/usr/bin/tambo", "%10", false),
            "TMUX_PANE=%10 '/usr/bin/tambo' --pop-up; exit 0");
}

}  // namespace
