// The page transition: the text area cleared at once, wiped column by column,
// or an outline zooming from one rectangle to another.
#pragma once

#include <cstdint>

#include "ui/vid.h"

struct Session;

// kind 0: the text rectangle is cleared. 1: its columns are blanked left to
// right, 2: right to left, one column a step. 3: an outline moves from
// `from` to `to` (both cut to the clip rectangle) one cell a step, then the
// wider of the two is cleared. Blank cells are spaces in `colour`. Other
// kinds do nothing.
void zoomEffect(Session& s, int kind, VidRect from, VidRect to, uint8_t colour);

// The pause after one step in milliseconds: 0 with CGA snow control on,
// otherwise 0, 1, 3 or 4 by the timing calibration.
int zoomStepDelay(Session& s);
