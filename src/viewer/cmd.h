// The command loop and the in-page loop: a command code becomes a page, the
// page is shown, and the user's action on it becomes the next code.
#pragma once

#include "config/settings.h"
#include "ui/vid.h"

// Runs codes until one ends the loop: 0 after the leave command, 5 when not
// even the home page can be loaded.
int cmdLoop(int code);

// True for the codes that are commands rather than page or topic codes.
bool cmdIsCommand(int code);

// True for the commands whose features this viewer does not have; they show
// the "Unimplemented Feature" box and go back to the page they came from.
bool cmdIsUnimplemented(int code);

// Maps code through the topic map and loads the page (the kernel's code).
int cmdLoadCode(int code);

// Shows the loaded page under code and runs the in-page loop on it; returns
// the next code.
int showPage(int code);

// The in-page loop of the page shown under code; returns the next code.
int pageKeyLoop(int code);

// The next / previous page that is not an announcement, command or pop-up
// page; with a beep, the current page when there is none. The page found
// stays loaded.
int browseNext();
int browsePrev();

// The history through the viewer: push and pop keep viewState().newest in
// step with the history's newest entry.
void viewPush(int code, int link, int topLine, int kind, const VidRect* rect = nullptr);
// Pops; returns the code of the entry that is now the newest.
int viewPop();

// The top line a restored page starts at: the newest entry's, cut to the
// page's last top line and to at least 0.
int viewRestoredTopLine();

// Picks up a change of the screen's size: the window follows the screen (a
// window that covered the old screen covers the new one) and the page
// window is drawn again. True when the size had changed.
bool viewCheckResize();

// The followed link's rectangle grown by one cell on every side (kept on
// the screen), the origin of the zoom out of it.
VidRect viewGrowRect(const VidRect& r);

// Hands the button bar's rectangles and keys to the pointer zones.
void viewSetZoneButtons();

// Looks text up in the index of the open database: the target of the first
// index entry that begins with it, or -13. With zoom a history entry for the
// index page with that entry is pushed, so that the page change zooms out of
// it.
int viewTopicLookup(const char* text, bool zoom);

// Fits a window to a screen of rows x cols that used to be oldRows x oldCols.
void viewFitWindow(CfgWindow& w, int oldRows, int oldCols, int rows, int cols);
