// The link cursor: which links are visible in the page window, moving the
// cursor between them with the keys, and drawing it.
#pragma once

#include "kernel/db.h"
#include "ui/vid.h"

struct Session;

// 1 when link n can be read, its line is shown and its column lies inside
// the text width.
int linkVisible(Session& s, int n);
// The lowest / highest-numbered visible link, or -1; out gets its record.
int linkFirstVisible(Session& s, LinkRec* out);
int linkLastVisible(Session& s, LinkRec* out);
// The first visible link after n / before n (searching down), or -1.
int linkNextVisible(Session& s, int n, LinkRec* out);
int linkPrevVisible(Session& s, int n, LinkRec* out);

// The link above / below n: the same column when the page's links stand in
// columns and that link is visible, else the nearest on the line above /
// below. -1 when there is none.
int linkUp(Session& s, int n, LinkRec* out);
int linkDown(Session& s, int n, LinkRec* out);

// The next link after n whose text begins with letter and whose column is
// inside the text width, wrapping round to the first link; -1 when none.
int linkByLetter(Session& s, int n, LinkRec* out, char letter);

// Link n's screen rectangle (right = left + length); all zero when the link
// cannot be read.
void linkRect(Session& s, int n, VidRect* out);

// on 1: the cursor bar over link n (one cell of padding each side unless
// the thin cursor option is set); on 0: the cells under the bar get their
// own look back. Nothing when link n is not visible.
void drawLinkCursor(Session& s, int n, int on);

// The cursor put on link n: when the link is not visible its line becomes
// the top line (at most the last top line) and the page is drawn again.
// Returns n, or -1 when it still cannot be shown.
int linkBringIntoView(Session& s, int n);

// One movement key on the page with the cursor on link n: the new cursor
// (-1 for none). Scrolls and redraws the page as the key asks; beeps on keys
// it does not know and on letters no link begins with.
int moveCursor(Session& s, int key, int n);
