// The screen layer: the only code that touches the text screen. It detects
// the adapter and text mode, reads and writes character cells in video
// memory, clears and fills rectangles, draws shadows, controls the cursor and
// the blink/intensity bit, and saves and restores rectangles of the screen
// (run-length compressed where allowed). Also the bell.
//
// Coordinates are 0-based cell rows and columns from the top-left corner.
// No operation checks coordinates against the screen size: callers keep
// rectangles on the screen. Every operation that touches video memory queries
// the video state first if that has not happened yet, and hides the mouse
// pointer around its access (mouHide/mouShow nest).
//
// A cell is a 16-bit word: low byte the code page 437 character, high byte
// the attribute (low nibble foreground, bits 4-6 background, bit 7 blink or
// bright background as the blink state says).
#pragma once

#include <cstdint>
#include <span>

struct Ui;

struct VidRect {
  uint8_t left = 0;
  uint8_t top = 0;
  uint8_t right = 0;
  uint8_t bottom = 0;
};

// The video state record, fields in order.
struct VidState {
  uint16_t segment = 0;      // B000h or B800h
  uint16_t page = 0;         // active display page
  uint16_t adapter = 0;      // 1 mono, 3 CGA, 4 EGA, 5 VGA
  uint16_t mode = 0;
  uint16_t cursorPos = 0;    // row << 8 | col
  uint16_t cursorShape = 0;  // start line << 8 | end line
  uint16_t rows = 0;
  uint16_t cols = 0;
  uint16_t charHeight = 0;   // EGA/VGA only, else left as it was
  uint8_t snow = 0;          // CGA snow control, as the module's snow flag
  uint8_t blinkEnabled = 0;  // 1: bit 7 blinks, 0: bright background
};

inline constexpr uint16_t vidCell(uint8_t ch, uint8_t attr) {
  return static_cast<uint16_t>(attr << 8 | ch);
}

// ---- State and adapter ----------------------------------------------------
void vidInit(Ui& ui);
void vidQueryState(Ui& ui, VidState* state);
int vidRows(Ui& ui);
int vidCols(Ui& ui);
int vidAdapter(Ui& ui);
int vidMode(Ui& ui);
int vidBlinkOff(Ui& ui);
void vidSetSnow(Ui& ui, int on);
int vidSnow(Ui& ui);  // the snow flag
// The module's current video state record (queried first if still empty).
const VidState& vidState(Ui& ui);
// 1 once after the screen size changed (a terminal resize); vidInit then
// picks up the new rows and columns.
int vidTakeResize(Ui& ui);
// Forgets all module state (write segment 0, clip, snow flag, saved screen),
// as at program start. For tests that start a fresh machine.
void vidResetModule(Ui& ui);

// ---- Cells ----------------------------------------------------------------
void vidPutStr(Ui& ui, const char* text, int row, int col, int attr);
void vidPutCells(Ui& ui, int row, int col, int count, const uint16_t* cells);
void vidReadCells(Ui& ui, int row, int col, int count, uint16_t* cells);
void vidPutChar(Ui& ui, int ch, int row, int col, int attr);
void vidPutCell(Ui& ui, uint16_t cell, int row, int col);
// The cell word: character in the low byte, attribute in the high byte.
uint16_t vidGetCell(Ui& ui, int row, int col);
void vidSetAttrs(Ui& ui, int row, int col, int count, int attr);
void vidFillRow(Ui& ui, int row, int left, int right, uint16_t cell);
void vidFillCol(Ui& ui, int col, int top, int bottom, uint16_t cell);
void vidFillRect(Ui& ui, const VidRect& rect, uint16_t cell);
void vidSetClip(Ui& ui, const VidRect& rect);
void vidGetClip(Ui& ui, VidRect* rect);
void vidClearRect(Ui& ui, const VidRect& rect, int attr);
void vidClearScreen(Ui& ui, int attr);
void vidShadow(Ui& ui, const VidRect& rect, int attr);
int vidInRect(const VidRect& rect, int col, int row);
int vidRectWidth(const VidRect& rect);
void vidClipRect(VidRect* rect, const VidRect& clip);

// ---- Cursor, blink, mode --------------------------------------------------
void vidSetCursor(Ui& ui, int row, int col);
void vidGetCursor(Ui& ui, uint16_t* shape, uint16_t* pos);
void vidRestoreCursor(Ui& ui, uint16_t shape, uint16_t pos);
void vidHideCursor(Ui& ui);
void vidShowCursor(Ui& ui, int flag);
void vidSetBlink(Ui& ui, int noBlink);
void vidSetMode(Ui& ui, int mode);
void vidRestoreMode(Ui& ui, const VidState& state);

// ---- Graphics modes (10h, 11h, 12h; set with vidSetMode) ------------------
// The BIOS text output in a graphics mode: ch in attr (bit 7: exclusive-or)
// count times from (row, col) to the right. The cursor is left at (row, col).
void vidGfxPutChar(Ui& ui, int row, int col, int ch, int attr, int count);
// The sequencer's map mask (bits 0-3: the planes a write reaches) and the
// graphics controller's write mode.
void vidGfxSetMapMask(Ui& ui, int mask);
void vidGfxSetWriteMode(Ui& ui, int mode);
// Copies bytes to video memory at segment A000h, offset on.
void vidGfxWrite(Ui& ui, uint16_t offset, std::span<const uint8_t> bytes);
// Clears the whole graphics screen (every row of the mode's character grid)
// to colour 0.
void vidGfxClear(Ui& ui);

// ---- Saving and restoring -------------------------------------------------
// A VidSave block: bytes 0-3 the rect (left, top, right, bottom), 4-5 the
// length of the compressed character stream (0: plain cells), 6-7 the length
// of the data, 8 on the data. The caller allocates vidSaveSize + 8 bytes and
// puts the rect in (vidSavePutRect).
inline constexpr int vidSaveHeader = 8;
void vidSavePutRect(std::span<uint8_t> save, const VidRect& rect);
VidRect vidSaveGetRect(std::span<const uint8_t> save);
// Bytes of data for rect (compressed size when compress is 1 and the snow
// flag is 0, else width * height * 2).
int vidSaveSize(Ui& ui, const VidRect& rect, int compress);
// Saves the rect held in save[0..3]. Does nothing when save is too small for
// what it would write.
void vidSaveRect(Ui& ui, std::span<uint8_t> save, int compress);
// Writes a saved block back. A block whose lengths do not fit the data is
// ignored (nothing written past what the block holds).
void vidRestoreRect(Ui& ui, std::span<const uint8_t> save);
// Saves the whole screen, cursor and blink state for vidRestoreScreen.
// 0, or 4 when no memory (nothing saved).
int vidSaveScreen(Ui& ui);
void vidRestoreScreen(Ui& ui, int full);

// ---- Sound ----------------------------------------------------------------
void sndBeep(Ui& ui);
// sndBeep unless beeping is disabled (option bit 5, sndBeepDisable).
void sndErrorBeep(Ui& ui);
// Set from the live settings whenever they are installed.
void sndSetBeepDisable(Ui& ui, int disabled);
