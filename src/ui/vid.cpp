// The screen layer: detection, cells, rectangles, cursor, blink and mode.
#include "ui/vid.h"

#include <algorithm>

#include "platform/pc.h"
#include "platform/pc_default.h"
#include "ui/kbd.h"
#include "ui/mou.h"
#include "ui/vidstate.h"

namespace {

VidModule g;

void ensureInit() {
  if (g.writeSegment == 0) vidInit();
}

// Hides the pointer for the life of the object (after making sure the video
// state is known), as every access to video memory does.
struct PointerHidden {
  PointerHidden() {
    ensureInit();
    mouHide();
  }
  ~PointerHidden() { mouShow(); }
  PointerHidden(const PointerHidden&) = delete;
  PointerHidden& operator=(const PointerHidden&) = delete;
};

// Video memory is linear: cell (row, col) is word row * columns + col, so a
// column past the end of a row lands on the next row, as on the PC. Offsets
// past the end of video memory are dropped.
void storeCell(long offset, uint16_t cell) {
  std::span<uint16_t> mem = pcVideoMemory(pcDefault());
  if (offset >= 0 && offset < static_cast<long>(mem.size())) mem[offset] = cell;
}

uint16_t loadCell(long offset) {
  std::span<uint16_t> mem = pcVideoMemory(pcDefault());
  if (offset >= 0 && offset < static_cast<long>(mem.size())) return mem[offset];
  return 0;
}

long offsetOf(int row, int col) { return static_cast<long>(row) * pcVideoCols(pcDefault()) + col; }

}  // namespace

VidModule& vidModule() { return g; }

void vidCellStore(int row, int col, uint16_t cell) { storeCell(offsetOf(row, col), cell); }
uint16_t vidCellLoad(int row, int col) { return loadCell(offsetOf(row, col)); }

// ---- State and adapter ----------------------------------------------------

void vidQueryState(VidState* state) {
  PcVideoInfo info = pcVideoInfo(pcDefault());
  // Mode, columns and page as the BIOS reports them; rows 25 until an
  // EGA/VGA says otherwise.
  state->mode = static_cast<uint16_t>(info.mode);
  state->cols = static_cast<uint16_t>(info.cols);
  state->page = 0;
  state->rows = 25;
  state->blinkEnabled = static_cast<uint8_t>(info.blinkEnabled ? 1 : 0);
  state->cursorPos = info.cursorPos;
  state->cursorShape = info.cursorShape;
  state->snow = static_cast<uint8_t>(g.snow);
  if (info.adapterClass == pcClassMono) {
    state->segment = 0xB000;
    state->adapter = 1;
    return;
  }
  state->segment = 0xB800;
  state->adapter = 3;
  if (info.adapterClass == pcClassCga) return;
  state->adapter = 4;
  state->rows = static_cast<uint16_t>(info.rows);
  state->charHeight = static_cast<uint16_t>(state->rows == 25 ? 14 : 8);
  if (info.adapterClass == pcClassEga) return;
  state->adapter = 5;
  state->charHeight = static_cast<uint16_t>(info.charHeight);
}

void vidInit() {
  vidQueryState(&g.state);
  g.writeSegment = g.state.segment;
}

const VidState& vidState() {
  ensureInit();
  return g.state;
}

int vidRows() { return vidState().rows; }
int vidCols() { return vidState().cols; }
int vidAdapter() { return vidState().adapter; }
int vidMode() { return vidState().mode; }
int vidBlinkOff() { return vidState().blinkEnabled == 0 ? 1 : 0; }

void vidSetSnow(int on) {
  g.snow = on ? 1 : 0;
  g.state.snow = static_cast<uint8_t>(g.snow);
}

int vidSnow() { return g.snow; }

int vidTakeResize() { return pcTakeResize(pcDefault()); }

void vidResetModule() { g = VidModule{}; }

// ---- Cells ----------------------------------------------------------------

void vidPutStr(const char* text, int row, int col, int attr) {
  if (!text || !*text) return;
  PointerHidden hidden;
  long off = offsetOf(row, col);
  for (const char* p = text; *p; ++p, ++off)
    storeCell(off, vidCell(static_cast<uint8_t>(*p), static_cast<uint8_t>(attr)));
}

void vidPutCells(int row, int col, int count, const uint16_t* cells) {
  if (count <= 0) return;
  PointerHidden hidden;
  long off = offsetOf(row, col);
  for (int i = 0; i < count; ++i) storeCell(off + i, cells[i]);
}

void vidReadCells(int row, int col, int count, uint16_t* cells) {
  if (count <= 0) return;
  PointerHidden hidden;
  long off = offsetOf(row, col);
  for (int i = 0; i < count; ++i) cells[i] = loadCell(off + i);
}

void vidPutChar(int ch, int row, int col, int attr) {
  PointerHidden hidden;
  storeCell(offsetOf(row, col), vidCell(static_cast<uint8_t>(ch), static_cast<uint8_t>(attr)));
}

void vidPutCell(uint16_t cell, int row, int col) {
  PointerHidden hidden;
  storeCell(offsetOf(row, col), cell);
}

uint16_t vidGetCell(int row, int col) {
  PointerHidden hidden;
  return loadCell(offsetOf(row, col));
}

void vidSetAttrs(int row, int col, int count, int attr) {
  if (count <= 0) return;
  PointerHidden hidden;
  long off = offsetOf(row, col);
  for (int i = 0; i < count; ++i)
    storeCell(off + i, static_cast<uint16_t>((loadCell(off + i) & 0x00FF) | (attr & 0xFF) << 8));
}

void vidFillRow(int row, int left, int right, uint16_t cell) {
  int count = right - left + 1;
  if (count <= 0) return;
  PointerHidden hidden;
  long off = offsetOf(row, left);
  for (int i = 0; i < count; ++i) storeCell(off + i, cell);
}

void vidFillCol(int col, int top, int bottom, uint16_t cell) {
  int count = bottom - top + 1;
  if (count <= 0) return;
  PointerHidden hidden;
  for (int r = top; r <= bottom; ++r) storeCell(offsetOf(r, col), cell);
}

void vidFillRect(const VidRect& rect, uint16_t cell) {
  for (int r = rect.top; r <= rect.bottom; ++r) vidFillRow(r, rect.left, rect.right, cell);
}

void vidSetClip(const VidRect& rect) { g.clip = rect; }
void vidGetClip(VidRect* rect) { *rect = g.clip; }

void vidClearRect(const VidRect& rect, int attr) {
  VidRect r = rect;
  vidClipRect(&r, g.clip);
  PointerHidden hidden;
  pcScrollUp(pcDefault(), 0, attr, r.top, r.left, r.bottom, r.right);
}

void vidClearScreen(int attr) {
  PointerHidden hidden;
  pcScrollUp(pcDefault(), 0, attr, 0, 0, vidRows() - 1, vidCols() - 1);
  pcSetCursorPos(pcDefault(), 0);
}

void vidShadow(const VidRect& rect, int attr) {
  int w = vidRows() < 35 ? 2 : 1;
  PointerHidden hidden;
  for (int r = rect.top + 1; r <= rect.bottom + 1; ++r) vidSetAttrs(r, rect.right + 1, w, attr);
  vidSetAttrs(rect.bottom + 1, rect.left + w, rect.right - rect.left, attr);
}

int vidInRect(const VidRect& rect, int col, int row) {
  auto c = static_cast<uint8_t>(col), r = static_cast<uint8_t>(row);
  return rect.left <= c && c <= rect.right && rect.top <= r && r <= rect.bottom ? 1 : 0;
}

int vidRectWidth(const VidRect& rect) { return rect.right - rect.left + 1; }

void vidClipRect(VidRect* a, const VidRect& clip) {
  a->top = std::max(a->top, clip.top);
  a->bottom = std::min(a->bottom, clip.bottom);
  a->left = std::max(a->left, clip.left);
  a->right = std::min(a->right, clip.right);
  if (a->top > clip.bottom) a->top = clip.top;
  if (a->bottom < clip.top) a->bottom = clip.bottom;
  if (a->left > clip.right) a->left = clip.left;
  if (a->right < clip.left) a->right = clip.right;
}

// ---- Cursor, blink, mode --------------------------------------------------

void vidSetCursor(int row, int col) {
  ensureInit();
  pcSetCursorPos(pcDefault(), static_cast<uint16_t>((row & 0xFF) << 8 | (col & 0xFF)));
}

void vidGetCursor(uint16_t* shape, uint16_t* pos) {
  ensureInit();
  if (shape) *shape = pcGetCursorShape(pcDefault());
  if (pos) *pos = pcGetCursorPos(pcDefault());
}

void vidRestoreCursor(uint16_t shape, uint16_t pos) {
  ensureInit();
  pcSetCursorShape(pcDefault(), shape);
  pcSetCursorPos(pcDefault(), pos);
}

void vidHideCursor() {
  ensureInit();
  pcSetCursorShape(pcDefault(), pcCursorOff);
}

void vidShowCursor(int flag) {
  ensureInit();
  int height = g.state.charHeight & 0xFF;
  int end = flag ? 0 : (height - 3) & 0xFF;
  pcSetCursorShape(pcDefault(), static_cast<uint16_t>(height << 8 | end));
}

void vidSetBlink(int noBlink) {
  ensureInit();
  // Mono and CGA: the mode control register's blink bit; EGA/VGA: the BIOS
  // blink toggle. The machine has one blink state for both.
  pcSetBlink(pcDefault(), noBlink ? 0 : 1);
}

void vidSetMode(int mode) {
  ensureInit();
  pcSetMode(pcDefault(), mode);
}

void vidRestoreMode(const VidState& state) {
  if (state.adapter != 1 && state.adapter != 3) {
    int font = 0x14, lines = 2;
    if (state.rows >= 26 && state.rows <= 28) {
      font = 0x11;
    } else if (state.rows >= 29 && state.rows <= 43) {
      font = 0x12;
      lines = 1;
    } else if (state.rows >= 44 && state.rows <= 50) {
      font = 0x12;
    }
    if (state.adapter == 5) pcSelectScanLines(pcDefault(), lines);
    vidSetMode(state.mode);
    pcLoadRomFont(pcDefault(), font);
  } else {
    vidSetMode(state.mode);
  }
  vidSetBlink(state.blinkEnabled == 0 ? 1 : 0);
}

// ---- Sound ----------------------------------------------------------------

void sndBeep() { pcBell(pcDefault()); }

void sndErrorBeep() {
  if (!g.beepDisabled) sndBeep();
}

void sndSetBeepDisable(int disabled) { g.beepDisabled = disabled ? 1 : 0; }
