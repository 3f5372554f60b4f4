// The hot keys in the multiplexer's root table: bound with the earlier
// bindings kept, checked, put back; on a real server (skipped without tmux)
// and, for the failures, through a runner that records and refuses.
#include "resident/tmuxkeys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/tmux_session.h"

namespace {

using tsupport::runCapture;
using tsupport::TmuxSession;

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

class TmuxKeysServer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    t_.emplace(80, 24, "sleep 600", "keys");
    socket_ = trimmed(t_->tmux("display-message -p '#{socket_path}'"));
    ASSERT_FALSE(socket_.empty());
  }
  std::string binding(const std::string& key) const {
    return trimmed(t_->tmux("list-keys -T root " + key));
  }
  std::optional<TmuxSession> t_;
  std::string socket_;
  const std::string program_ = "/opt/it's #1/tambo";
};

TEST_F(TmuxKeysServer, BindsBothCasesAndPutsTheEarlierBindingsBack) {
  t_->tmux("bind-key -T root M-h display-message mine");
  const std::string mine = binding("M-h");
  ASSERT_NE(mine.find("display-message mine"), std::string::npos) << mine;
  TmuxKeys keys;
  ASSERT_EQ(tmuxKeysInstall(keys, socket_, 0x0823, 0x0826, program_, tmuxDefaultRunner()), 0);
  ASSERT_EQ(keys.keys.size(), 4u);
  EXPECT_EQ(keys.keys[0].name, "M-h");
  EXPECT_EQ(keys.keys[0].before, mine);
  EXPECT_EQ(keys.keys[2].name, "M-l");
  EXPECT_EQ(keys.keys[2].before, "");
  for (const char* key : {"M-h", "M-H"})
    EXPECT_NE(binding(key).find("run-shell -b \"'/opt/it'\\\\''s ##1/tambo' --tmux-key popup "
                                "#{q:pane_id} #{q:client_name}\""),
              std::string::npos)
        << binding(key);
  EXPECT_NE(binding("M-L").find("--tmux-key lookup"), std::string::npos) << binding("M-L");
  EXPECT_TRUE(tmuxKeysStillOurs(keys, tmuxDefaultRunner()));

  EXPECT_EQ(tmuxKeysRestore(keys, tmuxDefaultRunner()), 0);
  EXPECT_EQ(binding("M-h"), mine);
  for (const char* key : {"M-H", "M-l", "M-L"}) EXPECT_EQ(binding(key), "") << key;
  EXPECT_TRUE(keys.keys.empty());
}

TEST_F(TmuxKeysServer, KeysLeftBoundByACopyThatWasKilledAreUnboundAtRemoval) {
  t_->tmux("bind-key -T root M-h display-message mine");
  // A copy that was killed never put its keys back; the next one binds
  // the same keys over its leftovers.
  TmuxKeys killed;
  ASSERT_EQ(tmuxKeysInstall(killed, socket_, 0x0823, 0x0826, program_, tmuxDefaultRunner()), 0);
  TmuxKeys keys;
  ASSERT_EQ(tmuxKeysInstall(keys, socket_, 0x0823, 0x0826, program_, tmuxDefaultRunner()), 0);
  ASSERT_EQ(keys.keys.size(), 4u);
  EXPECT_EQ(tmuxKeysRestore(keys, tmuxDefaultRunner()), 0);
  // Its leftovers are not put back as if they were the user's: the keys
  // are free again (nothing of what the killed copy had kept is known here).
  for (const char* key : {"M-h", "M-H", "M-l", "M-L"}) EXPECT_EQ(binding(key), "") << key;
}

TEST_F(TmuxKeysServer, WhatAKilledCopyKeptIsPutBackByTheNext) {
  t_->tmux("bind-key -T root M-h display-message mine");
  const std::string mine = binding("M-h");
  TmuxKeys killed;
  ASSERT_EQ(tmuxKeysInstall(killed, socket_, 0x0823, 0x0826, program_, tmuxDefaultRunner()), 0);
  // What the killed copy had kept, as it was saved (a record for a key
  // whose binding changed since counts for nothing).
  std::vector<TmuxKeySave> earlier = killed.keys;
  earlier[2].ours = "something else";
  earlier[2].before = "bind-key -T root M-l display-message stale";
  TmuxKeys keys;
  ASSERT_EQ(tmuxKeysInstall(keys, socket_, 0x0823, 0x0826, program_, tmuxDefaultRunner(), earlier), 0);
  ASSERT_EQ(keys.keys.size(), 4u);
  EXPECT_EQ(keys.keys[0].before, mine);
  EXPECT_EQ(keys.keys[2].before, "");
  EXPECT_EQ(tmuxKeysRestore(keys, tmuxDefaultRunner()), 0);
  EXPECT_EQ(binding("M-h"), mine);
  for (const char* key : {"M-H", "M-l", "M-L"}) EXPECT_EQ(binding(key), "") << key;
}

TEST_F(TmuxKeysServer, AKeyReboundBySomeoneElseRefusesTheRemoval) {
  TmuxKeys keys;
  ASSERT_EQ(tmuxKeysInstall(keys, socket_, 0x0823, 0x0826, program_, tmuxDefaultRunner()), 0);
  t_->tmux("bind-key -T root M-L display-message theirs");
  EXPECT_FALSE(tmuxKeysStillOurs(keys, tmuxDefaultRunner()));
  EXPECT_EQ(tmuxKeysRestore(keys, tmuxDefaultRunner()), 1);
  // Nothing was changed: ours are still there, and so is theirs.
  EXPECT_NE(binding("M-h").find("--tmux-key popup"), std::string::npos);
  EXPECT_NE(binding("M-L").find("theirs"), std::string::npos);
  EXPECT_EQ(keys.keys.size(), 4u);
  // Once the key is ours again, the removal goes through.
  std::string out;
  int status = 0;
  ASSERT_EQ(tmuxDefaultRunner()({"tmux", "-S", socket_, "source-file", "-"}, keys.keys[3].ours + "\n",
                                &out, &status),
            0);
  EXPECT_EQ(tmuxKeysRestore(keys, tmuxDefaultRunner()), 0);
  EXPECT_EQ(binding("M-L"), "");
}

TEST_F(TmuxKeysServer, NoneBindsNothingAndCtrlHasOneForm) {
  TmuxKeys keys;
  ASSERT_EQ(tmuxKeysInstall(keys, socket_, 0, 0x0426, program_, tmuxDefaultRunner()), 0);
  ASSERT_EQ(keys.keys.size(), 1u);
  EXPECT_EQ(keys.keys[0].name, "C-l");
  EXPECT_EQ(binding("M-h"), "");
  EXPECT_EQ(tmuxKeysRestore(keys, tmuxDefaultRunner()), 0);
  EXPECT_EQ(binding("C-l"), "");
}

TEST_F(TmuxKeysServer, AServerThatEndedLeavesNothingToPutBack) {
  TmuxKeys keys;
  ASSERT_EQ(tmuxKeysInstall(keys, socket_, 0x0823, 0x0826, program_, tmuxDefaultRunner()), 0);
  t_->tmux("kill-server");
  EXPECT_EQ(tmuxKeysRestore(keys, tmuxDefaultRunner()), 0);
  EXPECT_TRUE(keys.keys.empty());
}

TEST_F(TmuxKeysServer, ANewServerUnderTheSameSocketHasNothingOfOursToPutBack) {
  TmuxKeys keys;
  ASSERT_EQ(tmuxKeysInstall(keys, socket_, 0x0823, 0x0826, program_, tmuxDefaultRunner()), 0);
  // The server ends and another one starts under the same name, with a
  // binding of its own on one of the keys.
  t_->tmux("kill-server");
  // The old server is gone before the new one starts under its name (a
  // busy machine may take a moment to end it).
  const std::string tmux = "tmux -S " + tsupport::shellQuote(socket_) + " -f /dev/null ";
  for (int i = 0; i < 100 && std::system((tmux + "has-session 2>/dev/null").c_str()) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  runCapture(tmux + "new-session -d -s again 'sleep 600'");
  for (int i = 0; i < 100 && std::system((tmux + "has-session -t again 2>/dev/null").c_str()) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  t_->tmux("bind-key -T root M-h display-message theirs");
  ASSERT_NE(binding("M-h").find("theirs"), std::string::npos);
  EXPECT_EQ(tmuxKeysRestore(keys, tmuxDefaultRunner()), 0);
  EXPECT_TRUE(keys.keys.empty());
  // The new server's keys are left as they are.
  EXPECT_NE(binding("M-h").find("theirs"), std::string::npos) << binding("M-h");
}

// A runner that records every call and fails the one whose words hold `fail`.
struct Recorder {
  std::vector<std::vector<std::string>> calls;
  std::string fail;
  std::string answer;
  TmuxRunner runner() {
    return [this](const std::vector<std::string>& args, std::string_view, std::string* out, int* st) {
      calls.push_back(args);
      *st = 0;
      *out = answer;
      for (const std::string& a : args)
        if (!fail.empty() && a == fail) *st = 1;
      return 0;
    };
  }
};

TEST(TmuxKeys, AFailedBindPutsBackWhatWasBound) {
  Recorder r;
  r.fail = "M-l";  // list-keys of M-l "fails" (unbound), and so does its bind
  TmuxKeys keys;
  EXPECT_EQ(tmuxKeysInstall(keys, "/s", 0x0823, 0x0826, "/bin/tambo", r.runner()), -1);
  EXPECT_TRUE(keys.keys.empty());
  // M-h and M-H were bound with an "earlier binding" of the recorder's
  // answer (""), so both are unbound again, last first.
  ASSERT_GE(r.calls.size(), 2u);
  const std::vector<std::string> unbindH{"tmux", "-S", "/s", "unbind-key", "-T", "root", "M-H"};
  const std::vector<std::string> unbindh{"tmux", "-S", "/s", "unbind-key", "-T", "root", "M-h"};
  EXPECT_EQ(r.calls[r.calls.size() - 2], unbindH);
  EXPECT_EQ(r.calls.back(), unbindh);
}

TEST(TmuxKeys, ThePopupCoversThePaneAndTakesOnlyValidNames) {
  struct Case {
    const char* what;
    std::string pane, client, size;
    int rc;
  } cases[] = {
      {"a pane and a client", "%12", "/dev/pts/3", "39 23\n", 0},
      {"a pane id with a command after it", "%1;x", "/dev/pts/3", "39 23\n", -1},
      {"no pane", "", "/dev/pts/3", "39 23\n", -1},
      {"a client with a line end", "%1", "/dev/pts/3\nx", "39 23\n", -1},
      {"no client", "%1", "", "39 23\n", -1},
      {"a size that is not two numbers", "%1", "/dev/pts/3", "39\n", -1},
      {"a zero size", "%1", "/dev/pts/3", "0 23\n", -1},
  };
  for (const Case& c : cases) {
    Recorder r;
    r.answer = c.size;
    EXPECT_EQ(tmuxOpenPopup("/s", c.pane, c.client, "exec true", r.runner()), c.rc) << c.what;
    if (c.rc != 0) continue;
    ASSERT_EQ(r.calls.size(), 2u);
    const std::vector<std::string> popup{
        "tmux", "-S", "/s", "display-popup", "-c", "/dev/pts/3", "-t", "%12", "-d",
        "#{pane_current_path}", "-E", "-B",
        "-x", "#{popup_pane_left}", "-y", "#{popup_pane_bottom}", "-w", "39", "-h", "23",
        "exec true"};
    EXPECT_EQ(r.calls[1], popup);
  }
}

TEST(TmuxKeys, APopupOverAPaneGoesToTheClientThatShowsIt) {
  struct Case {
    const char* what;
    std::string where;    // the pane's window, session and zoom/active flags
    std::string clients;  // list-clients: window, session, name
    int rc;
    std::string client;   // the client the pop-up goes to
  } cases[] = {
      {"the pane's session has a client", "@1 $0 01\n", "@1 $0 /dev/pts/7\n", 0, "/dev/pts/7"},
      {"its own session's client first", "@1 $0 01\n", "@1 $3 /dev/pts/8\n@1 $0 /dev/pts/7\n", 0,
       "/dev/pts/7"},
      {"a grouped session shows the window", "@1 $0 01\n", "@4 $0 /dev/pts/7\n@1 $3 /dev/pts/8\n", 0,
       "/dev/pts/8"},
      {"its window is in the background", "@1 $0 01\n", "@4 $0 /dev/pts/7\n", -2, ""},
      {"no client at all", "@1 $0 01\n", "", -2, ""},
      {"another pane zoomed over it", "@1 $0 10\n", "@1 $0 /dev/pts/7\n", -2, ""},
      {"an answer that is not the pane's place", "@1\n", "@1 $0 /dev/pts/7\n", -1, ""},
  };
  for (const Case& c : cases) {
    Recorder r;
    TmuxRunner run = [&r, &c](const std::vector<std::string>& args, std::string_view in, std::string* out,
                               int* st) {
      const int rc = r.runner()(args, in, out, st);
      if (args.back() == "#{pane_width} #{pane_height}") *out = "80 24\n";
      if (args.back() == "#{window_id} #{session_id} #{window_zoomed_flag}#{pane_active}") *out = c.where;
      if (args.back() == "#{window_id} #{session_id} #{client_name}") *out = c.clients;
      return rc;
    };
    EXPECT_EQ(tmuxPopupOverPane("/s", "%4", "exec true", run), c.rc) << c.what;
    const bool opened = !r.calls.empty() && r.calls.back()[3] == "display-popup";
    EXPECT_EQ(opened, c.rc == 0) << c.what;
    if (opened) EXPECT_EQ(r.calls.back()[5], c.client) << c.what;
  }
  Recorder none;
  EXPECT_EQ(tmuxPopupOverPane("/s", "4", "exec true", none.runner()), -1);
  EXPECT_TRUE(none.calls.empty());
}

TEST(TmuxKeys, WordsAndSockets) {
  EXPECT_EQ(tmuxShellWord("/usr/bin/tambo"), "'/usr/bin/tambo'");
  EXPECT_EQ(tmuxShellWord("a'b#c $(x)"), "'a'\\''b##c $(x)'");
  std::string socket;
  EXPECT_TRUE(tmuxSocketFromEnv("/tmp/tmux-1000/default,1234,0", &socket));
  EXPECT_EQ(socket, "/tmp/tmux-1000/default");
  EXPECT_FALSE(tmuxSocketFromEnv("", &socket));
  EXPECT_FALSE(tmuxSocketFromEnv(",1,2", &socket));
}

}  // namespace
