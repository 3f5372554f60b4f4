// Console bitmap fonts in PSF form (version 1 and 2, plain or gzip
// compressed), as the console-font packages ship them, turned into the 256
// glyphs of code page 437 that the graphics adapter draws text with.
//
// A PSF font holds glyphs of a fixed height, one bit per pixel, most
// significant bit leftmost, and, when it has one, a table that says which
// Unicode characters each glyph shows. Glyphs are picked by that table: a
// font made for another code page still gives the code page 437 glyphs it
// has.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct PsfFont {
  int width = 0;   // pixels; every glyph row is (width + 7) / 8 bytes
  int height = 0;  // pixel rows of a glyph
  int count = 0;   // glyphs
  std::vector<uint8_t> glyphs;          // count * height * rowBytes
  std::vector<std::vector<char32_t>> unicode;  // per glyph; empty without a table
};

// Parses a font from its (uncompressed) bytes. 0, or 1 when the bytes are
// no PSF font or any size or offset in them does not fit.
int psfParse(std::span<const uint8_t> bytes, PsfFont& out);
// Reads and parses a font file, gzip compressed or not. 0, or 1 when the
// file cannot be read or is no usable font.
int psfLoadFile(const std::string& path, PsfFont& out);

// The glyph of each code page 437 byte, 8 pixels wide: 256 * height bytes,
// glyph b at b * height. A font with a Unicode table gives the glyph of the
// byte's character; one without is taken to be in code page 437 order.
// Returns the bytes whose character the font lacks (their glyphs are left
// as they were in `glyphs`, which must hold 256 * font.height bytes).
std::vector<int> psfCp437Glyphs(const PsfFont& font, std::span<uint8_t> glyphs);
