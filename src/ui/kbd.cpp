// The keyboard as key codes: the character, or the negated scan code.
#include "ui/kbd.h"

#include "platform/pc.h"

int kbdRead() {
  uint16_t w = pcKeyRead();
  uint8_t ch = w & 0xFF, scan = w >> 8;
  if (ch == 0 || ch == 0xE0) return -scan;
  return ch;
}

int kbdPeek() {
  uint16_t w = 0;
  if (!pcKeyPeek(&w)) return 0;
  if (w == 0) return 3;  // Ctrl+Break: never 0 while a key waits
  if ((w & 0xFF) == 0) return -(w >> 8);
  return static_cast<int16_t>(w);
}

int kbdWaiting() { return pcKeyWaiting(); }

int kbdWaitKeyOrClick() {
  for (;;) {
    if (kbdWaiting()) return kbdRead();
    mouPoll();
    if (mouButtons() != 0) {
      mouWaitRelease();
      return 0;
    }
  }
}
