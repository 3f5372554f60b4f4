// The keyboard as key codes: the character, or the negated scan code.
#include "ui/kbd.h"

#include "platform/pc.h"
#include "platform/pc_default.h"
#include "ui/mou.h"

int kbdRead() {
  uint16_t w = pcKeyRead(pcDefault());
  uint8_t ch = w & 0xFF, scan = w >> 8;
  // E0h with scan code 0 is the typed character 224, not a grey key.
  if (ch == 0 || (ch == 0xE0 && scan != 0)) return -scan;
  return ch;
}

int kbdPeek() {
  uint16_t w = 0;
  if (!pcKeyPeek(pcDefault(), &w)) return 0;
  if (w == 0) return 3;  // Ctrl+Break: never 0 while a key waits
  if ((w & 0xFF) == 0) return -(w >> 8);
  return w;
}

int kbdWaiting() { return pcKeyWaiting(pcDefault()); }

int kbdWaitKeyOrClick() {
  if (!mouPresent()) return kbdRead();
  for (;;) {
    if (kbdWaiting()) return kbdRead();
    mouPoll();
    if (mouButtons() != 0) {
      mouWaitRelease();
      return 0;
    }
    pcWaitInput(pcDefault());  // sleeps until the next key or mouse event
  }
}

void kbdSetResizeKey(int on) { pcSetResizeKey(pcDefault(), on); }
