// The picture presenter, checked by what independent decoders make of its
// output: the sixel stream through libsixel's sixel2png, the kitty stream's
// own pixels, and the symbol screen through libvterm. Also the choice of
// protocol, the place of the image, and the detection on a pseudo-terminal.
#include "platform/picpresent.h"

#include <gtest/gtest.h>
#include <png.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/graphics.h"
#include "platform/terminal.h"
#include "support/env_guard.h"
#include "support/scratch_dir.h"

namespace {

// ---- A screen to show ---------------------------------------------------------

// Mode 12h filled with blocks of the 16 colours: the colour of pixel (x, y)
// is (x / 40 + y / 30) mod 16.
int blockColour(int x, int y) { return (x / 40 + y / 30) & 15; }

GfxAdapter blocks() {
  GfxAdapter g;
  gfxSetMode(g, gfxModeVga16);
  std::vector<uint8_t> row(gfxBytesPerRow);
  for (int y = 0; y < g.height; ++y)
    for (int p = 0; p < 4; ++p) {
      for (int xb = 0; xb < gfxBytesPerRow; ++xb) row[xb] = (blockColour(xb * 8, y) >> p & 1) ? 0xFF : 0x00;
      gfxSetMapMask(g, static_cast<uint8_t>(1 << p));
      gfxWrite(g, static_cast<size_t>(y) * gfxBytesPerRow, row);
    }
  return g;
}

// True when the source pixel under (x, y) of an image scaled by (sx, sy)
// has the same colour as all its neighbours within two pixels: a scaler
// that smooths may blend colours only near an edge.
bool awayFromEdges(const GfxAdapter& g, double sx, double sy, int x, int y) {
  const int X = static_cast<int>(x / sx), Y = static_cast<int>(y / sy);
  const int c = gfxPixel(g, X, Y);
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      const int nx = std::clamp(X + dx, 0, gfxWidth - 1), ny = std::clamp(Y + dy, 0, g.height - 1);
      if (gfxPixel(g, nx, ny) != c) return false;
    }
  return true;
}

// The per-channel difference allowed: sixel colours are percentages.
constexpr int kChannelSlack = 3;

bool near(uint32_t rgb, const uint8_t* px) {
  return std::abs(static_cast<int>(rgb >> 16 & 0xFF) - px[0]) <= kChannelSlack &&
         std::abs(static_cast<int>(rgb >> 8 & 0xFF) - px[1]) <= kChannelSlack &&
         std::abs(static_cast<int>(rgb & 0xFF) - px[2]) <= kChannelSlack;
}

struct Image {
  int width = 0, height = 0, channels = 0;
  std::vector<uint8_t> pixels;
  const uint8_t* at(int x, int y) const {
    return pixels.data() + (static_cast<size_t>(y) * width + x) * channels;
  }
};

Image readPng(const std::string& path) {
  Image img;
  png_image p{};
  p.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&p, path.c_str())) return img;
  p.format = PNG_FORMAT_RGB;
  img.width = static_cast<int>(p.width);
  img.height = static_cast<int>(p.height);
  img.channels = 3;
  img.pixels.resize(PNG_IMAGE_SIZE(p));
  if (!png_image_finish_read(&p, nullptr, img.pixels.data(), 0, nullptr)) img = Image{};
  return img;
}

// The colour of a 256-colour palette entry 16..255.
uint32_t rgb256(int index) {
  static constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
  if (index >= 232) {
    const uint32_t v = static_cast<uint32_t>(8 + 10 * (index - 232));
    return v << 16 | v << 8 | v;
  }
  const int i = index - 16;
  return static_cast<uint32_t>(kLevels[i / 36]) << 16 | static_cast<uint32_t>(kLevels[i / 6 % 6]) << 8 |
         static_cast<uint32_t>(kLevels[i % 6]);
}

// Compares a decoded image with the screen at its scale (each colour as
// the palette entry it becomes with palette256): every pixel away from an
// edge within the slack, and at most `edgeShare` of all pixels off.
void expectScreen(const Image& img, const GfxAdapter& g, double edgeShare, bool palette256 = false) {
  const double sx = static_cast<double>(img.width) / gfxWidth, sy = static_cast<double>(img.height) / g.height;
  long off = 0, offInside = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      uint32_t want = gfxRgb(g, gfxPixel(g, static_cast<int>(x / sx), static_cast<int>(y / sy)));
      if (palette256) want = rgb256(picColor256(want));
      if (near(want, img.at(x, y))) continue;
      ++off;
      if (awayFromEdges(g, sx, sy, x, y) && ++offInside <= 3)
        ADD_FAILURE() << "pixel " << x << "," << y << " is not " << std::hex << want;
    }
  EXPECT_EQ(offInside, 0);
  EXPECT_LE(static_cast<double>(off), edgeShare * img.width * img.height) << off;
}

// ---- Sixel ------------------------------------------------------------------------

TEST(PicPresent, SixelDecodesToTheScreenAtItsScale) {
  if (std::system("command -v sixel2png >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "sixel2png (libsixel-bin) is not installed";
  const struct {
    const char* name;
    int rows, cols, cellW, cellH;
    int width, height;  // of the image
    int row, col;       // where it is placed (1-based, as sent)
    double edgeShare;
  } cases[] = {
      {"one to one", 30, 80, 8, 16, 640, 480, 1, 1, 0.0},
      {"larger cells", 30, 80, 10, 20, 800, 600, 1, 1, 0.0},
      // Smaller than the screen: smoothed, so colours blend along edges.
      {"a wide terminal: centred, smaller", 24, 120, 8, 16, 512, 384, 1, 29, 0.10},
      {"a tall terminal: centred", 60, 80, 9, 18, 720, 540, 16, 1, 0.0},
      // 34 rows of 13 pixels: the sixel image is cut to whole bands of 6.
      {"cells that are no whole sixel band", 40, 100, 6, 13, 600, 438, 4, 1, 0.10},
      {"larger, cells that are no whole sixel band", 40, 100, 8, 13, 688, 504, 1, 8, 0.0},
  };
  tsupport::ScratchDir dir("tsx");
  ASSERT_TRUE(dir.ok());
  const GfxAdapter g = blocks();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PicTarget t;
    t.protocol = PicProtocol::Sixel;
    t.termRows = c.rows;
    t.termCols = c.cols;
    t.cellWidth = c.cellW;
    t.cellHeight = c.cellH;
    const std::string out = picPresent(g, t);
    const size_t dcs = out.find("\x1bP");
    ASSERT_NE(dcs, std::string::npos);
    const std::string place = "\x1b[" + std::to_string(c.row) + ";" + std::to_string(c.col) + "H";
    EXPECT_EQ(out.rfind(place, dcs), dcs - place.size());
    const std::string six = dir.path("a.six"), png = dir.path("a.png");
    std::ofstream(six, std::ios::binary) << out.substr(dcs);
    std::remove(png.c_str());
    ASSERT_EQ(std::system(("sixel2png -i '" + six + "' -o '" + png + "'").c_str()), 0);
    const Image img = readPng(png);
    ASSERT_EQ(img.width, c.width);
    ASSERT_EQ(img.height, c.height);
    expectScreen(img, g, c.edgeShare, true);
  }
}

// A colour that few pixels have keeps its own colour: a black screen with
// a spot of 8 x 2 pixels of each colour.
TEST(PicPresent, SixelKeepsColoursThatFewPixelsHave) {
  if (std::system("command -v sixel2png >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "sixel2png (libsixel-bin) is not installed";
  GfxAdapter g;
  gfxSetMode(g, gfxModeVga16);
  for (int colour = 1; colour < 16; ++colour)
    for (int p = 0; p < 4; ++p) {
      if (!(colour >> p & 1)) continue;
      gfxSetMapMask(g, static_cast<uint8_t>(1 << p));
      const uint8_t spot[] = {0xFF};
      for (int y = 0; y < 2; ++y) gfxWrite(g, static_cast<size_t>(100 + y) * gfxBytesPerRow + colour * 4, spot);
    }
  PicTarget t;
  t.protocol = PicProtocol::Sixel;
  t.termRows = 30;
  t.termCols = 80;
  const std::string out = picPresent(g, t);
  tsupport::ScratchDir dir("tsx");
  ASSERT_TRUE(dir.ok());
  const std::string six = dir.path("a.six"), png = dir.path("a.png");
  std::ofstream(six, std::ios::binary) << out.substr(out.find("\x1bP"));
  ASSERT_EQ(std::system(("sixel2png -i '" + six + "' -o '" + png + "'").c_str()), 0);
  const Image img = readPng(png);
  ASSERT_EQ(img.width, 640);
  expectScreen(img, g, 0.0, true);
}

// The palette of a sixel image holds only the colours its pixels use: each
// entry defined is selected for some pixels, and each selected one defined.
TEST(PicPresent, SixelDefinesOnlyThePaletteEntriesItUses) {
  PicTarget t;
  t.protocol = PicProtocol::Sixel;
  t.termRows = 30;
  t.termCols = 80;
  const std::string out = picPresent(blocks(), t);
  const size_t dcs = out.find("\x1bP");
  ASSERT_NE(dcs, std::string::npos);
  std::vector<int> defined, selected;
  for (size_t at = out.find('#', dcs); at != std::string::npos; at = out.find('#', at + 1)) {
    size_t end = at + 1;
    while (end < out.size() && std::isdigit(static_cast<unsigned char>(out[end]))) ++end;
    if (end == at + 1) continue;
    const int n = std::atoi(out.c_str() + at + 1);
    std::vector<int>& into = end < out.size() && out[end] == ';' ? defined : selected;
    if (std::find(into.begin(), into.end(), n) == into.end()) into.push_back(n);
  }
  std::sort(defined.begin(), defined.end());
  std::sort(selected.begin(), selected.end());
  EXPECT_FALSE(selected.empty());
  EXPECT_EQ(defined, selected);
  EXPECT_LE(defined.size(), 16u);
}

// ---- Kitty --------------------------------------------------------------------------

std::vector<uint8_t> base64(const std::string& in) {
  std::vector<uint8_t> out;
  uint32_t acc = 0;
  int bits = 0;
  for (char ch : in) {
    int v = -1;
    if (ch >= 'A' && ch <= 'Z') v = ch - 'A';
    else if (ch >= 'a' && ch <= 'z') v = ch - 'a' + 26;
    else if (ch >= '0' && ch <= '9') v = ch - '0' + 52;
    else if (ch == '+') v = 62;
    else if (ch == '/') v = 63;
    if (v < 0) continue;
    acc = acc << 6 | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<uint8_t>(acc >> bits));
    }
  }
  return out;
}

int keyValue(const std::string& control, const std::string& key) {
  const size_t at = ("," + control).find("," + key + "=");
  return at == std::string::npos ? -1 : std::atoi(control.c_str() + at + key.size() + 1);
}

TEST(PicPresent, KittyCarriesTheScreenAtItsScale) {
  const struct {
    int rows, cols, cellW, cellH;
    int width, height, placeCols, placeRows;
    double edgeShare;  // smaller than the screen: smoothed along edges
  } cases[] = {{30, 80, 8, 16, 640, 480, 80, 30, 0.0},
               {40, 100, 6, 13, 600, 442, 100, 34, 0.10},
               {40, 100, 10, 16, 850, 624, 85, 39, 0.0}};
  const GfxAdapter g = blocks();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    PicTarget t;
    t.protocol = PicProtocol::Kitty;
    t.termRows = c.rows;
    t.termCols = c.cols;
    t.cellWidth = c.cellW;
    t.cellHeight = c.cellH;
    const std::string out = picPresent(g, t);
    // Earlier images go first; then the commands, each ESC _ G control ; data ESC \.
    EXPECT_EQ(out.find("\x1b_Ga=d\x1b\\"), 0u);
    std::string controls;
    std::vector<uint8_t> rgba;
    for (size_t at = out.find("\x1b_G"); at != std::string::npos; at = out.find("\x1b_G", at + 3)) {
      const size_t end = out.find("\x1b\\", at);
      ASSERT_NE(end, std::string::npos);
      const std::string body = out.substr(at + 3, end - at - 3);
      const size_t semi = body.find(';');
      controls += body.substr(0, semi) + ",";
      // Each chunk is base64 of its own.
      if (semi != std::string::npos) {
        const std::vector<uint8_t> chunk = base64(body.substr(semi + 1));
        rgba.insert(rgba.end(), chunk.begin(), chunk.end());
      }
    }
    EXPECT_EQ(keyValue(controls, "f"), 32);  // RGBA
    EXPECT_EQ(keyValue(controls, "s"), c.width);
    EXPECT_EQ(keyValue(controls, "v"), c.height);
    EXPECT_EQ(keyValue(controls, "c"), c.placeCols);
    EXPECT_EQ(keyValue(controls, "r"), c.placeRows);
    ASSERT_EQ(rgba.size(), static_cast<size_t>(c.width) * c.height * 4);
    Image img;
    img.width = c.width;
    img.height = c.height;
    img.channels = 4;
    img.pixels = rgba;
    expectScreen(img, g, c.edgeShare);
  }
}

// ---- Symbols ------------------------------------------------------------------------

class Emulator {
 public:
  Emulator(int rows, int cols) {
    vt_ = vterm_new(rows, cols);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(vt_); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;
  void feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  VTermScreenCell cell(int row, int col) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row, col}, &c);
    return c;
  }
  uint32_t rgb(VTermColor c) const {
    vterm_screen_convert_color_to_rgb(screen_, &c);
    return static_cast<uint32_t>(c.rgb.red) << 16 | static_cast<uint32_t>(c.rgb.green) << 8 | c.rgb.blue;
  }
  std::string text(int row, int col, int count) const {
    std::string out;
    for (int c = col; c < col + count; ++c) out += static_cast<char>(cell(row, c).chars[0] ? cell(row, c).chars[0] : ' ');
    return out;
  }

 private:
  VTerm* vt_;
  VTermScreen* screen_;
};

// A font whose every glyph is solid but the space (enough for the cells).
GfxFont solidFont() {
  GfxFont f;
  f.height = 16;
  f.glyphs.assign(256u * 16, 0xFF);
  std::fill_n(f.glyphs.begin() + ' ' * 16, 16, 0);
  return f;
}

// The screen of a picture page: a title bar, a text line, and pictures:
// cells (5..6, 10..13) red over green by halves, cells (8, 10..11) light
// blue.
GfxAdapter page() {
  GfxAdapter g;
  gfxSetMode(g, gfxModeVga16);
  const GfxFont font = solidFont();
  gfxWriteChar(g, font, 0, 0, 219, 15, 80);
  const std::string title = "Title";
  for (size_t i = 0; i < title.size(); ++i)
    gfxWriteChar(g, font, 0, 37 + static_cast<int>(i), static_cast<uint8_t>(title[i]), 0x8F, 1);
  const std::string line = "Hello, 3 cafes";
  for (size_t i = 0; i < line.size(); ++i)
    gfxWriteChar(g, font, 2, static_cast<int>(i), static_cast<uint8_t>(line[i]), 15, 1);
  auto fill = [&](int row, int col, int cols, int y0, int y1, int colour) {
    const std::vector<uint8_t> bytes(static_cast<size_t>(cols), 0xFF);
    for (int p = 0; p < 4; ++p) {
      if (!(colour >> p & 1)) continue;
      gfxSetMapMask(g, static_cast<uint8_t>(1 << p));
      for (int y = y0; y < y1; ++y) gfxWrite(g, static_cast<size_t>(row * 16 + y) * gfxBytesPerRow + col, bytes);
    }
  };
  for (int r = 5; r <= 6; ++r) {
    fill(r, 10, 4, 0, 8, 4);
    fill(r, 10, 4, 8, 16, 2);
  }
  fill(8, 10, 2, 0, 16, 9);
  gfxSetMapMask(g, gfxAllPlanes);
  return g;
}

// What a cell shows as (top half, bottom half) colours, from its character;
// false for a character that is no whole or half block.
bool halves(const Emulator& emu, int row, int col, uint32_t& top, uint32_t& bottom) {
  const VTermScreenCell c = emu.cell(row, col);
  const uint32_t fg = emu.rgb(c.fg), bg = emu.rgb(c.bg);
  switch (c.chars[0]) {
    case 0:
    case U' ':
      top = bottom = bg;
      return true;
    case U'\u2588':
      top = bottom = fg;
      return true;
    case U'\u2580':
      top = fg, bottom = bg;
      return true;
    case U'\u2584':
      top = bg, bottom = fg;
      return true;
    default:
      return false;
  }
}

TEST(PicPresent, SymbolsShowTextAsTextAndPicturesAsBlocks) {
  const struct {
    const char* name;
    int rows, cols;
    PicTarget::Colours colours;
    int top, left;  // where the grid's cell (0, 0) lands
  } cases[] = {
      {"30 rows, 24-bit", 30, 80, PicTarget::Colours::Direct, 0, 0},
      {"30 rows, 256 colours", 30, 80, PicTarget::Colours::Palette256, 0, 0},
      {"30 rows, 16 colours", 30, 80, PicTarget::Colours::Ansi16, 0, 0},
      {"a larger terminal: centred", 40, 100, PicTarget::Colours::Direct, 5, 10},
  };
  const GfxAdapter g = page();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PicTarget t;
    t.protocol = PicProtocol::Symbols;
    t.colours = c.colours;
    t.termRows = c.rows;
    t.termCols = c.cols;
    Emulator emu(c.rows, c.cols);
    emu.feed(picPresent(g, t));
    auto colour = [&](uint32_t rgb) {
      if (c.colours == PicTarget::Colours::Direct) return rgb;
      // The palette entry the presenter chose, as libvterm shows it: of the
      // 256, or the 16 ANSI colours (red and blue bits swapped from the PC's).
      Emulator probe(1, 1);
      if (c.colours == PicTarget::Colours::Palette256) {
        probe.feed("\x1b[38;5;" + std::to_string(picColor256(rgb)) + "mX");
      } else {
        const int pc = picColor16(rgb);
        const int ansi = (pc & 1) << 2 | (pc & 2) | (pc & 4) >> 2;
        probe.feed("\x1b[38;5;" + std::to_string(ansi + ((pc & 8) ? 8 : 0)) + "mX");
      }
      return probe.rgb(probe.cell(0, 0).fg);
    };
    // The title, dark on the white bar; the bar's blocks; the text line.
    EXPECT_EQ(emu.text(c.top, c.left + 37, 5), "Title");
    const VTermScreenCell tc = emu.cell(c.top, c.left + 37);
    EXPECT_EQ(emu.rgb(tc.fg), colour(0x000000));
    EXPECT_EQ(emu.rgb(tc.bg), colour(0xFFFFFF));
    EXPECT_EQ(emu.cell(c.top, c.left).chars[0], U'\u2588');
    EXPECT_EQ(emu.text(c.top + 2, c.left, 14), "Hello, 3 cafes");
    EXPECT_EQ(emu.rgb(emu.cell(c.top + 2, c.left).fg), colour(0xFFFFFF));
    // The pictures' cells as blocks of their colours.
    for (int r = 5; r <= 6; ++r)
      for (int col = 10; col <= 13; ++col) {
        uint32_t top = 0, bottom = 0;
        ASSERT_TRUE(halves(emu, c.top + r, c.left + col, top, bottom)) << r << "," << col;
        EXPECT_EQ(top, colour(0xAA0000));
        EXPECT_EQ(bottom, colour(0x00AA00));
      }
    for (int col = 10; col <= 11; ++col) {
      uint32_t top = 0, bottom = 0;
      ASSERT_TRUE(halves(emu, c.top + 8, c.left + col, top, bottom));
      EXPECT_EQ(top, colour(0x5555FF));
      EXPECT_EQ(bottom, colour(0x5555FF));
    }
  }
}

// The colours of a symbols page are sent only where they change: no
// foreground or background sequence sets the colour the terminal already
// has. Counted over the escape sequences of the output, in every colour
// kind.
TEST(PicPresent, SymbolsSendAColourOnlyWhenItChanges) {
  for (PicTarget::Colours colours :
       {PicTarget::Colours::Direct, PicTarget::Colours::Palette256, PicTarget::Colours::Ansi16}) {
    SCOPED_TRACE(static_cast<int>(colours));
    PicTarget t;
    t.protocol = PicProtocol::Symbols;
    t.colours = colours;
    t.termRows = 30;
    t.termCols = 80;
    const std::string out = picPresent(page(), t);
    std::string fg, bg;  // as last set; empty: the default after a reset
    int sent = 0, again = 0;
    for (size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 1)) {
      size_t end = at + 2;
      while (end < out.size() && (std::isdigit(static_cast<unsigned char>(out[end])) || out[end] == ';')) ++end;
      if (end >= out.size() || out[end] != 'm') continue;
      const std::string p = out.substr(at + 2, end - at - 2);
      if (p == "0" || p.empty()) {
        fg.clear(), bg.clear();
        continue;
      }
      const int first = std::atoi(p.c_str());
      const bool isFg = first == 38 || (first >= 30 && first <= 37) || (first >= 90 && first <= 97);
      std::string& now = isFg ? fg : bg;
      ++sent;
      if (now == p) ++again;
      now = p;
    }
    EXPECT_GT(sent, 0);
    EXPECT_EQ(again, 0) << "of " << sent << " colour sequences";
  }
}

TEST(PicPresent, SymbolsOnAShortTerminalKeepTheLastRow) {
  GfxAdapter g = page();
  const GfxFont font = solidFont();
  gfxWriteChar(g, font, 29, 0, 'P', 15, 1);
  PicTarget t;
  t.termRows = 25;
  t.termCols = 80;
  Emulator emu(25, 80);
  emu.feed(picPresent(g, t));
  EXPECT_EQ(emu.text(24, 0, 1), "P");
  EXPECT_EQ(emu.text(0, 37, 5), "Title");
}

// ---- Protocol, place, colours ------------------------------------------------------------

TEST(PicPresent, TheProtocolByTheSettingTheTerminalAndItsAnswer) {
  const struct {
    const char* forced;
    const char* term;
    bool kittyWindow, multiplexer;
    const char* attributes;
    PicProtocol want;
  } cases[] = {
      {"", "xterm-256color", false, false, "?62;4;22", PicProtocol::Sixel},
      {"", "xterm-256color", false, false, "?62;22", PicProtocol::Symbols},
      {"", "xterm-256color", false, false, "?64;1;44", PicProtocol::Symbols},
      {"", "xterm", false, false, "", PicProtocol::Symbols},
      {"", "xterm-kitty", false, false, "?62;4", PicProtocol::Kitty},
      {"", "xterm-256color", true, false, "", PicProtocol::Kitty},
      {"", "xterm-kitty", false, true, "?62;4", PicProtocol::Sixel},
      {"", "tmux-256color", false, true, "?1;2", PicProtocol::Symbols},
      {"SYMBOLS", "xterm-kitty", false, false, "?4", PicProtocol::Symbols},
      {"sixel", "xterm", false, false, "", PicProtocol::Sixel},
      {"kitty", "xterm", false, true, "", PicProtocol::Kitty},
      {"nonsense", "xterm", false, false, "?4", PicProtocol::Sixel},
  };
  for (const auto& c : cases)
    EXPECT_EQ(picProtocolFor(c.forced, c.term, c.kittyWindow, c.multiplexer, c.attributes), c.want)
        << c.forced << " " << c.term << " " << c.attributes;
}

TEST(PicPresent, TheImageTakesTheLargestFourByThreeArea) {
  const struct {
    int rows, cols, cellW, cellH;
    PicPlace want;
  } cases[] = {
      {30, 80, 8, 16, {0, 0, 80, 30, 640, 480}},
      {24, 80, 10, 20, {8, 0, 64, 24, 640, 480}},
      {50, 80, 8, 16, {0, 10, 80, 30, 640, 480}},
      {24, 120, 8, 16, {28, 0, 64, 24, 512, 384}},
  };
  for (const auto& c : cases) {
    PicTarget t;
    t.termRows = c.rows;
    t.termCols = c.cols;
    t.cellWidth = c.cellW;
    t.cellHeight = c.cellH;
    const PicPlace p = picPlace(t);
    EXPECT_EQ(p.col, c.want.col);
    EXPECT_EQ(p.row, c.want.row);
    EXPECT_EQ(p.cols, c.want.cols);
    EXPECT_EQ(p.rows, c.want.rows);
    EXPECT_EQ(p.width, c.want.width);
    EXPECT_EQ(p.height, c.want.height);
  }
}

TEST(PicPresent, ThePaletteEntriesOfTheColours) {
  const struct {
    uint32_t rgb;
    int index256, index16;
  } cases[] = {{0x000000, 16, 0},   {0xFFFFFF, 231, 15}, {0xFF0000, 196, 4}, {0x5F87AF, 67, 7},
               {0x808080, 244, 7},  {0xAA0000, 124, 4},  {0xAA5500, 130, 6},  {0x5555FF, 63, 9}};
  for (const auto& c : cases) {
    EXPECT_EQ(picColor256(c.rgb), c.index256) << std::hex << c.rgb;
    EXPECT_EQ(picColor16(c.rgb), c.index16) << std::hex << c.rgb;
  }
}

// ---- Detection on a terminal ---------------------------------------------------------------

// A pseudo-terminal whose emulator side is read all the time by a thread
// of its own (the picture output is larger than the terminal's buffer).
class Pty {
 public:
  Pty(int rows, int cols, int xpixel, int ypixel) {
    struct winsize ws {};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_xpixel = static_cast<unsigned short>(xpixel);
    ws.ws_ypixel = static_cast<unsigned short>(ypixel);
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) {
      master = slave = -1;
      return;
    }
    reader_ = std::thread([this] {
      while (!stop_) {
        struct pollfd p {master, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        char buf[65536];
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        std::lock_guard<std::mutex> lock(mutex_);
        got_.append(buf, static_cast<size_t>(n));
      }
    });
  }
  ~Pty() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  // What arrived until nothing more came for a short while.
  std::string drain() {
    size_t last = SIZE_MAX;
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      std::lock_guard<std::mutex> lock(mutex_);
      if (got_.size() == last) break;
      last = got_.size();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(got_, std::string());
  }
  void send(const std::string& bytes) const {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  int master = -1;
  int slave = -1;

 private:
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string got_;
};

TEST(PicPresent, TheTerminalIsAskedAndItsKeysAreKept) {
  const struct {
    const char* name;
    const char* answer;
    int xpixel, ypixel;
    PicProtocol want;
    const char* raster;  // the sixel image size as sent, or "" for none
  } cases[] = {
      {"device attributes with sixel, pixel size from the size", "\x1b[?62;4;22c", 800, 600, PicProtocol::Sixel,
       "\"1;1;800;600"},
      {"no sixel: symbols", "\x1b[?62;22c", 800, 600, PicProtocol::Symbols, ""},
      {"no answer at all: symbols", "", 0, 0, PicProtocol::Symbols, ""},
  };
  tsupport::EnvGuard forced("TAMBO_GRAPHICS", nullptr);
  tsupport::EnvGuard term("TERM", "xterm-256color");
  tsupport::EnvGuard tmux("TMUX", nullptr);
  tsupport::EnvGuard kitty("KITTY_WINDOW_ID", nullptr);
  const GfxAdapter g = blocks();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pty pty(30, 80, c.xpixel, c.ypixel);
    ASSERT_GE(pty.master, 0);
    Terminal t(pty.slave, pty.slave);
    ASSERT_TRUE(t.ok());
    pty.drain();
    // A key typed before the answer is a key all the same.
    pty.send(std::string("k") + c.answer);
    t.presentGraphics(g);
    EXPECT_EQ(t.graphicsProtocol(), c.want);
    const std::string out = pty.drain();
    EXPECT_NE(out.find("\x1b[c"), std::string::npos);  // the request
    if (*c.raster) {
      EXPECT_NE(out.find(c.raster), std::string::npos);
    } else {
      EXPECT_EQ(out.find("\x1bP"), std::string::npos);
    }
    auto e = t.next(termNowNs() + 500 * 1000000ULL);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->kind, TermEvent::Key);
    EXPECT_EQ(e->word & 0xFF, 'k');
    // Shown once; the same screen again sends nothing.
    t.presentGraphics(g);
    EXPECT_EQ(pty.drain(), "");
  }
}

}  // namespace
