// A line of text over the page window's button bar: the prompts of Copy
// text and the status line of Print topic.
#pragma once

struct Session;

// Writes text centred across the whole width of the button bar's row, in the
// prompt colour (colour entry 14); a text wider than the bar is cut at its
// right end. btnDraw puts the bar back.
void viewBarLine(Session& s, const char* text);
