// The screen layer: detection, cells, rectangles, cursor, blink and mode.
#include "ui/vid.h"

#include <algorithm>

#include "platform/pc.h"
#include "ui/kbd.h"
#include "ui/mou.h"
#include "ui/ui.h"
#include "ui/vidstate.h"

namespace {

// A write segment of 0 marks the state as not yet queried. vidInit stores B000h or B800h there, so
// the query runs once and then not again until vidResetModule clears the record.
void ensureInit(Ui& ui) {
  if (ui.vid.writeSegment == 0) vidInit(ui);
}

// Hides the pointer for the life of the object (after making sure the video
// state is known), as every access to video memory does.
struct PointerHidden {
  explicit PointerHidden(Ui& uiIn) : ui(uiIn) {
    ensureInit(ui);
    mouHide(ui);
  }
  // The destructor runs on every way out of the scope, and after a return value has been worked
  // out, so vidGetCell reads its cell while the pointer is still hidden.
  ~PointerHidden() { mouShow(ui); }
  Ui& ui;
  PointerHidden(const PointerHidden&) = delete;
  PointerHidden& operator=(const PointerHidden&) = delete;
};

// Video memory is linear: cell (row, col) is word row * columns + col, so a
// column past the end of a row lands on the next row, as on the PC. Offsets
// past the end of video memory are dropped.
void storeCell(Ui& ui, long offset, uint16_t cell) {
  std::span<uint16_t> mem = pcVideoMemory(ui.pc);
  if (offset >= 0 && offset < static_cast<long>(mem.size())) mem[offset] = cell;
}

// An offset outside video memory reads as 0 (character 0, attribute 0), the counterpart of the
// dropped write in storeCell.
uint16_t loadCell(Ui& ui, long offset) {
  std::span<uint16_t> mem = pcVideoMemory(ui.pc);
  if (offset >= 0 && offset < static_cast<long>(mem.size())) return mem[offset];
  return 0;
}

// The column count comes from the machine, not from the queried record. With 80 columns, row 2,
// col 5 is word 2 * 80 + 5 = 165.
long offsetOf(Ui& ui, int row, int col) { return static_cast<long>(row) * pcVideoCols(ui.pc) + col; }

}  // namespace

// These two neither query the state nor hide the pointer, unlike the cell calls further down. A
// caller that needs the pointer off the screen hides it around its own run of cells.
void vidCellStore(Ui& ui, int row, int col, uint16_t cell) { storeCell(ui, offsetOf(ui, row, col), cell); }
uint16_t vidCellLoad(Ui& ui, int row, int col) { return loadCell(ui, offsetOf(ui, row, col)); }

// ---- State and adapter ----------------------------------------------------

void vidQueryState(Ui& ui, VidState* state) {
  // Fills only the caller's record. It must not go through ensureInit, because vidInit calls it
  // while the write segment is still 0.
  PcVideoInfo info = pcVideoInfo(ui.pc);
  // Mode, columns and page as the BIOS reports them; rows 25 until an
  // EGA/VGA says otherwise.
  state->mode = static_cast<uint16_t>(info.mode);
  state->cols = static_cast<uint16_t>(info.cols);
  state->page = 0;
  state->rows = 25;
  state->blinkEnabled = static_cast<uint8_t>(info.blinkEnabled ? 1 : 0);
  state->cursorPos = info.cursorPos;
  state->cursorShape = info.cursorShape;
  state->snow = static_cast<uint8_t>(ui.vid.snow);
  // From here each adapter class adds to what the one before it set and returns when its fields
  // are complete. Mono and CGA therefore keep 25 rows and leave charHeight untouched.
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
  // An EGA's 350 scan lines give 25 rows of 14 lines or 43 rows of 8. A VGA goes on to replace
  // this with the height the machine reports.
  state->charHeight = static_cast<uint16_t>(state->rows == 25 ? 14 : 8);
  if (info.adapterClass == pcClassEga) return;
  state->adapter = 5;
  state->charHeight = static_cast<uint16_t>(info.charHeight);
}

void vidInit(Ui& ui) {
  vidQueryState(ui, &ui.vid.state);
  ui.vid.writeSegment = ui.vid.state.segment;
}

// The reference is to the live record, so a later vidInit changes what the holder sees. Copy it to
// keep an earlier state.
const VidState& vidState(Ui& ui) {
  ensureInit(ui);
  return ui.vid.state;
}

int vidRows(Ui& ui) { return vidState(ui).rows; }
int vidCols(Ui& ui) { return vidState(ui).cols; }
int vidAdapter(Ui& ui) { return vidState(ui).adapter; }
int vidMode(Ui& ui) { return vidState(ui).mode; }
int vidBlinkOff(Ui& ui) { return vidState(ui).blinkEnabled == 0 ? 1 : 0; }

void vidSetSnow(Ui& ui, int on) {
  ui.vid.snow = on ? 1 : 0;
  // The record's copy is set too, so vidState shows the new flag without another query.
  ui.vid.state.snow = static_cast<uint8_t>(ui.vid.snow);
}

int vidSnow(Ui& ui) { return ui.vid.snow; }

int vidTakeResize(Ui& ui) { return pcTakeResize(ui.pc); }

void vidResetModule(Ui& ui) { ui.vid = VidModule{}; }

// ---- Cells ----------------------------------------------------------------

void vidPutStr(Ui& ui, const char* text, int row, int col, int attr) {
  if (!text || !*text) return;
  PointerHidden hidden(ui);
  long off = offsetOf(ui, row, col);
  // Each byte is stored as a cell as it stands: a newline or tab becomes a character on the screen
  // and does not move the position.
  for (const char* p = text; *p; ++p, ++off)
    storeCell(ui, off, vidCell(static_cast<uint8_t>(*p), static_cast<uint8_t>(attr)));
}

void vidPutCells(Ui& ui, int row, int col, int count, const uint16_t* cells) {
  if (count <= 0) return;
  PointerHidden hidden(ui);
  long off = offsetOf(ui, row, col);
  for (int i = 0; i < count; ++i) storeCell(ui, off + i, cells[i]);
}

void vidReadCells(Ui& ui, int row, int col, int count, uint16_t* cells) {
  if (count <= 0) return;
  PointerHidden hidden(ui);
  long off = offsetOf(ui, row, col);
  for (int i = 0; i < count; ++i) cells[i] = loadCell(ui, off + i);
}

void vidPutChar(Ui& ui, int ch, int row, int col, int attr) {
  PointerHidden hidden(ui);
  storeCell(ui, offsetOf(ui, row, col), vidCell(static_cast<uint8_t>(ch), static_cast<uint8_t>(attr)));
}

void vidPutCell(Ui& ui, uint16_t cell, int row, int col) {
  PointerHidden hidden(ui);
  storeCell(ui, offsetOf(ui, row, col), cell);
}

uint16_t vidGetCell(Ui& ui, int row, int col) {
  PointerHidden hidden(ui);
  return loadCell(ui, offsetOf(ui, row, col));
}

void vidSetAttrs(Ui& ui, int row, int col, int count, int attr) {
  if (count <= 0) return;
  PointerHidden hidden(ui);
  long off = offsetOf(ui, row, col);
  // Only the high byte changes: cell 1F41h with attr 70h becomes 7041h, the same character in new
  // colours.
  for (int i = 0; i < count; ++i)
    storeCell(ui, off + i, static_cast<uint16_t>((loadCell(ui, off + i) & 0x00FF) | (attr & 0xFF) << 8));
}

void vidFillRow(Ui& ui, int row, int left, int right, uint16_t cell) {
  // Both ends are included: left 3 to right 7 is 5 cells. A right edge left of the left edge gives
  // a count of 0 or less and draws nothing.
  int count = right - left + 1;
  if (count <= 0) return;
  PointerHidden hidden(ui);
  long off = offsetOf(ui, row, left);
  for (int i = 0; i < count; ++i) storeCell(ui, off + i, cell);
}

void vidFillCol(Ui& ui, int col, int top, int bottom, uint16_t cell) {
  int count = bottom - top + 1;
  if (count <= 0) return;
  PointerHidden hidden(ui);
  for (int r = top; r <= bottom; ++r) storeCell(ui, offsetOf(ui, r, col), cell);
}

void vidFillRect(Ui& ui, const VidRect& rect, uint16_t cell) {
  // The counter is an int although the edges are bytes, so the loop still ends when bottom is 255.
  for (int r = rect.top; r <= rect.bottom; ++r) vidFillRow(ui, r, rect.left, rect.right, cell);
}

// The clip is applied by vidClearRect alone; the put, fill and attribute calls here write without
// looking at it.
void vidSetClip(Ui& ui, const VidRect& rect) { ui.vid.clip = rect; }
void vidGetClip(Ui& ui, VidRect* rect) { *rect = ui.vid.clip; }

void vidClearRect(Ui& ui, const VidRect& rect, int attr) {
  VidRect r = rect;
  vidClipRect(&r, ui.vid.clip);
  PointerHidden hidden(ui);
  // Scrolling by 0 lines is the BIOS way to blank the whole window with attr.
  pcScrollUp(ui.pc, 0, attr, r.top, r.left, r.bottom, r.right);
}

void vidClearScreen(Ui& ui, int attr) {
  PointerHidden hidden(ui);
  pcScrollUp(ui.pc, 0, attr, 0, 0, vidRows(ui) - 1, vidCols(ui) - 1);
  pcSetCursorPos(ui.pc, 0);
}

void vidShadow(Ui& ui, const VidRect& rect, int attr) {
  // Cells are about twice as tall as wide in the modes with few rows, so two columns there look as
  // thick as the one row below.
  int w = vidRows(ui) < 35 ? 2 : 1;
  // vidSetAttrs hides the pointer as well. This outer hide keeps it off for the whole shadow
  // instead of letting it return between rows.
  PointerHidden hidden(ui);
  for (int r = rect.top + 1; r <= rect.bottom + 1; ++r) vidSetAttrs(ui, r, rect.right + 1, w, attr);
  // For columns 10 to 20 and w 2, the right strip covers columns 21 and 22 and this row covers 12
  // to 21. The shared corner cell just gets the same attribute twice.
  vidSetAttrs(ui, rect.bottom + 1, rect.left + w, rect.right - rect.left, attr);
}

int vidInRect(const VidRect& rect, int col, int row) {
  // The casts wrap the position to a byte, so -1 is tested as 255 and lies outside unless the
  // rectangle reaches that far.
  auto c = static_cast<uint8_t>(col), r = static_cast<uint8_t>(row);
  return rect.left <= c && c <= rect.right && rect.top <= r && r <= rect.bottom ? 1 : 0;
}

int vidRectWidth(const VidRect& rect) { return rect.right - rect.left + 1; }

void vidClipRect(VidRect* a, const VidRect& clip) {
  // Where the two overlap, these four lines leave the common part: columns 5 to 90 against a clip
  // of 0 to 79 become 5 to 79.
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

void vidSetCursor(Ui& ui, int row, int col) {
  ensureInit(ui);
  // Row 3, col 10 is packed as 030Ah, the same layout vidGetCursor hands back in pos.
  pcSetCursorPos(ui.pc, static_cast<uint16_t>((row & 0xFF) << 8 | (col & 0xFF)));
}

void vidGetCursor(Ui& ui, uint16_t* shape, uint16_t* pos) {
  ensureInit(ui);
  if (shape) *shape = pcGetCursorShape(ui.pc);
  if (pos) *pos = pcGetCursorPos(ui.pc);
}

void vidRestoreCursor(Ui& ui, uint16_t shape, uint16_t pos) {
  ensureInit(ui);
  pcSetCursorShape(ui.pc, shape);
  pcSetCursorPos(ui.pc, pos);
}

void vidHideCursor(Ui& ui) {
  ensureInit(ui);
  pcSetCursorShape(ui.pc, pcCursorOff);
}

void vidShowCursor(Ui& ui, int flag) {
  ensureInit(ui);
  int height = ui.vid.state.charHeight & 0xFF;
  int end = flag ? 0 : (height - 3) & 0xFF;
  pcSetCursorShape(ui.pc, static_cast<uint16_t>(height << 8 | end));
}

void vidSetBlink(Ui& ui, int noBlink) {
  ensureInit(ui);
  // Mono and CGA: the mode control register's blink bit; EGA/VGA: the BIOS
  // blink toggle. The machine has one blink state for both.
  pcSetBlink(ui.pc, noBlink ? 0 : 1);
}

void vidSetMode(Ui& ui, int mode) {
  ensureInit(ui);
  // The record is not queried again here, so vidRows and vidCols keep their earlier values until
  // vidInit runs.
  pcSetMode(ui.pc, mode);
}

void vidRestoreMode(Ui& ui, const VidState& state) {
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
    // The order matters: the BIOS applies a scan line choice at the next mode set, and a mode set
    // loads its own default font, so the wanted font has to follow it.
    if (state.adapter == 5) pcSelectScanLines(ui.pc, lines);
    vidSetMode(ui, state.mode);
    pcLoadRomFont(ui.pc, font);
  } else {
    vidSetMode(ui, state.mode);
  }
  // Blink comes last because a BIOS mode set puts it back to its default. The flag is inverted for
  // vidSetBlink, which takes 1 for no blinking.
  vidSetBlink(ui, state.blinkEnabled == 0 ? 1 : 0);
}

// ---- Sound ----------------------------------------------------------------

void sndBeep(Ui& ui) { pcBell(ui.pc); }

void sndErrorBeep(Ui& ui) {
  if (!ui.vid.beepDisabled) sndBeep(ui);
}

// The flag silences sndErrorBeep only; a direct sndBeep still sounds.
void sndSetBeepDisable(Ui& ui, int disabled) { ui.vid.beepDisabled = disabled ? 1 : 0; }
