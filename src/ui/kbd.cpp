// The keyboard as key codes: the character, or the negated scan code.
#include "ui/kbd.h"

#include "platform/pc.h"
#include "ui/mou.h"
#include "ui/ui.h"

int kbdRead(Ui& ui) {
  uint16_t w = pcKeyRead(ui.pc);
  uint8_t ch = w & 0xFF, scan = w >> 8;
  // E0h with scan code 0 is the typed character 224, not a grey key.
  if (ch == 0 || (ch == 0xE0 && scan != 0)) return -scan;
  return ch;
}

int kbdPeek(Ui& ui) {
  uint16_t w = 0;
  if (!pcKeyPeek(ui.pc, &w)) return 0;
  if (w == 0) return 3;  // Ctrl+Break: never 0 while a key waits
  if ((w & 0xFF) == 0) return -(w >> 8);
  return w;
}

int kbdWaiting(Ui& ui) { return pcKeyWaiting(ui.pc); }

int kbdCheckInput(Ui& ui) {
  PcMouState m;
  const int key = pcCheckInput(ui.pc, &m);
  if (!mouPresent(ui)) return key;
  mouTake(ui, m);
  return key || mouButtons(ui) != 0 ? 1 : 0;
}

int kbdWaitKeyOrClick(Ui& ui) {
  if (!mouPresent(ui)) return kbdRead(ui);
  for (;;) {
    if (kbdWaiting(ui)) return kbdRead(ui);
    mouPoll(ui);
    if (mouButtons(ui) != 0) {
      mouWaitRelease(ui);
      return 0;
    }
    pcWaitInput(ui.pc);  // sleeps until the next key or mouse event
  }
}

void kbdSetResizeKey(Ui& ui, int on) { pcSetResizeKey(ui.pc, on); }
