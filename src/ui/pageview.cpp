// The plain behaviour of the page view: what the page window does when
// nothing of the viewer provides more.
#include "ui/pageview.h"


bool PageView::pageZoom(int, VidRect, VidRect, uint8_t) { return false; }

int PageView::linkVisible(int) { return 0; }

VidRect PageView::linkRect(int) { return VidRect{}; }

void PageView::drawLinkCursor(int, int) {}

void PageView::linkTaken(int) {}

void PageView::announcePicture(bool) {}
