#include "viewer/window/pagewin.h"
// The page window layout: where the text, the scroll bar and the two bars of
// the viewer's window lie for the current settings, window and page.
#pragma once

struct Session;


// Recomputes the page window layout (s.winLayout) from the live settings'
// window and option flags and the current page, which it reads again into
// s.view.page (its scrollable bit set from the result). Then places the
// short name, sets the clip rectangle to the text rectangle, lets the mouse
// pointer move over the whole screen and rebuilds the pointer zones.
// Without a current page the layout is that of an empty page.
void pageLayout(Session& s);

// 1 when the current page has more lines than the window shows.
int pageScrollable(Session& s);
