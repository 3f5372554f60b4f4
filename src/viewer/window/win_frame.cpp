// The page window's frame: title line, short name, left and bottom frame,
// scroll bar with thumb, shadow.
#include <algorithm>
#include <initializer_list>
#include <string>

#include "text/str.h"
#include "ui/kbd.h"
#include "ui/mou.h"
#include "ui/vid.h"
#include "viewer/window/pagewin.h"
#include "viewer/loop/session.h"
#include "viewer/window/winstate.h"

namespace {

constexpr uint8_t kHoriz = 0xC4, kVert = 0xB3, kTopLeft = 0xDA, kBottomLeft = 0xC0,
                  kTeeRight = 0xB4 /* ┤ */, kTeeLeft = 0xC3 /* ├ */, kTrack = 0xB0,
                  kUp = 0x18, kDown = 0x19, kThumbLeft = 0xDE, kThumbMid = 0xDB,
                  kThumbRight = 0xDD;

bool menuBarShown(Session& s) { return (winFlags(s.ui) & cfgFlagMenuBarHidden) == 0; }
bool buttonBarShown(Session& s) { return (winFlags(s.ui) & cfgFlagBtnBarHidden) == 0; }
bool thinBar(Session& s) { return (winFlags(s.ui) & cfgFlagThinScroll) != 0; }

int frameTop(Session& s) { return s.winLayout.window.top + (menuBarShown(s) ? 1 : 0); }
int frameBottom(Session& s) { return s.winLayout.window.bottom - (buttonBarShown(s) ? 1 : 0); }

// The title as the top frame line shows it. The line has width + 1 cells
// from the window's left column + 1, the title centred over width with a tee
// on either side; the right frame's top corner covers the last cell (the
// last three when the page does not scroll). A title whose closing tee would
// fall under the corner is cut with three dots until both tees are in sight.
std::string shownTitle(Session& s) {
  const WinLayout& lay = s.winLayout;
  const int width = lay.textWidth;
  const bool scrollable = s.winPage.totalLines > lay.visibleLines;
  const int lastVisible = scrollable ? width - 1 : width - 3;
  std::string t(s.winPage.title ? s.winPage.title : "");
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
std::string shortNameText(Session& s) { return std::string(" ") + winShortNameText(s) + " "; }

void putChars(Session& s, int row, int col, std::initializer_list<uint8_t> chars, int attr) {
  for (uint8_t ch : chars) vidPutChar(s.ui, ch, row, col++, attr);
}

// One row of the scroll bar's track at (col, row): the thin bar's one cell or
// the normal bar's three; nothing when the page is not scrollable.
void putThumbRow(Session& s, int col, int row, uint8_t attr, uint8_t thin,
                 std::initializer_list<uint8_t> wide) {
  if (!s.winPage.scrollable) return;
  if (thinBar(s))
    vidPutChar(s.ui, thin, row, col, attr);
  else
    putChars(s, row, col, wide, attr);
}

}  // namespace

namespace {
// The fewest cells after the separator worth giving a short name on a
// narrow menu bar: its leading blank and three letters.
constexpr int kShortNameLeast = 4;
}  // namespace

void winPlaceShortName(Session& s, VidRect& rect) {
  const WinLayout& lay = s.winLayout;
  const int L = static_cast<int>(shortNameText(s).size());
  int left, right;
  if (menuBarShown(s)) {
    right = lay.menuBar.right;
    left = right - L;  // the left cell holds the separator
    // The titles come first: on a narrow bar the name is shortened to the
    // room after them, and left out when fewer than three letters fit.
    const int titlesEnd = lay.menuBar.left + menuBarTitlesWidth(s.ui);
    if (left < titlesEnd) left = titlesEnd;
    if (right - left < kShortNameLeast) {  // no room: no name (an empty rectangle)
      rect = VidRect{};
      rect.left = 1;
      rect.top = rect.bottom = lay.window.top;
      return;
    }
  } else {
    right = lay.window.right - 3;
    const int w = lay.window.right - lay.window.left + 1;
    const int t = static_cast<int>(shownTitle(s).size());
    const int start = lay.window.left + w / 2 + (t + 3) / 2 + 1;
    left = (start + L <= right) ? right - L + 1 : start;
  }
  rect.left = static_cast<uint8_t>(std::clamp(left, 0, 255));
  rect.right = static_cast<uint8_t>(std::clamp(right, 0, 255));
  rect.top = rect.bottom = lay.window.top;
}

void winDrawShortName(Session& s) {
  if (winShortNameText(s)[0] == '\0') return;  // no database: nothing to name
  const VidRect& r = s.winLayout.shortName;
  const int width = r.right - r.left + 1;
  if (width <= 0) return;
  std::string text = shortNameText(s);
  if (winShortNameIsFile(s)) {
    text.push_back('\0');
    strFitEllipsis(text.data(), static_cast<size_t>(width - 1));
    text.resize(strLength(text.c_str()));
  }
  int col = r.left;
  int room = width;
  if (menuBarShown(s)) {
    vidPutChar(s.ui, kVert, r.top, col, winColor(s.ui, clrMenuSep));
    ++col;
    --room;
  }
  if (static_cast<int>(text.size()) > room) text.resize(std::max(room, 0));
  vidPutStr(s.ui, text.c_str(), r.top, col, winColor(s.ui, clrMenuHot));
}

void winDrawTitle(Session& s) {
  const WinLayout& lay = s.winLayout;
  const int row = frameTop(s);
  const int left = lay.window.left + 1;
  const int cells = lay.textWidth + 1;
  const uint8_t frame = winColor(s.ui, clrFrame);
  vidFillRow(s.ui, row, left, left + cells - 1, vidCell(kHoriz, frame));
  const std::string title = shownTitle(s);
  const int n = static_cast<int>(title.size());
  const int p = (lay.textWidth - n) / 2;
  vidPutChar(s.ui, kTeeRight, row, left + p, frame);
  vidPutStr(s.ui, title.c_str(), row, left + p + 1, winColor(s.ui, clrTitle));
  vidPutChar(s.ui, kTeeLeft, row, left + p + n + 1, frame);
  winDrawShortName(s);
}

void winThumbRect(Session& s, VidRect& rect) {
  const WinLayout& lay = s.winLayout;
  const VidRect& sb = lay.scrollBar;
  const int T = sb.bottom - sb.top - 3;  // track rows sb.top + 2 .. sb.bottom - 2
  const int R = s.winPage.totalLines - lay.visibleLines;
  const uint16_t top = lay.topLine;
  int row = sb.top + 2;
  if (R > 0 && T > 0) {
    // Unsigned 16-bit arithmetic: the product is taken modulo 65536.
    int pos = static_cast<uint16_t>(T * top) / static_cast<uint16_t>(R);
    if (top > 0 && pos == 0) pos = 1;
    if (pos == T - 1 && top < lay.lastTopLine) pos = T - 2;
    if (top == lay.lastTopLine) pos = T - 1;
    row = sb.top + 2 + pos;
  }
  rect.left = sb.left;
  rect.right = sb.right;
  rect.top = rect.bottom = static_cast<uint8_t>(row);
}

void winDrawThumb(Session& s, int col, int row) {
  putThumbRow(s, col, row, winColor(s.ui, clrThumb), kThumbMid, {kThumbLeft, kThumbMid, kThumbRight});
}

void winEraseThumb(Session& s, int col, int row) {
  putThumbRow(s, col, row, winColor(s.ui, clrScrollBar), kTrack, {kVert, kTrack, kVert});
}

void winDrawScrollBar(Session& s) {
  const WinLayout& lay = s.winLayout;
  const VidRect sb = lay.scrollBar;
  const int r = sb.right;
  const uint8_t frame = winColor(s.ui, clrFrame);
  const uint8_t bar = winColor(s.ui, clrScrollBar);
  VidRect clip;
  vidGetClip(s.ui, &clip);
  vidSetClip(s.ui, sb);

  const bool scrollable = s.winPage.totalLines > lay.visibleLines;
  s.winPage.scrollable = scrollable;
  if (!scrollable) {
    vidFillCol(s.ui, r, sb.top + 1, sb.bottom - 1, vidCell(kVert, frame));
    putChars(s, sb.top, r - 2, {kHoriz, kHoriz, 0xBF /* ┐ */}, frame);
    putChars(s, sb.bottom, r - 2, {kHoriz, kHoriz, 0xD9 /* ┘ */}, frame);
  } else if (!thinBar(s)) {
    vidFillCol(s.ui, r - 2, sb.top + 2, sb.bottom - 2, vidCell(kVert, bar));
    vidFillCol(s.ui, r - 1, sb.top + 2, sb.bottom - 2, vidCell(kTrack, bar));
    vidFillCol(s.ui, r, sb.top + 2, sb.bottom - 2, vidCell(kVert, bar));
    putChars(s, sb.top, r - 2, {0xC2 /* ┬ */, kHoriz, 0xBF}, frame);
    putChars(s, sb.top + 1, r - 2, {kVert, kUp, kVert}, bar);
    putChars(s, sb.bottom - 1, r - 2, {kVert, kDown, kVert}, bar);
    putChars(s, sb.bottom, r - 2, {0xC1 /* ┴ */, kHoriz, 0xD9}, frame);
  } else {
    vidPutChar(s.ui, 0xBF, sb.top, r, frame);
    vidPutChar(s.ui, 0xD9, sb.bottom, r, frame);
    vidFillCol(s.ui, r, sb.top + 2, sb.bottom - 2, vidCell(kTrack, bar));
    vidPutChar(s.ui, kUp, sb.top + 1, r, bar);
    vidPutChar(s.ui, kDown, sb.bottom - 1, r, bar);
  }
  if (scrollable) {
    VidRect thumb;
    winThumbRect(s, thumb);
    winDrawThumb(s, sb.left, thumb.top);
  }
  vidSetClip(s.ui, clip);
}

void winDrawFrame(Session& s, PageWindowView& view) {
  mouHide(s.ui);  // the pointer stays hidden for the whole frame
  view.pageLayout();
  const WinLayout& lay = s.winLayout;
  const VidRect& w = lay.window;
  const int top = frameTop(s);
  const int bottom = frameBottom(s);
  const uint8_t frame = winColor(s.ui, clrFrame);

  vidSetClip(s.ui, w);
  vidClearRect(s.ui, w, winColor(s.ui, clrText));
  menuDrawBar(s, -1);
  winDrawTitle(s);
  vidPutChar(s.ui, kTopLeft, top, w.left, frame);
  vidPutChar(s.ui, kBottomLeft, bottom, w.left, frame);
  vidFillRow(s.ui, bottom, w.left + 1, w.right - 1, vidCell(kHoriz, frame));
  vidFillCol(s.ui, w.left, top + 1, bottom - 1, vidCell(kVert, frame));
  winDrawScrollBar(s);
  view.pageDrawButtons();
  // The shadow only where it stays on the screen.
  if (!(winFlags(s.ui) & cfgFlagNoShadow) && w.right < vidCols(s.ui) - 2 && w.bottom < vidRows(s.ui) - 1)
    vidShadow(s.ui, w, winColor(s.ui, clrShadow));
  vidSetClip(s.ui, lay.text);
  mouShow(s.ui);
}
