// The terminal output writer, checked against a real terminal emulator: what
// it writes for random screens and random changes is fed into libvterm, and
// libvterm's screen (characters and colours) must equal video memory after
// every update. Also the pure choices it rests on (colour support, UTF-8,
// colour numbers, cursor styles).
#include "platform/termout.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <random>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace {

TEST(TermOut, ColourSupportFollowsTheEnvironment) {
  struct Case {
    const char* term;
    const char* colorterm;
    bool noColor;
    int colors;
    TermColor want;
  } cases[] = {
      {"xterm-256color", "", false, 256, TermColor::Ansi16},
      {"xterm-256color", "truecolor", false, 256, TermColor::Direct},
      {"tmux-256color", "24bit", false, 256, TermColor::Direct},
      {"xterm-256color", "truecolor", true, 256, TermColor::None},  // NO_COLOR wins
      {"xterm", "", false, 8, TermColor::Ansi8},
      {"linux", "", false, 8, TermColor::Ansi8},
      {"vt100", "", false, -1, TermColor::None},
      {"dumb", "truecolor", false, -1, TermColor::None},
      {"screen", "", false, -1, TermColor::Ansi16},  // no description: by name
      {"linux", "", false, -1, TermColor::Ansi8},
      {"rxvt-unicode", "", false, 88, TermColor::Ansi16},
      {"foot-256color", "", false, -1, TermColor::Ansi16},  // no description
      {"vt220", "", false, 2, TermColor::None},  // fewer than 8 colours
  };
  for (const Case& c : cases)
    EXPECT_EQ(termColorFor(c.term, c.colorterm, c.noColor, c.colors), c.want)
        << c.term << " " << c.colorterm << " " << c.noColor << " " << c.colors;
}

TEST(TermOut, Utf8FollowsTheFirstSetLocaleVariable) {
  EXPECT_TRUE(termUtf8For("", "", "en_US.UTF-8"));
  EXPECT_TRUE(termUtf8For("", "C.utf8", "C"));
  EXPECT_FALSE(termUtf8For("C", "en_US.UTF-8", "en_US.UTF-8"));
  EXPECT_FALSE(termUtf8For("", "", ""));
  EXPECT_FALSE(termUtf8For("", "", "de_DE.ISO-8859-1"));
}

TEST(TermOut, AColourlessTerminalRunsAsAMonochromeAdapter) {
  struct Case {
    const char* name;
    TermColor color;
    int adapter;
  } cases[] = {
      {"", TermColor::None, 1},     {"", TermColor::Ansi8, 5},    {"", TermColor::Direct, 5},
      {"mono", TermColor::Ansi16, 1}, {"vga", TermColor::None, 5}, {"ega", TermColor::None, 4},
      {"cga", TermColor::Ansi16, 3},  {"hercules", TermColor::None, 1}, {"hercules", TermColor::Ansi16, 5},
  };
  for (const Case& c : cases)
    EXPECT_EQ(termAdapterFor(c.name, c.color), c.adapter) << c.name << " " << static_cast<int>(c.color);
}

TEST(TermOut, MonochromeAttributesInTheirOwnTerms) {
  struct Case {
    uint8_t attr;
    bool blinkEnabled;
    bool invisible, underline, reverse, bold, blink;
  } cases[] = {
      {0x00, true, true, false, false, false, false},  // black on black: nothing shows
      {0x08, true, true, false, false, false, false},
      {0x80, true, true, false, false, false, false},
      {0x88, false, true, false, false, false, false},
      {0x07, true, false, false, false, false, false},  // normal
      {0x0F, true, false, false, false, true, false},   // bright
      {0x01, true, false, true, false, false, false},   // underline (highlight 1)
      {0x09, true, false, true, false, true, false},    // bright underline
      {0x81, true, false, true, false, false, true},
      {0x70, true, false, false, true, false, false},   // reverse
      {0x78, true, false, false, true, true, false},
      {0xF0, true, false, false, true, false, true},    // blinking reverse
      {0xF0, false, false, false, true, false, false},  // blink off: bit 7 does not blink
      {0xF8, true, false, false, true, true, true},
      {0x87, true, false, false, false, false, true},
      {0x11, true, false, false, false, false, false},  // other combinations: normal
      {0x71, true, false, false, false, false, false},
      {0x1F, true, false, false, false, true, false},
      {0x77, true, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    TermMonoLook m = termMonoLook(c.attr, c.blinkEnabled);
    SCOPED_TRACE(testing::Message() << std::hex << int(c.attr) << " blink " << c.blinkEnabled);
    EXPECT_EQ(m.invisible, c.invisible);
    EXPECT_EQ(m.underline, c.underline);
    EXPECT_EQ(m.reverse, c.reverse);
    EXPECT_EQ(m.bold, c.bold);
    EXPECT_EQ(m.blink, c.blink);
  }
}

TEST(TermOut, PcColoursSwapRedAndBlue) {
  const int want[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int c = 0; c < 16; ++c) EXPECT_EQ(termAnsiColor(c), want[c]) << c;
  EXPECT_EQ(termVgaRgb(6), 0xAA5500u);  // brown, not dark yellow
  EXPECT_EQ(termVgaRgb(9), 0x5555FFu);
}

TEST(TermOut, CursorStyles) {
  struct Case {
    uint16_t shape;
    int style;
  } cases[] = {{0x2000, 0}, {0x2607, 0}, {0x0607, 4}, {0x0B0C, 4}, {0x000F, 2},
               {0x100D, 4}, {0x1000, 2}, {0x0E0D, 4}, {0x0D0F, 4}, {0x0C0F, 2}};
  for (const Case& c : cases) EXPECT_EQ(termCursorStyle(c.shape), c.style) << std::hex << c.shape;
}

// A terminal emulator fed with what the writer sends.
class Emulator {
 public:
  Emulator(int rows, int cols, bool utf8) : rows_(rows), cols_(cols) {
    vt_ = vterm_new(rows, cols);
    vterm_set_utf8(vt_, utf8 ? 1 : 0);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
    feed("\x1b[?7l");  // autowrap off, as the terminal backend sets it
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
  VTermPos cursor() const {
    VTermPos p{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
    return p;
  }
  int rows() const { return rows_; }
  int cols() const { return cols_; }

 private:
  VTerm* vt_;
  VTermScreen* screen_;
  int rows_, cols_;
};

// Compares every cell of the emulator with video memory; returns the first
// difference, or an empty string.
std::string compare(const Emulator& emu, const std::vector<uint16_t>& cells, bool blink,
                    TermOutConfig config) {
  for (int r = 0; r < emu.rows(); ++r)
    for (int c = 0; c < emu.cols(); ++c) {
      uint16_t cell = cells[static_cast<size_t>(r) * emu.cols() + c];
      VTermScreenCell got = emu.cell(r, c);
      uint8_t ch = cell & 0xFF, attr = cell >> 8;
      char32_t wantCh = config.utf8 ? cp437Unicode[ch] : static_cast<char32_t>(cp437Ascii(ch));
      char32_t gotCh = got.chars[0] == 0 ? U' ' : got.chars[0];
      std::string at = "cell " + std::to_string(r) + "," + std::to_string(c) + " attr " + std::to_string(attr);
      if (config.mono) {
        // Underline, bold, reverse and blink; never a colour.
        TermMonoLook m = termMonoLook(attr, blink);
        if (gotCh != (m.invisible ? U' ' : wantCh)) return at + ": character " + std::to_string(gotCh);
        if ((got.attrs.underline != 0) != m.underline) return at + ": underline";
        if (static_cast<bool>(got.attrs.bold) != m.bold) return at + ": bold";
        if (static_cast<bool>(got.attrs.reverse) != m.reverse) return at + ": reverse";
        if (static_cast<bool>(got.attrs.blink) != m.blink) return at + ": blink";
        if (!VTERM_COLOR_IS_DEFAULT_FG(&got.fg) || !VTERM_COLOR_IS_DEFAULT_BG(&got.bg)) return at + ": colour";
        continue;
      }
      if (gotCh != wantCh) return at + ": character " + std::to_string(gotCh);
      int fg = attr & 15, bg = attr >> 4 & 7;
      bool blinking = (attr & 0x80) && blink;
      if ((attr & 0x80) && !blink) bg |= 8;
      if (static_cast<bool>(got.attrs.blink) != blinking) return at + ": blink";
      if (config.color == TermColor::Direct) {
        auto rgb = [](const VTermColor& v) { return uint32_t(v.rgb.red) << 16 | v.rgb.green << 8 | v.rgb.blue; };
        if (!VTERM_COLOR_IS_RGB(&got.fg) || rgb(got.fg) != termVgaRgb(fg)) return at + ": foreground";
        if (!VTERM_COLOR_IS_RGB(&got.bg) || rgb(got.bg) != termVgaRgb(bg)) return at + ": background";
        continue;
      }
      if (config.color == TermColor::Ansi8) {
        if (static_cast<bool>(got.attrs.bold) != ((fg & 8) != 0)) return at + ": bold";
        fg &= 7;
        bg &= 7;
      }
      if (!VTERM_COLOR_IS_INDEXED(&got.fg) || got.fg.indexed.idx != termAnsiColor(fg)) return at + ": foreground";
      if (!VTERM_COLOR_IS_INDEXED(&got.bg) || got.bg.indexed.idx != termAnsiColor(bg)) return at + ": background";
    }
  return {};
}

uint16_t randomCell(std::mt19937& rng) {
  // Mostly a few attributes and characters, as real screens are, sometimes
  // anything.
  static const uint8_t attrs[] = {0x07, 0x1F, 0x70, 0x4E, 0x8F, 0xF0, 0x01, 0x00};
  static const uint8_t chars[] = {' ', 'a', 'Z', 0xC4, 0xCD, 0xB3, 0xDB, 0x01, 0x7F, 0xFF};
  uint8_t a = rng() % 4 ? attrs[rng() % 8] : static_cast<uint8_t>(rng());
  uint8_t c = rng() % 4 ? chars[rng() % 10] : static_cast<uint8_t>(rng());
  return static_cast<uint16_t>(a << 8 | c);
}

void runRandom(TermOutConfig config, unsigned seed) {
  const int rows = 25, cols = 80;
  std::mt19937 rng(seed);
  Emulator emu(rows, cols, config.utf8);
  TermWriter writer(config);
  writer.resize(rows, cols);
  std::vector<uint16_t> cells(rows * cols);
  for (auto& c : cells) c = randomCell(rng);
  bool blink = true;
  for (int step = 0; step < 150; ++step) {
    std::string out;
    uint16_t cursor = static_cast<uint16_t>((rng() % rows) << 8 | rng() % cols);
    writer.update(cells, cursor, step % 3 == 0, blink, out);
    emu.feed(out);
    std::string diff = compare(emu, cells, blink, config);
    ASSERT_EQ(diff, "") << "after step " << step;
    if (step % 3 == 0) {
      VTermPos p = emu.cursor();
      ASSERT_EQ(p.row, cursor >> 8);
      ASSERT_EQ(p.col, cursor & 0xFF);
    }
    // Changes: single cells, runs in a row, whole rows, sometimes the
    // blink state.
    int kind = static_cast<int>(rng() % 10);
    if (kind < 5) {
      for (int n = static_cast<int>(rng() % 8); n >= 0; --n) cells[rng() % cells.size()] = randomCell(rng);
    } else if (kind < 8) {
      int r = static_cast<int>(rng() % rows), c = static_cast<int>(rng() % cols);
      int len = static_cast<int>(rng() % (cols - c)) + 1;
      uint16_t v = randomCell(rng);
      for (int i = 0; i < len; ++i) cells[r * cols + c + i] = rng() % 3 ? v : randomCell(rng);
    } else if (kind == 8) {
      for (auto& c : cells) c = randomCell(rng);
    } else {
      blink = !blink;
    }
  }
}

TEST(TermOut, SixteenColourOutputMatchesAnEmulator) { runRandom({true, TermColor::Ansi16}, 1); }
TEST(TermOut, DirectColourOutputMatchesAnEmulator) { runRandom({true, TermColor::Direct}, 2); }
TEST(TermOut, EightColourOutputMatchesAnEmulator) { runRandom({true, TermColor::Ansi8}, 3); }
TEST(TermOut, AsciiOutputMatchesAnEmulator) { runRandom({false, TermColor::Ansi16}, 4); }
// A monochrome screen looks the same on a colour terminal and on one without.
TEST(TermOut, MonochromeOutputMatchesAnEmulator) {
  runRandom({true, TermColor::Ansi16, true}, 5);
  runRandom({true, TermColor::None, true}, 6);
}

TEST(TermOut, OnlyChangesAreSent) {
  TermWriter writer;
  writer.resize(25, 80);
  std::vector<uint16_t> cells(25 * 80, 0x0720);
  std::string out;
  writer.update(cells, 0, false, true, out);
  EXPECT_FALSE(out.empty());
  out.clear();
  writer.update(cells, 0, false, true, out);
  EXPECT_EQ(out, "") << "an unchanged screen sends nothing";

  // One cell, in every kind of attribute change, far from the last write.
  const uint16_t changes[] = {0x0741, 0x1F41, 0xCF41, 0x07CD, 0x8FDB};
  for (uint16_t v : changes) {
    cells[12 * 80 + 40] = v;
    out.clear();
    writer.update(cells, 0, false, true, out);
    EXPECT_LE(out.size(), 24u) << std::hex << v;
    cells[3 * 80 + 5] = v;
    out.clear();
    writer.update(cells, 0, false, true, out);
    EXPECT_LE(out.size(), 24u) << std::hex << v;
  }

  // A changed blink state repaints only the cells with bit 7.
  out.clear();
  writer.update(cells, 0, false, false, out);
  EXPECT_LT(out.size(), 40u);
}

TEST(TermOut, ResizeRepaintsEverything) {
  TermWriter writer;
  writer.resize(10, 20);
  std::vector<uint16_t> small(10 * 20, 0x1F41);
  std::string out;
  writer.update(small, 0, false, true, out);
  writer.resize(12, 30);
  std::vector<uint16_t> big(12 * 30, 0x1F41);
  Emulator emu(12, 30, true);
  out.clear();
  writer.update(big, 0, false, true, out);
  emu.feed(out);
  EXPECT_EQ(compare(emu, big, true, {}), "");
}

}  // namespace
