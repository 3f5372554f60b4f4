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
void vidInit();
void vidQueryState(VidState* state);
int vidRows();
int vidCols();
int vidAdapter();
int vidMode();
int vidBlinkOff();
void vidSetSnow(int on);
int vidSnow();  // the snow flag
// The module's current video state record (queried first if still empty).
const VidState& vidState();
// 1 once after the screen size changed (a terminal resize); vidInit then
// picks up the new rows and columns.
int vidTakeResize();
// Forgets all module state (write segment 0, clip, snow flag, saved screen),
// as at program start. For tests that start a fresh machine.
void vidResetModule();

// ---- Cells ----------------------------------------------------------------
void vidPutStr(const char* text, int row, int col, int attr);
void vidPutCells(int row, int col, int count, const uint16_t* cells);
void vidReadCells(int row, int col, int count, uint16_t* cells);
void vidPutChar(int ch, int row, int col, int attr);
void vidPutCell(uint16_t cell, int row, int col);
// The cell word: character in the low byte, attribute in the high byte.
uint16_t vidGetCell(int row, int col);
void vidSetAttrs(int row, int col, int count, int attr);
void vidFillRow(int row, int left, int right, uint16_t cell);
void vidFillCol(int col, int top, int bottom, uint16_t cell);
void vidFillRect(const VidRect& rect, uint16_t cell);
void vidSetClip(const VidRect& rect);
void vidGetClip(VidRect* rect);
void vidClearRect(const VidRect& rect, int attr);
void vidClearScreen(int attr);
void vidShadow(const VidRect& rect, int attr);
int vidInRect(const VidRect& rect, int col, int row);
int vidRectWidth(const VidRect& rect);
void vidClipRect(VidRect* rect, const VidRect& clip);

// ---- Cursor, blink, mode --------------------------------------------------
void vidSetCursor(int row, int col);
void vidGetCursor(uint16_t* shape, uint16_t* pos);
void vidRestoreCursor(uint16_t shape, uint16_t pos);
void vidHideCursor();
void vidShowCursor(int flag);
void vidSetBlink(int noBlink);
void vidSetMode(int mode);
void vidRestoreMode(const VidState& state);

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
int vidSaveSize(const VidRect& rect, int compress);
// Saves the rect held in save[0..3]. Does nothing when save is too small for
// what it would write.
void vidSaveRect(std::span<uint8_t> save, int compress);
// Writes a saved block back. A block whose lengths do not fit the data is
// ignored (nothing written past what the block holds).
void vidRestoreRect(std::span<const uint8_t> save);
// Saves the whole screen, cursor and blink state for vidRestoreScreen.
// 0, or 4 when no memory (nothing saved).
int vidSaveScreen();
void vidRestoreScreen(int full);

// ---- Sound ----------------------------------------------------------------
void sndBeep();
// sndBeep unless beeping is disabled (option bit 5, sndBeepDisable).
void sndErrorBeep();
// Set from the live settings whenever they are installed.
void sndSetBeepDisable(int disabled);
