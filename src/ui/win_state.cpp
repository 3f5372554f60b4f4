// The state the window drawing works from: the live settings record (the
// active colour table and the option flags), the line colours, the page
// window layout, the current page's facts, the short name and the hooks.
#include <cstring>
#include <utility>

#include "kernel/db.h"
#include "kernel/kernel_default.h"
#include "text/str.h"
#include "ui/win.h"
#include "ui/winstate.h"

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
WinLayout gLayout;
WinPage gPage;
WinHooks gHooks;
char gShortName[winShortNameRoom + 1] = "";
bool gShortIsFile = false;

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

void winApplyColors(const uint8_t* set, int redraw) {
  Settings& s = winSettings();
  if (set) std::memmove(s.colors, set, kColorCount);
  if (s.flags & cfgFlagNoBlink) colorsNoBlink(s.colors);
  rebuildLineColors();
  if (redraw) winDrawFrame();  // the frame draws the menu bar, nothing selected
}

WinLayout& winLayout() { return gLayout; }
WinPage& winPage() { return gPage; }

void winSetHooks(WinHooks hooks) { gHooks = std::move(hooks); }

void winSetShortName(const char* name, int isFileName) {
  strCopyMax(gShortName, name ? name : "", winShortNameRoom);
  gShortIsFile = isFileName != 0;
}

const char* winShortNameText() { return gShortName; }
bool winShortNameIsFile() { return gShortIsFile; }

void winRefreshLayout() {
  if (gHooks.layout) gHooks.layout();
}

void winDrawButtonBar() {
  if (gHooks.drawButtons) gHooks.drawButtons();
}

bool winZoom(int kind, VidRect from, VidRect to, uint8_t attr) {
  if (!gHooks.zoom) return false;
  gHooks.zoom(kind, from, to, attr);
  return true;
}

int winLineCells(int n, int& width, uint16_t* cells) {
  if (gHooks.lineCells) return gHooks.lineCells(n, width, cells, gLineColors);
  return dbGetLineCells(kernelDefault(), n, &width, cells, gLineColors);
}

int winPageValue(char* out, const char* key, int room) {
  if (gHooks.pageValue) return gHooks.pageValue(out, key, room);
  return dbGetPageValue(kernelDefault(), out, key, static_cast<size_t>(room));
}
