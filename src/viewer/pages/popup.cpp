// The pop-up page: a box beside the followed link with the page's lines.
#include "viewer/pages/popup.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "config/settings.h"
#include "kernel/db.h"
#include "ui/dlg.h"
#include "ui/kbd.h"
#include "ui/win.h"
#include "viewer/loop/session.h"
#include "viewer/loop/viewstate.h"

namespace {

// Draws a pop-up page as a dialog box: popupPage calls popupOpen, waits for an answer and closes
// the box. popupOpen reads the lines before it opens anything, since the widest one helps set the
// width popupPlace needs. The newest history entry's rectangle steers both link marking and
// placement, so it has to be current before the call.
bool isEmpty(const VidRect& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

}  // namespace

void popupPlace(Session& s, const VidRect& origin, int w, int lines, int* x, int* y) {
  const int cols = vidCols(s.ui), rows = vidRows(s.ui);
  int left = origin.left, top = origin.top;
  if (isEmpty(origin)) {
    left = cols / 2;
    top = 3;
  }
  const int W = w + 3, H = lines + 2;
  // With 80 columns, w 30 and left 60, the sum 60 + 33 + 5 passes the edge and left becomes 42.
  if (left + W + 5 >= cols) left = cols - W - 5;
  // Above the link if the box fits, otherwise two rows below origin's top: 5 lines (H 7) give row
  // 3 for top 10, but row 6 for top 4.
  int t = top - H >= 0 ? top - H : top + 2;
  if (t + H > rows) t = 0;
  *x = std::max(left, 0);
  *y = t;
}

int popupOpen(Session& s) {
  PageInfo info{};
  if (dbGetPageInfo(s.kernel, &info) != dbOk || (info.flags & dbPagePopup) == 0) return 0;
  const VidRect origin = s.view.newest.rect;
  if (!isEmpty(origin)) {
    // The link inside the grown rectangle keeps the cursor colour while the
    // box is open.
    const int count = origin.right - origin.left - 2;
    vidSetAttrs(s.ui, origin.top + 1, origin.left + 1, count, winColor(s.ui, clrCursor));
  }

  const int cols = vidCols(s.ui);
  const int limit = std::max(cols - 7, 1);
  // A page longer than the screen shows as many lines as the box can hold.
  const int lines = std::min<int>(info.lineCount, std::max(vidRows(s.ui) - 2, 0));
  std::vector<std::vector<char>> text(static_cast<size_t>(lines));
  int w = 0;
  for (int i = 0; i < lines; ++i) {
    text[i].assign(static_cast<size_t>(limit) + 1, 0);
    if (dbGetLine(s.kernel, i, static_cast<uint16_t>(limit + 1), text[i].data()) != dbOk) text[i][0] = 0;
    w = std::max(w, static_cast<int>(std::strlen(text[i].data())));
  }
  const bool hasTitle = (info.flags & dbPageNoTitle) == 0 && info.title;
  if (hasTitle) w = std::max(w, static_cast<int>(std::strlen(info.title)) + 4);
  // The cap keeps index w inside each buffer of limit + 1 characters when the lines are cut below.
  w = std::min(w, limit);

  int x = 0, y = 0;
  popupPlace(s, origin, w, lines, &x, &y);
  if (dlgAt(s.ui, hasTitle ? info.title : "", lines, w + 1, y, x) == 0) return 2;
  for (int i = 0; i < lines; ++i) {
    text[i][static_cast<size_t>(w)] = 0;
    dlgText(s.ui, text[i].data(), 1 + i, 2);
  }
  return 1;
}

int popupPage(Session& s) {
  const int shown = popupOpen(s);
  if (shown == 0) return 0;
  // After a 2 there is no box to wait for or close, yet the page still counts as handled.
  if (shown == 1) {
    dlgWaitKeyOrClick(s.ui);
    dlgClose(s.ui);
  }
  return 1;
}
