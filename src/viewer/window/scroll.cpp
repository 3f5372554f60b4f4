// One-line scrolling of the page window's text.
#include "viewer/window/scroll.h"

#include <algorithm>
#include <vector>

#include "kernel/db.h"
#include "viewer/window/layout.h"
#include "viewer/window/pageview_viewer.h"
#include "viewer/window/pagewin.h"
#include "viewer/loop/session.h"

// Shifts the text on screen and draws just the freed line, without touching the scroll bar thumb;
// scrollRedraw repaints the page, scroll bar included.
void scrollOneLine(Session& s, int dir) {
  WinLayout& lay = s.winLayout;
  if (!pageScrollable(s)) return;
  if (dir == 1 && lay.topLine == 0) return;
  if (dir == -1 && lay.topLine >= lay.lastTopLine) return;
  if (dir != 1 && dir != -1) return;
  lay.topLine = static_cast<uint16_t>(lay.topLine - dir);
  winScrollText(s, dir);
  const int line = dir == 1 ? lay.topLine : lay.topLine + lay.visibleLines - 1;
  const int row = dir == 1 ? lay.textTop : lay.text.bottom;
  std::vector<uint16_t> cells(static_cast<size_t>(std::max<int>(lay.textWidth, 133)) + 1);
  const int width = winRowCells(s, viewPageView(s), line, cells.data());
  // No such line: the row stays blank from the scroll.
  if (width < 0) return;
  vidPutCells(s.ui, row, lay.textLeft, width, cells.data());
}

void scrollRedraw(Session& s) {
  winClearText(s);
  winDrawPage(s, viewPageView(s));
}
