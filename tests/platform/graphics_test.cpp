// The graphics adapter: planes through the map mask, the BIOS text output
// with its exclusive-or attribute and what it leaves in the character
// cells, scrolling, the two-colour mode, and the console fonts it draws
// text with (PSF files, as small fixtures and as the installed package).
#include "platform/graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gfxfont.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "platform/psf.h"
#include "text/cp437.h"

namespace {

// A font of the height whose glyph b has the byte b on every row, but the
// full block (219), which is solid.
GfxFont byteFont(int height) {
  GfxFont f;
  f.height = height;
  f.glyphs.resize(256u * height);
  for (int b = 0; b < 256; ++b)
    for (int r = 0; r < height; ++r)
      f.glyphs[static_cast<size_t>(b) * height + r] = static_cast<uint8_t>(b == 219 ? 0xFF : b);
  return f;
}

TEST(Graphics, ModesGiveTheirGrids) {
  const struct {
    int mode;
    int height, rows, charHeight;
  } cases[] = {{gfxModeEga16, 350, 25, 14}, {gfxModeVga2, 480, 30, 16}, {gfxModeVga16, 480, 30, 16}};
  for (const auto& c : cases) {
    GfxAdapter g;
    ASSERT_TRUE(gfxSetMode(g, c.mode));
    EXPECT_EQ(g.height, c.height);
    EXPECT_EQ(g.rows, c.rows);
    EXPECT_EQ(g.charHeight, c.charHeight);
    EXPECT_EQ(g.planes[3].size(), static_cast<size_t>(80 * c.height));
  }
  GfxAdapter g;
  EXPECT_FALSE(gfxSetMode(g, 3));
  EXPECT_FALSE(gfxSetMode(g, 0x13));
  EXPECT_EQ(g.mode, 0);
}

TEST(Graphics, WritesReachThePlanesOfTheMapMask) {
  GfxAdapter g;
  gfxSetMode(g, gfxModeVga16);
  const uint8_t bytes[] = {0xF0, 0x0F};
  gfxSetMapMask(g, 0x01);
  gfxWrite(g, 80 * 10 + 2, bytes);  // row 10, pixels 16..31
  gfxSetMapMask(g, 0x0C);
  gfxWrite(g, 80 * 10 + 2, std::span<const uint8_t>(bytes, 1));
  const struct {
    int x, y, colour;
  } pixels[] = {{16, 10, 13}, {19, 10, 13}, {20, 10, 0}, {24, 10, 0}, {28, 10, 1}, {31, 10, 1},
                {32, 10, 0},  {16, 9, 0},   {16, 11, 0}};
  for (const auto& p : pixels) EXPECT_EQ(gfxPixel(g, p.x, p.y), p.colour) << p.x << "," << p.y;
  // The cell the bytes lie in is marked as pixels.
  EXPECT_TRUE(g.cells[0 * 80 + 2].picture);
  EXPECT_FALSE(g.cells[0 * 80 + 1].picture);
  // Another write mode is not built: the write changes nothing.
  gfxSetWriteMode(g, 2);
  gfxSetMapMask(g, 0x0F);
  gfxWrite(g, 0, bytes);
  EXPECT_EQ(gfxPixel(g, 0, 0), 0);
  // Past the end of the planes nothing is written.
  gfxSetWriteMode(g, 0);
  gfxWrite(g, 80 * 480 - 1, bytes);
  EXPECT_EQ(gfxPixel(g, 639, 479), 0);
}

TEST(Graphics, TheTwoColourModeShowsPlaneZeroInWhite) {
  GfxAdapter g;
  gfxSetMode(g, gfxModeVga2);
  const uint8_t one[] = {0x80};
  gfxSetMapMask(g, 0x02);  // plane 1 is not shown in this mode
  gfxWrite(g, 0, one);
  EXPECT_EQ(gfxPixel(g, 0, 0), 0);
  gfxSetMapMask(g, 0x01);
  gfxWrite(g, 0, one);
  EXPECT_EQ(gfxPixel(g, 0, 0), 15);
  EXPECT_EQ(gfxRgb(g, gfxPixel(g, 0, 0)), 0xFFFFFFu);
}

TEST(Graphics, BiosTextAndTheExclusiveOrBar) {
  GfxAdapter g;
  gfxSetMode(g, gfxModeVga16);
  const GfxFont font = byteFont(16);
  // A bar of blocks in colour 15, then 'A' (41h: pixels 1 and 7 set) in 8Fh.
  gfxWriteChar(g, font, 0, 0, 219, 15, 80);
  gfxWriteChar(g, font, 0, 5, 'A', 0x8F, 1);
  EXPECT_EQ(gfxPixel(g, 40, 3), 15);  // the bar
  EXPECT_EQ(gfxPixel(g, 41, 3), 0);   // the letter's pixel, dark on it
  EXPECT_EQ(gfxPixel(g, 47, 3), 0);
  EXPECT_EQ(gfxPixel(g, 42, 3), 15);
  const GfxCell bar = g.cells[0], letter = g.cells[5];
  EXPECT_EQ(bar.ch, 219);
  EXPECT_EQ(bar.fg, 15);
  EXPECT_EQ(letter.ch, 'A');
  EXPECT_EQ(letter.fg, 0);
  EXPECT_EQ(letter.bg, 15);
  EXPECT_FALSE(letter.picture);
  // Plain text in attribute 14 on a cleared cell: the glyph in 14 on 0.
  gfxWriteChar(g, font, 3, 0, 0x81, 14, 2);
  EXPECT_EQ(gfxPixel(g, 0, 48), 14);
  EXPECT_EQ(gfxPixel(g, 1, 48), 0);
  EXPECT_EQ(gfxPixel(g, 15, 63), 14);
  EXPECT_EQ(g.cells[3 * 80 + 1].ch, 0x81);
  EXPECT_EQ(g.cells[3 * 80 + 1].fg, 14);
  // Exclusive-or over a glyph that is neither blank nor a block: only the
  // pixels tell what the cell shows.
  gfxWriteChar(g, font, 3, 0, 'x', 0x81, 1);
  EXPECT_TRUE(g.cells[3 * 80].picture);
  // A row past the grid is not written.
  gfxWriteChar(g, font, 30, 0, 'x', 15, 1);
  EXPECT_EQ(gfxPixel(g, 1, 479), 0);
}

TEST(Graphics, ScrollUpMovesAndClearsCharacterRows) {
  GfxAdapter g;
  gfxSetMode(g, gfxModeEga16);
  const GfxFont font = byteFont(14);
  gfxWriteChar(g, font, 1, 0, 0xFF, 9, 1);
  gfxScrollUp(g, 1, 0, 0, 0, 24, 79);
  EXPECT_EQ(gfxPixel(g, 0, 0), 9);
  EXPECT_EQ(gfxPixel(g, 0, 14), 0);
  EXPECT_EQ(g.cells[0].ch, 0xFF);
  gfxScrollUp(g, 0, 4, 0, 0, 24, 79);  // cleared, in colour 4
  EXPECT_EQ(gfxPixel(g, 0, 0), 4);
  EXPECT_EQ(gfxPixel(g, 639, 349), 4);
}

TEST(Graphics, OurPcSwitchesModesByAdapter) {
  const struct {
    int adapter, mode;
    bool switches;
  } cases[] = {{pcClassVga, 0x12, true}, {pcClassVga, 0x11, true}, {pcClassVga, 0x10, true},
               {pcClassEga, 0x10, true}, {pcClassEga, 0x12, false}, {pcClassCga, 0x10, false},
               {pcClassMono, 0x11, false}};
  for (const auto& c : cases) {
    Pc pc;
    headlessStart(pc, 25, 80, c.adapter);
    pcSetMode(pc, c.mode);
    EXPECT_EQ(pcGraphics(pc).mode != 0, c.switches) << c.adapter << " " << c.mode;
    if (!c.switches) continue;
    const PcVideoInfo info = pcVideoInfo(pc);
    EXPECT_EQ(info.mode, c.mode);
    EXPECT_EQ(info.rows, c.mode == 0x10 ? 25 : 30);
    EXPECT_EQ(info.charHeight, c.mode == 0x10 ? 14 : 16);
    pcSetMode(pc, 3);
    EXPECT_EQ(pcGraphics(pc).mode, 0);
    EXPECT_EQ(pcVideoInfo(pc).rows, 25);
  }
}

// ---- PSF fonts --------------------------------------------------------------

void put16(std::vector<uint8_t>& b, unsigned v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A version 1 font of 256 glyphs of height 2 (glyph g: rows g, ~g), with a
// table that gives glyph 0 the full block and glyph 1 'A' and 'a'.
std::vector<uint8_t> psf1(bool table) {
  std::vector<uint8_t> b = {0x36, 0x04, static_cast<uint8_t>(table ? 0x02 : 0x00), 2};
  for (int g = 0; g < 256; ++g) {
    b.push_back(static_cast<uint8_t>(g));
    b.push_back(static_cast<uint8_t>(~g));
  }
  if (table)
    for (int g = 0; g < 256; ++g) {
      if (g == 0) put16(b, 0x2588);
      if (g == 1) {
        put16(b, 'A');
        put16(b, 0xFFFE);  // a sequence, skipped
        put16(b, 'Z');
        put16(b, 0xFFFF);
        continue;
      }
      put16(b, 0xFFFF);
    }
  return b;
}

// A version 2 font of 3 glyphs, 8 x 1, with a UTF-8 table: glyph 2 is
// U+263A (the smiling face, code page 437 byte 01h).
std::vector<uint8_t> psf2() {
  std::vector<uint8_t> b;
  put32(b, 0x864AB572);
  put32(b, 0);
  put32(b, 32);
  put32(b, 1);  // has a table
  put32(b, 3);
  put32(b, 1);
  put32(b, 1);
  put32(b, 8);
  b.insert(b.end(), {0x11, 0x22, 0x33});
  b.push_back(0xFF);
  b.push_back('B');
  b.push_back(0xFF);
  b.insert(b.end(), {0xE2, 0x98, 0xBA, 0xFF});
  return b;
}

TEST(Psf, ParsesBothVersionsAndRefusesBrokenOnes) {
  PsfFont f;
  ASSERT_EQ(psfParse(psf1(true), f), 0);
  EXPECT_EQ(f.height, 2);
  EXPECT_EQ(f.count, 256);
  ASSERT_EQ(f.unicode.size(), 256u);
  EXPECT_EQ(f.unicode[1], std::vector<char32_t>{U'A'});
  ASSERT_EQ(psfParse(psf2(), f), 0);
  EXPECT_EQ(f.count, 3);
  EXPECT_EQ(f.unicode[2], std::vector<char32_t>{U'\u263A'});

  std::vector<uint8_t> shortGlyphs = psf1(false);
  shortGlyphs.resize(100);
  std::vector<uint8_t> badSize = psf2();
  badSize[20] = 7;  // bytes per glyph that do not match 8 x 1
  std::vector<uint8_t> hugeCount = psf2();
  hugeCount[19] = 0x7F;
  std::vector<uint8_t> headerPastEnd = psf2();
  headerPastEnd[8] = 0xF0;
  const std::vector<uint8_t> broken[] = {{}, {0x36}, {0x12, 0x34, 0, 0}, shortGlyphs, badSize, hugeCount,
                                         headerPastEnd};
  for (const auto& b : broken) EXPECT_EQ(psfParse(b, f), 1) << b.size();
}

TEST(Psf, Cp437GlyphsComeByTheTableOrInOrder) {
  PsfFont f;
  ASSERT_EQ(psfParse(psf1(true), f), 0);
  std::vector<uint8_t> glyphs(256 * 2, 0xEE);
  const std::vector<int> missing = psfCp437Glyphs(f, glyphs);
  EXPECT_EQ(glyphs[219 * 2], 0x00);  // the full block is glyph 0
  EXPECT_EQ(glyphs[219 * 2 + 1], 0xFF);
  EXPECT_EQ(glyphs['A' * 2], 0x01);
  EXPECT_EQ(glyphs['Z' * 2], 0xEE);  // only in a sequence: missing
  EXPECT_EQ(missing.size(), 254u);
  // Without a table the font is in code page 437 order.
  ASSERT_EQ(psfParse(psf1(false), f), 0);
  EXPECT_TRUE(psfCp437Glyphs(f, glyphs).empty());
  EXPECT_EQ(glyphs['A' * 2], 'A');
}

// The fonts of the installed console-font packages: every code page 437
// character has its glyph; the block is solid, the space empty, and
// letters have pixels.
TEST(GfxFont, TheInstalledFontsCoverCodePage437) {
  const std::string dir = gfxFontDir();
  for (int height : {14, 16}) {
    SCOPED_TRACE(height);
    const GfxFont f = gfxFontLoad(dir, height);
    if (f.glyphs.empty()) GTEST_SKIP() << "no console fonts in " << dir << " (scripts/install-deps.sh)";
    ASSERT_EQ(f.height, height);
    auto rows = [&](int b) {
      return std::vector<uint8_t>(f.glyphs.begin() + b * height, f.glyphs.begin() + (b + 1) * height);
    };
    EXPECT_EQ(rows(219), std::vector<uint8_t>(static_cast<size_t>(height), 0xFF));
    EXPECT_EQ(rows(' '), std::vector<uint8_t>(static_cast<size_t>(height), 0x00));
    for (int b = 1; b < 256; ++b) {
      if (b == ' ' || b == 255) continue;
      const auto r = rows(b);
      EXPECT_TRUE(std::any_of(r.begin(), r.end(), [](uint8_t v) { return v != 0; })) << "byte " << b;
    }
    // Different characters look different: 'O' and '0', 'l' and '1'.
    EXPECT_NE(rows('O'), rows('0'));
    EXPECT_NE(rows('l'), rows('1'));
  }
}

}  // namespace
