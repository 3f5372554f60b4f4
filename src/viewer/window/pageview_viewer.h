// The viewer's page view: the page window, its pointer zones and the file
// opening reach the viewer's layout, button bar, transition, link cursor,
// one-line scroll and per-file reset through it.
#pragma once

#include "viewer/window/pagewindowview.h"

struct Session;

// The page window on its own: the frame redrawn as it stands, the window
// where the layout put it, the plain one-line scroll (the top line moves,
// the text area scrolls and the lines are redrawn through pageLineCells),
// the page's lines and values from the session's kernel. Everything else as
// PageWindowView has it. Draws on the session it is made for.
class PlainPageView : public PageWindowView {
 public:
  explicit PlainPageView(Session& s) : s_(s) {}
  void pageRedraw() override;
  VidRect pageWindow() override;
  int pageLineCells(int n, int& width, uint16_t* cells, const uint8_t* colours) override;
  int pageValue(char* out, const char* key, int room) override;
  void scrollOneLine(int dir) override;

 protected:
  Session& s_;
};

// The viewer's page view: every step reaches the session's viewer state.
class ViewerPageView : public PlainPageView {
 public:
  using PlainPageView::PlainPageView;
  void pageLayout() override;
  void pageDrawButtons() override;
  bool pageZoom(int kind, VidRect from, VidRect to, uint8_t attr) override;

  int linkVisible(int n) override;
  int linkFirstVisible() override;
  int linkLastVisible() override;
  VidRect linkRect(int n) override;
  void drawLinkCursor(int n, int on) override;
  void linkTaken(int n) override;
  void scrollOneLine(int dir) override;
  void rebuildZones() override;

  Settings* liveSettings() override;
  void fileChanged() override;

  void announcePicture(bool timed) override;
  void historyDrop() override;
};

// The session's viewer page view (s.viewerView).
ViewerPageView& viewerPageView(Session& s);

// The page view the viewer's code draws and waits through: s.view.view,
// or, while none is set (before viewerInit), the plain page view.
PageWindowView& viewPageView(Session& s);
