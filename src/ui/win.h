// The toolkit's drawing basics: the live settings record whose colour table
// and option flags every drawing obeys, the colour set in use, and the plain
// framed box that menus and dialogs use.
//
// The page window itself (its frame, text area and layout) is the viewer's
// (viewer/pagewin.h).
#pragma once

#include <cstdint>
#include <span>

#include "config/settings.h"
#include "ui/pageview.h"
#include "ui/vid.h"

struct Ui;

// The drawing state (Ui::win): the live settings record and the line colours.
struct WinModule {
  WinModule();  // the private record with the start-up and colour defaults
  Settings* live = nullptr;
  Settings own;
  uint8_t lineColors[8] = {};
};

// ---- the live settings and the colours in use -----------------------------

// Points the toolkit at the live settings record. Its colour table is the
// active colour table and its flag word the option flags the drawing obeys.
// Null puts back a private record (start-up defaults, colour defaults).
void winSetSettings(Ui& ui, Settings* live);
Settings& winSettings(Ui& ui);
inline uint16_t winFlags(Ui& ui) { return winSettings(ui).flags; }
// One entry of the active colour table (a CfgColorRole).
inline uint8_t winColor(Ui& ui, int entry) { return winSettings(ui).colors[entry]; }

// The eight attributes handed to the line renderer: colour table entries
// 0, 1, 3, 4, 5, 6, 7, 8 (plain text, hyperlink, highlights 1 to 6).
std::span<const uint8_t, 8> winLineColors(Ui& ui);

// Copies a colour set (kColorCount entries) into the active table; with
// option bit 15 runs the no-blink conversion on it; rebuilds the line
// colours; when a page view is given as redraw has it draw the frame and the
// menu bar again (PageView::pageRedraw).
void winApplyColors(Ui& ui, const uint8_t* set, PageView* redraw);

// ---- boxes ---------------------------------------------------------------

// A single-line framed box with spaces inside, all in attr.
void winBox(Ui& ui, VidRect rect, uint8_t attr);
// The box, then its shadow in shadowAttr.
void winBoxShadow(Ui& ui, VidRect rect, uint8_t attr, uint8_t shadowAttr);
