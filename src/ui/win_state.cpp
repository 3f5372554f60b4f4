// The state the toolkit's drawing works from: the live settings record (the
// active colour table and the option flags) and the line colours.
#include <cstring>

#include "platform/pc.h"
#include "ui/ui.h"
#include "ui/win.h"

namespace {

void rebuildLineColors(Ui& ui) {
  static constexpr int kEntries[8] = {clrText, clrLink, clrHigh1, clrHigh2,
                                      clrHigh3, clrHigh4, clrHigh5, clrHigh6};
  for (int i = 0; i < 8; ++i) ui.win.lineColors[i] = winSettings(ui).colors[kEntries[i]];
}

// Black and white shows in bold, underline and reverse on every terminal,
// as on a monochrome screen, never in the colours its table would give.
void applyMonoLook(Ui& ui) { pcSetMonoLook(ui.pc, (winSettings(ui).flags & cfgFlagBlackWhite) != 0); }

}  // namespace

WinModule::WinModule() { std::memcpy(own.colors, cfgColorDefaults, kColorCount); }

void winSetSettings(Ui& ui, Settings* live) {
  ui.win.live = live;
  rebuildLineColors(ui);
  applyMonoLook(ui);
}

Settings& winSettings(Ui& ui) { return ui.win.live ? *ui.win.live : ui.win.own; }

std::span<const uint8_t, 8> winLineColors(Ui& ui) { return std::span<const uint8_t, 8>(ui.win.lineColors); }

void winApplyColors(Ui& ui, const uint8_t* set, PageView* redraw) {
  Settings& s = winSettings(ui);
  if (set) std::memmove(s.colors, set, kColorCount);
  if (s.flags & cfgFlagNoBlink) colorsNoBlink(s.colors);
  rebuildLineColors(ui);
  applyMonoLook(ui);
  if (redraw) redraw->pageRedraw();  // the frame draws the menu bar, nothing selected
}
