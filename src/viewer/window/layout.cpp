// Computing the page window layout from the settings and the current page.
#include "viewer/window/layout.h"

#include <algorithm>

#include "kernel/db.h"
#include "ui/kbd.h"
#include "ui/mou.h"
#include "ui/vid.h"
#include "viewer/window/buttons.h"
#include "viewer/window/pageview_viewer.h"
#include "viewer/loop/session.h"
#include "viewer/loop/viewstate.h"

namespace {

// Clamps before narrowing, so that a coordinate of -1 becomes 0 instead of wrapping to 255.
uint8_t cell(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

VidRect rect(int left, int top, int right, int bottom) {
  return VidRect{cell(left), cell(top), cell(right), cell(bottom)};
}

}  // namespace

void pageLayout(Session& s) {
  ViewState& vs = s.view;
  PageInfo info{};
  if (dbGetPageInfo(s.kernel, &info) != dbOk) {
    info = PageInfo{};
    info.title = "";
  }
  if (!info.title) info.title = "";

  const Settings& set = winSettings(s.ui);
  const uint16_t flags = set.flags;
  const bool menuHidden = flags & cfgFlagMenuBarHidden;
  const bool buttonsHidden = flags & cfgFlagBtnBarHidden;
  const bool thin = flags & cfgFlagThinScroll;

  // The window of the settings, kept on the screen: one placed partly off
  // it is moved onto it, keeping its size as far as the screen has room.
  const int cols = vidCols(s.ui), rows = vidRows(s.ui);
  // The size is settled before the position, whose limit depends on it: on 80 columns a window 60
  // wide placed at 30 moves to 20. The inner max calls keep each upper bound from falling below
  // its lower one, which std::clamp does not allow.
  const int wide = std::clamp<int>(set.window.width, 1, std::max(cols, 1));
  const int high = std::clamp<int>(set.window.height, 1, std::max(rows, 1));
  const int left = std::clamp<int>(set.window.left, 0, std::max(cols - wide, 0));
  const int top = std::clamp<int>(set.window.top, 0, std::max(rows - high, 0));
  const int right = left + wide - 1;
  const int bottom = top + high - 1;

  // One row goes to the frame and one more to each bar shown: a window on rows 0 to 24 with both
  // bars has text on rows 2 to 22, 21 lines.
  const int textTop = top + (menuHidden ? 1 : 2);
  const int textBottom = bottom - (buttonsHidden ? 1 : 2);
  const int visible = std::max(textBottom - textTop + 1, 0);
  const int lines = info.lineCount;
  const bool scrollable = lines > visible;
  const int textLeft = left + 1;
  // The normal scroll bar takes the last three columns, the thin one only the frame's own column.
  const int textRight = scrollable && !thin ? right - 3 : right - 1;
  const int width = std::max(textRight - textLeft + 1, 0);

  WinLayout& lay = s.winLayout;
  lay.window = rect(left, top, right, bottom);
  lay.text = rect(textLeft, textTop, textRight, textBottom);
  lay.visibleLines = static_cast<uint16_t>(visible);
  lay.textWidth = static_cast<uint16_t>(width);
  lay.textTop = static_cast<uint16_t>(textTop);
  lay.textLeft = static_cast<uint16_t>(textLeft);
  lay.lastTopLine = static_cast<uint16_t>(std::max(lines - visible, 0));
  // The top line survives from the previous layout and is only pulled back when it lies past the
  // new limit: 100 lines with 21 visible allow at most 79.
  lay.topLine = std::min(lay.topLine, lay.lastTopLine);
  lay.scrollBar = rect(scrollable && !thin ? right - 2 : right, menuHidden ? top : top + 1, right,
                       buttonsHidden ? bottom : bottom - 1);
  lay.menuBar = rect(left, top, right, top);
  lay.buttonBar = rect(left, bottom, right, bottom);

  if (scrollable)
    info.flags |= dbPageScrollable;
  else
    info.flags &= ~static_cast<uint32_t>(dbPageScrollable);
  vs.page = info;

  WinPage& wp = s.winPage;
  wp.totalLines = info.lineCount;
  wp.title = (info.flags & dbPageNoTitle) ? "" : info.title;
  wp.scrollable = scrollable;

  // Placing the short name draws on the window, the menu bar and the page title, so it follows
  // their assignment.
  winPlaceShortName(s, lay.shortName);
  vidSetClip(s.ui, lay.text);
  mouSetLimits(s.ui, 0, cols - 1, 0, rows - 1);
  viewPageView(s).rebuildZones();
}

// Compares stored values without reading the page again, so the answer is as current as the last
// pageLayout.
int pageScrollable(Session& s) {
  return s.winPage.totalLines > s.winLayout.visibleLines ? 1 : 0;
}
