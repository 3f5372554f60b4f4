// The announcement page: the page's lines alone on the cleared screen.
#include "viewer/pages/announce.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "config/settings.h"
#include "kernel/db.h"
#include "ui/kbd.h"
#include "ui/kbdkeys.h"
#include "ui/mou.h"
#include "ui/tmr.h"
#include "ui/win.h"
#include "viewer/loop/cmd.h"
#include "viewer/window/layout.h"
#include "viewer/window/pageview_viewer.h"
#include "viewer/loop/session.h"
#include "viewer/loop/viewstate.h"

namespace {

constexpr char kContinue[] = " Press any key to continue... ";
constexpr int kTimedMs = 1500;

// The page's lines centred on the cleared screen, with the continue line on
// the last row when asked for.
void drawAnnouncement(Session& s, const PageInfo& info, bool continueLine) {
  const int rows = vidRows(s.ui), cols = vidCols(s.ui);
  const int lines = std::min<int>(info.lineCount, rows);
  const int first = (rows - lines) / 2;
  winApplyColors(s.ui, nullptr, 0);
  vidClearScreen(s.ui, winColor(s.ui, clrText));
  const auto colours = winLineColors(s.ui);
  std::vector<uint16_t> cells(static_cast<size_t>(std::max(cols, 133)) + 1);
  for (int i = 0; i < lines; ++i) {
    int width = cols;
    if (dbGetLineCells(s.kernel, i, &width, cells.data(), colours.data()) != dbOk) break;
    vidPutCells(s.ui, first + i, 0, std::clamp(width, 0, cols), cells.data());
  }
  if (continueLine) {
    const int len = static_cast<int>(std::strlen(kContinue));
    vidPutStr(s.ui, kContinue, rows - 1, std::max((cols - len) / 2, 0), winColor(s.ui, clrLink));
  }
}

}  // namespace

void announcePage(Session& s, bool timed) {
  PageInfo info{};
  if (dbGetPageInfo(s.kernel, &info) != dbOk) {
    pageLayout(s);
    return;
  }
  if (info.flags & dbPagePicture) {
    viewPageView(s).announcePicture(timed);
    viewPageView(s).historyDrop();
    if (kbdWaiting(s.ui)) kbdRead(s.ui);
    pageLayout(s);
    return;
  }

  if (timed) {
    drawAnnouncement(s, info, false);
    tmrDelay(s.ui, kTimedMs);
    if (kbdWaiting(s.ui)) kbdRead(s.ui);
  } else {
    // A press still held (the one that led here) is not the answer. A
    // resize is no answer either: the page is drawn again at the new size.
    if (mouButtons(s.ui) != 0) mouWaitRelease(s.ui);
    for (;;) {
      drawAnnouncement(s, info, true);
      if (kbdWaitKeyOrClick(s.ui) != keyResize) break;
      viewTakeResize(s);
    }
  }
  pageLayout(s);
}
