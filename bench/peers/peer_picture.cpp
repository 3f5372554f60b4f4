// peer_picture: what a picture page sends, for the peer benchmark. Draws a
// 16-colour picture screen (mode 12h: a sky, hills, a sun, a house, as a
// picture page shows a drawing), writes it as a PNG file for the peers
// (chafa, img2sixel) and prints the bytes the picture presenter sends for
// it: symbols at the terminal size given, in each colour kind, and sixel at
// the screen's own 640 x 480 pixels:
//
//   peer_picture OUT.png [ROWS COLS]
//   PICTURE symbols_direct=N symbols_256=N symbols_16=N sixel=N
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/graphics.h"
#include "platform/picpresent.h"

namespace {

// The colour (0..15) of pixel x, y of the drawing.
int colourAt(int x, int y) {
  auto inCircle = [](int x, int y, int cx, int cy, int r) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
  if (inCircle(x, y, 520, 90, 50)) return 14;                          // the sun
  if (x >= 180 && x < 340 && y >= 250 && y < 380) {                    // the house
    if (x >= 240 && x < 280 && y >= 310) return 6;                     // its door
    if ((x >= 200 && x < 230 && y >= 270 && y < 300) || (x >= 290 && x < 320 && y >= 270 && y < 300)) return 11;
    return 12;
  }
  if (y < 250 && y >= 170 + (x > 260 ? x - 260 : 260 - x) / 2 && x >= 160 && x < 360) return 4;  // its roof
  const int hill = 330 + (x % 213 - 106) * (x % 213 - 106) / 160;
  if (y >= hill) return y > 430 ? 2 : 10;                              // the hills
  return y < 120 ? 9 : 1;                                              // the sky
}

GfxAdapter drawing() {
  GfxAdapter g;
  gfxSetMode(g, gfxModeVga16);
  std::vector<uint8_t> row(gfxBytesPerRow);
  for (int y = 0; y < g.height; ++y)
    for (int p = 0; p < 4; ++p) {
      for (int xb = 0; xb < gfxBytesPerRow; ++xb) {
        uint8_t bits = 0;
        for (int b = 0; b < 8; ++b)
          if (colourAt(xb * 8 + b, y) >> p & 1) bits |= static_cast<uint8_t>(0x80 >> b);
        row[static_cast<size_t>(xb)] = bits;
      }
      gfxSetMapMask(g, static_cast<uint8_t>(1 << p));
      gfxWrite(g, static_cast<size_t>(y) * gfxBytesPerRow, row);
    }
  gfxSetMapMask(g, gfxAllPlanes);
  return g;
}

bool writePng(const char* path, const std::vector<uint8_t>& rgba, int width, int height) {
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, rgba.data() + static_cast<size_t>(y) * width * 4);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: peer_picture OUT.png [ROWS COLS]\n");
    return 2;
  }
  const int rows = argc > 3 ? std::atoi(argv[2]) : 25, cols = argc > 3 ? std::atoi(argv[3]) : 80;
  const GfxAdapter g = drawing();
  if (!writePng(argv[1], gfxRgba(g), gfxWidth, g.height)) {
    std::fprintf(stderr, "peer_picture: cannot write %s\n", argv[1]);
    return 1;
  }
  PicTarget t;
  t.termRows = rows;
  t.termCols = cols;
  size_t symbols[3] = {};
  const PicTarget::Colours kinds[3] = {PicTarget::Colours::Direct, PicTarget::Colours::Palette256,
                                       PicTarget::Colours::Ansi16};
  for (int i = 0; i < 3; ++i) {
    t.colours = kinds[i];
    symbols[i] = picPresent(g, t).size();
  }
  // Sixel at the screen's own size: 80 x 30 cells of 8 x 16 pixels.
  PicTarget six;
  six.protocol = PicProtocol::Sixel;
  six.termRows = g.height / 16;
  six.termCols = gfxWidth / 8;
  const size_t sixel = picPresent(g, six).size();
  std::printf("PICTURE symbols_direct=%zu symbols_256=%zu symbols_16=%zu sixel=%zu\n", symbols[0], symbols[1],
              symbols[2], sixel);
  return 0;
}
