// The text area of the page window: drawing the page's lines, scrolling and
// clearing the area, and the transition to a new page.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "kernel/db.h"
#include "ui/cmdcodes.h"
#include "ui/vid.h"
#include "viewer/window/pagewin.h"
#include "viewer/window/pageview_viewer.h"
#include "viewer/loop/session.h"

namespace {

// The line renderer writes at most this many characters, whatever the room.
constexpr int kLineCellsMax = 133;

// Whether the database asks for the mark on lines wider than the text area
// (the importers of manuals fitted to a width do). The viewer's own panel
// pages are laid out for the window and cut at its edge: they never carry it.
bool wideMarks(Session& s) {
  const int code = s.view.code;
  if (code == viewCmdFileList || code == viewCmdHistoryList || code == viewCmdAbout ||
      code == viewCmdDirectory)
    return false;
  char value[8] = "";
  return dbGetFileValue(s.kernel, value, "MarkWideLines", sizeof value) == dbOk && value[0] == '1';
}

VidRect textArea(Session& s) {
  const WinLayout& lay = s.winLayout;
  VidRect r = lay.text;
  r.left = static_cast<uint8_t>(lay.textLeft);
  r.top = static_cast<uint8_t>(lay.textTop);
  return r;
}

}  // namespace

void winDrawLines(Session& s, PageWindowView& view) {
  const WinLayout& lay = s.winLayout;
  std::vector<uint16_t> cells(static_cast<size_t>(std::max<int>(lay.textWidth, kLineCellsMax) + 1));
  for (int i = 0; i < lay.visibleLines; ++i) {
    const int got = winRowCells(s, view, lay.topLine + i, cells.data());
    if (got < 0) break;
    vidPutCells(s.ui, lay.textTop + i, lay.textLeft, got, cells.data());
  }
}

int winRowCells(Session& s, PageWindowView& view, int n, uint16_t* out) {
  const WinLayout& lay = s.winLayout;
  const int width = lay.textWidth;
  const int left = lay.leftColumn;
  const auto colours = winLineColors(s.ui);
  std::array<uint16_t, kLineCellsMax + 1> line;
  const bool marks = left > 0 || wideMarks(s);
  // Without a sideways scroll or marks the text area needs no more of the
  // line than its width, and the line is read just as far.
  int got = marks ? kLineCellsMax - 1 : width;
  got = std::min(got, kLineCellsMax - 1);
  if (view.pageLineCells(n, got, line.data(), colours.data()) != 0) return -1;
  got = std::clamp(got, 0, kLineCellsMax - 1);
  const int count = std::clamp(got - left, 0, width);
  std::copy_n(line.begin() + std::min(left, got), count, out);
  if (width > 0 && marks) {
    bool more = false;
    for (int i = left + width; i < got && !more; ++i) more = (line[i] & 0xFF) != ' ';
    if (more) {
      out[width - 1] = vidCell(winWideMark, colours[0]);
      return width;
    }
  }
  return count;
}

int winWidestLine(Session& s) {
  PageInfo info{};
  if (dbGetPageInfo(s.kernel, &info) != dbOk) return 0;
  int widest = 0;
  char text[kLineCellsMax + 1];
  for (int n = 0; n < info.lineCount; ++n) {
    if (dbGetLine(s.kernel, n, sizeof text, text) != dbOk) break;
    int len = static_cast<int>(std::strlen(text));
    while (len > 0 && text[len - 1] == ' ') --len;
    widest = std::max(widest, len);
  }
  return widest;
}

bool winScrollSideways(Session& s, int dir) {
  WinLayout& lay = s.winLayout;
  const int width = lay.textWidth;
  if (width <= 0) return false;
  const int widest = winWidestLine(s);
  // A database that does not ask for the marks keeps its lines cut at the
  // text area (under the scroll bar) unless they are wider than the window.
  if (lay.leftColumn == 0 && !wideMarks(s) && widest <= lay.window.right - lay.window.left - 1) return false;
  const int most = std::max(widest - width, 0);
  const int step = std::max(width / 2, 1);
  const int left = std::clamp(lay.leftColumn + (dir > 0 ? step : -step), 0, std::max<int>(most, 0));
  if (left == lay.leftColumn || (dir > 0 && left < lay.leftColumn)) return false;
  lay.leftColumn = static_cast<uint16_t>(left);
  winClearText(s);
  winDrawLines(s, viewPageView(s));
  return true;
}

int winDrawPage(Session& s, PageWindowView& view) {
  view.pageLayout();
  winDrawTitle(s);
  char fill[256];
  if (view.pageValue(fill, "Fill", sizeof fill) == 0 && fill[0] != '\0')
    vidFillRect(s.ui, s.winLayout.text, vidCell(static_cast<uint8_t>(fill[0]), winColor(s.ui, clrText)));
  winDrawLines(s, view);
  winDrawScrollBar(s);
  return 1;
}

void winScrollText(Session& s, int dir) {
  const VidRect r = textArea(s);
  const int width = r.right - r.left + 1;
  const int height = r.bottom - r.top + 1;
  if (width <= 0 || height <= 0) return;
  std::vector<uint16_t> row(static_cast<size_t>(width));
  const uint16_t blank = vidCell(' ', winColor(s.ui, clrText));
  if (dir == 1) {  // the text moves down; the top row comes free
    for (int y = r.bottom; y > r.top; --y) {
      vidReadCells(s.ui, y - 1, r.left, width, row.data());
      vidPutCells(s.ui, y, r.left, width, row.data());
    }
    vidFillRow(s.ui, r.top, r.left, r.right, blank);
  } else {  // the text moves up; the bottom row comes free
    for (int y = r.top; y < r.bottom; ++y) {
      vidReadCells(s.ui, y + 1, r.left, width, row.data());
      vidPutCells(s.ui, y, r.left, width, row.data());
    }
    vidFillRow(s.ui, r.bottom, r.left, r.right, blank);
  }
}

void winClearText(Session& s) {
  const VidRect r = textArea(s);
  if (r.right < r.left || r.bottom < r.top) return;
  vidFillRect(s.ui, r, vidCell(' ', winColor(s.ui, clrText)));
}

void winPageEffect(Session& s, PageWindowView& view, int kind, VidRect origin, int restore) {
  if (kind == 4) return;
  if ((winFlags(s.ui) & cfgFlagZoomOff) == 0) {
    const VidRect text = s.winLayout.text;
    const uint8_t attr = winColor(s.ui, clrText);
    bool ran;
    if (restore) {
      ran = view.pageZoom(kind, text, origin, attr);
    } else {
      const int k = kind == 1 ? 2 : kind == 2 ? 1 : kind;
      ran = view.pageZoom(k, origin, text, attr);
    }
    if (ran) return;
  }
  winClearText(s);
}
