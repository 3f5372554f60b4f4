// The text area of the page window: drawing the page's lines, scrolling and
// clearing the area, and the transition to a new page.
#include <algorithm>
#include <vector>

#include "ui/vid.h"
#include "viewer/window/pagewin.h"
#include "viewer/loop/session.h"

namespace {

// The line renderer writes at most this many characters, whatever the room.
constexpr int kLineCellsMax = 133;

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
  const int width = lay.textWidth;
  std::vector<uint16_t> cells(static_cast<size_t>(std::max(width, kLineCellsMax) + 1));
  for (int i = 0; i < lay.visibleLines; ++i) {
    int got = width;
    if (view.pageLineCells(lay.topLine + i, got, cells.data(), winLineColors(s.ui).data()) != 0) break;
    vidPutCells(s.ui, lay.textTop + i, lay.textLeft, std::clamp(got, 0, width), cells.data());
  }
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
