// The page window's pointer zones: one table of 22 zones, fixed in number and
// order, built from the page window layout (viewer/winlayout.h) and the button
// rectangles the viewer hands in. It turns presses into the key codes the
// in-page loop receives and runs the scroll-bar, thumb and text drags itself.
//
// Codes the page window's input wait yields: Enter (13) a click on the link
// under the pointer, zoneCodeRight the right button anywhere,
// zoneCodeShortName a click on the database's short name, zoneCodeMenuBar a
// press on the menu bar, the key code of a clicked button of the button bar,
// and any key typed. The scroll-bar parts, the thumb and the text area act
// directly and yield nothing; a left click elsewhere yields zoneCodeNothing
// from zonePageDispatch, which the wait passes on (the in-page loop ignores
// it).
//
// The links of the page and the one-line scroll come from the page view
// (viewer/window/pagewindowview.h) passed in.
//
// Use:
//   zonePageSetButtons(s, buttons);             // after every button-table build
//   zoneBuild(s);                             // after every layout change or scroll
//   int key = zoneWaitInput(s, view, current);  // the in-page loop's input wait
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "ui/vid.h"
#include "ui/zone.h"
#include "viewer/window/pagewindowview.h"

struct Session;

// Zone indexes (1-based, as in the table) of the page window's table.
inline constexpr int zonePageLink = 1;        // the link under the pointer, code 13
inline constexpr int zonePageShortName = 2;   // the database's short name
inline constexpr int zonePageFirstButton = 3; // buttons of the button bar: 3 .. 14
inline constexpr int zonePageMaxButtons = 12;
inline constexpr int zonePageMenuBar = 15;
inline constexpr int zonePageUp = 16;         // up arrow, auto-repeat
inline constexpr int zonePageDown = 17;       // down arrow, auto-repeat
inline constexpr int zonePageThumb = 18;      // the thumb, dragged
inline constexpr int zonePageTrackUp = 19;    // track above the thumb, page up
inline constexpr int zonePageTrackDown = 20;  // track below the thumb, page down
inline constexpr int zonePageText = 21;       // the text area, dragged
inline constexpr int zonePageScreen = 22;     // the whole screen, zoneCodeNothing
inline constexpr int zonePageCount = 22;

// Codes of the page window's own zones (in the zone code range, ui/zone.h).
inline constexpr int zoneCodeNothing = zoneCodeOwnFirst;  // a left click that hit nothing useful
inline constexpr int zoneCodeShortName = zoneCodeOwnFirst - 1;

// Auto-repeat starts this many timer ticks after the press.
inline constexpr uint32_t zoneRepeatDelay = 6;

// One button of the button bar as the pointer zones see it: its rectangle on
// the screen (btnRect) and the key code a click stands for (btnKey).
struct ZoneButton {
  VidRect rect{};
  int16_t key = 0;
};

// The page window's zone state: the table, the buttons handed in and what
// zone 1 was built for. One per session (s.zonePage).
struct ZonePage {
  std::array<Zone, zonePageCount + 1> table{};
  std::vector<ZoneButton> buttons;
  bool built = false;
  // The top line at which zone 1 got its rectangle: once the page has
  // scrolled, that rectangle no longer shows the link.
  uint16_t linkTopLine = 0;
};

// The buttons of the button bar, at most zonePageMaxButtons are used. Kept
// until the next call; zoneBuild reads them.
void zonePageSetButtons(Session& s, std::span<const ZoneButton> buttons);

// Fills the page window's zone table from the layout, the current page's
// facts (winPage) and the buttons. Keeps zone 1 (the link under the pointer)
// as zoneTrackLink left it.
void zoneBuild(Session& s);

// The page window's table: the header (window rectangle, code 22) and the 22
// zones.
std::span<Zone> zonePageTable(Session& s);

// The page viewer's input wait: a waiting key always wins; the right button
// alone gives zoneCodeRight after its release; a left press goes to zonePageDispatch and
// a non-zero result is returned; drags and scrolls are done here and the wait
// goes on. With no button down the pointer tracks the link under it (unless
// link tracking is off). current is the link that has the cursor, updated.
// Without a mouse this is kbdRead. The links and the scroll are view's.
int zoneWaitInput(Session& s, PageWindowView& view, int& current);

// A press of `buttons` at (col, row) on the page window's table: returns the
// hit zone's code (zoneCodeRight for a right-button hit, zoneCodeMenuBar for
// the menu bar), or 0 when the press was a drag or scroll (done here) or hit
// nothing.
int zonePageDispatch(Session& s, PageWindowView& view, int buttons, int col, int row);

// The steps of the page window's zones, exposed for the viewer and tests.
// Every one of them follows the press until its buttons change or a key
// waits in the keyboard buffer (a terminal may lose a release report; the
// key ends the press as a release outside the zone would and stays in the
// buffer).
// Auto-repeat on zone (zonePageUp, zonePageDown, zonePageTrackUp or
// zonePageTrackDown): one step after zoneRepeatDelay ticks, then one step a
// turn while the same buttons stay down.
void zoneRepeat(Session& s, PageWindowView& view, int col, int row, int buttons, int zone);
// Drags the thumb until the buttons change; afterwards the page is drawn
// again (winDrawPage) and the zones rebuilt.
void zoneDragThumb(Session& s, PageWindowView& view, int col, int row, int buttons);
// Drags the text until the buttons change.
void zoneDragText(Session& s, PageWindowView& view, int col, int row, int buttons);
// Moves the link cursor to the link under the pointer at (col, row) and
// gives zone 1 its rectangle.
void zoneTrackLink(Session& s, PageWindowView& view, int col, int row, int& current);

// Forgets the buttons and the table, as at program start.
void zonePageResetModule(Session& s);
