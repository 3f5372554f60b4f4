// Showing a pop-up page as a box next to the link that opened it.
#pragma once

#include "ui/vid.h"

struct Session;

// Where the pop-up box of a page goes: the box is w + 3 columns by
// lines + 2 rows; origin is the followed link's rectangle grown by one cell
// (an all-zero origin: row 3, half the screen width). Fills the box's left
// column and top row.
void popupPlace(Session& s, const VidRect& origin, int w, int lines, int* x, int* y);

// The first half of popupPage: marks the link and opens the box with the
// page's lines. 0 when the current page is not a pop-up page, 1 when the box
// is open (close it with dlgClose), 2 when there was no memory for it.
int popupOpen(Session& s);

// When the current page is a pop-up page (page flag 0x80): marks the link
// of the newest history entry in the link-cursor colour, shows the page in a
// box beside it, waits for a key or a click (a screen resize is no answer),
// closes the box and returns 1. Otherwise 0.
int popupPage(Session& s);
