// The mouse driver calls, with the pointer in text cells (8 x 8 virtual
// pixels a cell).
#include "platform/pc.h"
#include "platform/pc_default.h"
#include "ui/kbd.h"
#include "ui/mou.h"

namespace {

struct MouModule {
  int present = 0;
  int col = 0;
  int row = 0;
  int buttons = 0;
  int ptrChr = 0;
  int limLeft = -1, limRight = -1, limTop = -1, limBottom = -1;
};

MouModule g;

}  // namespace

int mouPresent() { return g.present; }
void mouSetPresent(int present) { g.present = present ? 1 : 0; }
int mouCol() { return g.col; }
int mouRow() { return g.row; }
int mouButtons() { return g.buttons; }
int mouPtrChr() { return g.ptrChr; }
void mouResetModule() { g = MouModule{}; }

int mouDetect() {
  if (g.present) return 1;
  // A driver that is not installed is the zeroed vector of the PC.
  if (!pcMouInstalled(pcDefault())) return 0;
  return pcMouReset(pcDefault()) != 0 ? 1 : 0;
}

void mouInit() {
  bool taken = false;
  if (mouDetect()) {
    taken = pcMouSoftReset(pcDefault()) == 0xFFFF;
    if (!taken) taken = pcMouReset(pcDefault()) == 0xFFFF;
  }
  if (taken) pcMouSetTextPointer(pcDefault(), 0xFF00, 0x7700);
  g.present = taken ? 1 : 0;
}

void mouPoll() {
  if (!g.present) return;
  PcMouState s = pcMouGetState(pcDefault());
  g.col = s.x / 8;
  g.row = s.y / 8;
  g.buttons = s.buttons & 7;
}

void mouHide() {
  if (g.present) pcMouHide(pcDefault());
}

void mouShow() {
  if (g.present) pcMouShow(pcDefault());
}

void mouReset() {
  if (g.present) pcMouSoftReset(pcDefault());
}

void mouSetPtrChr(int ch) {
  if (!g.present) return;
  ch &= 0xFF;
  if (ch == g.ptrChr) return;
  g.ptrChr = ch;
  pcMouSetTextPointer(pcDefault(), ch == 0 ? 0xFFFF : 0xFF00, static_cast<uint16_t>(0x7700 | ch));
}

void mouSetLimits(int left, int right, int top, int bottom) {
  if (!g.present) return;
  if (left == g.limLeft && right == g.limRight && top == g.limTop && bottom == g.limBottom) return;
  g.limLeft = left;
  g.limRight = right;
  g.limTop = top;
  g.limBottom = bottom;
  pcMouSetXLimits(pcDefault(), left * 8, right * 8 + 7);
  pcMouSetYLimits(pcDefault(), top * 8, bottom * 8 + 7);
}

void mouSetPos(int col, int row) {
  if (g.present) pcMouSetPos(pcDefault(), col * 8, row * 8);
}

void mouWaitRelease() {
  if (!g.present) return;
  for (;;) {
    // A key ends the press: the terminal may have lost the release report.
    // (A key typed after the release stays behind it until it is taken.)
    if (kbdPeek() != 0) return;
    mouPoll();
    if (g.buttons == 0) return;
    pcWaitInput(pcDefault());  // sleeps until the mouse reports again
  }
}
