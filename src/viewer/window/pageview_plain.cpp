// The page window's own plain steps of the page view.
#include "viewer/window/pageview_viewer.h"

#include "kernel/db.h"
#include "viewer/window/pagewin.h"
#include "viewer/loop/session.h"

void PlainPageView::pageRedraw() { winDrawFrame(s_, *this); }

VidRect PlainPageView::pageWindow() { return s_.winLayout.window; }

int PlainPageView::pageLineCells(int n, int& width, uint16_t* cells, const uint8_t* colours) {
  return dbGetLineCells(s_.kernel, n, &width, cells, colours);
}

int PlainPageView::pageValue(char* out, const char* key, int room) {
  return dbGetPageValue(s_.kernel, out, key, static_cast<size_t>(room));
}

// The plain one-line scroll: the top line moves by dir, the text area
// scrolls and the one line that comes free is drawn by the window's line
// renderer (all lines are redrawn, which gives the same cells).
void PlainPageView::scrollOneLine(int dir) {
  WinLayout& lay = s_.winLayout;
  if (s_.winPage.totalLines <= lay.visibleLines) return;
  if (dir == 1 && lay.topLine == 0) return;
  if (dir == -1 && lay.topLine >= lay.lastTopLine) return;
  lay.topLine = static_cast<uint16_t>(lay.topLine - dir);
  winScrollText(s_, dir);
  winDrawLines(s_, *this);
}
