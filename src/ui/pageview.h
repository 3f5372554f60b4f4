// The page view: what the toolkit's colour change and the file opening ask
// of the page viewer. The viewer implements it (its page window's view,
// viewer/window/pagewindowview.h, extends it) and hands it in by reference
// to every operation that needs it; nothing below the viewer keeps one.
//
// Members with a body have the plain behaviour noted with them, which is
// what a page window without the rest of the viewer does; an implementation
// overrides what it provides.
#pragma once

#include "config/settings.h"
#include "ui/vid.h"

class PageView {
 public:
  PageView() = default;
  PageView(const PageView&) = delete;
  PageView& operator=(const PageView&) = delete;
  virtual ~PageView() = default;

  // ---- the page window -----------------------------------------------------

  // Recomputes the page window layout. Plain: the layout is used as it
  // stands.
  virtual void pageLayout() {}
  // Draws the whole page window again after its colours changed
  // (winApplyColors).
  virtual void pageRedraw() = 0;
  // Where the page window lies on the screen.
  virtual VidRect pageWindow() = 0;

  // ---- the current file ----------------------------------------------------

  // The live settings record: its kernel memory block is where databases
  // are opened, its colours and flags receive the file's settings. Plain:
  // null, nothing can be opened (fileOpenEntry and databaseOpen give 4).
  virtual Settings* liveSettings() { return nullptr; }
  // Resets the viewer's per-file state after the bookmarks were reloaded:
  // the current page title emptied, the button bar and the database menu
  // built for the new file. Plain: nothing.
  virtual void fileChanged() {}
};
