// The link cursor: visibility, movement and drawing.
#include "viewer/linkcursor.h"

#include <algorithm>
#include <array>

#include "config/settings.h"
#include "kernel/kernel_default.h"
#include "ui/kbdkeys.h"
#include "ui/ui_default.h"
#include "viewer/layout.h"
#include "viewer/pagewin.h"
#include "viewer/scroll.h"

namespace {

int linkCount() {
  PageInfo info{};
  return dbGetPageInfo(kernelDefault(), &info) == dbOk ? info.linkCount : 0;
}

bool linksInColumns() {
  PageInfo info{};
  return dbGetPageInfo(kernelDefault(), &info) == dbOk && (info.flags & dbPageColumns) != 0;
}

bool visibleRec(const LinkRec& r) {
  const WinLayout& lay = winLayout();
  return r.line >= lay.topLine && r.line < lay.topLine + lay.visibleLines &&
         r.column < lay.textWidth;
}

// Link n when it is visible (its record in out), else -1.
int ifVisible(int n, LinkRec* out) {
  LinkRec r{};
  if (n < 0 || dbGetLink(kernelDefault(), n, &r) != dbOk || !visibleRec(r)) return -1;
  if (out) *out = r;
  return n;
}

uint8_t byteOf(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// Sets the top line and draws the page again when it changed.
void setTopLine(int line) {
  WinLayout& lay = winLayout();
  const auto t = static_cast<uint16_t>(std::clamp<int>(line, 0, lay.lastTopLine));
  if (t == lay.topLine) return;
  lay.topLine = t;
  scrollRedraw();
}

bool isLetter(int key) { return (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z'); }

}  // namespace

int linkVisible(int n) { return ifVisible(n, nullptr) >= 0 ? 1 : 0; }

int linkFirstVisible(LinkRec* out) { return linkNextVisible(-1, out); }

int linkLastVisible(LinkRec* out) { return linkPrevVisible(linkCount(), out); }

int linkNextVisible(int n, LinkRec* out) {
  const int count = linkCount();
  for (int i = std::max(n + 1, 0); i < count; ++i)
    if (ifVisible(i, out) >= 0) return i;
  return -1;
}

int linkPrevVisible(int n, LinkRec* out) {
  for (int i = std::min(n, linkCount()) - 1; i >= 0; --i)
    if (ifVisible(i, out) >= 0) return i;
  return -1;
}

namespace {

int vertical(int n, LinkRec* out, int columnType, int nearestType) {
  if (linksInColumns()) {
    int m = n;
    if (dbMoveLink(kernelDefault(), &m, columnType, 0) == dbOk && ifVisible(m, out) >= 0) return m;
  }
  int m = n;
  if (dbMoveLink(kernelDefault(), &m, nearestType, 0) != dbOk) return -1;
  if (out) dbGetLink(kernelDefault(), m, out);
  return m;
}

}  // namespace

int linkUp(int n, LinkRec* out) { return vertical(n, out, dbMoveColumnUp, dbMoveNearestUp); }

int linkDown(int n, LinkRec* out) { return vertical(n, out, dbMoveColumnDown, dbMoveNearestDown); }

int linkByLetter(int n, LinkRec* out, char letter) {
  int probe = -1;
  if (dbMoveLink(kernelDefault(), &probe, dbMoveNextLetter, letter) != dbOk) return -1;
  const int count = linkCount();
  const int width = winLayout().textWidth;
  int candidate = n;
  for (int i = 0; i < count; ++i) {
    if (dbMoveLink(kernelDefault(), &candidate, dbMoveNextLetter, letter) == dbOk) {
      LinkRec r{};
      if (dbGetLink(kernelDefault(), candidate, &r) == dbOk && r.column < width) {
        if (out) *out = r;
        return candidate;
      }
    }
    // A failed move left the candidate at -1: the next try starts again at
    // the first link.
  }
  return -1;
}

void linkRect(int n, VidRect* out) {
  LinkRec r{};
  if (dbGetLink(kernelDefault(), n, &r) != dbOk) {
    *out = VidRect{};
    return;
  }
  const WinLayout& lay = winLayout();
  const int left = lay.textLeft + r.column;
  const int row = lay.textTop + r.line - lay.topLine;
  *out = VidRect{byteOf(left), byteOf(row), byteOf(left + r.length), byteOf(row)};
}

void drawLinkCursor(int n, int on) {
  LinkRec r{};
  if (ifVisible(n, &r) < 0) return;
  const WinLayout& lay = winLayout();
  const int pad = (winFlags(uiDefault()) & cfgFlagThinCursor) ? 0 : 1;
  const int row = lay.textTop + r.line - lay.topLine;
  int left = lay.textLeft + r.column - pad;
  int width = r.length + 2 * pad;
  if (left + width - 1 > lay.text.right) width = lay.text.right - left + 1;
  if (left < lay.textLeft) {
    left = lay.textLeft;
    --width;
  }
  if (width <= 0) return;
  if (on) {
    vidSetAttrs(uiDefault(), row, left, width, winColor(uiDefault(), clrCursor));
    return;
  }
  // The line's own cells, two blanks in the link's colour after its end and
  // plain blanks beyond, so that every cell under the bar has a source.
  const auto colours = winLineColors(uiDefault());
  std::array<uint16_t, 2 * 256 + 8> cells;
  cells.fill(vidCell(' ', colours[0]));
  int length = 133;
  if (dbGetLineCells(kernelDefault(), r.line, &length, cells.data(), colours.data()) != dbOk) length = 0;
  length = std::clamp(length, 0, 133);
  const uint8_t own = colours[static_cast<size_t>(std::clamp<int>(r.style, 0, 7))];
  cells[length] = vidCell(' ', own);
  cells[length + 1] = vidCell(' ', own);
  const int from = std::max(r.column - pad, 0);
  vidPutCells(uiDefault(), row, left, width, cells.data() + from);
}

int moveCursor(int key, int n) {
  WinLayout& lay = winLayout();
  const bool scrollable = pageScrollable() != 0;
  int result = n;
  switch (key) {
    case keyHome:
      // Home also scrolls to the top; Ctrl+Home only moves the cursor.
      if (scrollable) setTopLine(0);
      [[fallthrough]];
    case '7':
    case keyCtrlHome:
      result = linkFirstVisible(nullptr);
      break;
    case keyEnd:
      if (scrollable) setTopLine(lay.lastTopLine);
      [[fallthrough]];
    case '1':
    case keyCtrlEnd:
      result = linkLastVisible(nullptr);
      break;
    case keyPgDn:
    case '3':
      if (scrollable && lay.topLine != lay.lastTopLine)
        setTopLine(std::min<int>(lay.topLine + lay.visibleLines - 1, lay.lastTopLine));
      result = linkLastVisible(nullptr);
      break;
    case keyPgUp:
    case '9':
      if (scrollable && lay.topLine != 0)
        setTopLine(std::max<int>(lay.topLine - (lay.visibleLines - 1), 0));
      result = linkFirstVisible(nullptr);
      break;
    case keyDown:
    case '2':
      result = linkDown(n, nullptr);
      if (!linkVisible(result)) {
        scrollOneLine(-1);
        result = linkDown(n, nullptr);
        if (!linkVisible(result) && lay.topLine == lay.lastTopLine)
          result = linkNextVisible(n, nullptr);
      }
      break;
    case keyUp:
    case '8':
      result = linkUp(n, nullptr);
      if (!linkVisible(result)) {
        scrollOneLine(1);
        result = linkUp(n, nullptr);
        if (!linkVisible(result) && lay.topLine == 0) result = linkPrevVisible(n, nullptr);
      }
      break;
    case keyRight:
    case '\t':
    case ' ':
    case '6':
      result = linkNextVisible(n, nullptr);
      if (result < 0) {
        scrollOneLine(-1);
        result = n;
      }
      break;
    case keyLeft:
    case keyShiftTab:
    case '4':
      result = linkPrevVisible(n, nullptr);
      if (result < 0) {
        scrollOneLine(1);
        result = n;
      }
      break;
    case -1:
      break;
    default:
      if (!isLetter(key)) {
        sndErrorBeep(uiDefault());
        break;
      }
      {
        LinkRec r{};
        const int found = linkByLetter(n, &r, static_cast<char>(key));
        if (found < 0) {
          sndErrorBeep(uiDefault());
          break;
        }
        result = found;
        if (!linkVisible(found)) setTopLine(std::min<int>(r.line, lay.lastTopLine));
      }
      break;
  }
  if (!linkVisible(result)) result = linkVisible(n) ? n : -1;
  return result;
}
