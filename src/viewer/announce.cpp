// The announcement page: the page's lines alone on the cleared screen.
#include "viewer/announce.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "config/settings.h"
#include "kernel/db.h"
#include "ui/kbd.h"
#include "ui/win.h"
#include "viewer/layout.h"
#include "viewer/viewstate.h"

namespace {

constexpr char kContinue[] = " Press any key to continue... ";
constexpr int kTimedMs = 1500;

}  // namespace

void announcePage(bool timed) {
  ViewState& vs = viewState();
  PageInfo info{};
  if (dbGetPageInfo(&info) != dbOk) {
    pageLayout();
    return;
  }
  if (info.flags & dbPagePicture) {
    if (vs.announcePicture) vs.announcePicture(timed);
    if (vs.historyDrop) vs.historyDrop();
    if (kbdWaiting()) kbdRead();
    pageLayout();
    return;
  }

  const int rows = vidRows(), cols = vidCols();
  const int lines = std::min<int>(info.lineCount, rows);
  const int first = (rows - lines) / 2;
  winApplyColors(nullptr, 0);
  vidClearScreen(winColor(clrText));
  const auto colours = winLineColors();
  std::vector<uint16_t> cells(static_cast<size_t>(std::max(cols, 133)) + 1);
  for (int i = 0; i < lines; ++i) {
    int width = cols;
    if (dbGetLineCells(i, &width, cells.data(), colours.data()) != dbOk) break;
    vidPutCells(first + i, 0, std::clamp(width, 0, cols), cells.data());
  }

  if (timed) {
    tmrDelay(kTimedMs);
    if (kbdWaiting()) kbdRead();
  } else {
    const int len = static_cast<int>(std::strlen(kContinue));
    vidPutStr(kContinue, rows - 1, std::max((cols - len) / 2, 0), winColor(clrLink));
    kbdWaitKeyOrClick();
  }
  pageLayout();
}
