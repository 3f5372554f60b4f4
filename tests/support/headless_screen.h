// Test helper: a fresh headless machine with the screen, keyboard, mouse and
// timer modules reset, in one line.
//
//   HeadlessScreen screen;             // 80 x 25 colour (VGA) screen, its own Ui
//   vidPutStr(screen.ui, "Hi", 0, 0, 0x1F);
//   EXPECT_EQ(screen.row(0, 0, 1), "Hi");
//   EXPECT_EQ(screen.attrRow(0, 0, 1), "1F1F");
//   screen.keys("abc"); screen.key(keyF1); screen.click(10, 3);
//
// The Ui is the screen's own, on a machine and a working heap of its own,
// unless one is given (HeadlessScreen screen(s.ui) for code that works on
// another's Ui), whose screen, mouse and timer modules are then reset. The
// machine is the Ui's (ui.pc: tests push input and read the screen through
// it).
//
// The mouse driver is installed but the mouse module's present flag is 0
// until mouInit (or mouSetPresent) runs, as at program start.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "dos/heap.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "ui/kbd.h"
#include "ui/mou.h"
#include "ui/tmr.h"
#include "ui/ui.h"
#include "ui/vid.h"

struct HeadlessScreen {
  explicit HeadlessScreen(int rows = 25, int cols = 80, int adapterClass = 5)
      : HeadlessScreen(nullptr, rows, cols, adapterClass) {}
  explicit HeadlessScreen(Ui& on, int rows = 25, int cols = 80, int adapterClass = 5)
      : HeadlessScreen(&on, rows, cols, adapterClass) {}
  HeadlessScreen(const HeadlessScreen&) = delete;
  HeadlessScreen& operator=(const HeadlessScreen&) = delete;

 private:
  // The screen's own machine, heap and toolkit, when it is given none.
  struct Own {
    Own() { heapInitDefault(heap); }
    Pc pc;
    Heap heap;
    Ui ui{pc, heap};
  };
  std::unique_ptr<Own> own_;

  HeadlessScreen(Ui* on, int rows, int cols, int adapterClass)
      : own_(on ? nullptr : std::make_unique<Own>()), ui(on ? *on : own_->ui) {
    headlessStart(ui.pc, rows, cols, adapterClass);
    vidResetModule(ui);
    mouResetModule(ui);
    tmrResetModule(ui);
    sndSetBeepDisable(ui, 0);
  }

 public:
  Ui& ui;  // the toolkit the test drives

  // Grids: one line per row, each ended by '\n'.
  std::string chars() const { return headlessChars(ui.pc); }
  std::string attrs() const { return headlessAttrs(ui.pc); }
  // One row (cols left..right, -1 to the end), no line end.
  std::string row(int r, int left = 0, int right = -1) const {
    return headlessCharsRow(ui.pc, r, left, right);
  }
  std::string attrRow(int r, int left = 0, int right = -1) const {
    return headlessAttrsRow(ui.pc, r, left, right);
  }

  void key(int keyCode) const { headlessPushKey(ui.pc, keyCode); }
  void keys(std::string_view text) const { headlessPushText(ui.pc, text); }
  void mouse(int col, int row, int buttons) const { headlessPushMouse(ui.pc, col, row, buttons); }
  void click(int col, int row) const { headlessPushClick(ui.pc, col, row); }
  void pause(unsigned ticks) const { headlessPushPause(ui.pc, ticks); }
  int bells() const { return headlessBellCount(ui.pc); }
};
