// The command loop and the in-page loop: a command code becomes a page, the
// page is shown, and the user's action on it becomes the next code.
#pragma once

#include <vector>

#include "config/settings.h"
#include "ui/vid.h"

struct Session;

// Runs codes until one ends the loop: 0 after the leave command, 5 when not
// even the home page can be loaded. After a command page whose commands did
// not run, a command page is never asked about again before a page is
// shown: the page of -14 when it is not one, else the home page with a
// beep, else the page the user came from along the history (leaving the
// viewer from its start).
int cmdLoop(Session& s, int code);

// True for the codes that are commands rather than page or topic codes:
// those of the command table (viewer/cmd_table.h).
bool cmdIsCommand(int code);

// True for the commands whose features this viewer does not have (their
// table entries have no handler); they show the "Unimplemented Feature" box
// and go back to the page they came from.
bool cmdIsUnimplemented(int code);

// Maps code through the topic map and loads the page (the kernel's code).
int cmdLoadCode(Session& s, int code);

// Shows the loaded page under code and runs the in-page loop on it; returns
// the next code.
int showPage(Session& s, int code);

// The in-page loop of the page shown under code; returns the next code.
int pageKeyLoop(Session& s, int code);

// The next / previous page that is not an announcement, command or pop-up
// page; with a beep, the current page when there is none. The page found
// stays loaded.
int browseNext(Session& s);
int browsePrev(Session& s);

// The history through the viewer: push and pop keep s.view.newest in
// step with the history's newest entry.
void viewPush(Session& s, int code, int link, int topLine, int kind, const VidRect* rect = nullptr);
// Pops; returns the code of the entry that is now the newest.
int viewPop(Session& s);

// The top line a restored page starts at: the newest entry's, cut to the
// page's last top line and to at least 0.
int viewRestoredTopLine(Session& s);

// The smallest page window that is drawn. The viewer does not start with
// fewer rows; when the terminal is made smaller than this later, the screen
// shows only a short line until it is large enough again.
inline constexpr int viewMinRows = 8;
inline constexpr int viewMinCols = 24;

// Picks up a change of the screen's size: the window follows the screen (a
// window that covered the old screen covers the new one) and is laid out
// again; nothing is drawn (but a window that moved leaves the screen
// cleared). True when the size had changed.
bool viewTakeResize(Session& s);

// The live window was set anew (a Window Size item, the settings of a
// database just opened): the next resize fits this one, not the window set
// before.
void viewWindowChosen(Session& s);

// True when the page window has at least viewMinRows rows and viewMinCols
// columns, so that the page can be drawn in it.
bool viewWindowFits(Session& s);

// Draws the page window (frame and page) again and keeps the link cursor on
// a visible link (s.view.cursor).
void viewRedraw(Session& s);

// viewTakeResize, then viewRedraw when the window is large enough. True when
// the size had changed.
bool viewCheckResize(Session& s);

// While the window is too small: the cleared screen with "Terminal too small"
// on its first row, until a resize makes the window large enough (it is
// drawn again and the result is 0) or a key that leaves or goes back is
// pressed (F10, Esc, Backspace: that key is the result). Other keys and
// clicks are ignored.
int viewTooSmallWait(Session& s);

// The "Unimplemented Feature" box, when the window is large enough to show
// it (a window too small shows nothing but its short line).
void viewUnimplemented(Session& s);

// The followed link's rectangle grown by one cell on every side (kept on
// the screen), the origin of the zoom out of it.
VidRect viewGrowRect(Session& s, const VidRect& r);

// Where the links of the current page (an index page) point on their
// targets, in link order, from the page's value Lines: each "LINE" (a line
// of the target page) or "PAGES:LINE" (of the page that many after it, a
// later part of the same node). Empty without the value; a link past its
// end points at the target's top.
struct ViewIndexLine {
  int pages = 0;
  int line = 0;
};
std::vector<ViewIndexLine> viewIndexLines(Session& s);

// True when the link cursor follows the pointer moving over the text: the
// option is on (mouAutoTrackLinks) and the page reads with the viewer's own
// keys (the reader keys leave the pointer to the terminal's selection).
bool viewTracksLinks(Session& s);

// Hands the button bar's rectangles and keys to the pointer zones.
void viewSetZoneButtons(Session& s);

// Looks text up in the index of the open database: the target of the first
// index entry that begins with it, or -13. With zoom a history entry for the
// index page with that entry is pushed, so that the page change zooms out of
// it.
int viewTopicLookup(Session& s, const char* text, bool zoom);

// Fits a window to a screen of rows x cols that used to be oldRows x oldCols.
void viewFitWindow(CfgWindow& w, int oldRows, int oldCols, int rows, int cols);
