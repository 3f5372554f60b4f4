// A node or man page too large for one page is stored as parts that name
// each other (the page values PrevPart and NextPart, page numbers): the
// scrolling keys run on from the end of one part into the next and from the
// start of one into the end of the one before, so that the parts read as
// one page.
#pragma once

struct Session;

// The scrolling direction of a key that runs on past a part's end: 1 for
// Down and PgDn (and their keypad digits), -1 for Up and PgUp, 0 for any
// other key.
int partDirection(int key);

// Whether key scrolls by a page (PgDn, PgUp and their keypad digits).
bool partPageKey(int key);

// The part that continues the current page in direction dir, when the page
// has one and the window shows that end of it (the top line is the last top
// line for 1, the first line for -1): its page number, prepared to be shown
// at its top (1) or at its end (-1), with no transition and no history
// entry. -1 when there is none.
int partRunOn(Session& s, int dir);
