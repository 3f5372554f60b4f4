// The plain behaviour of the page view: what the page window does when
// nothing of the viewer provides more.
#include "ui/pageview.h"

#include "kernel/db.h"
#include "kernel/kernel_default.h"

bool PageView::pageZoom(int, VidRect, VidRect, uint8_t) { return false; }

int PageView::pageLineCells(int n, int& width, uint16_t* cells, const uint8_t* colours) {
  return dbGetLineCells(kernelDefault(), n, &width, cells, colours);
}

int PageView::pageValue(char* out, const char* key, int room) {
  return dbGetPageValue(kernelDefault(), out, key, static_cast<size_t>(room));
}

int PageView::linkVisible(int) { return 0; }

VidRect PageView::linkRect(int) { return VidRect{}; }

void PageView::drawLinkCursor(int, int) {}

void PageView::linkTaken(int) {}

void PageView::announcePicture(bool) {}
