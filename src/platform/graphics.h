// Our graphics adapter: the EGA/VGA planar graphics modes the picture pages
// use, as a plain object that the machine holds (platform/machine.h) and the
// presenter shows (platform/picpresent.h).
//
// - Modes 10h (640 x 350, 16 colours, EGA), 11h (640 x 480, 2 colours) and
//   12h (640 x 480, 16 colours). Video memory is four bit planes of 80 bytes
//   a pixel row (segment A000h), the most significant bit leftmost; a
//   pixel's colour is the bits of the four planes (plane 0 the lowest), put
//   through the 16-colour palette. Mode 11h shows plane 0 alone, 0 black and
//   1 white.
// - Writes go through the sequencer's map mask (which planes a CPU byte
//   reaches) in write mode 0 with set/reset off and the bit mask all ones:
//   every plane in the mask receives the byte as it is. Only write mode 0
//   is built; a write in another mode changes nothing.
// - The character grid: 80 columns; 25 rows of 14-pixel characters in mode
//   10h, 30 rows of 16-pixel characters in modes 11h and 12h. The BIOS text
//   output (write character and attribute) draws the font's glyph in the
//   attribute's colour on colour 0; with attribute bit 7 set, it
//   exclusive-ors the glyph's colour into what is there.
//
// Besides the pixels the adapter keeps, per character cell, what text was
// written there (the presenter that shows text as terminal text uses it):
// the character with its foreground and background colour while the cell
// is plain text on a plain background, or the mark that pixels were written
// into it some other way.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

inline constexpr int gfxModeEga16 = 0x10;
inline constexpr int gfxModeVga2 = 0x11;
inline constexpr int gfxModeVga16 = 0x12;
inline constexpr int gfxWidth = 640;
inline constexpr int gfxBytesPerRow = 80;
inline constexpr int gfxCols = 80;
inline constexpr uint16_t gfxSegment = 0xA000;
inline constexpr uint8_t gfxAllPlanes = 0x0F;
inline constexpr uint8_t gfxXorAttr = 0x80;

// The default 16-colour palette as 0xRRGGBB.
extern const std::array<uint32_t, 16> gfxDefaultPalette;

// A code page 437 font: 256 glyphs of `height` rows, one byte a row.
struct GfxFont {
  int height = 0;
  std::vector<uint8_t> glyphs;  // 256 * height; empty: text draws nothing
};

// What one character cell shows.
struct GfxCell {
  uint8_t ch = ' ';
  uint8_t fg = 0;        // colour index 0..15 (mode 11h: 0 or 15)
  uint8_t bg = 0;
  bool picture = false;  // written otherwise: only the pixels tell
};

struct GfxAdapter {
  int mode = 0;  // 0: not in a graphics mode
  int height = 0;      // pixel rows
  int rows = 0;        // text rows
  int charHeight = 0;  // pixel rows of a character
  std::array<std::vector<uint8_t>, 4> planes;  // gfxBytesPerRow * height each
  uint8_t mapMask = gfxAllPlanes;
  int writeMode = 0;
  std::array<uint32_t, 16> palette = gfxDefaultPalette;
  std::vector<GfxCell> cells;  // rows * gfxCols
  // Counts every change of what the adapter shows.
  uint64_t generation = 0;
};

// True for 10h, 11h and 12h.
bool gfxIsGraphicsMode(int mode);
// Sets a graphics mode: planes cleared, map mask all planes, write mode 0,
// the default palette, every cell a blank in colour 0. The font draws the
// text (its height should be the mode's character height; another height
// or none draws no text). False, and nothing changed, for another mode.
bool gfxSetMode(GfxAdapter& g, int mode);
// Leaves graphics: the adapter shows nothing until the next gfxSetMode.
void gfxLeave(GfxAdapter& g);

void gfxSetMapMask(GfxAdapter& g, uint8_t mask);   // sequencer register 2
void gfxSetWriteMode(GfxAdapter& g, int mode);     // graphics register 5, bits 0-1
// CPU writes of bytes to A000h:offset on. Bytes beyond the planes are
// dropped.
void gfxWrite(GfxAdapter& g, size_t offset, std::span<const uint8_t> bytes);
// BIOS write character and attribute, count times from (row, col) to the
// right (stopping at the row's end), with the font's glyphs.
void gfxWriteChar(GfxAdapter& g, const GfxFont& font, int row, int col, uint8_t ch, uint8_t attr,
                  int count);
// BIOS scroll up in graphics: the character rectangle moves up by lines
// (0 or more than its height: cleared), the freed rows in colour attr & 15.
void gfxScrollUp(GfxAdapter& g, int lines, int attr, int top, int left, int bottom, int right);

// The colour index (0..15) of pixel (x, y) as shown; 0 outside the screen.
int gfxPixel(const GfxAdapter& g, int x, int y);
// The colour of index as 0xRRGGBB.
uint32_t gfxRgb(const GfxAdapter& g, int index);
// The whole screen as RGBA bytes, 640 x height, row after row.
std::vector<uint8_t> gfxRgba(const GfxAdapter& g);
