// Showing an announcement page on the cleared screen.
#pragma once

struct Session;

// The current page (page flag 0x04) over the whole screen, its lines
// centred vertically from column 0. Timed: shown for 1.5 seconds or until a
// key (which is read). Otherwise with " Press any key to continue... " on
// the last row until a key or a click; a screen resize is no answer, the
// page is drawn again at the new size (the window follows it too). A
// picture page goes to the picture display instead, after which the history
// entry pushed for it is dropped and a waiting key discarded. Recomputes the
// page window layout at the end.
void announcePage(Session& s, bool timed);
