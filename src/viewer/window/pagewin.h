// The page window's frame and everything on it: the title line, the short
// name, the menu bar, the scroll bar and its thumb, the shadow; the page text
// in the text area, scrolling and clearing it, the page transition.
//
// Everything here reads the page window layout (viewer/winlayout.h) and the
// live settings record (colour table and option flags, ui/win.h). What the
// drawing asks of the rest of the viewer (the layout, the button bar, the
// transition, the page's lines and values) goes through the page view
// (viewer/window/pagewindowview.h) passed in.
#pragma once

#include <cstdint>

#include "ui/vid.h"
#include "ui/win.h"
#include "viewer/window/pagewindowview.h"
#include "viewer/window/winlayout.h"

struct Session;

// ---- the short name ------------------------------------------------------

inline constexpr int winShortNameRoom = 50;

// The database's short name (its ShortName value, at most 50 characters) or,
// when isFileName, its file name, which is cut with three dots when drawn.
void winSetShortName(Session& s, const char* name, int isFileName);

// Computes the short-name rectangle on the window's top row (right end of
// the menu bar; in the top frame line right of the title when the menu bar
// is hidden).
void winPlaceShortName(Session& s, VidRect& rect);

// Draws the short name at the layout's short-name rectangle.
void winDrawShortName(Session& s);

// ---- the menu bar --------------------------------------------------------

// Draws the menu bar on the menu-bar rectangle of the page window layout with
// the title of sel's menu selected (-1, or an id whose menu has no title:
// none), then the short name over its right end. Nothing while the menu bar
// is hidden (option bit 14).
void menuDrawBar(Session& s, int sel);

// ---- the frame -----------------------------------------------------------

// The whole page window without its text: clears it, draws the menu bar, the
// title line, the left and bottom frame, the scroll bar, the button bar and
// the shadow; leaves the clip rectangle set to the text rectangle. The
// layout and the button bar come from view.
void winDrawFrame(Session& s, PageWindowView& view);

// The top frame line with the centred title between two tees, then the short
// name. A title longer than text width - 2 characters is cut with "...".
void winDrawTitle(Session& s);

// The right side of the frame: a plain line, or the scroll bar and its thumb.
// Sets s.winPage.scrollable.
void winDrawScrollBar(Session& s);

// The thumb's one-row rectangle for the current top line.
void winThumbRect(Session& s, VidRect& rect);

// The thumb, or the track under it, at (col, row); nothing when the page is
// not scrollable.
void winDrawThumb(Session& s, int col, int row);
void winEraseThumb(Session& s, int col, int row);

// ---- the text area -------------------------------------------------------

// Layout, title line, the page's Fill character, the text lines and the
// scroll bar (layout, Fill value and lines from view). Returns 1.
int winDrawPage(Session& s, PageWindowView& view);

// The visible lines into the text area, as view's line renderer gives them.
void winDrawLines(Session& s, PageWindowView& view);

// The character that marks a line going on past the text area's right edge
// (an arrow to the right).
inline constexpr uint8_t winWideMark = 0x1A;

// The cells of page line n as the text area shows it, into out (room for
// the text width): the line from the layout's left column on, at most the
// text width of it. A line whose text goes on past the right edge ends in
// the mark winWideMark in the last column where the database asks for the
// mark (its value MarkWideLines is on) or the page is scrolled sideways.
// The number of cells to draw; -1 when the page has no line n.
int winRowCells(Session& s, PageWindowView& view, int n, uint16_t* out);

// The widest line of the current page (trailing spaces left out), as the
// kernel expands it (at most 132 characters).
int winWidestLine(Session& s);

// Scrolls the page sideways by half the text width: dir 1 shows columns
// further right, -1 further left, up to where the widest line ends. false
// (and nothing changes) when the page is already at that side, or when its
// database does not ask for the marks and no line is wider than the window
// (a line hidden only under the scroll bar stays cut, as it always was).
bool winScrollSideways(Session& s, int dir);

// Moves the text area by one line: down when dir is 1, else up; the line
// that comes free is blank in the window colour. The caller draws it.
void winScrollText(Session& s, int dir);

// Blanks the text area in the window colour.
void winClearText(Session& s);

// The transition when a new page is shown: kind 0..4 (4: none), origin the
// rectangle it starts from (the followed link), restore non-zero when the
// page was reached by going back. The transition itself is view's.
void winPageEffect(Session& s, PageWindowView& view, int kind, VidRect origin, int restore);
