// Scrolling the page text by one line.
#pragma once

struct Session;

// dir 1 shows one line earlier, -1 one line later: the text area moves by a
// line and the one line that came into view is drawn. Nothing when the page
// is not scrollable or the top line is already at that end.
void scrollOneLine(Session& s, int dir);

// The page drawn again after the top line changed: the text area cleared,
// then the layout, title line, fill, lines and scroll bar (winDrawPage).
void scrollRedraw(Session& s);
