// The plain behaviour of the page view: what the page window does when
// nothing above it provides more.
#include "ui/pageview.h"

#include "kernel/db.h"
#include "ui/win.h"
#include "ui/winlayout.h"

void PageView::pageRedraw() { winDrawFrame(*this); }

bool PageView::pageZoom(int, VidRect, VidRect, uint8_t) { return false; }

int PageView::pageLineCells(int n, int& width, uint16_t* cells, const uint8_t* colours) {
  return dbGetLineCells(n, &width, cells, colours);
}

int PageView::pageValue(char* out, const char* key, int room) {
  return dbGetPageValue(out, key, static_cast<size_t>(room));
}

int PageView::linkVisible(int) { return 0; }

VidRect PageView::linkRect(int) { return VidRect{}; }

void PageView::drawLinkCursor(int, int) {}

void PageView::linkTaken(int) {}

// The plain one-line scroll: the top line moves by dir, the text area
// scrolls and the one line that comes free is drawn by the window's line
// renderer (all lines are redrawn, which gives the same cells).
void PageView::scrollOneLine(int dir) {
  WinLayout& lay = winLayout();
  if (winPage().totalLines <= lay.visibleLines) return;
  if (dir == 1 && lay.topLine == 0) return;
  if (dir == -1 && lay.topLine >= lay.lastTopLine) return;
  lay.topLine = static_cast<uint16_t>(lay.topLine - dir);
  winScrollText(dir);
  winDrawLines(*this);
}

void PageView::announcePicture(bool) {}
