// The picture presenter (platform/picpresent.h).
#include "platform/picpresent.h"

#include <chafa.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "text/cp437.h"

namespace {

// Every frame starts on a cleared screen with the cursor hidden (the text
// writer shows it again when it takes over).
constexpr char kStart[] = "\x1b[?25l\x1b[0m\x1b[2J";

struct CanvasConfigFree {
  void operator()(ChafaCanvasConfig* c) const { chafa_canvas_config_unref(c); }
};
struct CanvasFree {
  void operator()(ChafaCanvas* c) const { chafa_canvas_unref(c); }
};
struct SymbolMapFree {
  void operator()(ChafaSymbolMap* m) const { chafa_symbol_map_unref(m); }
};
struct TermInfoFree {
  void operator()(ChafaTermInfo* t) const { chafa_term_info_unref(t); }
};
struct TermDbFree {
  void operator()(ChafaTermDb* d) const { chafa_term_db_unref(d); }
};
using CanvasConfigPtr = std::unique_ptr<ChafaCanvasConfig, CanvasConfigFree>;
using CanvasPtr = std::unique_ptr<ChafaCanvas, CanvasFree>;

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// True when the parameter list "62;1;4;6" holds the parameter 4.
bool hasParameter(std::string_view params, std::string_view want) {
  size_t start = 0;
  while (start <= params.size()) {
    size_t end = params.find(';', start);
    if (end == std::string_view::npos) end = params.size();
    std::string_view p = params.substr(start, end - start);
    if (!p.empty() && p.front() == '?') p.remove_prefix(1);
    if (p == want) return true;
    start = end + 1;
  }
  return false;
}

void appendf(std::string& out, const char* fmt, int a, int b = 0, int c = 0) {
  char buf[48];
  std::snprintf(buf, sizeof buf, fmt, a, b, c);
  out += buf;
}

// The colours last sent, as their sequences (empty: not known, after a
// reset): a colour goes out only when it changes.
struct Pen {
  std::string fg, bg;
};

std::string colourSequence(bool fg, uint32_t rgb, PicTarget::Colours colours) {
  std::string out;
  switch (colours) {
    case PicTarget::Colours::Direct:
      appendf(out, fg ? "\x1b[38;2;%d;%d;%dm" : "\x1b[48;2;%d;%d;%dm", static_cast<int>(rgb >> 16 & 0xFF),
              static_cast<int>(rgb >> 8 & 0xFF), static_cast<int>(rgb & 0xFF));
      break;
    case PicTarget::Colours::Palette256:
      appendf(out, fg ? "\x1b[38;5;%dm" : "\x1b[48;5;%dm", picColor256(rgb));
      break;
    case PicTarget::Colours::Ansi16: {
      // PC colour bits are blue, green, red; the terminal's red, green, blue.
      const int pc = picColor16(rgb);
      const int ansi = (pc & 1) << 2 | (pc & 2) | (pc & 4) >> 2;
      appendf(out, "\x1b[%dm", (fg ? 30 : 40) + ((pc & 8) ? 60 : 0) + ansi);
      break;
    }
  }
  return out;
}

void appendColour(std::string& out, bool fg, uint32_t rgb, PicTarget::Colours colours, Pen& pen) {
  std::string seq = colourSequence(fg, rgb, colours);
  std::string& now = fg ? pen.fg : pen.bg;
  if (seq == now) return;
  out += seq;
  now = std::move(seq);
}

// The screen as RGBA pixels of width x height, each the colour of the
// screen pixel it falls on (no blending: the 16 colours stay as they are).
std::vector<uint8_t> scaledRgba(const GfxAdapter& g, int width, int height) {
  const std::vector<uint8_t> src = gfxRgba(g);
  std::vector<uint8_t> out(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    const int sy = static_cast<int>(static_cast<long>(y) * g.height / height);
    for (int x = 0; x < width; ++x) {
      const int sx = static_cast<int>(static_cast<long>(x) * gfxWidth / width);
      std::copy_n(src.begin() + (static_cast<long>(sy) * gfxWidth + sx) * 4, 4,
                  out.begin() + (static_cast<long>(y) * width + x) * 4);
    }
  }
  return out;
}

// A chafa canvas of cols x rows cells holding the RGBA pixels.
CanvasPtr drawCanvas(const std::vector<uint8_t>& rgba, int width, int height, ChafaPixelMode mode,
                     int cols, int rows, int cellW, int cellH) {
  CanvasConfigPtr config(chafa_canvas_config_new());
  chafa_canvas_config_set_geometry(config.get(), cols, rows);
  chafa_canvas_config_set_cell_geometry(config.get(), cellW, cellH);
  chafa_canvas_config_set_pixel_mode(config.get(), mode);
  // Sixel in the fixed 240 colours of the 256-colour palette: chafa's own
  // palette for a sixel image is made from a sample of its pixels and loses
  // a colour that few pixels have; the fixed one keeps every colour
  // apart (each within 10 of 255 of its value).
  chafa_canvas_config_set_canvas_mode(
      config.get(), mode == CHAFA_PIXEL_MODE_SIXELS ? CHAFA_CANVAS_MODE_INDEXED_240 : CHAFA_CANVAS_MODE_TRUECOLOR);
  // 16 flat colours: no dithering, so that each pixel keeps its colour.
  chafa_canvas_config_set_dither_mode(config.get(), CHAFA_DITHER_MODE_NONE);
  if (mode == CHAFA_PIXEL_MODE_SYMBOLS) {
    std::unique_ptr<ChafaSymbolMap, SymbolMapFree> map(chafa_symbol_map_new());
    chafa_symbol_map_add_by_tags(map.get(), static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK |
                                                                         CHAFA_SYMBOL_TAG_SPACE |
                                                                         CHAFA_SYMBOL_TAG_SOLID));
    chafa_canvas_config_set_symbol_map(config.get(), map.get());
  }
  CanvasPtr canvas(chafa_canvas_new(config.get()));
  chafa_canvas_draw_all_pixels(canvas.get(), CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(), width, height,
                               width * 4);
  return canvas;
}

// The escape sequences of a terminal that speaks the protocol, from chafa's
// terminal database.
std::unique_ptr<ChafaTermInfo, TermInfoFree> termInfoFor(PicProtocol p) {
  std::unique_ptr<ChafaTermDb, TermDbFree> db(chafa_term_db_new());
  // Entries of chafa's terminal database that have the sequences.
  char term[] = "TERM=mlterm";
  char kittyTerm[] = "TERM=xterm-kitty";
  char kittyId[] = "KITTY_WINDOW_ID=1";
  char* sixelEnv[] = {term, nullptr};
  char* kittyEnv[] = {kittyTerm, kittyId, nullptr};
  return std::unique_ptr<ChafaTermInfo, TermInfoFree>(
      chafa_term_db_detect(db.get(), p == PicProtocol::Kitty ? kittyEnv : sixelEnv));
}

// A sixel colour introducer at `at` ('#'): its number, the end of its
// parameters, and whether it defines the colour (parameters after the
// number) or only selects it.
struct SixelColour {
  int number = -1;
  size_t end = 0;
  bool defines = false;
};

SixelColour sixelColourAt(std::string_view s, size_t at) {
  SixelColour c;
  size_t i = at + 1;
  int n = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9' && n < 100000) n = n * 10 + (s[i++] - '0');
  if (i == at + 1) return c;
  c.number = n;
  c.defines = i < s.size() && s[i] == ';';
  while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) ++i;
  c.end = i;
  return c;
}

// The palette of a sixel image cut to the colours its pixels use: the
// image is drawn in a fixed palette of 240 entries, and every entry is
// defined before the pixels whether any pixel has it or not. An entry is
// used when it is selected, or when its definition (which selects it too)
// is followed by pixels.
std::string sixelUsedPalette(std::string_view s) {
  const size_t start = s.find("\x1bP");
  if (start == std::string_view::npos) return std::string(s);
  std::vector<bool> used;
  auto mark = [&](int n) {
    if (n >= static_cast<int>(used.size())) used.resize(static_cast<size_t>(n) + 1);
    used[static_cast<size_t>(n)] = true;
  };
  for (size_t at = s.find('#', start); at != std::string_view::npos; at = s.find('#', at + 1)) {
    const SixelColour c = sixelColourAt(s, at);
    if (c.number < 0) continue;
    const bool pixelsFollow = c.end < s.size() && s[c.end] != '#' && s[c.end] != '\x1b';
    if (!c.defines || pixelsFollow) mark(c.number);
  }
  std::string out(s.substr(0, start));
  out.reserve(s.size());
  size_t from = start;
  for (size_t at = s.find('#', start); at != std::string_view::npos; at = s.find('#', at + 1)) {
    const SixelColour c = sixelColourAt(s, at);
    if (c.number < 0 || !c.defines) continue;
    if (static_cast<size_t>(c.number) < used.size() && used[static_cast<size_t>(c.number)]) continue;
    out.append(s.substr(from, at - from));
    from = c.end;
  }
  out.append(s.substr(from));
  return out;
}

std::string presentImage(const GfxAdapter& g, const PicTarget& t) {
  const PicPlace place = picPlace(t);
  std::string out = std::string(kStart);
  if (t.protocol == PicProtocol::Kitty) out = "\x1b_Ga=d\x1b\\" + out;
  if (place.cols <= 0 || place.rows <= 0) return out;
  const ChafaPixelMode mode = t.protocol == PicProtocol::Kitty ? CHAFA_PIXEL_MODE_KITTY : CHAFA_PIXEL_MODE_SIXELS;
  // Enlarged here, pixel for pixel, to exactly the pixels chafa sends (a
  // sixel image is whole bands of 6 pixel rows), so that every edge stays
  // sharp and every colour pure. Made smaller, the screen goes to chafa as
  // it is: its smoothing keeps thin strokes of the text visible where
  // dropping pixels would lose them.
  const int height = t.protocol == PicProtocol::Sixel ? place.height / 6 * 6 : place.height;
  const bool smaller = place.width < gfxWidth || height < g.height;
  CanvasPtr canvas = smaller ? drawCanvas(gfxRgba(g), gfxWidth, g.height, mode, place.cols, place.rows,
                                          t.cellWidth, t.cellHeight)
                             : drawCanvas(scaledRgba(g, place.width, height), place.width, height, mode,
                                          place.cols, place.rows, t.cellWidth, t.cellHeight);
  auto info = termInfoFor(t.protocol);
  appendf(out, "\x1b[%d;%dH", place.row + 1, place.col + 1);
  GString* s = chafa_canvas_print(canvas.get(), info.get());
  const std::string_view image(s->str, s->len);
  out += t.protocol == PicProtocol::Sixel ? sixelUsedPalette(image) : std::string(image);
  g_string_free(s, TRUE);
  return out;
}

// ---- Sixel in the adapter's own colours -------------------------------------------

// The colour index of every pixel of the sixel image, row after row: the
// screen in its rectangle, colour 0 around it. Each image pixel covers a
// box of screen pixels (one pixel or part of one when enlarged); of the
// colours in the box it takes the one nearest to their mean.
std::vector<uint8_t> sixelIndices(const GfxAdapter& g, const PicSixelPlace& p) {
  std::vector<uint8_t> screen(static_cast<size_t>(gfxWidth) * g.height);
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < gfxWidth; ++x) screen[static_cast<size_t>(y) * gfxWidth + x] = static_cast<uint8_t>(gfxPixel(g, x, y));
  // The screen pixels [from[i], to[i]) that image pixel i covers on one axis.
  auto boxes = [](int size, int source, std::vector<int>& from, std::vector<int>& to) {
    from.resize(static_cast<size_t>(size));
    to.resize(static_cast<size_t>(size));
    for (int i = 0; i < size; ++i) {
      from[static_cast<size_t>(i)] = static_cast<int>(static_cast<long>(i) * source / size);
      to[static_cast<size_t>(i)] =
          std::max(from[static_cast<size_t>(i)] + 1, static_cast<int>(static_cast<long>(i + 1) * source / size));
    }
  };
  std::vector<int> x0, x1, y0, y1;
  boxes(p.screenWidth, gfxWidth, x0, x1);
  boxes(p.screenHeight, g.height, y0, y1);
  auto channel = [](uint32_t rgb, int shift) { return static_cast<long>(rgb >> shift & 0xFF); };
  std::vector<uint8_t> out(static_cast<size_t>(p.width) * p.height, 0);
  for (int y = 0; y < p.screenHeight; ++y)
    for (int x = 0; x < p.screenWidth; ++x) {
      const size_t at = static_cast<size_t>(p.screenY + y) * p.width + static_cast<size_t>(p.screenX + x);
      const int bx = x0[static_cast<size_t>(x)], by = y0[static_cast<size_t>(y)];
      if (x1[static_cast<size_t>(x)] - bx == 1 && y1[static_cast<size_t>(y)] - by == 1) {
        out[at] = screen[static_cast<size_t>(by) * gfxWidth + static_cast<size_t>(bx)];
        continue;
      }
      std::array<int, 16> count{};
      for (int sy = by; sy < y1[static_cast<size_t>(y)]; ++sy)
        for (int sx = bx; sx < x1[static_cast<size_t>(x)]; ++sx) ++count[screen[static_cast<size_t>(sy) * gfxWidth + sx]];
      long n = 0, r = 0, gr = 0, b = 0;
      for (int c = 0; c < 16; ++c) {
        const uint32_t rgb = gfxRgb(g, c);
        n += count[static_cast<size_t>(c)];
        r += count[static_cast<size_t>(c)] * channel(rgb, 16);
        gr += count[static_cast<size_t>(c)] * channel(rgb, 8);
        b += count[static_cast<size_t>(c)] * channel(rgb, 0);
      }
      int best = -1;
      long bestDist = 0;
      for (int c = 0; c < 16; ++c) {
        if (count[static_cast<size_t>(c)] == 0) continue;
        const uint32_t rgb = gfxRgb(g, c);
        const long dr = channel(rgb, 16) * n - r, dg = channel(rgb, 8) * n - gr, db = channel(rgb, 0) * n - b;
        const long dist = dr * dr + dg * dg + db * db;
        if (best < 0 || dist < bestDist) best = c, bestDist = dist;
      }
      out[at] = static_cast<uint8_t>(best);
    }
  return out;
}

// One sixel character repeated count times.
void sixelRun(std::string& out, char ch, int count) {
  if (count >= 4) {
    appendf(out, "!%d", count);
    out += ch;
  } else {
    out.append(static_cast<size_t>(count), ch);
  }
}

// The image of width x height colour indices as a sixel stream: the colours
// it uses, each index in the register of that number as the percentages
// nearest to the palette's colour, then the bands of six rows, in each band
// one pass per colour that it has.
std::string sixelEncode(const std::vector<uint8_t>& pixels, int width, int height,
                        const std::array<uint32_t, 16>& palette) {
  std::string out = "\x1bP0;1;0q";
  appendf(out, "\"1;1;%d;%d", width, height);
  std::array<bool, 16> used{};
  for (uint8_t c : pixels) used[c & 15] = true;
  auto percent = [](uint32_t v) { return static_cast<int>((v * 100 + 127) / 255); };
  for (int c = 0; c < 16; ++c) {
    if (!used[static_cast<size_t>(c)]) continue;
    const uint32_t rgb = palette[static_cast<size_t>(c)];
    appendf(out, "#%d;2;%d", c, percent(rgb >> 16 & 0xFF));
    appendf(out, ";%d;%d", percent(rgb >> 8 & 0xFF), percent(rgb & 0xFF));
  }
  std::vector<uint8_t> bits(static_cast<size_t>(16) * width);
  for (int top = 0; top < height; top += 6) {
    std::fill(bits.begin(), bits.end(), uint8_t{0});
    std::array<bool, 16> inBand{};
    for (int dy = 0; dy < 6 && top + dy < height; ++dy)
      for (int x = 0; x < width; ++x) {
        const int c = pixels[static_cast<size_t>(top + dy) * width + x] & 15;
        bits[static_cast<size_t>(c) * width + x] |= static_cast<uint8_t>(1 << dy);
        inBand[static_cast<size_t>(c)] = true;
      }
    if (top > 0) out += '-';
    bool first = true;
    for (int c = 0; c < 16; ++c) {
      if (!inBand[static_cast<size_t>(c)]) continue;
      if (!first) out += '$';
      first = false;
      appendf(out, "#%d", c);
      const uint8_t* row = bits.data() + static_cast<size_t>(c) * width;
      int end = width;
      while (end > 0 && row[end - 1] == 0) --end;  // nothing to draw at the end of the pass
      for (int x = 0; x < end;) {
        int run = 1;
        while (x + run < end && row[x + run] == row[x]) ++run;
        sixelRun(out, static_cast<char>('?' + row[x]), run);
        x += run;
      }
    }
  }
  out += "\x1b\\";
  return out;
}

std::string presentSymbols(const GfxAdapter& g, const PicTarget& t);

std::string presentSixel(const GfxAdapter& g, const PicTarget& t) {
  const PicSixelPlace place = picSixelPlace(t);
  if (place.width <= 0 || place.height <= 0) return presentSymbols(g, t);
  // Cleared in colour 0, so that no frame of the terminal's own background
  // shows around the image.
  std::string out = "\x1b[?25l\x1b[0m";
  out += colourSequence(false, gfxRgb(g, 0), t.colours);
  out += "\x1b[2J\x1b[0m";
  appendf(out, "\x1b[%d;%dH", place.row + 1, place.col + 1);
  out += sixelEncode(sixelIndices(g, place), place.width, place.height, g.palette);
  return out;
}

// ---- Symbols ---------------------------------------------------------------------

// One terminal cell of the symbol screen.
struct SymbolCell {
  char32_t ch = U' ';
  uint32_t fg = 0;
  uint32_t bg = 0;
};

// A solid block goes out as a space on its colour: the block glyph is
// shorter than the cell in many fonts, and the cells would show seams.
SymbolCell solidAsSpace(SymbolCell c) {
  if (c.ch == U'\u2588') return SymbolCell{U' ', c.fg, c.fg};
  return c;
}

// The quadrant symbols by the quarters they fill: bit 0 top left, 1 top
// right, 2 bottom left, 3 bottom right.
constexpr char32_t kQuadrants[16] = {U' ',      U'\u2598', U'\u259D', U'\u2580', U'\u2596', U'\u258C',
                                     U'\u259E', U'\u259B', U'\u2597', U'\u259A', U'\u2590', U'\u259C',
                                     U'\u2584', U'\u2599', U'\u259F', U'\u2588'};
// The ordered-dither thresholds, in sixteenths, of a quarter by its place.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// A cell of a two-colour screen that covers the screen pixels [x0, x1) x
// [y0, y1): in the screen's two colours only, each quarter in colour 15
// where the share of its pixels in that colour passes the ordered-dither
// threshold of its place (qcol, qrow: the cell's place in quarters), else
// in colour 0. Without block symbols, the cell in the colour of most of
// its quarters.
SymbolCell twoColourCell(const GfxAdapter& g, int x0, int x1, int y0, int y1, int qcol, int qrow, bool utf8) {
  int mask = 0;
  for (int q = 0; q < 4; ++q) {
    const int qx = q & 1, qy = q >> 1;
    const int ax = x0 + (x1 - x0) * qx / 2, bx = std::max(x0 + (x1 - x0) * (qx + 1) / 2, ax + 1);
    const int ay = y0 + (y1 - y0) * qy / 2, by = std::max(y0 + (y1 - y0) * (qy + 1) / 2, ay + 1);
    int on = 0, n = 0;
    for (int y = ay; y < by; ++y)
      for (int x = ax; x < bx; ++x, ++n) on += gfxPixel(g, x, y) != 0;
    // on / n > (threshold + 0.5) / 16
    if (on * 32 > (2 * kBayer[(qrow + qy) & 3][(qcol + qx) & 3] + 1) * n) mask |= 1 << q;
  }
  const uint32_t off = gfxRgb(g, 0), lit = gfxRgb(g, 15);
  if (!utf8) {
    const int quarters = (mask & 1) + (mask >> 1 & 1) + (mask >> 2 & 1) + (mask >> 3 & 1);
    mask = quarters >= 2 ? 15 : 0;
  }
  if (mask == 0) return SymbolCell{U' ', off, off};
  if (mask == 15) return SymbolCell{U' ', lit, lit};
  return SymbolCell{kQuadrants[mask], lit, off};
}

// The symbol screen. On a terminal of at least the grid's 80 columns and
// its rows, the grid one to one, centred. With fewer rows, the columns
// stay one to one and the screen is scaled to the rows: the pictures
// whole, the text cells of the grid row nearest each terminal row (the
// first and the last row always among them). With fewer columns, the
// whole screen in symbols, scaled to the largest area of the terminal with
// the grid's proportions, centred.
std::string presentSymbols(const GfxAdapter& g, const PicTarget& t) {
  std::string out = std::string(kStart);
  const bool textAsText = t.termCols >= gfxCols;
  int vw = 0, vh = 0;
  if (textAsText) {
    vw = gfxCols;
    vh = std::min(g.rows, t.termRows);
  } else {
    vw = std::min(t.termCols, t.termRows * gfxCols / std::max(g.rows, 1));
    vh = std::min(t.termRows, t.termCols * g.rows / gfxCols);
  }
  vw = std::max(vw, 1);
  vh = std::max(vh, 1);
  const int top = std::max((t.termRows - (textAsText ? g.rows : vh)) / 2, 0);
  const int left = std::max((t.termCols - vw) / 2, 0);
  auto gridRow = [&](int r) {
    if (vh == g.rows) return r;
    if (vh <= 1) return g.rows - 1;
    return (2 * r * (g.rows - 1) + (vh - 1)) / (2 * (vh - 1));
  };
  const bool twoColours = g.mode == gfxModeVga2;
  const bool anyPicture = std::any_of(g.cells.begin(), g.cells.end(), [](const GfxCell& c) { return c.picture; });
  CanvasPtr canvas;
  Pen pen;  // kStart reset it
  if (!twoColours && (anyPicture || !textAsText))
    canvas = drawCanvas(gfxRgba(g), gfxWidth, g.height, CHAFA_PIXEL_MODE_SYMBOLS, vw, vh, 8, g.charHeight);
  for (int r = 0; r < vh; ++r) {
    appendf(out, "\x1b[%d;%dH", top + r + 1, left + 1);
    const int gr = gridRow(r);
    for (int c = 0; c < vw; ++c) {
      const GfxCell& cell = g.cells[static_cast<size_t>(gr) * gfxCols + std::min(c, gfxCols - 1)];
      SymbolCell sc;
      if (textAsText && !cell.picture) {
        sc.fg = gfxRgb(g, cell.fg);
        sc.bg = gfxRgb(g, cell.bg);
        sc.ch = t.utf8 ? cp437Unicode[cell.ch] : static_cast<unsigned char>(cp437Ascii(cell.ch));
        if (cell.ch == 219) sc = SymbolCell{U' ', sc.fg, sc.fg};
      } else if (twoColours) {
        sc = twoColourCell(g, c * gfxWidth / vw, (c + 1) * gfxWidth / vw, r * g.height / vh, (r + 1) * g.height / vh,
                           2 * c, 2 * r, t.utf8);
      } else if (canvas) {
        gint f = 0, b = 0;
        chafa_canvas_get_colors_at(canvas.get(), c, r, &f, &b);
        sc.fg = f < 0 ? 0 : static_cast<uint32_t>(f);
        sc.bg = b < 0 ? 0 : static_cast<uint32_t>(b);
        sc.ch = chafa_canvas_get_char_at(canvas.get(), c, r);
        if (!t.utf8) {
          // No block symbols: the cell in the colour most of it has.
          sc.ch = ' ';
          sc.bg = sc.fg;
        }
        sc = solidAsSpace(sc);
      }
      // A space shows only its background.
      if (sc.ch != U' ') appendColour(out, true, sc.fg, t.colours, pen);
      appendColour(out, false, sc.bg, t.colours, pen);
      utf8Append(out, sc.ch);
    }
  }
  out += "\x1b[0m";
  return out;
}

}  // namespace

PicProtocol picProtocolFor(std::string_view forced, std::string_view term, bool kittyWindow,
                           bool multiplexer, std::string_view deviceAttributes) {
  const std::string f = lower(forced);
  if (f == "sixel") return PicProtocol::Sixel;
  if (f == "kitty") return PicProtocol::Kitty;
  if (f == "symbols") return PicProtocol::Symbols;
  if (!multiplexer && (term.find("kitty") != std::string_view::npos || kittyWindow)) return PicProtocol::Kitty;
  if (hasParameter(deviceAttributes, "4")) return PicProtocol::Sixel;
  return PicProtocol::Symbols;
}

PicPlace picPlace(const PicTarget& t) {
  PicPlace p;
  const int cw = std::max(t.cellWidth, 1), ch = std::max(t.cellHeight, 1);
  const long pxW = static_cast<long>(t.termCols) * cw, pxH = static_cast<long>(t.termRows) * ch;
  // The largest 4:3 area, then whole cells of it.
  long w = std::min(pxW, pxH * 4 / 3);
  long h = w * 3 / 4;
  p.cols = static_cast<int>(w / cw);
  p.rows = static_cast<int>(h / ch);
  p.width = p.cols * cw;
  p.height = p.rows * ch;
  p.col = (t.termCols - p.cols) / 2;
  p.row = (t.termRows - p.rows) / 2;
  return p;
}

namespace {

// One axis of the sixel image: its first cell, its size in pixels and the
// screen's offset in it.
struct SixelSpan {
  long first = 0;
  long size = 0;
  long offset = 0;
};

// The image on one axis of `cells` terminal cells of `cell` pixels: the
// whole cells that the screen (`content` pixels) covers when centred to
// the pixel, in whole steps of `step` pixels, at most `room` pixels, and
// within the first `usable` cells.
SixelSpan sixelSpan(int cells, int cell, int usable, long room, long content, int step) {
  SixelSpan a;
  const long ideal = (static_cast<long>(cells) * cell - content) / 2;
  a.first = ideal / cell;
  const long end = (ideal + content + cell - 1) / cell * cell;
  a.size = std::min((end - a.first * cell + step - 1) / step * step, room);
  a.first = std::clamp((static_cast<long>(usable) * cell - a.size) / cell, 0L, a.first);
  a.offset = std::clamp(ideal - a.first * cell, 0L, a.size - content);
  return a;
}

}  // namespace

PicSixelPlace picSixelPlace(const PicTarget& t) {
  PicSixelPlace p;
  const int cw = std::max(t.cellWidth, 1), ch = std::max(t.cellHeight, 1);
  // The room: whole columns of cells, every row but the last in whole
  // bands of six pixel rows, within the terminal's largest image.
  const int usableRows = std::max(t.termRows - 1, 0);
  long width = static_cast<long>(t.termCols) * cw, height = static_cast<long>(usableRows) * ch;
  if (t.maxWidth > 0) width = std::min<long>(width, t.maxWidth);
  if (t.maxHeight > 0) height = std::min<long>(height, t.maxHeight);
  width = width / cw * cw;
  height = height / 6 * 6;
  // The screen at 4:3, as large as the room allows.
  const long sw = std::min(width, height * 4 / 3), sh = sw * 3 / 4;
  if (sw <= 0 || sh <= 0) return p;
  const SixelSpan x = sixelSpan(t.termCols, cw, t.termCols, width, sw, 1);
  const SixelSpan y = sixelSpan(t.termRows, ch, usableRows, height, sh, 6);
  p.col = static_cast<int>(x.first);
  p.row = static_cast<int>(y.first);
  p.width = static_cast<int>(x.size);
  p.height = static_cast<int>(y.size);
  p.screenX = static_cast<int>(x.offset);
  p.screenY = static_cast<int>(y.offset);
  p.screenWidth = static_cast<int>(sw);
  p.screenHeight = static_cast<int>(sh);
  return p;
}

bool picParseSixelLimit(std::string_view params, int* width, int* height) {
  int item = 0, status = 0, w = 0, h = 0;
  const std::string s(params);
  char end = 0;
  if (std::sscanf(s.c_str(), "?%d;%d;%d;%d%c", &item, &status, &w, &h, &end) != 4) return false;
  if (item != 2 || status != 0 || w <= 0 || h <= 0) return false;
  *width = w;
  *height = h;
  return true;
}

std::string picPresent(const GfxAdapter& g, const PicTarget& t) {
  if (g.mode == 0) return "";
  switch (t.protocol) {
    case PicProtocol::Symbols:
      return presentSymbols(g, t);
    case PicProtocol::Sixel:
      return presentSixel(g, t);
    case PicProtocol::Kitty:
      break;
  }
  return presentImage(g, t);
}

std::string picClear(PicProtocol p) {
  std::string out = p == PicProtocol::Kitty ? "\x1b_Ga=d\x1b\\" : "";
  return out + "\x1b[0m\x1b[2J";
}

int picColor16(uint32_t rgb) {
  auto dist = [](uint32_t a, uint32_t b) {
    const int dr = static_cast<int>(a >> 16 & 0xFF) - static_cast<int>(b >> 16 & 0xFF);
    const int dg = static_cast<int>(a >> 8 & 0xFF) - static_cast<int>(b >> 8 & 0xFF);
    const int db = static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
    return dr * dr + dg * dg + db * db;
  };
  int best = 0;
  for (int i = 1; i < 16; ++i)
    if (dist(rgb, gfxDefaultPalette[static_cast<size_t>(i)]) < dist(rgb, gfxDefaultPalette[static_cast<size_t>(best)]))
      best = i;
  return best;
}

int picColor256(uint32_t rgb) {
  static constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
  const int r = static_cast<int>(rgb >> 16 & 0xFF), g = static_cast<int>(rgb >> 8 & 0xFF),
            b = static_cast<int>(rgb & 0xFF);
  auto nearestLevel = [](int v) {
    int best = 0;
    for (int i = 1; i < 6; ++i)
      if (std::abs(kLevels[i] - v) < std::abs(kLevels[best] - v)) best = i;
    return best;
  };
  const int ri = nearestLevel(r), gi = nearestLevel(g), bi = nearestLevel(b);
  auto dist = [&](int cr, int cg, int cb) {
    return (cr - r) * (cr - r) + (cg - g) * (cg - g) + (cb - b) * (cb - b);
  };
  const int cube = 16 + 36 * ri + 6 * gi + bi;
  const int cubeDist = dist(kLevels[ri], kLevels[gi], kLevels[bi]);
  // The grey ramp 232..255: 8, 18, ..., 238.
  const int avg = (r + g + b) / 3;
  const int gi2 = std::clamp((avg - 8 + 5) / 10, 0, 23);
  const int grey = 8 + 10 * gi2;
  return dist(grey, grey, grey) < cubeDist ? 232 + gi2 : cube;
}
