// The picture presenter: what the terminal is sent to show the graphics
// adapter's screen (platform/graphics.h). A pure object of the adapter and
// the terminal's facts, so that it is tested on its bytes.
//
// Three ways, by the terminal's graphics protocol:
// - Sixel: the whole screen as one image in the adapter's own colours, each
//   in a register of its own (no other colour is defined). The screen is
//   shown at 4:3, one scale factor for both axes (modes 11h and 12h have
//   square pixels), as large as the terminal's cells and its largest sixel
//   image allow, and centred to the pixel. The image covers the whole
//   cells the screen lies in, its margins in colour 0, and never reaches
//   the last row (an image that does makes the terminal scroll); the rest
//   of the terminal is cleared in colour 0 too. A pixel of the image takes
//   the colour of the screen pixel it falls on; made smaller, it takes of
//   the colours of the screen pixels it covers the one nearest their mean,
//   so that thin strokes of text stay in sight. Where not even one cell's
//   image fits, the screen is shown in symbols.
// - The kitty graphics protocol: the whole screen as one image, scaled to
//   the largest 4:3 area the terminal's pixels hold and centred (whole
//   cells; the image covers exactly the cells of that area). An image as
//   large as the screen or larger has each pixel in the colour of the
//   screen pixel it falls on (the 16 colours stay unblended); a smaller
//   one is smoothed, so that text keeps its thin strokes.
// - Symbols: the mode's character grid on terminal cells one to one (80
//   columns by 25 or 30 rows, centred when the terminal is larger). On a
//   terminal with fewer rows the columns stay one to one and the screen is
//   scaled to its rows (the pictures whole; each terminal row shows the
//   text of the nearest grid row, the first and the last among them); on
//   one with fewer columns the whole screen is drawn in symbols, scaled to
//   the largest area of the terminal with the grid's proportions. A cell
//   that holds plain text (the text lines, the bars) is written as that
//   text in its colours, a solid block as a space on its colour; only the
//   cells that pixels were written into are drawn as Unicode block
//   symbols. A two-colour screen (mode 11h) stays in its two colours: each
//   quarter of a cell lit or not by ordered dithering of the share of its
//   pixels that are lit (no greys); the 16-colour screens by chafa's
//   choice of symbol and colours for each cell.
// The kitty and 16-colour symbol pictures are made by libchafa.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/graphics.h"

enum class PicProtocol : uint8_t { Symbols, Sixel, Kitty };

struct PicTarget {
  PicProtocol protocol = PicProtocol::Symbols;
  // Symbols: the colours the terminal has: 24-bit, the 256-colour palette,
  // or only the 16 colours (each cell then in the nearest of the PC's 16).
  enum class Colours : uint8_t { Direct, Palette256, Ansi16 } colours = Colours::Direct;
  bool utf8 = true;       // symbols and text: else ASCII stand-ins
  int termRows = 25;
  int termCols = 80;
  int cellWidth = 8;      // pixels of one terminal cell
  int cellHeight = 16;
  // The largest sixel image the terminal shows, in pixels; 0: not known
  // (no limit but the terminal's size).
  int maxWidth = 0;
  int maxHeight = 0;
};

// The protocol to use. forced (the TAMBO_GRAPHICS setting: "sixel",
// "kitty" or "symbols", any case) wins; otherwise the kitty protocol when
// the terminal says it is kitty (TERM containing "kitty", or kittyWindow
// set) and no multiplexer is in between, sixel when the primary device
// attributes answer (the parameters of CSI ? ... c) has the parameter 4,
// and symbols otherwise.
PicProtocol picProtocolFor(std::string_view forced, std::string_view term, bool kittyWindow,
                           bool multiplexer, std::string_view deviceAttributes);

// Where the image goes for sixel and kitty: top-left cell, size in cells
// and in pixels (cells times the cell size).
struct PicPlace {
  int col = 0;
  int row = 0;
  int cols = 0;
  int rows = 0;
  int width = 0;
  int height = 0;
};
PicPlace picPlace(const PicTarget& t);

// The sixel image: its top-left cell, its size in pixels, and the screen's
// rectangle inside it (the rest of it is colour 0). Width 0: no image fits.
struct PicSixelPlace {
  int col = 0;
  int row = 0;
  int width = 0;
  int height = 0;
  int screenX = 0;
  int screenY = 0;
  int screenWidth = 0;
  int screenHeight = 0;
};
PicSixelPlace picSixelPlace(const PicTarget& t);

// The answer to the request for the largest sixel image (CSI ? 2 ; 1 ; 0 S,
// answered by CSI ? 2 ; 0 ; width ; height S; params is what lies between
// CSI and S): true and the size when it is one that succeeded.
bool picParseSixelLimit(std::string_view params, int* width, int* height);

// Everything that shows the adapter's screen (the terminal cleared and its
// cursor hidden first). An adapter not in a graphics mode gives "".
std::string picPresent(const GfxAdapter& g, const PicTarget& t);
// What removes the shown picture again (the text writer then redraws every
// cell).
std::string picClear(PicProtocol p);

// The xterm 256-colour palette index nearest to 0xRRGGBB (the colour cube
// and the grey ramp, 16..255).
int picColor256(uint32_t rgb);
// The PC colour (0..15 of the default palette) nearest to 0xRRGGBB.
int picColor16(uint32_t rgb);
