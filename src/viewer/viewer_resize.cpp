// Following the terminal's size: the window is fitted to the new screen and
// the page window drawn again.
#include <algorithm>

#include "ui/vid.h"
#include "ui/win.h"
#include "viewer/cmd.h"
#include "viewer/layout.h"
#include "viewer/linkcursor.h"
#include "viewer/viewstate.h"

namespace {

std::uint8_t byteOf(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

}  // namespace

void viewFitWindow(CfgWindow& w, int oldRows, int oldCols, int rows, int cols) {
  // A window that spanned the old screen's width or height spans the new
  // one's; a smaller window keeps its size as far as the screen allows.
  const bool fullWidth = w.left == 0 && w.width >= oldCols;
  const bool fullHeight = w.top == 0 && w.height >= oldRows;
  int width = fullWidth ? cols : std::min<int>(w.width, cols);
  int height = fullHeight ? rows : std::min<int>(w.height, rows);
  const int left = std::clamp<int>(w.left, 0, std::max(cols - width, 0));
  const int top = std::clamp<int>(w.top, 0, std::max(rows - height, 0));
  w.left = byteOf(left);
  w.top = byteOf(top);
  w.width = byteOf(width);
  w.height = byteOf(height);
}

bool viewCheckResize() {
  const VidState before = vidState();
  if (!vidTakeResize()) return false;
  vidInit();
  ViewState& vs = viewState();
  viewFitWindow(vs.live.window, before.rows, before.cols, vidRows(), vidCols());
  pageLayout();
  winDrawFrame();
  winDrawPage();
  if (!linkVisible(vs.cursor)) {
    LinkRec rec{};
    vs.cursor = linkFirstVisible(&rec);
  }
  return true;
}
