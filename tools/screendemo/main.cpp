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

#include "dos/heap.h"
#include "platform/pc.h"
#include "ui/kbd.h"
#include "ui/kbdkeys.h"
#include "ui/mou.h"
#include "ui/ui.h"
#include "ui/vid.h"

namespace {

// Attribute of the large frame. The high four bits are the background and the low four the
// foreground, as draw builds them for the table.
constexpr int kFrame = 0x1F;
// Oldest key at the front. The main loop drops the front once there are more than ten.
std::deque<std::string> lastKeys;
int noBlink = 1;
int cursorOn = 0;

// Corners go first, then the edges from one cell inside them, so no edge overwrites a corner. The
// glyph codes are the double or single line set of code page 437.
void box(Ui& ui, int top, int left, int bottom, int right, int attr, bool twin) {
  const uint8_t tl = twin ? 0xC9 : 0xDA, tr = twin ? 0xBB : 0xBF, bl = twin ? 0xC8 : 0xC0,
                br = twin ? 0xBC : 0xD9, h = twin ? 0xCD : 0xC4, v = twin ? 0xBA : 0xB3;
  vidPutChar(ui, tl, top, left, attr);
  vidPutChar(ui, tr, top, right, attr);
  vidPutChar(ui, bl, bottom, left, attr);
  vidPutChar(ui, br, bottom, right, attr);
  vidFillRow(ui, top, left + 1, right - 1, vidCell(h, static_cast<uint8_t>(attr)));
  vidFillRow(ui, bottom, left + 1, right - 1, vidCell(h, static_cast<uint8_t>(attr)));
  vidFillCol(ui, left, top + 1, bottom - 1, vidCell(v, static_cast<uint8_t>(attr)));
  vidFillCol(ui, right, top + 1, bottom - 1, vidCell(v, static_cast<uint8_t>(attr)));
}

// Rewrites rows 19 to 22 only, so it can run on each mouse move without redrawing the boxes. Rows
// whose text varies are blanked first, or a shorter text would leave the end of a longer one
// behind.
void status(Ui& ui) {
  char line[96];
  std::snprintf(line, sizeof line, " %dx%d adapter %d  blink %s  cursor %s ", vidRows(ui), vidCols(ui),
                vidAdapter(ui), noBlink ? "off" : "on ", cursorOn ? "on " : "off");
  vidFillRow(ui, 19, 0, vidCols(ui) - 1, vidCell(' ', 0x07));
  vidPutStr(ui, line, 19, 1, 0x70);
  std::string keys = "Keys:";
  for (const std::string& k : lastKeys) keys += " " + k;
  vidFillRow(ui, 20, 0, vidCols(ui) - 1, vidCell(' ', 0x07));
  vidPutStr(ui, keys.substr(0, static_cast<size_t>(vidCols(ui) - 2)).c_str(), 20, 1, 0x0E);
  std::snprintf(line, sizeof line, "Mouse: col %d row %d buttons %d", mouCol(ui), mouRow(ui), mouButtons(ui));
  vidFillRow(ui, 21, 0, vidCols(ui) - 1, vidCell(' ', 0x07));
  vidPutStr(ui, line, 21, 1, 0x0B);
  vidPutStr(ui, "F2 blink  F3 cursor  F4 bell  F10 end", 22, 1, 0x08);
  if (cursorOn) {
    // Puts the cursor right behind the drawn keys, with the same cap as the text: "Keys: 65" has 8
    // characters from column 1, so the cursor goes to column 9. On 80 columns it stops at column
    // 79.
    vidSetCursor(ui, 20, static_cast<int>(std::min<size_t>(keys.size(), static_cast<size_t>(vidCols(ui) - 2))) + 1);
    vidShowCursor(ui, 0);
  } else {
    vidHideCursor(ui);
  }
}

void draw(Ui& ui) {
  vidClearScreen(ui, 0x07);
  vidPutStr(ui, "TAMBO screen layer demo", 0, 1, 0x0F);
  box(ui, 1, 0, 18, 66, kFrame, true);
  for (int bg = 0; bg < 16; ++bg)
    for (int fg = 0; fg < 16; ++fg) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%X%X", bg, fg);
      int attr = bg << 4 | fg;
      // Four columns a value: foreground 15 covers columns 61 to 64, inside the right edge at 66.
      int row = 2 + bg, col = 1 + fg * 4;
      vidPutChar(ui, ' ', row, col, attr);
      vidPutStr(ui, hex, row, col + 1, attr);
      vidPutChar(ui, ' ', row, col + 3, attr);
    }
  if (vidCols(ui) >= 80) {
    box(ui, 1, 67, 18, 79, 0x1E, false);
    // Bytes 0-31, 127 and 128-255: 161 glyphs, 11 a row.
    for (int i = 0; i < 161; ++i) {
      // Skips 32 to 126: i = 31 gives 31, i = 32 gives 127, i = 33 gives 128 and i = 160 gives
      // 255.
      int ch = i < 32 ? i : i == 32 ? 127 : 128 + (i - 33);
      vidPutChar(ui, ch, 2 + i / 11, 68 + i % 11, 0x1F);
    }
  }
  vidShadow(ui, VidRect{20, 5, 40, 8}, 0x08);
  status(ui);
}

}  // namespace

int main() {
  // The demo's machine, working heap and toolkit.
  Pc pc;
  Heap heap;
  heapInitDefault(heap);
  Ui ui(pc, heap);
  if (pcStartTerminal(ui.pc, STDIN_FILENO, STDOUT_FILENO) != 0) {
    std::fprintf(stderr, "screendemo: standard input and output must be a terminal\n");
    return 1;
  }
  vidInit(ui);
  vidSetBlink(ui, noBlink);
  if (mouDetect(ui)) mouInit(ui);
  mouShow(ui);
  kbdSetResizeKey(ui, 1);
  draw(ui);
  int lastCol = -1, lastRow = -1, lastButtons = -1;
  for (;;) {
    mouPoll(ui);
    if (mouCol(ui) != lastCol || mouRow(ui) != lastRow || mouButtons(ui) != lastButtons) {
      lastCol = mouCol(ui);
      lastRow = mouRow(ui);
      lastButtons = mouButtons(ui);
      status(ui);
    }
    if (kbdPeek(ui) != 0) {
      int key = kbdRead(ui);
      if (key == keyF10) break;
      // A resize can show up as its own key or as a flag found beside an ordinary key. The
      // ordinary key is still carried out and listed below; the resize key is not.
      if (key == keyResize || vidTakeResize(ui)) {
        vidInit(ui);
        mouSetLimits(ui, 0, vidCols(ui) - 1, 0, vidRows(ui) - 1);
        draw(ui);
        if (key == keyResize) continue;
      }
      // Function keys come as negated scan codes: -60 is F2, -61 F3 and -62 F4.
      if (key == -60) {
        noBlink = !noBlink;
        vidSetBlink(ui, noBlink);
      } else if (key == -61) {
        cursorOn = !cursorOn;
      } else if (key == -62) {
        sndBeep(ui);
      }
      lastKeys.push_back(std::to_string(key));
      if (lastKeys.size() > 10) lastKeys.pop_front();
      status(ui);
      // Goes round again without waiting, so keys already queued are used up before pcWaitInput is
      // reached.
      continue;
    }
    pcWaitInput(ui.pc);
  }
  mouReset(ui);
  pcStop(ui.pc);
  return 0;
}
