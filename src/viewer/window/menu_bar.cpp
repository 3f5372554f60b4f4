// The menu bar on the page window's top row.
#include <algorithm>
#include <span>
#include <vector>

#include "text/str.h"
#include "ui/menu.h"
#include "ui/vid.h"
#include "viewer/window/pagewin.h"
#include "viewer/loop/session.h"

// Composes the bar in a blank row of cells, one shown title after another, then writes it to the
// screen in one go.
void menuDrawBar(Session& s, int sel) {
  if (winFlags(s.ui) & cfgFlagMenuBarHidden) return;
  const VidRect& bar = s.winLayout.menuBar;
  const int width = bar.right - bar.left + 1;
  if (width <= 0) return;
  std::vector<uint16_t> row(width, vidCell(' ', winColor(s.ui, clrMenuText)));
  const int selMenu = sel >= 0 ? menuNumberOf(sel) : -1;
  int pos = 1;
  for (const MenuItem& m : menuTable(s.ui)) {
    if (menuIdOf(m) == menuEndId) break;
    if (m.index != 0 || (m.flags & menuHidden)) continue;
    // The extra cell spaces the titles: after a 4-letter title at 1 the next starts at 6.
    const int field = static_cast<int>(strLength(m.text ? m.text : "")) + 1;
    // subspan needs a start inside the row; a title crossing the edge gets only the cells left.
    if (pos < width)
      menuRenderItem(s.ui, m, std::min(field, width - pos), m.menu == selMenu,
                     std::span<uint16_t>(row).subspan(pos));
    pos += field;
  }
  vidPutCells(s.ui, bar.top, bar.left, width, row.data());
  winDrawShortName(s);
}
