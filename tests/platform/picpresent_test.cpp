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

// The part of a decoded image that shows the screen; width 0: all of it.
struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

// Compares the rectangle r of a decoded image with the screen at its scale:
// every pixel away from an edge within the slack, at most `edgeShare` of
// the rectangle's pixels off, and every pixel outside it in colour 0.
void expectScreen(const Image& img, const GfxAdapter& g, double edgeShare, Rect r = {}) {
  if (r.width == 0) r = Rect{0, 0, img.width, img.height};
  const double sx = static_cast<double>(r.width) / gfxWidth, sy = static_cast<double>(r.height) / g.height;
  long off = 0, offInside = 0, offMargin = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const bool inside = x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
      if (!inside) {
        if (!near(gfxRgb(g, 0), img.at(x, y)) && ++offMargin <= 3)
          ADD_FAILURE() << "margin pixel " << x << "," << y << " is not colour 0";
        continue;
      }
      const int X = static_cast<int>((x - r.x) / sx), Y = static_cast<int>((y - r.y) / sy);
      const uint32_t want = gfxRgb(g, gfxPixel(g, X, Y));
      if (near(want, img.at(x, y))) continue;
      ++off;
      if (awayFromEdges(g, sx, sy, x - r.x, y - r.y) && ++offInside <= 3)
        ADD_FAILURE() << "pixel " << x << "," << y << " is not " << std::hex << want;
    }
  EXPECT_EQ(offInside, 0);
  EXPECT_EQ(offMargin, 0);
  EXPECT_LE(static_cast<double>(off), edgeShare * r.width * r.height) << off;
}

// The sixel stream's colour definitions #n;2;r;g;b (register n, percentages).
std::vector<std::pair<int, uint32_t>> sixelRegisters(const std::string& six) {
  std::vector<std::pair<int, uint32_t>> out;
  for (size_t at = six.find('#'); at != std::string::npos; at = six.find('#', at + 1)) {
    int n = 0, r = 0, g = 0, b = 0, used = 0;
    if (std::sscanf(six.c_str() + at, "#%d;2;%d;%d;%d%n", &n, &r, &g, &b, &used) == 4 && used > 0) {
      auto byte = [](int pct) { return static_cast<uint32_t>((pct * 255 + 50) / 100); };
      out.emplace_back(n, byte(r) << 16 | byte(g) << 8 | byte(b));
    }
  }
  return out;
}

// The sixel part of the output, decoded by sixel2png.
Image decodeSixel(const tsupport::ScratchDir& dir, const std::string& out) {
  const size_t dcs = out.find("\x1bP");
  if (dcs == std::string::npos) return Image{};
  const std::string six = dir.path("a.six"), png = dir.path("a.png");
  std::ofstream(six, std::ios::binary) << out.substr(dcs);
  std::remove(png.c_str());
  if (std::system(("sixel2png -i '" + six + "' -o '" + png + "'").c_str()) != 0) return Image{};
  return readPng(png);
}

// ---- Sixel ------------------------------------------------------------------------

TEST(PicPresent, SixelDecodesToTheScreenAtItsScale) {
  if (std::system("command -v sixel2png >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "sixel2png (libsixel-bin) is not installed";
  const struct {
    const char* name;
    int rows, cols, cellW, cellH;
    int maxWidth, maxHeight;  // the terminal's largest image (0: not known)
    int width, height;        // of the image
    int row, col;             // where it is placed (1-based, as sent)
    Rect screen;              // where the screen is in it (the rest colour 0)
    double edgeShare;
  } cases[] = {
      // Every row but the last: 30 rows give 464 pixels, 462 in whole
      // bands; 31 rows hold the screen one to one. The image covers the
      // cells the centred screen lies in.
      {"one to one", 31, 80, 8, 16, 0, 0, 640, 480, 1, 1, {0, 0, 640, 480}, 0.0},
      {"30 rows: the last one left free", 30, 80, 8, 16, 0, 0, 624, 462, 1, 2, {4, 0, 616, 462}, 0.10},
      {"larger cells", 30, 80, 10, 20, 0, 0, 780, 576, 1, 2, {6, 0, 768, 576}, 0.0},
      // Smaller than the screen: of the colours a pixel covers, the one
      // nearest their mean, so colours differ along edges.
      {"a wide terminal: centred, smaller", 24, 120, 8, 16, 0, 0, 496, 366, 1, 30, {4, 0, 488, 366}, 0.10},
      {"a tall terminal: centred", 60, 80, 9, 18, 0, 0, 720, 540, 16, 1, {0, 0, 720, 540}, 0.0},
      {"cells that are no whole sixel band", 40, 100, 6, 13, 0, 0, 600, 468, 3, 1, {0, 9, 600, 450}, 0.10},
      // 132 x 43 cells of 9 x 19 are 1188 pixels wide; this terminal shows
      // images up to 1000: 111 whole cells, centred.
      {"within the terminal's largest image", 43, 132, 9, 19, 1000, 817, 999, 780, 1, 11, {0, 31, 999, 749}, 0.0},
      {"a small terminal", 12, 40, 9, 19, 0, 0, 288, 204, 1, 5, {8, 0, 272, 204}, 0.10},
      {"a limit smaller than the terminal in height", 43, 132, 9, 19, 1000, 500, 666, 498, 9, 30, {1, 0, 664, 498},
       0.10},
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
    t.maxWidth = c.maxWidth;
    t.maxHeight = c.maxHeight;
    const std::string out = picPresent(g, t);
    const size_t dcs = out.find("\x1bP");
    ASSERT_NE(dcs, std::string::npos);
    const std::string place = "\x1b[" + std::to_string(c.row) + ";" + std::to_string(c.col) + "H";
    EXPECT_EQ(out.rfind(place, dcs), dcs - place.size());
    const Image img = decodeSixel(dir, out);
    ASSERT_EQ(img.width, c.width);
    ASSERT_EQ(img.height, c.height);
    // Inside the terminal's largest image; the last row never reached.
    if (c.maxWidth > 0) {
      EXPECT_LE(img.width, c.maxWidth);
      EXPECT_LE(img.height, c.maxHeight);
    }
    EXPECT_LE(c.row - 1 + (img.height + c.cellH - 1) / c.cellH, c.rows - 1);
    EXPECT_LE((c.col - 1) * c.cellW + img.width, c.cols * c.cellW);
    // One scale for both axes: the screen at 4:3 to the pixel.
    EXPECT_LE(std::abs(c.screen.width * 3 - c.screen.height * 4), 4);
    expectScreen(img, g, c.edgeShare, c.screen);
  }
}

// The picture's colours exactly, each in a register of its own: no more
// registers than the 16, each the percentages nearest to the colour.
TEST(PicPresent, SixelDefinesTheScreensOwnColours) {
  const struct {
    const char* name;
    int mode;
    int rows, cols, cellW, cellH;
  } cases[] = {
      {"16 colours, enlarged", gfxModeVga16, 43, 132, 9, 19},
      {"16 colours, one to one", gfxModeVga16, 31, 80, 8, 16},
      {"16 colours, made smaller", gfxModeVga16, 12, 40, 9, 19},
      {"2 colours", gfxModeVga2, 32, 100, 9, 19},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GfxAdapter g;
    if (c.mode == gfxModeVga16) {
      g = blocks();
    } else {
      gfxSetMode(g, c.mode);
      const std::vector<uint8_t> row(gfxBytesPerRow, 0xAA);
      for (int y = 100; y < 200; ++y) gfxWrite(g, static_cast<size_t>(y) * gfxBytesPerRow, row);
    }
    PicTarget t;
    t.protocol = PicProtocol::Sixel;
    t.termRows = c.rows;
    t.termCols = c.cols;
    t.cellWidth = c.cellW;
    t.cellHeight = c.cellH;
    const std::string out = picPresent(g, t);
    const auto registers = sixelRegisters(out.substr(out.find("\x1bP")));
    EXPECT_LE(registers.size(), 16u);
    std::vector<bool> seen(16);
    for (const auto& [n, rgb] : registers) {
      ASSERT_GE(n, 0);
      ASSERT_LT(n, 16);
      EXPECT_FALSE(seen[static_cast<size_t>(n)]) << "register " << n << " defined twice";
      seen[static_cast<size_t>(n)] = true;
      const uint32_t want = gfxRgb(g, n);
      const uint8_t got[3] = {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)};
      // A percentage is 2.55 steps: within one of the colour.
      for (int k = 0; k < 3; ++k)
        EXPECT_LE(std::abs(static_cast<int>(want >> (16 - 8 * k) & 0xFF) - got[k]), 1)
            << "register " << n << " is " << std::hex << rgb << ", not " << want;
    }
    const size_t colours = c.mode == gfxModeVga16 ? 16 : 2;
    EXPECT_EQ(registers.size(), colours);
  }
}

// Around the image the terminal is cleared in colour 0 (not in its own
// background), so that no frame of another colour surrounds the screen.
TEST(PicPresent, SixelClearsTheTerminalInColourZero) {
  const GfxAdapter g = blocks();
  for (auto colours : {PicTarget::Colours::Direct, PicTarget::Colours::Palette256, PicTarget::Colours::Ansi16}) {
    PicTarget t;
    t.protocol = PicProtocol::Sixel;
    t.colours = colours;
    t.termRows = 12;
    t.termCols = 40;
    t.cellWidth = 9;
    t.cellHeight = 19;
    std::string out = picPresent(g, t);
    // The emulator knows no sixel: the image is taken out.
    const size_t dcs = out.find("\x1bP"), st = out.find("\x1b\\", dcs);
    ASSERT_NE(st, std::string::npos);
    out.erase(dcs, st + 2 - dcs);
    VTerm* vt = vterm_new(12, 40);
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    vterm_input_write(vt, out.data(), out.size());
    for (const VTermPos pos : {VTermPos{11, 0}, VTermPos{11, 39}, VTermPos{0, 0}}) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen, pos, &cell);
      EXPECT_FALSE(VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) << pos.row << "," << pos.col;
      vterm_screen_convert_color_to_rgb(screen, &cell.bg);
      EXPECT_EQ(cell.bg.rgb.red + cell.bg.rgb.green + cell.bg.rgb.blue, 0);
    }
    vterm_free(vt);
  }
}

// A terminal whose largest image holds not even one cell: symbols.
TEST(PicPresent, SixelThatCannotFitFallsBackToSymbols) {
  const GfxAdapter g = blocks();
  PicTarget t;
  t.protocol = PicProtocol::Sixel;
  t.termRows = 30;
  t.termCols = 80;
  t.maxWidth = 4;
  t.maxHeight = 4;
  const std::string out = picPresent(g, t);
  EXPECT_EQ(out.find("\x1bP"), std::string::npos);
  EXPECT_NE(out.find("\xe2\x96"), std::string::npos);  // block symbols (U+2580..)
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
  t.termRows = 31;
  t.termCols = 80;
  const std::string out = picPresent(g, t);
  tsupport::ScratchDir dir("tsx");
  ASSERT_TRUE(dir.ok());
  const Image img = decodeSixel(dir, out);
  ASSERT_EQ(img.width, 640);
  expectScreen(img, g, 0.0);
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
    // The bar is spaces on its colour, not block glyphs in the foreground.
    EXPECT_EQ(emu.cell(c.top, c.left).chars[0], U' ');
    EXPECT_EQ(emu.rgb(emu.cell(c.top, c.left).bg), colour(0xFFFFFF));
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

// No cell is a block glyph: solid cells, of the bars and of pictures, are
// spaces on their colour.
TEST(PicPresent, SymbolsShowSolidCellsAsSpaces) {
  const GfxAdapter g = page();
  for (const bool utf8 : {true, false}) {
    PicTarget t;
    t.utf8 = utf8;
    t.termRows = 30;
    t.termCols = 80;
    const std::string out = picPresent(g, t);
    EXPECT_EQ(out.find("\xe2\x96\x88"), std::string::npos) << utf8;  // U+2588
    EXPECT_EQ(out.find("\xdb"), std::string::npos) << utf8;
    Emulator emu(30, 80);
    emu.feed(out);
    for (int col : {0, 36, 79}) {
      EXPECT_EQ(emu.cell(0, col).chars[0] ? emu.cell(0, col).chars[0] : U' ', U' ') << col;
      EXPECT_EQ(emu.rgb(emu.cell(0, col).bg), 0xFFFFFFu) << col;
    }
  }
}

// A two-colour screen (mode 11h) with a sketch: lines 3 pixels high 10
// apart, a frame of 1-pixel lines, on black.
GfxAdapter sketch() {
  GfxAdapter g;
  gfxSetMode(g, gfxModeVga2);
  auto span = [&](int y, int x0, int x1) {  // whole bytes
    const std::vector<uint8_t> bytes(static_cast<size_t>(x1 - x0) / 8, 0xFF);
    gfxWrite(g, static_cast<size_t>(y) * gfxBytesPerRow + static_cast<size_t>(x0 / 8), bytes);
  };
  for (int line = 0; line < 12; ++line)
    for (int y = 0; y < 3; ++y) span(160 + line * 10 + y, 176, 440);
  span(150, 160, 480);
  span(290, 160, 480);
  for (int y = 150; y <= 290; ++y) {
    const uint8_t left[] = {0x80}, right[] = {0x01};
    gfxWrite(g, static_cast<size_t>(y) * gfxBytesPerRow + 20, left);
    gfxWrite(g, static_cast<size_t>(y) * gfxBytesPerRow + 59, right);
  }
  return g;
}

// A two-colour screen in symbols is in its two colours only, at every
// size, and keeps its picture: the lit share of the picture's cells near
// the share of its lit pixels.
TEST(PicPresent, SymbolsOfATwoColourScreenKeepItsTwoColours) {
  const struct {
    int rows, cols;
    int top, left, vw, vh;  // where the screen lands, in cells
  } cases[] = {{30, 80, 0, 0, 80, 30}, {25, 80, 0, 0, 80, 25}, {12, 40, 0, 4, 32, 12}, {40, 100, 5, 10, 80, 30}};
  const GfxAdapter g = sketch();
  long lit = 0;
  for (int y = 150; y <= 290; ++y)
    for (int x = 160; x < 480; ++x) lit += gfxPixel(g, x, y) != 0;
  const double want = static_cast<double>(lit) / (141.0 * 320);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows));
    PicTarget t;
    t.termRows = c.rows;
    t.termCols = c.cols;
    Emulator emu(c.rows, c.cols);
    emu.feed(picPresent(g, t));
    double on = 0, cells = 0;
    for (int r = 0; r < c.vh; ++r)
      for (int col = 0; col < c.vw; ++col) {
        const VTermScreenCell cell = emu.cell(c.top + r, c.left + col);
        const uint32_t fg = emu.rgb(cell.fg), bg = emu.rgb(cell.bg);
        const char32_t ch = cell.chars[0] ? cell.chars[0] : U' ';
        ASSERT_TRUE(bg == 0 || bg == 0xFFFFFF) << r << "," << col << " " << std::hex << bg;
        if (ch != U' ') {
          ASSERT_TRUE(fg == 0 || fg == 0xFFFFFF) << r << "," << col << " " << std::hex << fg;
        }
        // Inside the frame's cells: the share of the cell that is lit.
        const int x = (col * 2 + 1) * gfxWidth / (2 * c.vw), y = (r * 2 + 1) * g.height / (2 * c.vh);
        if (x < 160 || x >= 480 || y < 150 || y > 290) continue;
        cells += 1;
        double share = bg == 0xFFFFFF ? 1 : 0;
        if (ch >= U'\u2596' && ch <= U'\u259F') {
          static constexpr int kQuarters[10] = {1, 1, 1, 3, 2, 3, 3, 1, 2, 3};  // U+2596..U+259F
          share = kQuarters[ch - U'\u2596'] / 4.0;
        } else if (ch == U'\u2580' || ch == U'\u2584' || ch == U'\u258C' || ch == U'\u2590') {
          share = 0.5;
        }
        on += share;
      }
    ASSERT_GT(cells, 0);
    EXPECT_NEAR(on / cells, want, 0.12);
  }
}

// A 16-colour page on a terminal smaller than the grid: the screen scaled
// to it, not its top-left corner. A red block at grid cells (10..19,
// 60..69) and a green one at (25..28, 20..29).
TEST(PicPresent, SymbolsOnASmallTerminalScaleTheScreen) {
  GfxAdapter g = page();
  auto fill = [&](int row0, int row1, int col0, int col1, int colour) {
    const std::vector<uint8_t> bytes(static_cast<size_t>(col1 - col0), 0xFF);
    const std::vector<uint8_t> none(static_cast<size_t>(col1 - col0), 0x00);
    for (int p = 0; p < 4; ++p) {
      gfxSetMapMask(g, static_cast<uint8_t>(1 << p));
      for (int y = row0 * 16; y < row1 * 16; ++y)
        gfxWrite(g, static_cast<size_t>(y) * gfxBytesPerRow + static_cast<size_t>(col0), (colour >> p & 1) ? bytes : none);
    }
    gfxSetMapMask(g, gfxAllPlanes);
  };
  fill(10, 20, 60, 70, 4);
  fill(25, 29, 20, 30, 2);
  const GfxFont font = solidFont();
  gfxWriteChar(g, font, 29, 0, 219, 15, 80);
  gfxWriteChar(g, font, 29, 0, 'P', 0x8F, 1);
  const struct {
    const char* name;
    int rows, cols;
    int redRow, redCol, greenRow, greenCol;  // a cell inside each block
    int titleRow, titleCol;                  // where "Title" starts, or -1
  } cases[] = {
      // Columns one to one, the rows scaled: row r shows grid row
      // r * 29 / 24, and the pictures are scaled whole.
      {"80 x 25", 25, 80, 12, 65, 22, 25, 0, 37},
      // Everything scaled to 32 x 12 cells, centred.
      {"40 x 12", 12, 40, 6, 4 + 26, 10, 4 + 10, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PicTarget t;
    t.termRows = c.rows;
    t.termCols = c.cols;
    Emulator emu(c.rows, c.cols);
    emu.feed(picPresent(g, t));
    uint32_t top = 0, bottom = 0;
    ASSERT_TRUE(halves(emu, c.redRow, c.redCol, top, bottom));
    EXPECT_EQ(top, 0xAA0000u);
    EXPECT_EQ(bottom, 0xAA0000u);
    ASSERT_TRUE(halves(emu, c.greenRow, c.greenCol, top, bottom));
    EXPECT_EQ(top, 0x00AA00u);
    EXPECT_EQ(bottom, 0x00AA00u);
    if (c.titleRow >= 0) {
      // The text rows as text: the title bar on the first row, the prompt
      // bar (the grid's last row) on the last.
      EXPECT_EQ(emu.text(c.titleRow, c.titleCol, 5), "Title");
      EXPECT_EQ(emu.text(c.rows - 1, 0, 1), "P");
      EXPECT_EQ(emu.rgb(emu.cell(c.rows - 1, 1).bg), 0xFFFFFFu);
    }
  }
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
      // 30 x 80 cells of 10 x 20: every row but the last, whole bands.
      {"device attributes with sixel, pixel size from the size", "\x1b[?62;4;22c", 800, 600, PicProtocol::Sixel,
       "\"1;1;780;576"},
      {"no sixel: symbols", "\x1b[?62;22c", 800, 600, PicProtocol::Symbols, ""},
      {"no answer at all: symbols", "", 0, 0, PicProtocol::Symbols, ""},
      // The largest image the terminal shows, answered before the
      // attributes: the image fits inside it.
      {"a limit on the image", "\x1b[?2;0;640;400S\x1b[?62;4;22c", 800, 600, PicProtocol::Sixel, "\"1;1;540;396"},
      {"a broken limit answer: no limit", "\x1b[?2;0;64\x1b[?62;4;22c", 800, 600, PicProtocol::Sixel, "\"1;1;780;576"},
      {"the limit request failed", "\x1b[?2;3;0S\x1b[?62;4;22c", 800, 600, PicProtocol::Sixel, "\"1;1;780;576"},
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
    EXPECT_NE(out.find("\x1b[?2;1;0S\x1b[c"), std::string::npos);  // the requests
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

// Shift+F4 (CSI 1 ; 2 S) ends like the limit's answer but is a key, kept
// as one; a sixel forced by the setting still asks for the limit.
TEST(PicPresent, TheLimitRequestTakesNoKeyForItsAnswer) {
  tsupport::EnvGuard forced("TAMBO_GRAPHICS", "sixel");
  tsupport::EnvGuard term("TERM", "xterm-256color");
  tsupport::EnvGuard tmux("TMUX", nullptr);
  tsupport::EnvGuard kitty("KITTY_WINDOW_ID", nullptr);
  const GfxAdapter g = blocks();
  Pty pty(30, 80, 800, 600);
  ASSERT_GE(pty.master, 0);
  Terminal t(pty.slave, pty.slave);
  ASSERT_TRUE(t.ok());
  pty.drain();
  pty.send("\x1b[1;2S\x1b[?2;0;500;300S\x1b[?62;4c");
  t.presentGraphics(g);
  EXPECT_EQ(t.graphicsProtocol(), PicProtocol::Sixel);
  const std::string out = pty.drain();
  EXPECT_NE(out.find("\x1b[?2;1;0S"), std::string::npos);
  EXPECT_NE(out.find("\"1;1;400;300"), std::string::npos);
  auto e = t.next(termNowNs() + 500 * 1000000ULL);
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->kind, TermEvent::Key);
  EXPECT_EQ(e->word, 0x5700);  // Shift+F4
}

}  // namespace
