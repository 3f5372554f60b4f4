// The mouse driver calls, with the pointer in text cells (8 x 8 virtual
// pixels a cell).
#include "platform/pc.h"
#include "ui/kbd.h"
#include "ui/mou.h"
#include "ui/ui.h"

int mouPresent(Ui& ui) { return ui.mou.present; }
void mouSetPresent(Ui& ui, int present) { ui.mou.present = present ? 1 : 0; }
int mouCol(Ui& ui) { return ui.mou.col; }
int mouRow(Ui& ui) { return ui.mou.row; }
int mouButtons(Ui& ui) { return ui.mou.buttons; }
int mouPtrChr(Ui& ui) { return ui.mou.ptrChr; }
void mouResetModule(Ui& ui) { ui.mou = MouModule{}; }

int mouDetect(Ui& ui) {
  if (ui.mou.present) return 1;
  // A driver that is not installed is the zeroed vector of the PC.
  if (!pcMouInstalled(ui.pc)) return 0;
  return pcMouReset(ui.pc) != 0 ? 1 : 0;
}

void mouInit(Ui& ui) {
  bool taken = false;
  if (mouDetect(ui)) {
    taken = pcMouSoftReset(ui.pc) == 0xFFFF;
    if (!taken) taken = pcMouReset(ui.pc) == 0xFFFF;
  }
  if (taken) pcMouSetTextPointer(ui.pc, 0xFF00, 0x7700);
  ui.mou.present = taken ? 1 : 0;
}

void mouTake(Ui& ui, const PcMouState& s) {
  ui.mou.col = s.x / 8;
  ui.mou.row = s.y / 8;
  ui.mou.buttons = s.buttons & 7;
}

void mouPoll(Ui& ui) {
  if (!ui.mou.present) return;
  mouTake(ui, pcMouGetState(ui.pc));
}

void mouHide(Ui& ui) {
  if (ui.mou.present) pcMouHide(ui.pc);
}

void mouShow(Ui& ui) {
  if (ui.mou.present) pcMouShow(ui.pc);
}

void mouReset(Ui& ui) {
  if (ui.mou.present) pcMouSoftReset(ui.pc);
}

void mouSetPtrChr(Ui& ui, int ch) {
  if (!ui.mou.present) return;
  ch &= 0xFF;
  if (ch == ui.mou.ptrChr) return;
  ui.mou.ptrChr = ch;
  pcMouSetTextPointer(ui.pc, ch == 0 ? 0xFFFF : 0xFF00, static_cast<uint16_t>(0x7700 | ch));
}

void mouSetLimits(Ui& ui, int left, int right, int top, int bottom) {
  if (!ui.mou.present) return;
  if (left == ui.mou.limLeft && right == ui.mou.limRight && top == ui.mou.limTop && bottom == ui.mou.limBottom) return;
  ui.mou.limLeft = left;
  ui.mou.limRight = right;
  ui.mou.limTop = top;
  ui.mou.limBottom = bottom;
  pcMouSetXLimits(ui.pc, left * 8, right * 8 + 7);
  pcMouSetYLimits(ui.pc, top * 8, bottom * 8 + 7);
}

void mouSetPos(Ui& ui, int col, int row) {
  if (ui.mou.present) pcMouSetPos(ui.pc, col * 8, row * 8);
}

void mouWaitRelease(Ui& ui) {
  if (!ui.mou.present) return;
  for (;;) {
    // A key ends the press: the terminal may have lost the release report.
    // (A key typed after the release stays behind it until it is taken.)
    if (kbdPeek(ui) != 0) return;
    mouPoll(ui);
    if (ui.mou.buttons == 0) return;
    pcWaitInput(ui.pc);  // sleeps until the mouse reports again
  }
}
