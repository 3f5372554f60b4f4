// The screen layer in the graphics modes: BIOS text output and the planar
// video memory with its map mask and write mode.
#include "platform/pc.h"
#include "ui/ui.h"
#include "ui/vid.h"

void vidGfxPutChar(Ui& ui, int row, int col, int ch, int attr, int count) {
  pcSetCursorPos(ui.pc, static_cast<uint16_t>((row & 0xFF) << 8 | (col & 0xFF)));
  pcWriteCharAttr(ui.pc, ch & 0xFF, attr & 0xFF, count);
}

void vidGfxSetMapMask(Ui& ui, int mask) { pcGfxSetMapMask(ui.pc, mask); }
void vidGfxSetWriteMode(Ui& ui, int mode) { pcGfxSetWriteMode(ui.pc, mode); }

void vidGfxWrite(Ui& ui, uint16_t offset, std::span<const uint8_t> bytes) {
  pcGfxWrite(ui.pc, offset, bytes);
}

void vidGfxClear(Ui& ui) {
  const PcVideoInfo info = pcVideoInfo(ui.pc);
  pcScrollUp(ui.pc, 0, 0, 0, 0, info.rows - 1, info.cols - 1);
}
