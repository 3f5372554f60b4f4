// The page window's view: what the page window's drawing, its pointer zones
// and the viewer's own pages ask of the rest of the viewer, on top of what
// the layers below ask (ui/pageview.h). The viewer implements it
// (pageview_viewer.h); the page window's operations take it by reference.
//
// Most members have the plain behaviour noted with them, which is what a
// page window without the rest of the viewer (a page without links, the
// kernel's own lines) does; an implementation overrides what it provides.
// The ones that need the page window itself (pageRedraw, pageWindow,
// pageLineCells, pageValue, scrollOneLine) have their plain form in
// PlainPageView.
#pragma once

#include <cstdint>

#include "ui/pageview.h"
#include "ui/vid.h"

class PageWindowView : public PageView {
 public:
  // ---- the page window's drawing -----------------------------------------

  // Draws the button bar. Plain: the row stays in the window colour.
  virtual void pageDrawButtons() {}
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

  // ---- the viewer's own steps ----------------------------------------------

  // Shows the current picture page as an announcement: no title; without
  // the continue line when timed. Plain: picture announcements show nothing.
  virtual void announcePicture(bool timed);
  // Drops the history entry pushed for the page just shown (the history
  // pop). Plain: nothing.
  virtual void historyDrop() {}
};
