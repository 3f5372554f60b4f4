// The page viewer's shared state: one record that the command loop, the
// page window layout and drawing, the link cursor and the history read and
// write. Every viewer has one, in its session (viewer/session.h: s.view).
//
// The page window layout itself (window, text and bar rectangles, visible
// lines, text width, top line, last top line) is the page window's record
// s.winLayout (viewer/winlayout.h); the viewer fills it with pageLayout
// (viewer/layout.h) and keeps the top line there. The live settings record
// below is the one the toolkit draws with (winSetSettings).
//
// Fields are added to this record, never removed or renamed.
#pragma once

#include <cstdint>
#include <string>

#include "config/settings.h"
#include "features/history.h"
#include "kernel/db.h"
#include "ui/vid.h"
#include "viewer/loop/keymap.h"
#include "viewer/window/pagewindowview.h"
#include "viewer/window/winlayout.h"

// ---- button bar -------------------------------------------------------------

inline constexpr int viewMaxButtons = 20;
// The bar text: labels of at most 255 characters are appended while the text
// is shorter than the bar (at most 256 cells), each followed by a separator.
inline constexpr int viewBarTextRoom = 520;
inline constexpr uint8_t viewBarSeparator = 0xB3;  // '│'

// One button of the button bar. start, length and mark are columns within
// the bar text.
struct ViewButton {
  uint8_t start = 0;
  uint8_t length = 0;
  uint8_t hot = 0;       // hot character, 0 for none: Alt plus it presses the button
  uint8_t mark = 0;      // the one column drawn in the hot-key colour
  int16_t key = 0;       // key code that presses the button
  int16_t command = 0;   // command code the button issues
};

struct ViewButtons {
  int count = 0;
  ViewButton button[viewMaxButtons]{};
  int textLength = 0;                 // characters of text, without the NUL
  char text[viewBarTextRoom + 1]{};   // the labels joined by separators
  int width = -1;                     // the bar width the table was made for
};

// ---- history ----------------------------------------------------------------

// Transition kinds of a page change.
enum : int {
  viewKindPlain = 0,  // the text is cleared
  viewKindWipeLeft = 1,   // a wipe (pushed for browse previous)
  viewKindWipeRight = 2,  // a wipe (pushed for browse next)
  viewKindZoom = 3,   // zoom between the followed link and the text rectangle
  viewKindNone = 4,   // no effect
};

// ---- the record -------------------------------------------------------------

inline constexpr int viewTopicRoom = 63;

struct ViewState {
  // Between runs.
  bool initialised = false;
  int startPage = 0;        // the page shown first by the last run
  bool restore = false;     // page reached by going back: top line and
                            // cursor come from the newest history entry
  bool relayout = false;    // the page is built again for a new screen
                            // size: its text is cleared, without effect
  Settings live;            // the live settings record
  KeySet keySet = KeySet::page;  // the in-page loop's key set
  // The window as last set (menu, settings, start-up) and the screen it was
  // set for: every resize fits this one to the new screen, so that a window
  // squeezed by a small terminal comes back at its own size when the
  // terminal grows again (askedRows 0: none yet, the live window is taken
  // at the next resize). fitted is what the last resize made of it; a live
  // window that differs from it was set anew since.
  CfgWindow askedWindow{};
  int askedRows = 0;
  int askedCols = 0;
  CfgWindow fittedWindow{};
  char topicText[viewTopicRoom + 1] = "";
  std::string startText;    // a text file whose page the next run from -24
                            // shows first (its full name; empty: none)
  bool installing = false;  // start-up is installing the resident copy
                            // (announcements are timed)
  bool residentPresent = false;  // a resident copy exists, or this viewer is
                                 // one popped up: command pages never run
  bool delimitersGiven = false;  // /L: the look-up at the cursor's own
  std::string delimLeft;         // delimiter sets (ending a word to the
  std::string delimRight;        // left, to the right) instead of the defaults
  std::string failureDetail;  // after a failed viewerInit or run: one line
                              // saying what is wrong (empty when nothing to add)
  bool pasteFileSeen = false;  // the paste file was found once: View paste
                               // file stays enabled
  bool poppedUp = false;  // this viewer is a resident copy's pop-up: it
                          // never stops the process (Ctrl+Z)
  int landLine = -1;  // the next page shown comes up with this line of it
                      // on the window's second line (-1: at its top)
  std::string indexText;  // the reader keys' index look-up: its text and
  int indexNext = 0;      // which of its matches was shown last

  // The page being shown.
  int code = 0;             // the command code it was shown under
  PageInfo page{};          // the current page's information: pageLayout
                            // reads it again (dbGetPageInfo) and sets its
                            // scrollable bit (dbPageScrollable) from the layout
  int cursor = -1;          // link with the link cursor, -1 for none: the
                            // one place it is kept (the in-page loop, the
                            // pointer zones and the redraw move it here)

  // The newest history entry: a copy of the entry last pushed or popped
  // through viewPush / viewPop. Read by the page transition, the pop-up
  // placement and the restore of link and top line.
  HistRec newest{};

  // The button table of the open database (default bar until btnBuild).
  ViewButtons buttons{};

  // The page view the viewer draws, waits and opens files through
  // (viewPageView); viewerInit sets it to the viewer's own. Null: the plain
  // page view (no pointer zones, no picture announcements, no history pop).
  PageWindowView* view = nullptr;
};
