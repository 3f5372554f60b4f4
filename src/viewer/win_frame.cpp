// The page window's frame: title line, short name, left and bottom frame,
// scroll bar with thumb, shadow.
#include <algorithm>
#include <initializer_list>
#include <string>

#include "text/str.h"
#include "ui/kbd.h"
#include "ui/mou.h"
#include "ui/ui_default.h"
#include "ui/vid.h"
#include "viewer/pagewin.h"
#include "viewer/winstate.h"

namespace {

constexpr uint8_t kHoriz = 0xC4, kVert = 0xB3, kTopLeft = 0xDA, kBottomLeft = 0xC0,
                  kTeeRight = 0xB4 /* ┤ */, kTeeLeft = 0xC3 /* ├ */, kTrack = 0xB0,
                  kUp = 0x18, kDown = 0x19, kThumbLeft = 0xDE, kThumbMid = 0xDB,
                  kThumbRight = 0xDD;

bool menuBarShown() { return (winFlags(uiDefault()) & cfgFlagMenuBarHidden) == 0; }
bool buttonBarShown() { return (winFlags(uiDefault()) & cfgFlagBtnBarHidden) == 0; }
bool thinBar() { return (winFlags(uiDefault()) & cfgFlagThinScroll) != 0; }

int frameTop() { return winLayout().window.top + (menuBarShown() ? 1 : 0); }
int frameBottom() { return winLayout().window.bottom - (buttonBarShown() ? 1 : 0); }

// The title as the top frame line shows it. The line has width + 1 cells
// from the window's left column + 1, the title centred over width with a tee
// on either side; the right frame's top corner covers the last cell (the
// last three when the page does not scroll). A title whose closing tee would
// fall under the corner is cut with three dots until both tees are in sight.
std::string shownTitle() {
  const WinLayout& lay = winLayout();
  const int width = lay.textWidth;
  const bool scrollable = winPage().totalLines > lay.visibleLines;
  const int lastVisible = scrollable ? width - 1 : width - 3;
  std::string t(winPage().title ? winPage().title : "");
  int n = static_cast<int>(t.size());
  while (n > 0 && (width - n) / 2 + n + 1 > lastVisible) --n;
  if (n < static_cast<int>(t.size())) {
    t.push_back('\0');
    strFitEllipsis(t.data(), static_cast<size_t>(n));
    t.resize(strLength(t.c_str()));
  }
  return t;
}

// " name ", the short name's text with its two spaces.
std::string shortNameText() { return std::string(" ") + winShortNameText() + " "; }

void putChars(int row, int col, std::initializer_list<uint8_t> chars, int attr) {
  for (uint8_t ch : chars) vidPutChar(uiDefault(), ch, row, col++, attr);
}

// One row of the scroll bar's track at (col, row): the thin bar's one cell or
// the normal bar's three; nothing when the page is not scrollable.
void putThumbRow(int col, int row, uint8_t attr, uint8_t thin,
                 std::initializer_list<uint8_t> wide) {
  if (!winPage().scrollable) return;
  if (thinBar())
    vidPutChar(uiDefault(), thin, row, col, attr);
  else
    putChars(row, col, wide, attr);
}

}  // namespace

void winPlaceShortName(VidRect& rect) {
  const WinLayout& lay = winLayout();
  const int L = static_cast<int>(shortNameText().size());
  int left, right;
  if (menuBarShown()) {
    right = lay.menuBar.right;
    left = right - L;  // the left cell holds the separator
  } else {
    right = lay.window.right - 3;
    const int w = lay.window.right - lay.window.left + 1;
    const int t = static_cast<int>(shownTitle().size());
    const int start = lay.window.left + w / 2 + (t + 3) / 2 + 1;
    left = (start + L <= right) ? right - L + 1 : start;
  }
  rect.left = static_cast<uint8_t>(std::clamp(left, 0, 255));
  rect.right = static_cast<uint8_t>(std::clamp(right, 0, 255));
  rect.top = rect.bottom = lay.window.top;
}

void winDrawShortName() {
  if (winShortNameText()[0] == '\0') return;  // no database: nothing to name
  const VidRect& r = winLayout().shortName;
  const int width = r.right - r.left + 1;
  if (width <= 0) return;
  std::string text = shortNameText();
  if (winShortNameIsFile()) {
    text.push_back('\0');
    strFitEllipsis(text.data(), static_cast<size_t>(width - 1));
    text.resize(strLength(text.c_str()));
  }
  int col = r.left;
  int room = width;
  if (menuBarShown()) {
    vidPutChar(uiDefault(), kVert, r.top, col, winColor(uiDefault(), clrMenuSep));
    ++col;
    --room;
  }
  if (static_cast<int>(text.size()) > room) text.resize(std::max(room, 0));
  vidPutStr(uiDefault(), text.c_str(), r.top, col, winColor(uiDefault(), clrMenuHot));
}

void winDrawTitle() {
  const WinLayout& lay = winLayout();
  const int row = frameTop();
  const int left = lay.window.left + 1;
  const int cells = lay.textWidth + 1;
  const uint8_t frame = winColor(uiDefault(), clrFrame);
  vidFillRow(uiDefault(), row, left, left + cells - 1, vidCell(kHoriz, frame));
  const std::string title = shownTitle();
  const int n = static_cast<int>(title.size());
  const int p = (lay.textWidth - n) / 2;
  vidPutChar(uiDefault(), kTeeRight, row, left + p, frame);
  vidPutStr(uiDefault(), title.c_str(), row, left + p + 1, winColor(uiDefault(), clrTitle));
  vidPutChar(uiDefault(), kTeeLeft, row, left + p + n + 1, frame);
  winDrawShortName();
}

void winThumbRect(VidRect& rect) {
  const WinLayout& lay = winLayout();
  const VidRect& s = lay.scrollBar;
  const int T = s.bottom - s.top - 3;  // track rows s.top + 2 .. s.bottom - 2
  const int R = winPage().totalLines - lay.visibleLines;
  const uint16_t top = lay.topLine;
  int row = s.top + 2;
  if (R > 0 && T > 0) {
    // Unsigned 16-bit arithmetic: the product is taken modulo 65536.
    int pos = static_cast<uint16_t>(T * top) / static_cast<uint16_t>(R);
    if (top > 0 && pos == 0) pos = 1;
    if (pos == T - 1 && top < lay.lastTopLine) pos = T - 2;
    if (top == lay.lastTopLine) pos = T - 1;
    row = s.top + 2 + pos;
  }
  rect.left = s.left;
  rect.right = s.right;
  rect.top = rect.bottom = static_cast<uint8_t>(row);
}

void winDrawThumb(int col, int row) {
  putThumbRow(col, row, winColor(uiDefault(), clrThumb), kThumbMid, {kThumbLeft, kThumbMid, kThumbRight});
}

void winEraseThumb(int col, int row) {
  putThumbRow(col, row, winColor(uiDefault(), clrScrollBar), kTrack, {kVert, kTrack, kVert});
}

void winDrawScrollBar() {
  const WinLayout& lay = winLayout();
  const VidRect s = lay.scrollBar;
  const int r = s.right;
  const uint8_t frame = winColor(uiDefault(), clrFrame);
  const uint8_t bar = winColor(uiDefault(), clrScrollBar);
  VidRect clip;
  vidGetClip(uiDefault(), &clip);
  vidSetClip(uiDefault(), s);

  const bool scrollable = winPage().totalLines > lay.visibleLines;
  winPage().scrollable = scrollable;
  if (!scrollable) {
    vidFillCol(uiDefault(), r, s.top + 1, s.bottom - 1, vidCell(kVert, frame));
    putChars(s.top, r - 2, {kHoriz, kHoriz, 0xBF /* ┐ */}, frame);
    putChars(s.bottom, r - 2, {kHoriz, kHoriz, 0xD9 /* ┘ */}, frame);
  } else if (!thinBar()) {
    vidFillCol(uiDefault(), r - 2, s.top + 2, s.bottom - 2, vidCell(kVert, bar));
    vidFillCol(uiDefault(), r - 1, s.top + 2, s.bottom - 2, vidCell(kTrack, bar));
    vidFillCol(uiDefault(), r, s.top + 2, s.bottom - 2, vidCell(kVert, bar));
    putChars(s.top, r - 2, {0xC2 /* ┬ */, kHoriz, 0xBF}, frame);
    putChars(s.top + 1, r - 2, {kVert, kUp, kVert}, bar);
    putChars(s.bottom - 1, r - 2, {kVert, kDown, kVert}, bar);
    putChars(s.bottom, r - 2, {0xC1 /* ┴ */, kHoriz, 0xD9}, frame);
  } else {
    vidPutChar(uiDefault(), 0xBF, s.top, r, frame);
    vidPutChar(uiDefault(), 0xD9, s.bottom, r, frame);
    vidFillCol(uiDefault(), r, s.top + 2, s.bottom - 2, vidCell(kTrack, bar));
    vidPutChar(uiDefault(), kUp, s.top + 1, r, bar);
    vidPutChar(uiDefault(), kDown, s.bottom - 1, r, bar);
  }
  if (scrollable) {
    VidRect thumb;
    winThumbRect(thumb);
    winDrawThumb(s.left, thumb.top);
  }
  vidSetClip(uiDefault(), clip);
}

void winDrawFrame(PageView& view) {
  mouHide(uiDefault());  // the pointer stays hidden for the whole frame
  view.pageLayout();
  const WinLayout& lay = winLayout();
  const VidRect& w = lay.window;
  const int top = frameTop();
  const int bottom = frameBottom();
  const uint8_t frame = winColor(uiDefault(), clrFrame);

  vidSetClip(uiDefault(), w);
  vidClearRect(uiDefault(), w, winColor(uiDefault(), clrText));
  menuDrawBar(-1);
  winDrawTitle();
  vidPutChar(uiDefault(), kTopLeft, top, w.left, frame);
  vidPutChar(uiDefault(), kBottomLeft, bottom, w.left, frame);
  vidFillRow(uiDefault(), bottom, w.left + 1, w.right - 1, vidCell(kHoriz, frame));
  vidFillCol(uiDefault(), w.left, top + 1, bottom - 1, vidCell(kVert, frame));
  winDrawScrollBar();
  view.pageDrawButtons();
  // The shadow only where it stays on the screen.
  if (!(winFlags(uiDefault()) & cfgFlagNoShadow) && w.right < vidCols(uiDefault()) - 2 && w.bottom < vidRows(uiDefault()) - 1)
    vidShadow(uiDefault(), w, winColor(uiDefault(), clrShadow));
  vidSetClip(uiDefault(), lay.text);
  mouShow(uiDefault());
}
