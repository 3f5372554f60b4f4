// Following the terminal's size: the window is fitted to the new screen and
// the page window drawn again, or, on a screen too small for it, one short
// line instead.
#include <algorithm>
#include <string>

#include "text/str.h"
#include "ui/errbox.h"
#include "ui/kbd.h"
#include "ui/kbdkeys.h"
#include "ui/vid.h"
#include "viewer/loop/cmd.h"
#include "viewer/window/layout.h"
#include "viewer/window/linkcursor.h"
#include "viewer/window/pageview_viewer.h"
#include "viewer/window/pagewin.h"
#include "viewer/loop/session.h"
#include "viewer/loop/viewstate.h"

namespace {

constexpr char kTooSmall[] = "Terminal too small";
constexpr int kTooSmallColor = 0x07;  // light grey on black
constexpr int kBareColor = 0x07;      // the screen around a window that moved

}  // namespace

void viewFitWindow(CfgWindow& w, int oldRows, int oldCols, int rows, int cols) {
  // A window that spanned the old screen's width or height spans the new
  // one's; a smaller window keeps its size as far as the screen allows.
  // A window that stood on the old screen's last row (the bottom half)
  // stands on the new one's.
  const bool fullWidth = w.left == 0 && w.width >= oldCols;
  const bool fullHeight = w.top == 0 && w.height >= oldRows;
  const bool atBottom = !fullHeight && w.top + w.height >= oldRows;
  int width = fullWidth ? cols : std::min<int>(w.width, cols);
  int height = fullHeight ? rows : std::min<int>(w.height, rows);
  const int left = std::clamp<int>(w.left, 0, std::max(cols - width, 0));
  const int top = atBottom ? std::max(rows - height, 0) : std::clamp<int>(w.top, 0, std::max(rows - height, 0));
  w.left = numClampByte(left);
  w.top = numClampByte(top);
  w.width = numClampByte(width);
  w.height = numClampByte(height);
}

bool viewTakeResize(Session& s) {
  const VidState before = vidState(s.ui);
  if (!vidTakeResize(s.ui)) return false;
  vidInit(s.ui);
  ViewState& vs = s.view;
  CfgWindow& w = vs.live.window;
  const bool setAnew = vs.askedRows == 0 || w.top != vs.fittedWindow.top ||
                       w.left != vs.fittedWindow.left || w.height != vs.fittedWindow.height ||
                       w.width != vs.fittedWindow.width;
  if (setAnew) {
    vs.askedWindow = w;
    vs.askedRows = before.rows;
    vs.askedCols = before.cols;
  }
  const CfgWindow was = w;
  w = vs.askedWindow;
  viewFitWindow(w, vs.askedRows, vs.askedCols, vidRows(s.ui), vidCols(s.ui));
  vs.fittedWindow = w;
  // A window that moved leaves nothing of itself where it stood.
  if (w.top != was.top || w.left != was.left) vidClearScreen(s.ui, kBareColor);
  pageLayout(s);
  return true;
}

void viewWindowChosen(Session& s) { s.view.askedRows = 0; }

bool viewWindowFits(Session& s) {
  const VidRect& w = s.winLayout.window;
  return w.bottom - w.top + 1 >= viewMinRows && w.right - w.left + 1 >= viewMinCols;
}

void viewRedraw(Session& s) {
  ViewState& vs = s.view;
  pageLayout(s);
  winDrawFrame(s, viewPageView(s));
  winDrawPage(s, viewPageView(s));
  if (!linkVisible(s, vs.cursor)) {
    LinkRec rec{};
    vs.cursor = linkFirstVisible(s, &rec);
  }
}

bool viewCheckResize(Session& s) {
  if (!viewTakeResize(s)) return false;
  if (viewWindowFits(s)) viewRedraw(s);
  return true;
}

int viewTooSmallWait(Session& s) {
  for (;;) {
    viewTakeResize(s);
    if (viewWindowFits(s)) {
      viewRedraw(s);
      return 0;
    }
    // One short line on the cleared screen, cut to its width.
    std::string line(kTooSmall);
    line.resize(std::min<std::size_t>(line.size(), static_cast<std::size_t>(vidCols(s.ui))));
    vidClearScreen(s.ui, kTooSmallColor);
    vidPutStr(s.ui, line.c_str(), 0, 0, kTooSmallColor);
    const int key = kbdWaitKeyOrClick(s.ui);
    if (key == keyF10 || key == keyEsc || key == keyBackspace) return key;
  }
}

void viewUnimplemented(Session& s) {
  if (viewWindowFits(s)) unimplementedBox(s.ui);
}
