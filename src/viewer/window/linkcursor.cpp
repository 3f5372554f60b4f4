// The link cursor: visibility, movement and drawing.
#include "viewer/window/linkcursor.h"

#include <algorithm>
#include <array>

#include "config/settings.h"
#include "text/str.h"
#include "ui/kbdkeys.h"
#include "viewer/window/layout.h"
#include "viewer/window/pagewin.h"
#include "viewer/window/scroll.h"
#include "viewer/loop/session.h"

namespace {

int linkCount(Session& s) {
  PageInfo info{};
  return dbGetPageInfo(s.kernel, &info) == dbOk ? info.linkCount : 0;
}

bool linksInColumns(Session& s) {
  PageInfo info{};
  return dbGetPageInfo(s.kernel, &info) == dbOk && (info.flags & dbPageColumns) != 0;
}

bool visibleRec(Session& s, const LinkRec& r) {
  const WinLayout& lay = s.winLayout;
  return r.line >= lay.topLine && r.line < lay.topLine + lay.visibleLines &&
         r.column >= lay.leftColumn && r.column < lay.leftColumn + lay.textWidth;
}

// Link n when it is visible (its record in out), else -1.
int ifVisible(Session& s, int n, LinkRec* out) {
  LinkRec r{};
  if (n < 0 || dbGetLink(s.kernel, n, &r) != dbOk || !visibleRec(s, r)) return -1;
  if (out) *out = r;
  return n;
}

// Sets the top line and draws the page again when it changed.
void setTopLine(Session& s, int line) {
  WinLayout& lay = s.winLayout;
  const auto t = static_cast<uint16_t>(std::clamp<int>(line, 0, lay.lastTopLine));
  if (t == lay.topLine) return;
  lay.topLine = t;
  scrollRedraw(s);
}

bool isLetter(int key) { return (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z'); }

}  // namespace

int linkVisible(Session& s, int n) { return ifVisible(s, n, nullptr) >= 0 ? 1 : 0; }

int linkFirstVisible(Session& s, LinkRec* out) { return linkNextVisible(s, -1, out); }

int linkLastVisible(Session& s, LinkRec* out) { return linkPrevVisible(s, linkCount(s), out); }

int linkNextVisible(Session& s, int n, LinkRec* out) {
  const int count = linkCount(s);
  for (int i = std::max(n + 1, 0); i < count; ++i)
    if (ifVisible(s, i, out) >= 0) return i;
  return -1;
}

int linkPrevVisible(Session& s, int n, LinkRec* out) {
  for (int i = std::min(n, linkCount(s)) - 1; i >= 0; --i)
    if (ifVisible(s, i, out) >= 0) return i;
  return -1;
}

namespace {

int vertical(Session& s, int n, LinkRec* out, int columnType, int nearestType) {
  if (linksInColumns(s)) {
    int m = n;
    if (dbMoveLink(s.kernel, &m, columnType, 0) == dbOk && ifVisible(s, m, out) >= 0) return m;
  }
  int m = n;
  if (dbMoveLink(s.kernel, &m, nearestType, 0) != dbOk) return -1;
  if (out) dbGetLink(s.kernel, m, out);
  return m;
}

}  // namespace

int linkUp(Session& s, int n, LinkRec* out) {
  return vertical(s, n, out, dbMoveColumnUp, dbMoveNearestUp);
}

int linkDown(Session& s, int n, LinkRec* out) {
  return vertical(s, n, out, dbMoveColumnDown, dbMoveNearestDown);
}

int linkByLetter(Session& s, int n, LinkRec* out, char letter) {
  int probe = -1;
  if (dbMoveLink(s.kernel, &probe, dbMoveNextLetter, letter) != dbOk) return -1;
  const int count = linkCount(s);
  const int width = s.winLayout.leftColumn + s.winLayout.textWidth;
  int candidate = n;
  for (int i = 0; i < count; ++i) {
    if (dbMoveLink(s.kernel, &candidate, dbMoveNextLetter, letter) == dbOk) {
      LinkRec r{};
      if (dbGetLink(s.kernel, candidate, &r) == dbOk && r.column < width) {
        if (out) *out = r;
        return candidate;
      }
    }
    // A failed move left the candidate at -1: the next try starts again at
    // the first link.
  }
  return -1;
}

void linkRect(Session& s, int n, VidRect* out) {
  LinkRec r{};
  if (dbGetLink(s.kernel, n, &r) != dbOk) {
    *out = VidRect{};
    return;
  }
  const WinLayout& lay = s.winLayout;
  const int left = lay.textLeft + r.column - lay.leftColumn;
  const int row = lay.textTop + r.line - lay.topLine;
  *out = VidRect{numClampByte(left), numClampByte(row), numClampByte(left + r.length), numClampByte(row)};
}

void drawLinkCursor(Session& s, int n, int on) {
  LinkRec r{};
  if (ifVisible(s, n, &r) < 0) return;
  const WinLayout& lay = s.winLayout;
  const int pad = (winFlags(s.ui) & cfgFlagThinCursor) ? 0 : 1;
  const int row = lay.textTop + r.line - lay.topLine;
  int left = lay.textLeft + r.column - lay.leftColumn - pad;
  int width = r.length + 2 * pad;
  if (left + width - 1 > lay.text.right) width = lay.text.right - left + 1;
  if (left < lay.textLeft) {
    left = lay.textLeft;
    --width;
  }
  if (width <= 0) return;
  if (on) {
    vidSetAttrs(s.ui, row, left, width, winColor(s.ui, clrCursor));
    return;
  }
  // The line's own cells, two blanks in the link's colour after its end and
  // plain blanks beyond, so that every cell under the bar has a source.
  const auto colours = winLineColors(s.ui);
  std::array<uint16_t, 2 * 256 + 8> cells;
  cells.fill(vidCell(' ', colours[0]));
  // The row as the text area shows it (shifted by a sideways scroll, with
  // its mark); a row cut at the text width has its two blanks beyond the
  // right edge, where the bar never reaches.
  int length = winRowCells(s, viewPageView(s), r.line, cells.data());
  length = std::clamp(length, 0, 133);
  const uint8_t own = colours[static_cast<size_t>(std::clamp<int>(r.style, 0, 7))];
  cells[length] = vidCell(' ', own);
  cells[length + 1] = vidCell(' ', own);
  const int from = std::max(r.column - lay.leftColumn - pad, 0);
  vidPutCells(s.ui, row, left, width, cells.data() + from);
}

int moveCursor(Session& s, int key, int n) {
  WinLayout& lay = s.winLayout;
  const bool scrollable = pageScrollable(s) != 0;
  int result = n;
  switch (key) {
    case keyHome:
      // Home also scrolls to the top; Ctrl+Home only moves the cursor.
      if (scrollable) setTopLine(s, 0);
      [[fallthrough]];
    case '7':
    case keyCtrlHome:
      result = linkFirstVisible(s, nullptr);
      break;
    case keyEnd:
      if (scrollable) setTopLine(s, lay.lastTopLine);
      [[fallthrough]];
    case '1':
    case keyCtrlEnd:
      result = linkLastVisible(s, nullptr);
      break;
    case keyPgDn:
    case '3':
      if (scrollable && lay.topLine != lay.lastTopLine)
        setTopLine(s, std::min<int>(lay.topLine + lay.visibleLines - 1, lay.lastTopLine));
      result = linkLastVisible(s, nullptr);
      break;
    case keyPgUp:
    case '9':
      if (scrollable && lay.topLine != 0)
        setTopLine(s, std::max<int>(lay.topLine - (lay.visibleLines - 1), 0));
      result = linkFirstVisible(s, nullptr);
      break;
    case keyDown:
    case '2':
      result = linkDown(s, n, nullptr);
      if (!linkVisible(s, result)) {
        scrollOneLine(s, -1);
        result = linkDown(s, n, nullptr);
        if (!linkVisible(s, result) && lay.topLine == lay.lastTopLine)
          result = linkNextVisible(s, n, nullptr);
      }
      break;
    case keyUp:
    case '8':
      result = linkUp(s, n, nullptr);
      if (!linkVisible(s, result)) {
        scrollOneLine(s, 1);
        result = linkUp(s, n, nullptr);
        if (!linkVisible(s, result) && lay.topLine == 0) result = linkPrevVisible(s, n, nullptr);
      }
      break;
    case keyRight:
    case '\t':
    case ' ':
    case '6':
      result = linkNextVisible(s, n, nullptr);
      if (result < 0) {
        // At the edge, Right shows more of lines wider than the window.
        if (key != keyRight || !winScrollSideways(s, 1)) scrollOneLine(s, -1);
        result = n;
      }
      break;
    case keyLeft:
    case keyShiftTab:
    case '4':
      result = linkPrevVisible(s, n, nullptr);
      if (result < 0) {
        if (key != keyLeft || !winScrollSideways(s, -1)) scrollOneLine(s, 1);
        result = n;
      }
      break;
    case '>':
    case '<':
      // The page sideways by half a window; nothing more that way: a beep.
      if (!winScrollSideways(s, key == '>' ? 1 : -1)) sndErrorBeep(s.ui);
      break;
    case -1:
      break;
    default:
      if (!isLetter(key)) {
        sndErrorBeep(s.ui);
        break;
      }
      {
        LinkRec r{};
        const int found = linkByLetter(s, n, &r, static_cast<char>(key));
        if (found < 0) {
          sndErrorBeep(s.ui);
          break;
        }
        result = found;
        // A link left of a sideways scroll is brought back into view.
        if (r.column < lay.leftColumn) {
          lay.leftColumn = static_cast<uint16_t>(r.column < lay.textWidth ? 0 : r.column);
          scrollRedraw(s);
        }
        if (!linkVisible(s, found)) setTopLine(s, std::min<int>(r.line, lay.lastTopLine));
      }
      break;
  }
  if (!linkVisible(s, result)) result = linkVisible(s, n) ? n : -1;
  return result;
}

int linkBringIntoView(Session& s, int n) {
  LinkRec r{};
  if (n < 0 || dbGetLink(s.kernel, n, &r) != dbOk) return -1;
  if (!linkVisible(s, n)) setTopLine(s, std::min<int>(r.line, s.winLayout.lastTopLine));
  return linkVisible(s, n) ? n : -1;
}
