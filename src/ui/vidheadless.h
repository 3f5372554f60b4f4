// Test helper: a fresh headless machine with the screen, keyboard, mouse and
// timer modules reset, in one line.
//
//   HeadlessScreen screen;             // 80 x 25 colour (VGA) screen
//   vidPutStr("Hi", 0, 0, 0x1F);
//   EXPECT_EQ(screen.row(0, 0, 1), "Hi");
//   EXPECT_EQ(screen.attrRow(0, 0, 1), "1F1F");
//   screen.keys("abc"); screen.key(keyF1); screen.click(10, 3);
//
// The mouse driver is installed but the mouse module's present flag is 0
// until mouInit (or mouSetPresent) runs, as at program start.
#pragma once

#include <string>
#include <string_view>

#include "platform/headless.h"
#include "platform/pc_default.h"
#include "ui/kbd.h"
#include "ui/mou.h"
#include "ui/tmr.h"
#include "ui/vid.h"

struct HeadlessScreen {
  explicit HeadlessScreen(int rows = 25, int cols = 80, int adapterClass = 5) {
    headlessStart(pcDefault(), rows, cols, adapterClass);
    vidResetModule();
    mouResetModule();
    tmrResetModule();
    sndSetBeepDisable(0);
  }
  HeadlessScreen(const HeadlessScreen&) = delete;
  HeadlessScreen& operator=(const HeadlessScreen&) = delete;

  // Grids: one line per row, each ended by '\n'.
  std::string chars() const { return headlessChars(pcDefault()); }
  std::string attrs() const { return headlessAttrs(pcDefault()); }
  // One row (cols left..right, -1 to the end), no line end.
  std::string row(int r, int left = 0, int right = -1) const {
    return headlessCharsRow(pcDefault(), r, left, right);
  }
  std::string attrRow(int r, int left = 0, int right = -1) const {
    return headlessAttrsRow(pcDefault(), r, left, right);
  }

  void key(int keyCode) const { headlessPushKey(pcDefault(), keyCode); }
  void keys(std::string_view text) const { headlessPushText(pcDefault(), text); }
  void mouse(int col, int row, int buttons) const { headlessPushMouse(pcDefault(), col, row, buttons); }
  void click(int col, int row) const { headlessPushClick(pcDefault(), col, row); }
  void pause(unsigned ticks) const { headlessPushPause(pcDefault(), ticks); }
  int bells() const { return headlessBellCount(pcDefault()); }
};
