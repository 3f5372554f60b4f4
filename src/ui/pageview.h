// The page view: what the toolkit's colour change, the file opening and the
// page window with its pointer zones ask of the page viewer. The viewer
// implements it (viewer/pageview_viewer.h) and hands it in by reference to
// every operation that needs it; nothing below the viewer keeps one.
//
// Most members have the plain behaviour noted with them, which is what a
// page window without the rest of the viewer (a page without links, the
// kernel's own lines) does; an implementation overrides what it provides.
// The three that need the page window itself (pageRedraw, pageWindow,
// scrollOneLine) have their plain form in the viewer's PlainPageView.
#pragma once

#include <cstdint>

#include "config/settings.h"
#include "ui/vid.h"

class PageView {
 public:
  PageView() = default;
  PageView(const PageView&) = delete;
  PageView& operator=(const PageView&) = delete;
  virtual ~PageView() = default;

  // ---- the page window's drawing -----------------------------------------

  // Recomputes the page window layout (winLayout()). Plain: the layout is
  // used as it stands.
  virtual void pageLayout() {}
  // Draws the button bar. Plain: the row stays in the window colour.
  virtual void pageDrawButtons() {}
  // Draws the whole page window again after its colours changed
  // (winApplyColors). PlainPageView: winDrawFrame through this view.
  virtual void pageRedraw() = 0;
  // Where the page window lies on the screen. PlainPageView: the layout's
  // window rectangle.
  virtual VidRect pageWindow() = 0;
  // The page transition between two rectangles (kind 0..3, window colour);
  // false when there is none. Plain: false (the text area is cleared).
  virtual bool pageZoom(int kind, VidRect from, VidRect to, uint8_t attr);
  // Line n of the current page as cells (character low byte, attribute
  // high byte) with the eight line colours; width holds the room on entry
  // and the line's length on return; non-zero result: no such line. The
  // viewer's: its database kernel's line renderer.
  virtual int pageLineCells(int n, int& width, uint16_t* cells, const uint8_t* colours) = 0;
  // A named value of the current page (0 when found). The viewer's: its
  // kernel's.
  virtual int pageValue(char* out, const char* key, int room) = 0;

  // ---- the links of the page, for the pointer zones -------------------------

  // 1 when link n is visible in the window. Plain: no link is visible.
  virtual int linkVisible(int n);
  // The lowest and highest numbered visible links, -1 for none. Plain: -1.
  virtual int linkFirstVisible() { return -1; }
  virtual int linkLastVisible() { return -1; }
  // Link n's screen rectangle (all zero when it cannot be read).
  virtual VidRect linkRect(int n);
  // Draws the link cursor on link n (on 1) or takes it off (on 0). Plain:
  // nothing.
  virtual void drawLinkCursor(int n, int on);
  // The pointer has put the cursor on link n (the viewer keeps its link
  // state in step). Plain: nothing.
  virtual void linkTaken(int n);
  // Scrolls the page by one line: dir 1 shows one line earlier, -1 one line
  // later; does nothing at either end or when the page is not scrollable.
  // It moves winLayout().topLine, which the zones read back. PlainPageView:
  // the top line moves, the text area scrolls and the lines are redrawn
  // through pageLineCells.
  virtual void scrollOneLine(int dir) = 0;
  // Rebuilds the page window's pointer zones from the layout; the viewer's
  // layout calls it last. Plain: nothing (no pointer zones).
  virtual void rebuildZones() {}

  // ---- the current file ----------------------------------------------------

  // The live settings record: its kernel memory block is where databases
  // are opened, its colours and flags receive the file's settings. Plain:
  // null, nothing can be opened (fileOpenEntry and databaseOpen give 4).
  virtual Settings* liveSettings() { return nullptr; }
  // Resets the viewer's per-file state after the bookmarks were reloaded:
  // the current page title emptied, the button bar and the database menu
  // built for the new file. Plain: nothing.
  virtual void fileChanged() {}

  // ---- the viewer's own steps ----------------------------------------------

  // Shows the current picture page as an announcement: no title; without
  // the continue line when timed. Plain: picture announcements show nothing.
  virtual void announcePicture(bool timed);
  // Drops the history entry pushed for the page just shown (the history
  // pop). Plain: nothing.
  virtual void historyDrop() {}
};
