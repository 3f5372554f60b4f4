// One-line scrolling of the page window's text.
#include "viewer/scroll.h"

#include <algorithm>
#include <vector>

#include "kernel/db.h"
#include "kernel/kernel_default.h"
#include "ui/ui_default.h"
#include "viewer/layout.h"
#include "viewer/pageview_viewer.h"
#include "viewer/pagewin.h"

// Moves the page one line without a full redraw: scrollOneLine shifts the text already on screen,
// then fetches and paints just the row at the edge. A dir of 1 goes towards the top, -1 towards
// the end. scrollRedraw clears and draws the whole page instead.
void scrollOneLine(int dir) {
  WinLayout& lay = winLayout();
  if (!pageScrollable()) return;
  if (dir == 1 && lay.topLine == 0) return;
  if (dir == -1 && lay.topLine >= lay.lastTopLine) return;
  if (dir != 1 && dir != -1) return;
  lay.topLine = static_cast<uint16_t>(lay.topLine - dir);
  winScrollText(dir);
  // topLine has already moved here: going from 10 to 11 with 20 visible lines, the line to fetch
  // is 30.
  const int line = dir == 1 ? lay.topLine : lay.topLine + lay.visibleLines - 1;
  const int row = dir == 1 ? lay.textTop : lay.text.bottom;
  std::vector<uint16_t> cells(static_cast<size_t>(std::max<int>(lay.textWidth, 133)) + 1);
  int width = lay.textWidth;
  if (dbGetLineCells(kernelDefault(), line, &width, cells.data(), winLineColors(uiDefault()).data()) != dbOk) return;
  vidPutCells(uiDefault(), row, lay.textLeft, std::clamp<int>(width, 0, lay.textWidth), cells.data());
}

void scrollRedraw() {
  winClearText();
  winDrawPage(viewPageView());
}
