// A page view for tests: each step that is given runs the test's function,
// every other step keeps the plain page view's behaviour (PlainPageView).
#pragma once

#include <cstdint>
#include <functional>

#include "viewer/window/pageview_viewer.h"
#include "viewer/window/pagewindowview.h"

// Lets a test replace single steps of a page view by assigning the matching std::function, which
// is looked up at each call and so can be set or swapped at any time. A function that is set runs
// instead of the plain step, not in addition to it. When it is empty, redraw, line cells, values
// and one-line scrolling go to PlainPageView, while the other steps do nothing or return a fixed
// answer. Calling an empty std::function throws, so every override that uses one tests it first.
// Whatever a function captures by reference must outlive its last call.
struct FakePageView : PlainPageView {
  using PlainPageView::PlainPageView;
  std::function<void()> layout;
  std::function<void()> drawButtons;
  std::function<void()> redraw;
  std::function<void(int kind, VidRect from, VidRect to, uint8_t attr)> zoom;
  // width is passed by reference, so the test's function can change the caller's value as well as
  // return a count.
  std::function<int(int n, int& width, uint16_t* cells, const uint8_t* colours)> lineCells;
  std::function<int(char* out, const char* key, int room)> value;
  std::function<int(int n)> linkVisibleFn;
  std::function<int()> linkFirstVisibleFn;
  std::function<int()> linkLastVisibleFn;
  std::function<VidRect(int n)> linkRectFn;
  std::function<void(int n, int on)> drawLinkCursorFn;
  std::function<void(int n)> linkTakenFn;
  std::function<void(int dir)> scrollOneLineFn;
  std::function<void()> rebuildZonesFn;
  // Borrowed, never freed here; stays null until a test sets it, and liveSettings then returns
  // null.
  Settings* live = nullptr;
  std::function<void()> fileChangedFn;
  std::function<void(bool timed)> announcePictureFn;
  std::function<void()> historyDropFn;

  void pageLayout() override {
    if (layout) layout();
  }
  void pageDrawButtons() override {
    if (drawButtons) drawButtons();
  }
  void pageRedraw() override {
    if (redraw)
      redraw();
    else
      PlainPageView::pageRedraw();
  }
  bool pageZoom(int kind, VidRect from, VidRect to, uint8_t attr) override {
    // False tells the caller that no zoom was run; a test's function always counts as having run
    // one.
    if (!zoom) return false;
    zoom(kind, from, to, attr);
    return true;
  }
  int pageLineCells(int n, int& width, uint16_t* cells, const uint8_t* colours) override {
    return lineCells ? lineCells(n, width, cells, colours)
                     : PlainPageView::pageLineCells(n, width, cells, colours);
  }
  int pageValue(char* out, const char* key, int room) override {
    return value ? value(out, key, room) : PlainPageView::pageValue(out, key, room);
  }
  int linkVisible(int n) override { return linkVisibleFn ? linkVisibleFn(n) : 0; }
  // -1 stands for no link, since 0 is the first link's number.
  int linkFirstVisible() override { return linkFirstVisibleFn ? linkFirstVisibleFn() : -1; }
  int linkLastVisible() override { return linkLastVisibleFn ? linkLastVisibleFn() : -1; }
  VidRect linkRect(int n) override { return linkRectFn ? linkRectFn(n) : VidRect{}; }
  void drawLinkCursor(int n, int on) override {
    if (drawLinkCursorFn) drawLinkCursorFn(n, on);
  }
  void linkTaken(int n) override {
    if (linkTakenFn) linkTakenFn(n);
  }
  void scrollOneLine(int dir) override {
    if (scrollOneLineFn)
      scrollOneLineFn(dir);
    else
      PlainPageView::scrollOneLine(dir);
  }
  void rebuildZones() override {
    if (rebuildZonesFn) rebuildZonesFn();
  }
  Settings* liveSettings() override { return live; }
  void fileChanged() override {
    if (fileChangedFn) fileChangedFn();
  }
  void announcePicture(bool timed) override {
    if (announcePictureFn) announcePictureFn(timed);
  }
  void historyDrop() override {
    if (historyDropFn) historyDropFn();
  }
};
