// The plain behaviour of the page window's view: what the page window does
// when nothing of the viewer provides more.
#include "viewer/window/pagewindowview.h"

bool PageWindowView::pageZoom(int, VidRect, VidRect, uint8_t) { return false; }

int PageWindowView::linkVisible(int) { return 0; }

VidRect PageWindowView::linkRect(int) { return VidRect{}; }

void PageWindowView::drawLinkCursor(int, int) {}

void PageWindowView::linkTaken(int) {}

void PageWindowView::announcePicture(bool) {}
