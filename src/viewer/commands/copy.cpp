// Copy text and View paste file (viewer/copy.h).
#include "viewer/commands/copy.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "dos/dos.h"
#include "features/filelist.h"
#include "features/fileopen.h"
#include "kernel/db.h"
#include "text/cp437.h"
#include "text/str.h"
#include "ui/dlg.h"
#include "ui/kbd.h"
#include "ui/kbdkeys.h"
#include "ui/mou.h"
#include "ui/tmr.h"
#include "ui/vid.h"
#include "ui/win.h"
#include "viewer/window/barline.h"
#include "viewer/window/buttons.h"
#include "viewer/window/pagewin.h"
#include "viewer/window/scroll.h"
#include "viewer/loop/session.h"
#include "viewer/loop/viewer.h"

namespace {

constexpr char kTitle[] = "Copy to Paste File";
constexpr char kFirstPrompt[] =
    "Mark Block: Move to FIRST line to copy and press Enter (Esc to Cancel)";
constexpr char kLastPrompt[] = "Move to LAST line to copy and press Enter (Esc to Cancel)";
// The cancel code of a right-button press (the pointer zones' own).
constexpr int kCancelCode = -3;
// A line is read with this room: at most 130 characters.
constexpr std::uint16_t kLineRoom = 131;
// The pause between two steps while the pointer holds the page scrolling.
constexpr int kScrollPauseMs = 60;

int lineCount(Session& s) { return s.view.page.lineCount; }

int topLine(Session& s) { return s.winLayout.topLine; }

int bottomLine(Session& s) { return topLine(s) + s.winLayout.visibleLines - 1; }

// Draws every visible line, marked when it lies between a and b.
void paintBlock(Session& s, int a, int b) {
  const int lo = std::min(a, b), hi = std::max(a, b);
  for (int line = topLine(s); line <= bottomLine(s) && line < lineCount(s); ++line)
    copyPaintLine(s, line, line >= lo && line <= hi);
}

bool cancelKey(int key) { return key == keyBackspace || key == keyEsc || key == kCancelCode; }

// The text area's rows and columns.
struct TextArea {
  int top, bottom, left, right;
};
TextArea textArea(Session& s) {
  const WinLayout& lay = s.winLayout;
  return {lay.textTop, lay.textTop + lay.visibleLines - 1, lay.textLeft,
          lay.textLeft + lay.textWidth - 1};
}

// Marking one line by the keyboard and the pointer (copyPickFirst), or by
// the keyboard alone from a fixed first line (copyPickLast). Returns 1 with
// the line, 0 when cancelled.
int pick(Session& s, int first, bool pointer, int& line) {
  const bool mouse = pointer && mouPresent(s.ui) != 0;
  int shownTop = -1;
  int lastMove = 0;  // the movement key the pointer gave last
  // Moves count from where the pointer was last seen (resting there is no
  // move); a button found down at the first look is a press.
  int col = mouse ? mouCol(s.ui) : -1, row = mouse ? mouRow(s.ui) : -1;
  int buttons = 0;
  for (;;) {
    paintBlock(s, first < 0 ? line : first, line);
    if (topLine(s) != shownTop) {
      winDrawScrollBar(s);
      shownTop = topLine(s);
    }
    // Wait for a key, a move of the pointer or a button going down; while
    // the pointer stays above or below the text area the page moves on.
    int key = 0;
    for (;;) {
      if (!mouse) {
        key = kbdRead(s.ui);
        break;
      }
      // The pointer first: a key look steps around a button change that
      // waits, and the press would come after the keys behind it.
      mouPoll(s.ui);
      const int b = mouButtons(s.ui);
      if (b != 0 && buttons == 0) {
        const TextArea t = textArea(s);
        const int at = std::clamp(mouRow(s.ui), t.top, t.bottom) - t.top + topLine(s);
        line = std::clamp(at, 0, std::max(lineCount(s) - 1, 0));
        return 1;
      }
      buttons = b;
      const TextArea t = textArea(s);
      const bool moved = mouCol(s.ui) != col || mouRow(s.ui) != row;
      col = mouCol(s.ui);
      row = mouRow(s.ui);
      const bool outside = row < t.top || row > t.bottom;
      const bool beside = !outside && (col < t.left || col > t.right);
      if (moved && !outside && !beside) {
        lastMove = 0;
        line = std::min(row - t.top + topLine(s), std::max(lineCount(s) - 1, 0));
        break;
      }
      if (moved && outside) {
        // Above or below: Up or Down, again on every pass while it stays
        // there; beside the text the last of them goes on.
        lastMove = row < t.top ? keyUp : keyDown;
        key = lastMove;
        break;
      }
      if (b == 0 && kbdPeek(s.ui) != 0) {
        key = kbdRead(s.ui);
        break;
      }
      if (!outside && !beside) {
        lastMove = 0;
      } else if (lastMove != 0) {
        tmrDelay(s.ui, kScrollPauseMs);
        key = lastMove;
        break;
      }
    }
    if (key == 0) continue;
    if (key == keyResize || cancelKey(key)) return 0;
    if (key == keyEnter) return 1;
    if (copyMoveKey(s, key, line) == 0) sndErrorBeep(s.ui);
  }
}

}  // namespace

void copyPaintLine(Session& s, int line, bool marked) {
  const WinLayout& lay = s.winLayout;
  if (line < lay.topLine || line >= lay.topLine + lay.visibleLines || lay.textWidth == 0) return;
  const int row = lay.textTop + line - lay.topLine;
  const int width = lay.textWidth;
  std::vector<uint16_t> cells(static_cast<std::size_t>(std::max(width, 133) + 1),
                              vidCell(' ', winColor(s.ui, clrText)));
  int got = winRowCells(s, viewPageView(s), line, cells.data());
  got = std::clamp(got, 0, width);
  for (int i = got; i < width; ++i) cells[i] = vidCell(' ', winColor(s.ui, clrText));
  if (marked) {
    const uint8_t attr = winColor(s.ui, clrSelect);
    for (int i = 0; i < width; ++i) cells[i] = vidCell(static_cast<uint8_t>(cells[i] & 0xFF), attr);
    cells[0] = vidCell(16, attr);
    cells[width - 1] = vidCell(17, attr);
  }
  vidPutCells(s.ui, row, lay.textLeft, width, cells.data());
}

int copyMoveKey(Session& s, int key, int& line) {
  const int last = std::max(lineCount(s) - 1, 0);
  switch (key) {
    case '1':
    case keyCtrlEnd:
      line = std::min(bottomLine(s), last);
      return 1;
    case '7':
    case keyCtrlHome:
      line = topLine(s);
      return 1;
    case '2':
    case keyDown:
      if (line >= last) return 1;
      if (line >= bottomLine(s)) scrollOneLine(s, -1);
      ++line;
      return 1;
    case '8':
    case keyUp:
      if (line <= 0) return 1;
      if (line <= topLine(s)) scrollOneLine(s, 1);
      --line;
      return 1;
    default:
      return 0;
  }
}

int copyPickFirst(Session& s, int& first) {
  first = topLine(s);
  return pick(s, -1, true, first);
}

int copyPickLast(Session& s, int first, int& last) {
  // Held: as the pointer was last seen (the press that picked the first
  // line); a fresh look could already take the release.
  if (mouPresent(s.ui) != 0 && mouButtons(s.ui) != 0) return copyDragLast(s, first, last);
  last = first;
  return pick(s, first, false, last);
}

int copyDragLast(Session& s, int first, int& last) {
  const TextArea t = textArea(s);
  // The buttons and the row as last seen; the moves are taken from there.
  const int buttons = mouButtons(s.ui);
  int row = std::clamp(mouRow(s.ui), t.top, t.bottom);
  mouSetLimits(s.ui, t.left, t.right, t.top, t.bottom);
  last = first;
  paintBlock(s, first, last);
  for (;;) {
    mouPoll(s.ui);
    const int now = mouRow(s.ui);
    const bool held = mouButtons(s.ui) == buttons;
    const int shownTop = topLine(s);
    // Every row the pointer moved is a line; moves that came together are
    // taken together.
    bool moved = false;
    while (row != now) {
      const int step = now > row ? 1 : -1;
      row += step;
      copyMoveKey(s, step > 0 ? keyDown : keyUp, last);
      moved = true;
    }
    // Resting on the first or the last row keeps the page moving.
    if (!moved && held && (now == t.bottom || now == t.top)) {
      copyMoveKey(s, now == t.bottom ? keyDown : keyUp, last);
      moved = true;
      tmrDelay(s.ui, kScrollPauseMs);
    }
    if (moved) {
      paintBlock(s, first, last);
      if (topLine(s) != shownTop) winDrawScrollBar(s);
    }
    if (!held) break;
  }
  mouSetLimits(s.ui, 0, vidCols(s.ui) - 1, 0, vidRows(s.ui) - 1);
  return 1;
}

std::string copyHostLine(const char* text) {
  std::string out;
  for (const char* p = text; *p != '\0'; ++p) {
    const auto b = static_cast<uint8_t>(*p);
    if (b == 26)
      out += '>';
    else if (b >= 32 && b < 127)
      out += static_cast<char>(b);
    else
      utf8Append(out, cp437Unicode[b]);
  }
  out += '\n';
  return out;
}

int copyWriteLines(Session& s, int a, int b) {
  const int lo = std::min(a, b), hi = std::max(a, b);
  const char* path = s.config.strings.manPasteFile;
  // The paste file often sits in a folder others share: it is never
  // written through a link, nor when it is another user's there.
  const int h = dosOpenAppend(path);
  if (h < 0) {
    sndErrorBeep(s.ui);
    return 0;
  }
  // A block goes in whole or not at all: a write that fails part of the
  // way (the disk full) cuts the file back to its old end.
  const std::uint32_t oldEnd = dosTell(h);
  bool ok = true;
  for (int line = lo; line <= hi && ok; ++line) {
    char text[kLineRoom] = "";
    if (dbGetLine(s.kernel, line, kLineRoom, text) != dbOk) {
      ok = false;
      break;
    }
    const std::string host = copyHostLine(text);
    ok = dosWrite(h, host.data(), host.size()) == 0;
  }
  if (!ok) dosTruncate(h, oldEnd);
  if (dosClose(h) != 0) ok = false;
  return ok ? 1 : 0;
}

std::optional<int> copyTextCommand(Session& s) {
  if (winFlags(s.ui) & cfgFlagCopyOff) {
    sndBeep(s.ui);
    return viewCmdBack;
  }
  PageWindowView& view = viewPageView(s);
  // Marking: the page in plain text colour, so that the block stands out.
  std::fill(std::begin(s.ui.win.lineColors), std::end(s.ui.win.lineColors), winColor(s.ui, clrText));
  winDrawLines(s, view);
  viewBarLine(s, kFirstPrompt);
  int first = 0, last = 0;
  bool picked = copyPickFirst(s, first) != 0;
  if (picked) {
    viewBarLine(s, kLastPrompt);
    picked = copyPickLast(s, first, last) != 0;
    btnDraw(s);
  }
  if (picked) {
    const int n = std::abs(last - first) + 1;
    char count[8];
    numToDec(count, static_cast<std::uint16_t>(n));
    char text[101];
    strFormat(text, "Copy %1 lines of text to paste file:", count, nullptr, nullptr, 100);
    int key = keyEsc;
    if (dlgStandard(s.ui, kTitle, 6, 40, dlgOkCancelButtons) != 0) {
      dlgLine(s.ui, text, 2, dlgAlignCentre);
      dlgLine(s.ui, strShowable(s.config.strings.manPasteFile).c_str(), 3, dlgAlignCentre);
      do key = dlgWait(s.ui);
      while (key == 0);
      dlgClose(s.ui);
    }
    if (key != keyEsc) {
      if (s.config.strings.pasteClipboard) {
        std::string clip;
        for (int line = std::min(first, last); line <= std::max(first, last); ++line) {
          char plain[kLineRoom] = "";
          if (dbGetLine(s.kernel, line, kLineRoom, plain) != dbOk) break;
          clip += copyHostLine(plain);
        }
        pcClipboardWrite(s.pc, clip);
      }
      if (copyWriteLines(s, first, last) == 0) {
        sndBeep(s.ui);
        if (dlgStandard(s.ui, kTitle, 5, 40, dlgOkButton) != 0) {
          dlgLine(s.ui, "Error: Unable to save to paste file.", 2, dlgAlignCentre);
          dlgWaitKeyOrClick(s.ui);
          dlgClose(s.ui);
        }
      }
    }
  }
  winApplyColors(s.ui, nullptr, &view);
  return viewCmdBack;
}

std::optional<int> viewPasteCommand(Session& s) {
  const char* name = s.config.strings.manPasteFile;
  if (dosFileExists(name) == 0) return dbTopicNotFound;
  std::uint16_t need = 0;
  char title[kTextTitleRoom + 1] = "";
  if (isTextFile(name, &need, title) != 0) return dbTopicNotFound;
  // The list keeps a full path: the text page is read by it later.
  char path[kDosPathMax] = "";
  if (name[0] != '/' && dosCurDir(path) == 0 && strLength(path) + strLength(name) < sizeof path)
    strAppend(path, name);
  else
    strCopyMax(path, name, sizeof path - 1);
  const int index = fileListAdd(s.features.fileList, s.heap, title, path, need, fileKindText);
  if (index < 0) return dbTopicNotFound;
  if (fileOpenEntry(viewPageView(s), s.features, s.kernel, s.config, s.heap, s.ui, index) != 0)
    return viewCmdBack;
  return viewCmdTextFile;
}
