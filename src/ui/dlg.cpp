// Dialogs: opening over a saved screen area, the wait on the dialog's zone
// table, text lines, the standard message box and the box at a fixed place.
#include "ui/dlg.h"

#include <algorithm>
#include <cstring>

#include "config/settings.h"
#include "dos/heap.h"
#include "text/str.h"
#include "ui/kbd.h"
#include "ui/win.h"

namespace {

struct DlgState {
  bool open = false;
  VidRect box{};
  uint8_t* save = nullptr;  // VidSave block from the working heap, or null
  std::size_t saveBytes = 0;
  std::span<Zone> table;
  std::span<const char* const> texts;
  Zone whole{};  // the whole screen, tracked for the right button
};

DlgState dlg;

// The standard dialog's own table and texts, reused by every dlgStandard.
Zone stdTable[3];
const char* stdTexts[3] = {"", "", ""};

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

const char* dlgTextOf(int i) {
  if (i < 0 || i >= static_cast<int>(dlg.texts.size())) return "";
  const char* t = dlg.texts[i];
  return t ? t : "";
}

int clampByte(int v) { return std::clamp(v, 0, 255); }

}  // namespace

int dlgOpen(std::span<Zone> table, std::span<const char* const> texts, int centre) {
  if (table.empty()) return 0;
  const int cols = vidCols();
  const int rows = vidRows();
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

  // The area under the box, its frame and its shadow. Kept on the screen so
  // that saving never reads outside video memory.
  VidRect area = box;
  area.right = static_cast<uint8_t>(std::min(box.right + 2, cols - 1));
  area.bottom = static_cast<uint8_t>(std::min(box.bottom + 1, rows - 1));
  const std::size_t bytes = static_cast<std::size_t>(vidSaveSize(area, 1)) + vidSaveHeader;
  auto* block = static_cast<uint8_t*>(heapAlloc(bytes));
  if (!block) {
    sndErrorBeep();
    return 0;
  }
  // A dialog opened while another one is open takes its place; the earlier
  // saved screen is given back rather than lost.
  if (dlg.open && dlg.save) heapFree(dlg.save);

  std::span<uint8_t> save(block, bytes);
  vidSavePutRect(save, area);
  vidSaveRect(save, 1);

  dlg.open = true;
  dlg.box = box;
  dlg.save = block;
  dlg.saveBytes = bytes;
  dlg.table = table;
  dlg.texts = texts;

  const uint8_t attr = winColor(clrCursor);
  winBoxShadow(box, attr, winColor(clrShadow));

  const char* title = dlgTextOf(0);
  if (title[0] != '\0') {
    char line[kLineRoom + 1];
    std::size_t n = std::min<std::size_t>(strLength(title), kLineRoom - 2);
    line[0] = kTeeRight;
    std::memcpy(line + 1, title, n);
    line[n + 1] = kTeeLeft;
    line[n + 2] = '\0';
    const int len = static_cast<int>(n) + 2;
    vidPutStr(line, box.top, box.left + (boxWidth - len) / 2, attr);
  }

  const int n = zoneCount(table);
  for (int i = 1; i <= n; ++i) {
    Zone& z = table[i];
    if (z.flags2 & zoneField) continue;
    const int len = static_cast<int>(strLength(dlgTextOf(i)));
    const int left = z.rect.left + box.left;
    const int top = z.rect.top + box.top;
    z.rect = VidRect{static_cast<uint8_t>(clampByte(left)), static_cast<uint8_t>(clampByte(top)),
                     static_cast<uint8_t>(clampByte(left + len)), static_cast<uint8_t>(clampByte(top))};
  }

  dlg.whole = zoneWholeScreen();
  const uint8_t buttonAttr = winColor(clrBtnText);
  for (int i = 1; i <= n; ++i) {
    const Zone& z = table[i];
    if (z.flags2 & zoneField) continue;
    vidPutStr(dlgTextOf(i), z.rect.top, z.rect.left, buttonAttr);
  }
  return 1;
}

int dlgWait() {
  ZoneWaitHooks hooks;
  hooks.rightCode = dlgCodeCancel;
  hooks.rightZone = &dlg.whole;
  if (!dlg.open) dlg.whole = zoneWholeScreen();
  return zoneWaitOnce(dlg.open ? dlg.table : std::span<Zone>{}, hooks);
}

void dlgClose() {
  if (!dlg.open) return;
  if (dlg.save) {
    vidRestoreRect(std::span<const uint8_t>(dlg.save, dlg.saveBytes));
    heapFree(dlg.save);
  }
  const int n = zoneCount(dlg.table);
  for (int i = 1; i <= n; ++i) {
    Zone& z = dlg.table[i];
    // A field the input line never placed is still relative; leave it.
    if ((z.flags2 & zoneField) && z.rect.right == 0 && z.rect.bottom == 0) continue;
    z.rect.left = static_cast<uint8_t>(z.rect.left - dlg.box.left);
    z.rect.top = static_cast<uint8_t>(z.rect.top - dlg.box.top);
    z.rect.right = 0;
    z.rect.bottom = 0;
  }
  dlg = DlgState{};
}

void dlgText(const char* text, int row, int col) {
  if (!dlg.open || !text) return;
  vidPutStr(text, dlg.box.top + row, dlg.box.left + col, winColor(clrCursor));
}

void dlgLine(const char* text, int row, int align) {
  if (!dlg.open || !text) return;
  const int width = std::clamp(dlg.box.right - dlg.box.left - 3, 0, kLineRoom);
  const int r = dlg.box.top + row;
  const int c = dlg.box.left + 2;
  const uint8_t attr = winColor(clrCursor);
  if (std::strcmp(text, "-") == 0) {
    if (width > 0) vidFillRow(r, c, c + width - 1, vidCell(kHorizontal, attr));
    return;
  }
  char line[kLineRoom + 1];
  strCopyMax(line, text, static_cast<std::size_t>(width));
  switch (align) {
    case dlgAlignCentre: strCenter(line, static_cast<std::size_t>(width)); break;
    case dlgAlignRight: strPadLeft(line, static_cast<std::size_t>(width)); break;
    default: strPadRight(line, static_cast<std::size_t>(width)); break;
  }
  vidPutStr(line, r, c, attr);
}

int dlgStandard(const char* title, int height, int width, int type) {
  for (Zone& z : stdTable) z = Zone{};
  stdTable[0].rect = VidRect{static_cast<uint8_t>(clampByte(width)),
                             static_cast<uint8_t>(clampByte(height)), 0, 0};
  stdTexts[0] = title ? title : "";
  stdTexts[1] = "";
  stdTexts[2] = "";
  int count = 0;
  const uint8_t buttonRow = static_cast<uint8_t>(clampByte(height - 1));
  auto centred = [&](const char* label) {
    return static_cast<uint8_t>(clampByte((width - static_cast<int>(strLength(label))) / 2));
  };
  switch (type) {
    case dlgOkButton:
      stdTexts[1] = kOk;
      stdTable[1].rect = VidRect{centred(kOk), buttonRow, 0, 0};
      count = 1;
      break;
    case dlgCancelButton:
      stdTexts[1] = kCancel;
      stdTable[1].rect = VidRect{centred(kCancel), buttonRow, 0, 0};
      count = 1;
      break;
    case dlgOkCancelButtons: {
      stdTexts[1] = kEnterOk;
      stdTexts[2] = kEscCancel;
      stdTable[1].rect = VidRect{2, buttonRow, 0, 0};
      const int escLeft = width - static_cast<int>(strLength(kEscCancel)) - 2;
      stdTable[2].rect = VidRect{static_cast<uint8_t>(clampByte(escLeft)), buttonRow, 0, 0};
      count = 2;
      break;
    }
    default: break;
  }
  stdTable[1].id = 1;
  stdTable[1].flags = zoneTrackPress;
  stdTable[1].code = dlgCodeOk;
  stdTable[2].id = 2;
  stdTable[2].flags = zoneTrackPress;
  stdTable[2].code = dlgCodeCancel;
  stdTable[0].code = static_cast<int16_t>(count);
  return dlgOpen(stdTable, stdTexts, 1);
}

int dlgAt(const char* title, int height, int width, int top, int left) {
  for (Zone& z : stdTable) z = Zone{};
  stdTable[0].rect = VidRect{static_cast<uint8_t>(clampByte(left)), static_cast<uint8_t>(clampByte(top)),
                             static_cast<uint8_t>(clampByte(left + width + 2)),
                             static_cast<uint8_t>(clampByte(top + height + 1))};
  stdTable[0].code = 0;
  stdTexts[0] = title ? title : "";
  stdTexts[1] = "";
  stdTexts[2] = "";
  return dlgOpen(stdTable, stdTexts, 0);
}

VidRect dlgBox() { return dlg.box; }
int dlgIsOpen() { return dlg.open ? 1 : 0; }
std::span<Zone> dlgTable() { return dlg.open ? dlg.table : std::span<Zone>{}; }
