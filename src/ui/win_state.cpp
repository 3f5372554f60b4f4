// The state the toolkit's drawing works from: the live settings record (the
// active colour table and the option flags) and the line colours.
#include <cstring>

#include "ui/win.h"

namespace {

Settings& ownRecord() {
  static Settings own = [] {
    Settings s;
    std::memcpy(s.colors, cfgColorDefaults, kColorCount);
    return s;
  }();
  return own;
}

Settings* gLive = nullptr;
uint8_t gLineColors[8] = {};

void rebuildLineColors() {
  static constexpr int kEntries[8] = {clrText, clrLink, clrHigh1, clrHigh2,
                                      clrHigh3, clrHigh4, clrHigh5, clrHigh6};
  for (int i = 0; i < 8; ++i) gLineColors[i] = winSettings().colors[kEntries[i]];
}

}  // namespace

void winSetSettings(Settings* live) {
  gLive = live;
  rebuildLineColors();
}

Settings& winSettings() { return gLive ? *gLive : ownRecord(); }

std::span<const uint8_t, 8> winLineColors() { return std::span<const uint8_t, 8>(gLineColors); }

void winApplyColors(const uint8_t* set, PageView* redraw) {
  Settings& s = winSettings();
  if (set) std::memmove(s.colors, set, kColorCount);
  if (s.flags & cfgFlagNoBlink) colorsNoBlink(s.colors);
  rebuildLineColors();
  if (redraw) redraw->pageRedraw();  // the frame draws the menu bar, nothing selected
}
