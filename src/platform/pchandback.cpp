// Handing the terminal to a foreground program and taking it back, and the
// terminal's clipboard (platform/pc.h).
#include "platform/machine.h"
#include "platform/pc.h"

void pcHandBack(Pc& pc) {
  PcMachine& m = pcMachine(pc);
  if (m.handedBack) return;
  m.handedBack = true;
  pcBackend(pc).handBack();
}

void pcTakeBack(Pc& pc) {
  PcMachine& m = pcMachine(pc);
  if (!m.handedBack) return;
  m.handedBack = false;
  pcBackend(pc).takeBack();
}

int pcHandedBack(Pc& pc) { return pcMachine(pc).handedBack ? 1 : 0; }

void pcHandBackCursor(Pc& pc, int row, int col) {
  if (!pcMachine(pc).handedBack || row < 0 || col < 0) return;
  pcBackend(pc).handBackCursor(row, col);
}

void pcSuspendProcess(Pc& pc) {
  if (pcMachine(pc).handedBack) return;
  pcBackend(pc).stop();
}

void pcClipboardWrite(Pc& pc, std::string_view text) { pcBackend(pc).clipboard(text); }
