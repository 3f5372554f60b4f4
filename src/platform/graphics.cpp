// The planar graphics adapter (platform/graphics.h).
#include "platform/graphics.h"

#include <algorithm>

const std::array<uint32_t, 16> gfxDefaultPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

namespace {

// In code page 437 this glyph fills its whole cell, so only the cell's foreground colour shows.
constexpr uint8_t kFullBlock = 219;

// Characters whose glyph sets no pixels, so a cell holding one shows its background colour alone.
bool blankGlyph(uint8_t ch) { return ch == ' ' || ch == 0 || ch == 255; }

// Marks the cells that the bytes [offset, offset + count) of a plane lie in
// as written by pixels.
void markPicture(GfxAdapter& g, size_t offset, size_t count) {
  if (g.charHeight <= 0) return;
  for (size_t o = offset; o < offset + count; ++o) {
    // A plane byte holds eight pixels, the width of one character cell, so the byte column is also
    // the cell column. In mode 10h offset 1203 is pixel row 15, column 3, which falls in text row
    // 1 and marks cell 83.
    const int y = static_cast<int>(o / gfxBytesPerRow), x = static_cast<int>(o % gfxBytesPerRow);
    const int row = y / g.charHeight;
    if (row < g.rows) g.cells[static_cast<size_t>(row) * gfxCols + x].picture = true;
  }
}

// The colour a cell's index has in this mode (mode 11h has only black and
// white).
uint8_t modeColour(const GfxAdapter& g, int colour) {
  // Dropping the high bits keeps the exclusive-or flag out of the colour. Mode 11h shows plane 0
  // alone, so only bit 0 counts: attribute 0Eh gives 0 and 07h gives 15.
  colour &= 15;
  if (g.mode == gfxModeVga2) return (colour & 1) ? 15 : 0;
  return static_cast<uint8_t>(colour);
}

}  // namespace

bool gfxIsGraphicsMode(int mode) {
  return mode == gfxModeEga16 || mode == gfxModeVga2 || mode == gfxModeVga16;
}

bool gfxSetMode(GfxAdapter& g, int mode) {
  if (!gfxIsGraphicsMode(mode)) return false;
  g.mode = mode;
  g.height = mode == gfxModeEga16 ? 350 : 480;
  g.charHeight = mode == gfxModeEga16 ? 14 : 16;
  g.rows = g.height / g.charHeight;
  for (auto& p : g.planes) p.assign(static_cast<size_t>(gfxBytesPerRow) * g.height, 0);
  g.mapMask = gfxAllPlanes;
  g.writeMode = 0;
  g.palette = gfxDefaultPalette;
  g.cells.assign(static_cast<size_t>(g.rows) * gfxCols, GfxCell{});
  // The count carries on instead of restarting, so a reader that kept an older value, as the
  // headless backend does, notices the new screen.
  ++g.generation;
  return true;
}

void gfxLeave(GfxAdapter& g) {
  // Planes, cells and sizes stay as they were; mode 0 alone makes the drawing calls return early
  // and every pixel read as 0.
  g.mode = 0;
  ++g.generation;
}

void gfxSetMapMask(GfxAdapter& g, uint8_t mask) { g.mapMask = mask & gfxAllPlanes; }
void gfxSetWriteMode(GfxAdapter& g, int mode) { g.writeMode = mode & 3; }

void gfxWrite(GfxAdapter& g, size_t offset, std::span<const uint8_t> bytes) {
  if (g.mode == 0 || g.writeMode != 0) return;
  const size_t size = g.planes[0].size();
  if (offset >= size) return;
  // The offset is known to lie inside the plane here, so the subtraction cannot wrap.
  const size_t count = std::min(bytes.size(), size - offset);
  for (int p = 0; p < 4; ++p)
    if (g.mapMask & (1 << p)) std::copy_n(bytes.begin(), count, g.planes[p].begin() + static_cast<long>(offset));
  markPicture(g, offset, count);
  ++g.generation;
}

void gfxWriteChar(GfxAdapter& g, const GfxFont& font, int row, int col, uint8_t ch, uint8_t attr,
                  int count) {
  if (g.mode == 0 || row < 0 || row >= g.rows || col < 0) return;
  const bool xorOn = (attr & gfxXorAttr) != 0;
  // A font of another height would be indexed at the wrong glyph rows. Its bits then count as 0: a
  // plain write still clears the cell's pixels, while an exclusive-or leaves them alone.
  const bool drawable = font.height == g.charHeight && font.glyphs.size() >= 256u * font.height;
  for (int c = col; c < gfxCols && c < col + count; ++c) {
    GfxCell& cell = g.cells[static_cast<size_t>(row) * gfxCols + c];
    const uint8_t colour = modeColour(g, attr);
    if (!xorOn) {
      cell = GfxCell{ch, colour, 0, false};
    } else if (!cell.picture && cell.ch == kFullBlock) {
      // On a solid cell the glyph's pixels turn to fg ^ colour and the rest keep fg, so the result
      // is still plain text. Colour 15 over a block in colour 1 becomes foreground 14 on
      // background 1.
      cell = GfxCell{ch, static_cast<uint8_t>(cell.fg ^ colour), cell.fg, false};
    } else if (!cell.picture && blankGlyph(cell.ch)) {
      cell = GfxCell{ch, static_cast<uint8_t>(cell.bg ^ colour), cell.bg, false};
    } else {
      // Two overlaid glyph shapes can't be told as one character, so the cell counts as pixels
      // until a plain write or a scroll replaces it.
      cell.picture = true;
    }
    for (int y = 0; y < g.charHeight; ++y) {
      const uint8_t bits = drawable ? font.glyphs[static_cast<size_t>(ch) * font.height + y] : 0;
      const size_t at = static_cast<size_t>(row * g.charHeight + y) * gfxBytesPerRow + c;
      for (int p = 0; p < 4; ++p) {
        // The attribute picks the planes here, not the map mask. A plain write zeroes the planes
        // whose bit is clear, which gives the glyph a background of colour 0.
        const bool on = (attr >> p) & 1;
        uint8_t& b = g.planes[p][at];
        if (xorOn)
          b = on ? static_cast<uint8_t>(b ^ bits) : b;
        else
          b = on ? bits : 0;
      }
    }
  }
  ++g.generation;
}

void gfxScrollUp(GfxAdapter& g, int lines, int attr, int top, int left, int bottom, int right) {
  if (g.mode == 0) return;
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, g.rows - 1);
  right = std::min(right, gfxCols - 1);
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  // With lines equal to the height no row has a source inside the rectangle, so all of them are
  // filled.
  if (lines <= 0 || lines > height) lines = height;
  const uint8_t colour = modeColour(g, attr);
  const int width = right - left + 1;
  // Rows go from the top down because each source lies below its target and must be read before it
  // is overwritten. For rows 0 to 4 and 2 lines, rows 0 to 2 take 2 to 4, then 3 and 4 are filled.
  for (int r = top; r <= bottom; ++r) {
    const int from = r + lines;
    for (int y = 0; y < g.charHeight; ++y) {
      const size_t to = static_cast<size_t>(r * g.charHeight + y) * gfxBytesPerRow + left;
      for (int p = 0; p < 4; ++p) {
        auto& plane = g.planes[p];
        if (from <= bottom)
          std::copy_n(plane.begin() + static_cast<long>(to + static_cast<size_t>(lines * g.charHeight) * gfxBytesPerRow),
                      width, plane.begin() + static_cast<long>(to));
        else
          std::fill_n(plane.begin() + static_cast<long>(to), width, ((colour >> p) & 1) ? 0xFF : 0x00);
      }
    }
    // Cells move with their pixels, picture marks included, so both records stay in step.
    for (int c = left; c <= right; ++c)
      g.cells[static_cast<size_t>(r) * gfxCols + c] =
          from <= bottom ? g.cells[static_cast<size_t>(from) * gfxCols + c] : GfxCell{' ', colour, colour, false};
  }
  ++g.generation;
}

int gfxPixel(const GfxAdapter& g, int x, int y) {
  if (g.mode == 0 || x < 0 || y < 0 || x >= gfxWidth || y >= g.height) return 0;
  const size_t at = static_cast<size_t>(y) * gfxBytesPerRow + static_cast<size_t>(x / 8);
  // The leftmost pixel is the top bit: x = 10 is bit 5 of byte 1.
  const int bit = 7 - x % 8;
  if (g.mode == gfxModeVga2) return ((g.planes[0][at] >> bit) & 1) ? 15 : 0;
  int index = 0;
  for (int p = 0; p < 4; ++p) index |= ((g.planes[p][at] >> bit) & 1) << p;
  return index;
}

uint32_t gfxRgb(const GfxAdapter& g, int index) { return g.palette[static_cast<size_t>(index & 15)]; }

std::vector<uint8_t> gfxRgba(const GfxAdapter& g) {
  std::vector<uint8_t> out(static_cast<size_t>(gfxWidth) * std::max(g.height, 0) * 4);
  size_t o = 0;
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < gfxWidth; ++x) {
      const uint32_t rgb = gfxRgb(g, gfxPixel(g, x, y));
      out[o++] = static_cast<uint8_t>(rgb >> 16);
      out[o++] = static_cast<uint8_t>(rgb >> 8);
      out[o++] = static_cast<uint8_t>(rgb);
      out[o++] = 0xFF;
    }
  return out;
}
