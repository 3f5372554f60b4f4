// End to end on a real terminal: the demo program of the screen layer runs
// in tmux; keys and raw mouse reports are sent to it, and the screen is read
// back with capture-pane, as a person would see it. Each step waits (with a
// generous limit) until the screen shows what it must.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "support/tmux_session.h"

namespace {

class TmuxDemo : public testing::Test {
 protected:
  void SetUp() override {
    if (!tsupport::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    demo_ = std::string(TAMBO_BUILD_DIR) + "/tools/screendemo/screendemo";
    if (access(demo_.c_str(), X_OK) != 0) GTEST_SKIP() << "no demo program at " << demo_;
    std::string cmd = "env LANG=C.UTF-8 LC_ALL= TERM=tmux-256color COLORTERM= NO_COLOR= " + demo_ +
                      "; echo DEMO-ENDED; sleep 60";
    tmux_.emplace(80, 25, cmd, "demo");
  }
  void TearDown() override { tmux_.reset(); }

  std::string screen(bool colours = false) { return tmux_->screen(colours); }
  std::string row(int r) { return tmux_->row(r); }
  std::string flag(const char* name) { return tmux_->flag(name); }
  void keys(const std::string& k) { tmux_->keys(k); }
  void raw(const std::string& bytes) { tmux_->raw(bytes); }
  bool waitFor(const std::string& text, bool colours = false) {
    return tmux_->waitFor(text, tsupport::TmuxSession::kWait, colours);
  }

  std::string demo_;
  std::optional<tsupport::TmuxSession> tmux_;
};

TEST_F(TmuxDemo, ShowsBoxesColoursKeysMouseAndResizeAndRestoresTheTerminal) {
  ASSERT_TRUE(waitFor("TAMBO screen layer demo")) << screen();
  EXPECT_EQ(flag("alternate_on"), "1");
  EXPECT_EQ(flag("mouse_any_flag"), "1");
  EXPECT_EQ(flag("mouse_sgr_flag"), "1");
  EXPECT_EQ(row(1).rfind("╔══", 0), 0u) << row(1);
  EXPECT_EQ(row(2).rfind("║ 00  01  02 ", 0), 0u) << row(2);
  EXPECT_NE(row(2).find("│ ☺☻♥♦"), std::string::npos) << row(2);
  // Colour 1 is blue (ANSI 4), colour 4 red (ANSI 1); bright backgrounds
  // while blinking is off.
  std::string coloured = screen(true);
  EXPECT_NE(coloured.find("\x1b[34m 01 "), std::string::npos);
  EXPECT_NE(coloured.find("\x1b[31m 04 "), std::string::npos);
  EXPECT_NE(coloured.find("\x1b[102m A0 "), std::string::npos);

  keys("F1 Escape M-x Up C-Left S-F5 C-c BTab");
  EXPECT_TRUE(waitFor("Keys: -59 27 -45 -72 -115 -88 3 -15")) << row(20);
  keys("Escape");
  std::this_thread::sleep_for(std::chrono::milliseconds(150));  // longer than the Esc timeout
  keys("x");
  EXPECT_TRUE(waitFor("-15 27 120")) << row(20);

  raw("\x1b[<0;11;4M");
  EXPECT_TRUE(waitFor("Mouse: col 10 row 3 buttons 1")) << row(21);
  raw("\x1b[<32;21;6M");
  EXPECT_TRUE(waitFor("Mouse: col 20 row 5 buttons 1")) << row(21);
  raw("\x1b[<0;21;6m");
  EXPECT_TRUE(waitFor("Mouse: col 20 row 5 buttons 0")) << row(21);

  tmux_->resize(100, 30);
  EXPECT_TRUE(waitFor("30x100 adapter 5")) << screen();

  keys("F10");
  ASSERT_TRUE(waitFor("DEMO-ENDED")) << screen();
  EXPECT_EQ(flag("alternate_on"), "0");
  EXPECT_EQ(flag("mouse_any_flag"), "0");
  EXPECT_EQ(flag("cursor_flag"), "1");
  EXPECT_EQ(flag("wrap_flag"), "1");
  EXPECT_EQ(screen().find("00  01"), std::string::npos) << "the main screen got lines of the demo";
}

}  // namespace
