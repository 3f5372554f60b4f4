// The button bar on the page window's bottom row: the default buttons, the
// buttons a database defines in its settings ("_bA" to "_bT"), drawing the
// bar and finding the button of a key.
#pragma once

#include "ui/vid.h"
#include "viewer/loop/viewstate.h"

struct Session;

// Builds s.view.buttons for the open database: its button keys in
// letter order up to the first one missing, or the default bar when it has
// none. Reads the button-bar width from the layout (pageLayout first).
void btnBuild(Session& s);

// Puts the default bar into `table`.
void btnDefault(ViewButtons& table);

// Draws the button bar unless it is hidden (option bit 13).
void btnDraw(Session& s);

// The command of the first button whose key is `key` or whose hot
// character's Alt code is `key`; btnNone (outside the 16-bit command range)
// when no button answers.
inline constexpr int btnNone = 0x10000;
int btnLookup(Session& s, int key);

// Button i's rectangle on the bar (the label and the cell after it, cut at
// the bar's right end); an empty rectangle (left > right) for a button that
// is not on the bar or does not exist.
VidRect btnRect(Session& s, int i);
// Button i's key code, 0 when there is no such button.
int btnKey(Session& s, int i);
int btnCount(Session& s);
