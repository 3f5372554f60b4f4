// Building the colour table from the colours dialog's eleven roles.
#include "config/colorroles.h"

#include "config/settings.h"

namespace {

// Packs the background into the high four bits and the foreground into the low four; the masks
// stop larger values spilling over. pair(1, 14) gives 0x1e.
std::uint8_t pair(int bg, int fg) { return static_cast<std::uint8_t>((bg & 15) << 4 | (fg & 15)); }

}  // namespace

// Only clrText and clrMenuText supply the two shared backgrounds, so a different background in a
// link or highlight entry is not read. 0x1f in clrText gives background 1, text 15.
void cfgRolesFromColors(const std::uint8_t* colors, std::uint8_t* roles) {
  roles[roleBackground] = colors[clrText] >> 4;
  roles[roleText] = colors[clrText] & 15;
  roles[roleLinks] = colors[clrLink] & 15;
  roles[roleCursorFg] = colors[clrCursor] & 15;
  roles[roleCursorBg] = colors[clrCursor] >> 4;
  roles[roleMenuBg] = colors[clrMenuText] >> 4;
  roles[roleMenuText] = colors[clrMenuText] & 15;
  roles[roleMenuHot] = colors[clrMenuHot] & 15;
  roles[roleHigh1] = colors[clrHigh1] & 15;
  roles[roleHigh2] = colors[clrHigh2] & 15;
  roles[roleHigh3] = colors[clrHigh3] & 15;
}

void cfgColorsFromRoles(const std::uint8_t* roles, std::uint8_t* colors, bool monoAdapter) {
  const int b = roles[roleBackground] & 15;
  const int m = roles[roleMenuBg] & 15;
  const std::uint8_t text = pair(b, roles[roleText]);
  for (int e : {clrText, clrTitle, clrFrame, clrScrollBar, clrThumb}) colors[e] = text;
  colors[clrLink] = pair(b, roles[roleLinks]);
  colors[clrHigh1] = pair(b, roles[roleHigh1]);
  colors[clrHigh2] = pair(b, roles[roleHigh2]);
  colors[clrHigh3] = pair(b, roles[roleHigh3]);
  colors[clrCursor] = pair(roles[roleCursorBg], roles[roleCursorFg]);
  colors[clrBtnText] = colors[clrMenuText] = pair(m, roles[roleMenuText]);
  colors[clrBtnHot] = colors[clrMenuHot] = pair(m, roles[roleMenuHot]);
  // Separators take the window background as their foreground.
  colors[clrBtnSep] = colors[clrMenuSep] = pair(m, b);
  // Disabled items: dark grey, or light grey on a dark grey bar.
  colors[clrMenuDisabled] = monoAdapter ? colors[clrMenuText] : pair(m, m == 8 ? 7 : 8);
  // On a black or dark grey menu the selection is black on light grey; on others it is white on
  // black.
  colors[clrSelect] = (m == 0 || m == 8) ? 0x70 : 0x0F;
  for (int e = 22; e < kColorCount; ++e) colors[e] = 0;
}
