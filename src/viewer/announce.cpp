// The announcement page: the page's lines alone on the cleared screen.
#include "viewer/announce.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "config/settings.h"
#include "kernel/db.h"
#include "kernel/kernel_default.h"
#include "ui/kbd.h"
#include "ui/kbdkeys.h"
#include "ui/mou.h"
#include "ui/tmr.h"
#include "ui/ui_default.h"
#include "ui/win.h"
#include "viewer/cmd.h"
#include "viewer/layout.h"
#include "viewer/pageview_viewer.h"
#include "viewer/viewstate.h"

namespace {

constexpr char kContinue[] = " Press any key to continue... ";
constexpr int kTimedMs = 1500;

// The page's lines centred on the cleared screen, with the continue line on
// the last row when asked for.
void drawAnnouncement(const PageInfo& info, bool continueLine) {
  const int rows = vidRows(uiDefault()), cols = vidCols(uiDefault());
  const int lines = std::min<int>(info.lineCount, rows);
  const int first = (rows - lines) / 2;
  winApplyColors(uiDefault(), nullptr, 0);
  vidClearScreen(uiDefault(), winColor(uiDefault(), clrText));
  const auto colours = winLineColors(uiDefault());
  std::vector<uint16_t> cells(static_cast<size_t>(std::max(cols, 133)) + 1);
  for (int i = 0; i < lines; ++i) {
    int width = cols;
    if (dbGetLineCells(kernelDefault(), i, &width, cells.data(), colours.data()) != dbOk) break;
    vidPutCells(uiDefault(), first + i, 0, std::clamp(width, 0, cols), cells.data());
  }
  if (continueLine) {
    const int len = static_cast<int>(std::strlen(kContinue));
    vidPutStr(uiDefault(), kContinue, rows - 1, std::max((cols - len) / 2, 0), winColor(uiDefault(), clrLink));
  }
}

}  // namespace

void announcePage(bool timed) {
  PageInfo info{};
  if (dbGetPageInfo(kernelDefault(), &info) != dbOk) {
    pageLayout();
    return;
  }
  if (info.flags & dbPagePicture) {
    viewPageView().announcePicture(timed);
    viewPageView().historyDrop();
    if (kbdWaiting(uiDefault())) kbdRead(uiDefault());
    pageLayout();
    return;
  }

  if (timed) {
    drawAnnouncement(info, false);
    tmrDelay(uiDefault(), kTimedMs);
    if (kbdWaiting(uiDefault())) kbdRead(uiDefault());
  } else {
    // A press still held (the one that led here) is not the answer. A
    // resize is no answer either: the page is drawn again at the new size.
    if (mouButtons(uiDefault()) != 0) mouWaitRelease(uiDefault());
    for (;;) {
      drawAnnouncement(info, true);
      if (kbdWaitKeyOrClick(uiDefault()) != keyResize) break;
      viewTakeResize();
    }
  }
  pageLayout();
}
