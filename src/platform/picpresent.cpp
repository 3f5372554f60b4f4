// The picture presenter (platform/picpresent.h).
#include "platform/picpresent.h"

#include <chafa.h>

#include <algorithm>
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

std::string presentSymbols(const GfxAdapter& g, const PicTarget& t) {
  std::string out = std::string(kStart);
  const int top = std::max((t.termRows - g.rows) / 2, 0);
  const int left = std::max((t.termCols - gfxCols) / 2, 0);
  const int rows = std::min(g.rows, t.termRows), cols = std::min(gfxCols, t.termCols);
  // A terminal with fewer rows than the grid shows its first rows and, on
  // its last row, the grid's last one (where the prompt bar is).
  auto gridRow = [&](int r) { return (rows < g.rows && r == rows - 1) ? g.rows - 1 : r; };
  const bool anyPicture = std::any_of(g.cells.begin(), g.cells.end(), [](const GfxCell& c) { return c.picture; });
  CanvasPtr canvas;
  Pen pen;  // kStart reset it
  if (anyPicture)
    canvas = drawCanvas(gfxRgba(g), gfxWidth, g.height, CHAFA_PIXEL_MODE_SYMBOLS, gfxCols, g.rows, 8, g.charHeight);
  for (int r = 0; r < rows; ++r) {
    appendf(out, "\x1b[%d;%dH", top + r + 1, left + 1);
    const int gr = gridRow(r);
    for (int c = 0; c < cols; ++c) {
      const GfxCell& cell = g.cells[static_cast<size_t>(gr) * gfxCols + c];
      uint32_t fg = 0, bg = 0;
      char32_t ch = ' ';
      if (cell.picture && canvas) {
        gint f = 0, b = 0;
        chafa_canvas_get_colors_at(canvas.get(), c, gr, &f, &b);
        fg = f < 0 ? 0 : static_cast<uint32_t>(f);
        bg = b < 0 ? 0 : static_cast<uint32_t>(b);
        ch = chafa_canvas_get_char_at(canvas.get(), c, gr);
        if (!t.utf8) {
          // No block symbols: the cell in the colour most of it has.
          ch = ' ';
          bg = fg;
        }
      } else {
        fg = gfxRgb(g, cell.fg);
        bg = gfxRgb(g, cell.bg);
        ch = cp437Unicode[cell.ch];
        if (!t.utf8) ch = static_cast<unsigned char>(cp437Ascii(cell.ch));
      }
      // A space shows only its background.
      if (ch != U' ') appendColour(out, true, fg, t.colours, pen);
      appendColour(out, false, bg, t.colours, pen);
      utf8Append(out, ch);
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

std::string picPresent(const GfxAdapter& g, const PicTarget& t) {
  if (g.mode == 0) return "";
  return t.protocol == PicProtocol::Symbols ? presentSymbols(g, t) : presentImage(g, t);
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
