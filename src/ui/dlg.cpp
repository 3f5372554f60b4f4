// Dialogs: opening over a saved screen area, the wait on the dialog's zone
// table, text lines, the standard message box and the box at a fixed place.
#include "ui/dlg.h"

#include <algorithm>
#include <cstring>

#include "config/settings.h"
#include "dos/heap.h"
#include "text/str.h"
#include "ui/edit.h"
#include "ui/kbd.h"
#include "ui/kbdkeys.h"
#include "ui/mou.h"
#include "ui/ui.h"
#include "ui/win.h"

namespace {

constexpr const char kOk[] = " [OK] ";
constexpr const char kCancel[] = " [Cancel] ";
constexpr const char kEnterOk[] = " [Enter=OK] ";
constexpr const char kEscCancel[] = " [Esc=Cancel] ";

// Line-drawing characters of code page 437.
constexpr char kTeeRight = '\xB4';  // the tee left of the title
constexpr char kTeeLeft = '\xC3';   // the tee right of the title
constexpr uint8_t kHorizontal = 0xC4;

// Longest line dlgLine and dlgText build (the widest screen).
constexpr int kLineRoom = 255;

const char* dlgTextOf(Ui& ui, int i) {
  if (i < 0 || i >= static_cast<int>(ui.dlg.state.texts.size())) return "";
  const char* t = ui.dlg.state.texts[i];
  return t ? t : "";
}

int clampByte(int v) { return std::clamp(v, 0, 255); }

// The screen's size as video memory has it now. After a terminal resize this
// is ahead of vidRows/vidCols until the owner of the screen takes the resize
// (vidInit), and it is what keeps a box inside video memory.
void screenSize(Ui& ui, int* rows, int* cols) {
  VidState now{};
  vidQueryState(ui, &now);
  *rows = now.rows;
  *cols = now.cols;
}

// Puts a saved block back on a screen that changed size since it was saved:
// the rows of video memory are now of another width, so the block's cells
// past the right edge would land on the next row. Every cell outside the
// part of the block's rectangle that is still on the screen gets its
// current content back.
void restoreOnResizedScreen(Ui& ui, std::span<const uint8_t> save, int rows, int cols) {
  std::vector<uint16_t> before(static_cast<std::size_t>(rows) * cols);
  for (int r = 0; r < rows; ++r) vidReadCells(ui, r, 0, cols, before.data() + static_cast<std::size_t>(r) * cols);
  vidRestoreRect(ui, save);
  const VidRect area = vidSaveGetRect(save);
  for (int r = 0; r < rows; ++r) {
    const bool rowIn = r >= area.top && r <= area.bottom;
    for (int c = 0; c < cols; ++c) {
      if (rowIn && c >= area.left && c <= area.right) continue;
      const uint16_t cell = before[static_cast<std::size_t>(r) * cols + c];
      if (vidGetCell(ui, r, c) != cell) vidPutCell(ui, cell, r, c);
    }
  }
}

// The cells of a row from col on that lie on the screen the open dialog
// stands on (the screen as it is now when none is open).
int roomFrom(Ui& ui, int col) {
  int cols = ui.dlg.state.cols;
  if (!ui.dlg.state.open || cols <= 0) {
    int rows = 0;
    screenSize(ui, &rows, &cols);
  }
  return col < 0 ? 0 : std::max(cols - col, 0);
}

// Puts an open dialog aside before another one is set up over it.
bool dlgPushOuter(Ui& ui) {
  if (!ui.dlg.state.open) return false;
  DlgOuter o;
  o.state = ui.dlg.state;
  std::copy(std::begin(ui.dlg.stdTable), std::end(ui.dlg.stdTable), o.stdTable);
  std::copy(std::begin(ui.dlg.stdTexts), std::end(ui.dlg.stdTexts), o.stdTexts);
  ui.dlg.outer.push_back(o);
  ui.dlg.state = DlgState{};
  return true;
}

// Makes the dialog beneath the current one (if any) the open one again.
void dlgPopOuter(Ui& ui) {
  if (ui.dlg.outer.empty()) {
    ui.dlg.state = DlgState{};
    return;
  }
  const DlgOuter& o = ui.dlg.outer.back();
  ui.dlg.state = o.state;
  std::copy(std::begin(o.stdTable), std::end(o.stdTable), ui.dlg.stdTable);
  std::copy(std::begin(o.stdTexts), std::end(o.stdTexts), ui.dlg.stdTexts);
  ui.dlg.outer.pop_back();
}

}  // namespace

namespace {

// dlgOpen once an open dialog has been put aside.
// Whether a button or input line of the dialog would lie wholly off the
// screen with the box at `box` (before it is cut to the screen): such a
// dialog cannot be used, and is not drawn half. One that begins on the
// screen is cut at its edge.
bool zonesOffScreen(std::span<const Zone> table, const VidRect& box, int rows, int cols) {
  const int n = zoneCount(table);
  for (int i = 1; i <= n; ++i) {
    const Zone& z = table[i];
    if (z.rect.top + box.top > rows - 1 || z.rect.left + box.left > cols - 1) return true;
  }
  return false;
}

// The one-line box that says a dialog does not fit the screen; it stays
// until a key or a click, and the screen is put back.
void showTooSmall(Ui& ui, int rows, int cols) {
  static const char kText[] = "Screen too small for this dialog.";
  const int len = static_cast<int>(sizeof kText) - 1;
  const int width = std::min(len + 4, cols);
  const int left = std::max(0, (cols - width) / 2);
  const int top = std::max(0, (rows - 3) / 2);
  const VidRect box{static_cast<uint8_t>(left), static_cast<uint8_t>(top),
                    static_cast<uint8_t>(clampByte(left + width - 1)),
                    static_cast<uint8_t>(clampByte(std::min(top + 2, rows - 1)))};
  const std::size_t bytes = static_cast<std::size_t>(vidSaveSize(ui, box, 1)) + vidSaveHeader;
  auto* block = static_cast<uint8_t*>(heapAlloc(ui.heap, bytes));
  if (!block) return;
  std::span<uint8_t> save(block, bytes);
  vidSavePutRect(save, box);
  vidSaveRect(ui, save, 1);
  const uint8_t attr = winColor(ui, clrCursor);
  winBox(ui, box, attr);
  dlgPutStr(ui, kText, std::min(top + 1, rows - 1), left + 2, attr);
  sndErrorBeep(ui);
  dlgWaitKeyOrClick(ui);
  vidRestoreRect(ui, save);
  heapFree(ui.heap, block);
}

int dlgOpenOver(Ui& ui, std::span<Zone> table, std::span<const char* const> texts, int centre) {
  int rows = 0, cols = 0;
  screenSize(ui, &rows, &cols);
  const Zone& header = table[0];

  VidRect box{};
  int boxWidth = 0;  // the width the title is centred in
  if (centre) {
    const int w = header.rect.left;
    const int h = header.rect.top;
    const int left = cols - w < 2 ? 0 : (cols - w - 2) / 2;
    const int top = rows - h < 1 ? 0 : (rows - h - 1) / 2;
    box = VidRect{static_cast<uint8_t>(left), static_cast<uint8_t>(top),
                  static_cast<uint8_t>(clampByte(left + w)), static_cast<uint8_t>(clampByte(top + h))};
    boxWidth = w;
  } else {
    box = header.rect;
    boxWidth = box.right - box.left + 1;
  }

  // A dialog whose buttons or input line would lie off the screen says so
  // in a line that fits instead.
  if (zonesOffScreen(table, box, rows, cols)) {
    showTooSmall(ui, rows, cols);
    return 0;
  }

  // A box larger than the screen is cut to it, so nothing is drawn outside.
  box.right = static_cast<uint8_t>(std::min<int>(box.right, cols - 1));
  box.bottom = static_cast<uint8_t>(std::min<int>(box.bottom, rows - 1));
  box.left = std::min(box.left, box.right);
  box.top = std::min(box.top, box.bottom);

  // The area under the box, its frame and its shadow. Kept on the screen so
  // that saving never reads outside video memory.
  VidRect area = box;
  area.right = static_cast<uint8_t>(std::min(box.right + 2, cols - 1));
  area.bottom = static_cast<uint8_t>(std::min(box.bottom + 1, rows - 1));
  const std::size_t bytes = static_cast<std::size_t>(vidSaveSize(ui, area, 1)) + vidSaveHeader;
  auto* block = static_cast<uint8_t*>(heapAlloc(ui.heap, bytes));
  if (!block) {
    sndErrorBeep(ui);
    return 0;
  }

  std::span<uint8_t> save(block, bytes);
  vidSavePutRect(save, area);
  vidSaveRect(ui, save, 1);

  ui.dlg.state.open = true;
  ui.dlg.state.box = box;
  ui.dlg.state.save = block;
  ui.dlg.state.saveBytes = bytes;
  ui.dlg.state.table = table;
  ui.dlg.state.texts = texts;
  ui.dlg.state.rows = rows;
  ui.dlg.state.cols = cols;

  const uint8_t attr = winColor(ui, clrCursor);
  // The shadow only where it fits on the screen (2 columns wide below 35
  // rows, else 1).
  const int shadowWidth = rows < 35 ? 2 : 1;
  if (box.right + shadowWidth <= cols - 1 && box.bottom + 1 <= rows - 1)
    winBoxShadow(ui, box, attr, winColor(ui, clrShadow));
  else
    winBox(ui, box, attr);

  const char* title = dlgTextOf(ui, 0);
  if (title[0] != '\0') {
    char line[kLineRoom + 1];
    std::size_t n = std::min<std::size_t>(strLength(title), kLineRoom - 2);
    line[0] = kTeeRight;
    std::memcpy(line + 1, title, n);
    line[n + 1] = kTeeLeft;
    line[n + 2] = '\0';
    const int len = static_cast<int>(n) + 2;
    dlgPutStr(ui, line, box.top, box.left + (boxWidth - len) / 2, attr);
  }

  const int n = zoneCount(table);
  for (int i = 1; i <= n; ++i) {
    Zone& z = table[i];
    if (z.flags2 & zoneField) continue;
    const int len = static_cast<int>(strLength(dlgTextOf(ui, i)));
    const int left = z.rect.left + box.left;
    const int top = z.rect.top + box.top;
    z.rect = VidRect{static_cast<uint8_t>(clampByte(left)), static_cast<uint8_t>(clampByte(top)),
                     static_cast<uint8_t>(clampByte(left + len)), static_cast<uint8_t>(clampByte(top))};
  }

  ui.dlg.state.whole = zoneWholeScreen(ui);
  const uint8_t buttonAttr = winColor(ui, clrBtnText);
  for (int i = 1; i <= n; ++i) {
    const Zone& z = table[i];
    if (z.flags2 & zoneField) continue;
    dlgPutStr(ui, dlgTextOf(ui, i), z.rect.top, z.rect.left, buttonAttr);
  }
  return 1;
}

// dlgOpenOver after dlgPushOuter (`pushed` is what it answered): when the
// box cannot open, the dialog put aside is the open one again.
int dlgOpenPushed(Ui& ui, bool pushed, std::span<Zone> table, std::span<const char* const> texts, int centre) {
  const std::size_t depth = ui.dlg.outer.size();
  const int r = dlgOpenOver(ui, table, texts, centre);
  if (r == 0 && pushed && ui.dlg.outer.size() == depth) dlgPopOuter(ui);
  return r;
}

}  // namespace

int dlgOpen(Ui& ui, std::span<Zone> table, std::span<const char* const> texts, int centre) {
  if (table.empty()) return 0;
  return dlgOpenPushed(ui, dlgPushOuter(ui), table, texts, centre);
}

int dlgWait(Ui& ui) {
  ZoneWaiter waiter;
  waiter.rightCode = dlgCodeCancel;
  waiter.rightZone = &ui.dlg.state.whole;
  // A resize is passed over inside the wait, so that it never comes back as
  // a key: a field zone answers with the same number as the resize key.
  waiter.passOverResize = true;
  if (!ui.dlg.state.open) ui.dlg.state.whole = zoneWholeScreen(ui);
  return zoneWaitOnce(ui, ui.dlg.state.open ? ui.dlg.state.table : std::span<Zone>{}, waiter);
}

int dlgWaitKeyOrClick(Ui& ui) {
  // The buttons as the last look saw them: down when the press that led
  // here is still held.
  if (mouButtons(ui) != 0) mouWaitRelease(ui);
  for (;;) {
    const int key = kbdWaitKeyOrClick(ui);
    if (key != keyResize) return key;
  }
}

void dlgClose(Ui& ui) {
  if (!ui.dlg.state.open) return;
  if (ui.dlg.state.save) {
    const std::span<const uint8_t> save(ui.dlg.state.save, ui.dlg.state.saveBytes);
    int rows = 0, cols = 0;
    screenSize(ui, &rows, &cols);
    if (rows == ui.dlg.state.rows && cols == ui.dlg.state.cols)
      vidRestoreRect(ui, save);
    else
      restoreOnResizedScreen(ui, save, rows, cols);
    heapFree(ui.heap, ui.dlg.state.save);
  }
  const int n = zoneCount(ui.dlg.state.table);
  for (int i = 1; i <= n; ++i) {
    Zone& z = ui.dlg.state.table[i];
    // A field the input line never placed is still relative; leave it.
    if ((z.flags2 & zoneField) && z.rect.right == 0 && z.rect.bottom == 0) continue;
    z.rect.left = static_cast<uint8_t>(z.rect.left - ui.dlg.state.box.left);
    z.rect.top = static_cast<uint8_t>(z.rect.top - ui.dlg.state.box.top);
    z.rect.right = 0;
    z.rect.bottom = 0;
  }
  dlgPopOuter(ui);
}

void dlgText(Ui& ui, const char* text, int row, int col) {
  if (!ui.dlg.state.open || !text) return;
  dlgPutStr(ui, text, ui.dlg.state.box.top + row, ui.dlg.state.box.left + col, winColor(ui, clrCursor));
}

void dlgPutStr(Ui& ui, const char* text, int row, int col, int attr) {
  if (!text) return;
  const int room = std::min(roomFrom(ui, col), kLineRoom);
  if (room <= 0) return;
  char line[kLineRoom + 1];
  strCopyMax(line, text, static_cast<std::size_t>(room));
  vidPutStr(ui, line, row, col, attr);
}

void dlgSetAttrs(Ui& ui, int row, int col, int count, int attr) {
  vidSetAttrs(ui, row, col, std::min(count, roomFrom(ui, col)), attr);
}

void dlgLine(Ui& ui, const char* text, int row, int align) {
  if (!ui.dlg.state.open || !text) return;
  const int width = std::clamp(ui.dlg.state.box.right - ui.dlg.state.box.left - 3, 0, kLineRoom);
  const int r = ui.dlg.state.box.top + row;
  const int c = ui.dlg.state.box.left + 2;
  const uint8_t attr = winColor(ui, clrCursor);
  if (std::strcmp(text, "-") == 0) {
    if (width > 0) vidFillRow(ui, r, c, c + width - 1, vidCell(kHorizontal, attr));
    return;
  }
  char line[kLineRoom + 1];
  strCopyMax(line, text, kLineRoom);
  switch (align) {
    case dlgAlignCentre: strCenter(line, static_cast<std::size_t>(width)); break;
    case dlgAlignRight: strPadLeft(line, static_cast<std::size_t>(width)); break;
    default: strPadRight(line, static_cast<std::size_t>(width)); break;
  }
  vidPutStr(ui, line, r, c, attr);
}

int dlgStandard(Ui& ui, const char* title, int height, int width, int type) {
  const bool pushed = dlgPushOuter(ui);
  for (Zone& z : ui.dlg.stdTable) z = Zone{};
  ui.dlg.stdTable[0].rect = VidRect{static_cast<uint8_t>(clampByte(width)),
                             static_cast<uint8_t>(clampByte(height)), 0, 0};
  ui.dlg.stdTexts[0] = title ? title : "";
  ui.dlg.stdTexts[1] = "";
  ui.dlg.stdTexts[2] = "";
  int count = 0;
  const uint8_t buttonRow = static_cast<uint8_t>(clampByte(height - 1));
  auto centred = [&](const char* label) {
    return static_cast<uint8_t>(clampByte((width - static_cast<int>(strLength(label))) / 2));
  };
  switch (type) {
    case dlgOkButton:
      ui.dlg.stdTexts[1] = kOk;
      ui.dlg.stdTable[1].rect = VidRect{centred(kOk), buttonRow, 0, 0};
      count = 1;
      break;
    case dlgCancelButton:
      ui.dlg.stdTexts[1] = kCancel;
      ui.dlg.stdTable[1].rect = VidRect{centred(kCancel), buttonRow, 0, 0};
      count = 1;
      break;
    case dlgOkCancelButtons: {
      ui.dlg.stdTexts[1] = kEnterOk;
      ui.dlg.stdTexts[2] = kEscCancel;
      ui.dlg.stdTable[1].rect = VidRect{2, buttonRow, 0, 0};
      const int escLeft = width - static_cast<int>(strLength(kEscCancel)) - 2;
      ui.dlg.stdTable[2].rect = VidRect{static_cast<uint8_t>(clampByte(escLeft)), buttonRow, 0, 0};
      count = 2;
      break;
    }
    default: break;
  }
  ui.dlg.stdTable[1].id = 1;
  ui.dlg.stdTable[1].flags = zoneTrackPress;
  ui.dlg.stdTable[1].code = dlgCodeOk;
  ui.dlg.stdTable[2].id = 2;
  ui.dlg.stdTable[2].flags = zoneTrackPress;
  ui.dlg.stdTable[2].code = dlgCodeCancel;
  ui.dlg.stdTable[0].code = static_cast<int16_t>(count);
  return dlgOpenPushed(ui, pushed, ui.dlg.stdTable, ui.dlg.stdTexts, 1);
}

int dlgAt(Ui& ui, const char* title, int height, int width, int top, int left) {
  const bool pushed = dlgPushOuter(ui);
  for (Zone& z : ui.dlg.stdTable) z = Zone{};
  ui.dlg.stdTable[0].rect = VidRect{static_cast<uint8_t>(clampByte(left)), static_cast<uint8_t>(clampByte(top)),
                             static_cast<uint8_t>(clampByte(left + width + 2)),
                             static_cast<uint8_t>(clampByte(top + height + 1))};
  ui.dlg.stdTable[0].code = 0;
  ui.dlg.stdTexts[0] = title ? title : "";
  ui.dlg.stdTexts[1] = "";
  ui.dlg.stdTexts[2] = "";
  return dlgOpenPushed(ui, pushed, ui.dlg.stdTable, ui.dlg.stdTexts, 0);
}

VidRect dlgBox(Ui& ui) { return ui.dlg.state.box; }
int dlgIsOpen(Ui& ui) { return ui.dlg.state.open ? 1 : 0; }
std::span<Zone> dlgTable(Ui& ui) { return ui.dlg.state.open ? ui.dlg.state.table : std::span<Zone>{}; }

void dlgResetModule(Ui& ui) {
  ui.dlg.state = DlgState{};
  ui.dlg.outer.clear();
  for (Zone& z : ui.dlg.stdTable) z = Zone{};
}

int dlgInput(Ui& ui, char* text, int maxLen, const char* prompt, int row, int col) {
  return dlgInputRoom(ui, text, maxLen, maxLen, prompt, row, col);
}

int dlgInputRoom(Ui& ui, char* text, int maxLen, int room, const char* prompt, int row, int col,
                 const EditCompleter& complete) {
  if (!text) return 0;
  if (!prompt) prompt = "";
  dlgText(ui, prompt, row, col);
  const int w = std::clamp(maxLen, 0, editMaxWidth);
  // The field is zone 3 of the dialog's table; a table without it gets a
  // field of its own here, which a click then cannot reach.
  Zone local;
  Zone* field = &local;
  std::span<Zone> table = dlgTable(ui);
  if (zoneCount(table) >= 3 && (table[3].flags2 & zoneField)) field = &table[3];
  const int left = ui.dlg.state.box.left + col + static_cast<int>(strLength(prompt));
  const int top = ui.dlg.state.box.top + row;
  field->rect = VidRect{static_cast<uint8_t>(clampByte(left)), static_cast<uint8_t>(clampByte(top)),
                        static_cast<uint8_t>(clampByte(left + w)), static_cast<uint8_t>(clampByte(top))};
  field->flags2 |= zoneField;
  field->flags |= zoneTrackPress;
  field->code = dlgCodeField;
  return editLineRoom(ui, text, *field, room, complete);
}
