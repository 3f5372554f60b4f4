// screendemo: the screen, keyboard and mouse layer on the real terminal.
//
// Shows a box of all 16 x 16 attributes (each cell its own hex value), a box
// of code page 437 glyphs, and below them the last key codes read, the mouse
// position and buttons, and the screen size. F2 switches blink / bright
// backgrounds, F3 the typing cursor, F4 rings the bell, F10 ends.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include "platform/pc.h"
#include "platform/pc_default.h"
#include "ui/kbd.h"
#include "ui/kbdkeys.h"
#include "ui/mou.h"
#include "ui/ui_default.h"
#include "ui/vid.h"

namespace {

constexpr int kFrame = 0x1F;
std::deque<std::string> lastKeys;
int noBlink = 1;
int cursorOn = 0;

void box(int top, int left, int bottom, int right, int attr, bool twin) {
  const uint8_t tl = twin ? 0xC9 : 0xDA, tr = twin ? 0xBB : 0xBF, bl = twin ? 0xC8 : 0xC0,
                br = twin ? 0xBC : 0xD9, h = twin ? 0xCD : 0xC4, v = twin ? 0xBA : 0xB3;
  vidPutChar(uiDefault(), tl, top, left, attr);
  vidPutChar(uiDefault(), tr, top, right, attr);
  vidPutChar(uiDefault(), bl, bottom, left, attr);
  vidPutChar(uiDefault(), br, bottom, right, attr);
  vidFillRow(uiDefault(), top, left + 1, right - 1, vidCell(h, static_cast<uint8_t>(attr)));
  vidFillRow(uiDefault(), bottom, left + 1, right - 1, vidCell(h, static_cast<uint8_t>(attr)));
  vidFillCol(uiDefault(), left, top + 1, bottom - 1, vidCell(v, static_cast<uint8_t>(attr)));
  vidFillCol(uiDefault(), right, top + 1, bottom - 1, vidCell(v, static_cast<uint8_t>(attr)));
}

void status() {
  char line[96];
  std::snprintf(line, sizeof line, " %dx%d adapter %d  blink %s  cursor %s ", vidRows(uiDefault()), vidCols(uiDefault()),
                vidAdapter(uiDefault()), noBlink ? "off" : "on ", cursorOn ? "on " : "off");
  vidFillRow(uiDefault(), 19, 0, vidCols(uiDefault()) - 1, vidCell(' ', 0x07));
  vidPutStr(uiDefault(), line, 19, 1, 0x70);
  std::string keys = "Keys:";
  for (const std::string& k : lastKeys) keys += " " + k;
  vidFillRow(uiDefault(), 20, 0, vidCols(uiDefault()) - 1, vidCell(' ', 0x07));
  vidPutStr(uiDefault(), keys.substr(0, static_cast<size_t>(vidCols(uiDefault()) - 2)).c_str(), 20, 1, 0x0E);
  std::snprintf(line, sizeof line, "Mouse: col %d row %d buttons %d", mouCol(uiDefault()), mouRow(uiDefault()), mouButtons(uiDefault()));
  vidFillRow(uiDefault(), 21, 0, vidCols(uiDefault()) - 1, vidCell(' ', 0x07));
  vidPutStr(uiDefault(), line, 21, 1, 0x0B);
  vidPutStr(uiDefault(), "F2 blink  F3 cursor  F4 bell  F10 end", 22, 1, 0x08);
  if (cursorOn) {
    vidSetCursor(uiDefault(), 20, static_cast<int>(std::min<size_t>(keys.size(), static_cast<size_t>(vidCols(uiDefault()) - 2))) + 1);
    vidShowCursor(uiDefault(), 0);
  } else {
    vidHideCursor(uiDefault());
  }
}

void draw() {
  vidClearScreen(uiDefault(), 0x07);
  vidPutStr(uiDefault(), "TAMBO screen layer demo", 0, 1, 0x0F);
  box(1, 0, 18, 66, kFrame, true);
  for (int bg = 0; bg < 16; ++bg)
    for (int fg = 0; fg < 16; ++fg) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%X%X", bg, fg);
      int attr = bg << 4 | fg;
      int row = 2 + bg, col = 1 + fg * 4;
      vidPutChar(uiDefault(), ' ', row, col, attr);
      vidPutStr(uiDefault(), hex, row, col + 1, attr);
      vidPutChar(uiDefault(), ' ', row, col + 3, attr);
    }
  if (vidCols(uiDefault()) >= 80) {
    box(1, 67, 18, 79, 0x1E, false);
    // Bytes 0-31, 127 and 128-255: 161 glyphs, 11 a row.
    for (int i = 0; i < 161; ++i) {
      int ch = i < 32 ? i : i == 32 ? 127 : 128 + (i - 33);
      vidPutChar(uiDefault(), ch, 2 + i / 11, 68 + i % 11, 0x1F);
    }
  }
  vidShadow(uiDefault(), VidRect{20, 5, 40, 8}, 0x08);
  status();
}

}  // namespace

int main() {
  if (pcStartTerminal(pcDefault(), STDIN_FILENO, STDOUT_FILENO) != 0) {
    std::fprintf(stderr, "screendemo: standard input and output must be a terminal\n");
    return 1;
  }
  vidInit(uiDefault());
  vidSetBlink(uiDefault(), noBlink);
  if (mouDetect(uiDefault())) mouInit(uiDefault());
  mouShow(uiDefault());
  kbdSetResizeKey(uiDefault(), 1);
  draw();
  int lastCol = -1, lastRow = -1, lastButtons = -1;
  for (;;) {
    mouPoll(uiDefault());
    if (mouCol(uiDefault()) != lastCol || mouRow(uiDefault()) != lastRow || mouButtons(uiDefault()) != lastButtons) {
      lastCol = mouCol(uiDefault());
      lastRow = mouRow(uiDefault());
      lastButtons = mouButtons(uiDefault());
      status();
    }
    if (kbdPeek(uiDefault()) != 0) {
      int key = kbdRead(uiDefault());
      if (key == keyF10) break;
      if (key == keyResize || vidTakeResize(uiDefault())) {
        vidInit(uiDefault());
        mouSetLimits(uiDefault(), 0, vidCols(uiDefault()) - 1, 0, vidRows(uiDefault()) - 1);
        draw();
        if (key == keyResize) continue;
      }
      if (key == -60) {
        noBlink = !noBlink;
        vidSetBlink(uiDefault(), noBlink);
      } else if (key == -61) {
        cursorOn = !cursorOn;
      } else if (key == -62) {
        sndBeep(uiDefault());
      }
      lastKeys.push_back(std::to_string(key));
      if (lastKeys.size() > 10) lastKeys.pop_front();
      status();
      continue;
    }
    pcWaitInput(pcDefault());
  }
  mouReset(uiDefault());
  pcStop(pcDefault());
  return 0;
}
