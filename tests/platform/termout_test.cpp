// The terminal output writer, checked against a real terminal emulator: what
// it writes for random screens and random changes is fed into libvterm, and
// libvterm's screen (characters and colours) must equal video memory after
// every update. Also the pure choices it rests on (colour support, UTF-8,
// colour numbers, cursor styles).
#include "platform/termout.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "text/cp437.h"

namespace {

TEST(TermOut, ColourSupportFollowsTheEnvironment) {
  struct Case {
    const char* term;
    const char* colorterm;
    bool noColor;
    int colors;
    bool rgb;
    const char* choice;  // TAMBO_COLORS
    TermColor want;
    bool known256 = false;  // xterm, tmux or a terminal that names its version
  } cases[] = {
      // The PC's colours wherever the terminal can show them.
      {"xterm-256color", "", false, 256, false, "", TermColor::Palette256},
      {"xterm-256color", "truecolor", false, 256, false, "", TermColor::Direct},
      {"tmux-256color", "24bit", false, 256, false, "", TermColor::Direct},
      {"xterm-direct", "", false, 16777216, true, "", TermColor::Direct},  // terminfo RGB
      {"tmux-256color", "", false, 256, true, "", TermColor::Direct},      // terminfo Tc
      {"xterm-256color", "truecolor", true, 256, false, "", TermColor::None},  // NO_COLOR wins
      // An xterm-compatible terminal has the bright set whatever its count.
      {"xterm", "", false, 8, false, "", TermColor::Ansi16},
      {"screen", "", false, 8, false, "", TermColor::Ansi16},
      {"linux", "", false, 8, false, "", TermColor::Ansi8},  // the console: bright as bold
      {"ansi", "", false, 8, false, "", TermColor::Ansi8},
      {"vt100", "", false, -1, false, "", TermColor::None},
      {"dumb", "truecolor", false, -1, false, "", TermColor::None},
      {"screen", "", false, -1, false, "", TermColor::Ansi16},  // no description: by name
      {"linux", "", false, -1, false, "", TermColor::Ansi8},
      {"rxvt-unicode", "", false, 88, false, "", TermColor::Ansi16},
      {"foot-256color", "", false, -1, false, "", TermColor::Ansi16},  // no description
      {"vt220", "", false, 2, false, "", TermColor::None},  // fewer than 8 colours
      // The user's setting: the terminal's own palette, or a path asked for.
      {"xterm-256color", "truecolor", false, 256, false, "terminal", TermColor::Ansi16},
      {"xterm", "", false, 8, false, "terminal", TermColor::Ansi16},
      {"linux", "", false, 8, false, "terminal", TermColor::Ansi8},
      {"xterm", "", false, 8, false, "256", TermColor::Palette256},
      {"xterm", "", false, 8, false, "24bit", TermColor::Direct},
      {"xterm-256color", "", false, 256, false, "none", TermColor::None},
      {"xterm-256color", "", true, 256, false, "24bit", TermColor::None},  // NO_COLOR still wins
      // xterm with TERM=xterm, tmux with TERM=screen: the palette is there.
      {"xterm", "", false, 8, false, "", TermColor::Palette256, true},
      {"screen", "", false, 8, false, "", TermColor::Palette256, true},
      {"xterm", "truecolor", false, 8, false, "", TermColor::Direct, true},
      {"xterm", "", false, 8, false, "terminal", TermColor::Ansi16, true},
      {"linux", "", false, 8, false, "", TermColor::Ansi8, true},  // the console has none
  };
  for (const Case& c : cases)
    EXPECT_EQ(termColorFor(c.term, c.colorterm, c.noColor, c.colors, c.rgb, c.choice, c.known256), c.want)
        << c.term << " " << c.colorterm << " " << c.noColor << " " << c.colors << " " << c.rgb << " "
        << c.choice;
}

TEST(TermOut, TheVgaColoursNearestInThe256Palette) {
  // Light grey #AAAAAA is the grey ramp's 248 (#A8A8A8); the others as the
  // cube and the ramp come nearest.
  const struct {
    int pc;
    int entry;
  } cases[] = {{7, 248}, {0, 16}, {15, 231}, {8, 240}, {1, 19}, {4, 124}, {14, 227}};
  for (const auto& c : cases) EXPECT_EQ(termPalette256(termVgaRgb(c.pc)), c.entry) << c.pc;
  // Each of the 16 colours gets an entry of its own.
  std::vector<int> seen;
  for (int pc = 0; pc < 16; ++pc) seen.push_back(termPalette256(termVgaRgb(pc)));
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
}

TEST(TermOut, OnlyATerminalThatPlacesItsCursorFits) {
  struct Case {
    const char* term;
    bool fits;
  };
  const Case cases[] = {
      {"", false}, {"dumb", false}, {"xterm", true}, {"linux", true}, {"screen", true}, {"vt100", true},
  };
  for (const Case& c : cases) EXPECT_EQ(termTypeFits(c.term), c.fits) << c.term;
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

TEST(TermOut, TheClipboardSequenceCarriesTheTextInBase64) {
  const struct {
    std::string text, base64;
  } cases[] = {
      {"", ""},
      {"L", "TA=="},
      {"Li", "TGk="},
      {"Lin", "TGlu"},
      {"Line 1\n", "TGluZSAxCg=="},
      {"\xE2\x94\x80\xFF", "4pSA/w=="},
  };
  for (const auto& c : cases)
    EXPECT_EQ(termClipboardSequence(c.text), "\x1b]52;c;" + c.base64 + "\a") << c.text;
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
      if (config.color == TermColor::Palette256) {
        const int wantFg = termPalette256(termVgaRgb(fg)), wantBg = termPalette256(termVgaRgb(bg));
        if (!VTERM_COLOR_IS_INDEXED(&got.fg) || got.fg.indexed.idx != wantFg) return at + ": foreground";
        if (!VTERM_COLOR_IS_INDEXED(&got.bg) || got.bg.indexed.idx != wantBg) return at + ": background";
        if (got.attrs.bold) return at + ": bold";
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

uint16_t randomCell(std::mt19937& rng, bool blanks = false) {
  // Mostly a few attributes and characters, as real screens are, sometimes
  // anything; with blanks, half of them spaces of a few attributes (pages
  // with short lines).
  static const uint8_t attrs[] = {0x07, 0x1F, 0x70, 0x4E, 0x8F, 0xF0, 0x01, 0x00};
  static const uint8_t chars[] = {' ', 'a', 'Z', 0xC4, 0xCD, 0xB3, 0xDB, 0x01, 0x7F, 0xFF};
  if (blanks && rng() % 2) return static_cast<uint16_t>(attrs[rng() % 8] << 8 | ' ');
  uint8_t a = rng() % 4 ? attrs[rng() % 8] : static_cast<uint8_t>(rng());
  uint8_t c = rng() % 4 ? chars[rng() % 10] : static_cast<uint8_t>(rng());
  return static_cast<uint16_t>(a << 8 | c);
}

// Moves the block rows top..bottom, columns left..right of cells by lines
// (up when positive), as a page scrolled in its window; the lines brought in
// are new random text.
void scrollBlock(std::vector<uint16_t>& cells, int cols, int top, int bottom, int left, int right, int lines,
                 std::mt19937& rng) {
  auto at = [&](int r, int c) -> uint16_t& { return cells[static_cast<size_t>(r) * cols + c]; };
  if (lines > 0) {
    for (int r = top; r <= bottom; ++r)
      for (int c = left; c <= right; ++c) at(r, c) = r + lines <= bottom ? at(r + lines, c) : randomCell(rng);
  } else {
    for (int r = bottom; r >= top; --r)
      for (int c = left; c <= right; ++c) at(r, c) = r + lines >= top ? at(r + lines, c) : randomCell(rng);
  }
}

// True when out erases: ED (2J), EL (K) or ECH (nX).
bool hasErase(const std::string& out) {
  if (out.find("\x1b[2J") != std::string::npos || out.find("\x1b[K") != std::string::npos) return true;
  for (size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 1)) {
    size_t i = at + 2;
    while (i < out.size() && out[i] >= '0' && out[i] <= '9') ++i;
    if (i > at + 2 && i < out.size() && out[i] == 'X') return true;
  }
  return false;
}

// Feeds random screens and changes through the writer into the emulator,
// which must show video memory after every update. Returns the number of
// updates that scrolled a region.
int runRandom(TermOutConfig config, unsigned seed, int steps = 150, bool blanks = false, int* erases = nullptr) {
  const int rows = 25, cols = 80;
  std::mt19937 rng(seed);
  Emulator emu(rows, cols, config.utf8);
  TermWriter writer(config);
  writer.resize(rows, cols);
  std::vector<uint16_t> cells(rows * cols);
  for (auto& c : cells) c = randomCell(rng, blanks);
  bool blink = true;
  int scrolled = 0;
  for (int step = 0; step < steps; ++step) {
    std::string out;
    uint16_t cursor = static_cast<uint16_t>((rng() % rows) << 8 | rng() % cols);
    writer.update(cells, cursor, step % 3 == 0, blink, out);
    emu.feed(out);
    scrolled += out.find("\x1b[r") != std::string::npos;
    if (erases != nullptr) *erases += hasErase(out);
    std::string diff = compare(emu, cells, blink, config);
    if (!diff.empty()) {
      ADD_FAILURE() << "after step " << step << ": " << diff;
      return scrolled;
    }
    if (step % 3 == 0) {
      VTermPos p = emu.cursor();
      EXPECT_EQ(p.row, cursor >> 8);
      EXPECT_EQ(p.col, cursor & 0xFF);
      if (p.row != cursor >> 8 || p.col != (cursor & 0xFF)) return scrolled;
    }
    // Changes: single cells, runs in a row, whole rows, sometimes the
    // blink state; blocks scrolled by one to three lines, full width or
    // part of it, with a few cells changed besides (a scroll bar).
    int kind = static_cast<int>(rng() % 14);
    if (kind < 5) {
      for (int n = static_cast<int>(rng() % 8); n >= 0; --n) cells[rng() % cells.size()] = randomCell(rng, blanks);
    } else if (kind < 8) {
      int r = static_cast<int>(rng() % rows), c = static_cast<int>(rng() % cols);
      int len = static_cast<int>(rng() % (cols - c)) + 1;
      uint16_t v = randomCell(rng, blanks);
      for (int i = 0; i < len; ++i) cells[r * cols + c + i] = rng() % 3 ? v : randomCell(rng, blanks);
    } else if (kind == 8) {
      if (blanks && rng() % 2) {
        // Most of the screen one blank, a few lines of text (a new page).
        uint16_t v = static_cast<uint16_t>((rng() % 2 ? 0x17 : 0x07) << 8 | ' ');
        for (auto& c : cells) c = rng() % 8 ? v : randomCell(rng);
      } else {
        for (auto& c : cells) c = randomCell(rng, blanks);
      }
    } else if (kind == 9) {
      blink = !blink;
    } else {
      int top = static_cast<int>(rng() % (rows - 1));
      int bottom = top + 1 + static_cast<int>(rng() % (rows - 1 - top));
      int left = 0, right = cols - 1;
      if (kind >= 12) {  // part of the width
        left = static_cast<int>(rng() % cols);
        right = left + static_cast<int>(rng() % (cols - left));
      }
      int lines = 1 + static_cast<int>(rng() % 3);
      if (rng() % 2) lines = -lines;
      scrollBlock(cells, cols, top, bottom, left, right, lines, rng);
      for (int n = static_cast<int>(rng() % 4); n > 0; --n) cells[rng() % cells.size()] = randomCell(rng);
    }
  }
  return scrolled;
}

TEST(TermOut, SixteenColourOutputMatchesAnEmulator) { runRandom({true, TermColor::Ansi16}, 1); }
TEST(TermOut, DirectColourOutputMatchesAnEmulator) { runRandom({true, TermColor::Direct}, 2); }
TEST(TermOut, EightColourOutputMatchesAnEmulator) { runRandom({true, TermColor::Ansi8}, 3); }
TEST(TermOut, PaletteColourOutputMatchesAnEmulator) { runRandom({true, TermColor::Palette256}, 7); }
TEST(TermOut, AsciiOutputMatchesAnEmulator) { runRandom({false, TermColor::Ansi16}, 4); }
// A monochrome screen looks the same on a colour terminal and on one without.
TEST(TermOut, MonochromeOutputMatchesAnEmulator) {
  runRandom({true, TermColor::Ansi16, true}, 5);
  runRandom({true, TermColor::None, true}, 6);
}

// Blank-heavy screens on terminals that erase in the background colour
// (and on monochrome ones, which erase in their only colours): erasing
// (ED, EL, ECH) leaves the screen right, and it is used.
TEST(TermOut, ErasedBlanksMatchAnEmulator) {
  struct Case {
    bool utf8;
    TermColor color;
    bool mono;
    bool backColorErase;
  } cases[] = {
      {true, TermColor::Ansi16, false, true}, {true, TermColor::Direct, false, true},
      {true, TermColor::Ansi8, false, true},  {false, TermColor::Ansi16, false, true},
      {true, TermColor::Ansi16, true, false}, {true, TermColor::None, true, false},
      {true, TermColor::Ansi16, false, false},  // no erase in colour: never used
  };
  unsigned seed = 30;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "colour " << int(c.color) << " mono " << c.mono << " bce " << c.backColorErase);
    TermOutConfig config{c.utf8, c.color, c.mono, true, c.backColorErase};
    int erases = 0;
    runRandom(config, seed++, 200, true, &erases);
    if (c.backColorErase || c.mono)
      EXPECT_GE(erases, 4);  // erasing is used, not only allowed
    else
      EXPECT_EQ(erases, 0);
  }
}

// An 80 x 25 screen of 'A', then blanks of attribute attr: the whole screen
// but a word ("screen"), the end of a row ("row end") or a run inside one
// ("run"). What the writer sends for the change, after checking that an
// emulator fed all of it shows the new cells.
std::string blankChange(const TermOutConfig& config, const std::string& what, uint8_t attr) {
  const int rows = 25, cols = 80;
  TermWriter writer(config);
  writer.resize(rows, cols);
  Emulator emu(rows, cols, true);
  std::vector<uint16_t> cells(rows * cols, 0x1F41);  // 'A' everywhere
  std::string out;
  writer.update(cells, 0, false, true, out);
  emu.feed(out);
  const uint16_t blank = static_cast<uint16_t>(attr << 8 | ' ');
  if (what == "screen") {
    std::fill(cells.begin(), cells.end(), blank);
    for (int i = 0; i < 10; ++i) cells[5 * cols + i] = static_cast<uint16_t>(attr << 8 | 'B');
  } else if (what == "row end") {
    for (int i = 20; i < cols; ++i) cells[7 * cols + i] = blank;
  } else {
    for (int i = 20; i < 50; ++i) cells[7 * cols + i] = blank;
  }
  out.clear();
  writer.update(cells, 0, false, true, out);
  emu.feed(out);
  EXPECT_EQ(compare(emu, cells, true, config), "");
  return out;
}

// What each erase is chosen for, and that a terminal without back colour
// erase never gets one on a colour screen.
TEST(TermOut, ErasesWhereThatIsShorter) {
  struct Case {
    const char* what;
    bool backColorErase;
    const char* seq;  // expected in the second update; null: no erase at all
  } cases[] = {
      {"screen", true, "\x1b[2J"}, {"row end", true, "\x1b[K"}, {"run", true, "\x1b[30X"},
      {"screen", false, nullptr},   {"row end", false, nullptr},  {"run", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << " bce " << c.backColorErase);
    TermOutConfig config;
    config.backColorErase = c.backColorErase;
    const std::string out = blankChange(config, c.what, 0x17);
    if (c.seq) {
      EXPECT_NE(out.find(c.seq), std::string::npos) << out;
      EXPECT_LT(out.size(), 60u);
    } else {
      EXPECT_FALSE(hasErase(out)) << out;
    }
  }
}

// Blanks under a bright pen (bright white on blue, the page text's colours):
// a space shows only its background, so it is erased like any other blank,
// on an eight-colour terminal (where bright is bold) as on the others.
TEST(TermOut, BlanksUnderABrightPenAreErased) {
  struct Case {
    TermColor color;
    const char* what;
    const char* seq;
  } cases[] = {
      {TermColor::Ansi8, "screen", "\x1b[2J"},  {TermColor::Ansi8, "row end", "\x1b[K"},
      {TermColor::Ansi8, "run", "\x1b[30X"},    {TermColor::Ansi16, "screen", "\x1b[2J"},
      {TermColor::Ansi16, "row end", "\x1b[K"}, {TermColor::Ansi16, "run", "\x1b[30X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << " colour " << int(c.color));
    TermOutConfig config;
    config.color = c.color;
    config.backColorErase = true;
    const std::string out = blankChange(config, c.what, 0x1F);
    EXPECT_NE(out.find(c.seq), std::string::npos) << out;
    EXPECT_LT(out.size(), 60u);
  }
}

// Scrolled blocks: with a scroll region the writer scrolls (and the screen
// stays right); without one it never sets a region.
TEST(TermOut, ScrolledBlocksMatchAnEmulator) {
  for (unsigned seed = 10; seed < 13; ++seed) {
    SCOPED_TRACE(seed);
    EXPECT_GT(runRandom({true, TermColor::Ansi16}, seed, 200), 10);
    EXPECT_GT(runRandom({false, TermColor::Ansi8, true}, seed + 100, 100), 3);
    EXPECT_EQ(runRandom({true, TermColor::Ansi16, false, false}, seed + 200, 60), 0);
  }
}

// A viewer-like page: menu bar, frame, text rows 2..22 between the frame's
// sides (column 79 a scroll bar with its thumb at line/4), status line.
std::vector<uint16_t> viewerPage(int line) {
  const int rows = 25, cols = 80;
  std::vector<uint16_t> cells(rows * cols, 0x1720);
  const std::string words = "the viewer shows a page of the manual and links to other pages; ";
  for (int c = 0; c < cols; ++c) {
    cells[c] = static_cast<uint16_t>(0x7000 | words[static_cast<size_t>(c) % words.size()]);
    cells[1 * cols + c] = cells[23 * cols + c] = 0x17CD;
    cells[24 * cols + c] = 0x3020;
  }
  for (int r = 2; r <= 22; ++r) {
    cells[r * cols] = 0x17BA;
    cells[r * cols + 79] = r - 2 == line / 4 ? 0x17DB : 0x17B1;
    const int textLine = line + r - 2;
    const int len = 20 + textLine * 13 % 55;
    for (int c = 2; c < 2 + len; ++c) {
      const char ch = words[static_cast<size_t>(textLine * 7 + c) % words.size()];
      cells[r * cols + c] = static_cast<uint16_t>((textLine % 5 == 0 && c < 12 ? 0x1E00 : 0x1700) | ch);
    }
  }
  return cells;
}

TEST(TermOut, AScrolledPageSendsLittle) {
  struct Case {
    int from, to;  // first text line shown before and after
    bool scrollRegion;
    size_t atMost;
    bool scrolls;
  } cases[] = {
      {8, 9, true, 200, true},     // one line down the page
      {9, 8, true, 200, true},     // one line up
      {8, 11, true, 400, true},    // three lines
      {11, 8, true, 400, true},
      {8, 12, true, 5000, false},  // four lines: written as it is
      {8, 9, false, 5000, false},  // no scroll region: written as it is
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " region " << c.scrollRegion);
    TermOutConfig config;
    config.scrollRegion = c.scrollRegion;
    TermWriter writer(config);
    writer.resize(25, 80);
    Emulator emu(25, 80, true);
    std::string out;
    writer.update(viewerPage(c.from), 0, false, true, out);
    emu.feed(out);
    out.clear();
    const std::vector<uint16_t> after = viewerPage(c.to);
    writer.update(after, 0, false, true, out);
    emu.feed(out);
    EXPECT_EQ(compare(emu, after, true, config), "");
    EXPECT_LE(out.size(), c.atMost);
    EXPECT_EQ(out.find("\x1b[3;23r") != std::string::npos, c.scrolls);
  }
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

// A screen with a source (a pane capture) under random drawing: the cells
// still as loaded show the source's characters and colours, the inverted
// ones the same reversed, the others video memory, after every update.
TEST(TermOut, SourceCellsMatchAnEmulator) {
  const int rows = 12, cols = 40;
  struct Kind {
    const char* text;
    char32_t ch;
    bool wide;
  };
  const Kind kinds[] = {{"a", U'a', false}, {"\xC3\xA9", U'\u00E9', false}, {"\xE4\xB8\xAD", U'\u4E2D', true},
                        {" ", U' ', false}};
  const struct {
    const char* sgr;
    int fgRgb;  // -1 the default, -2 an index
    int fgIndex;
    int bgIndex;  // -1 the default
    bool underline;
  } looks[] = {{"", -1, 0, -1, false},
               {"38;2;10;200;30", 0x0AC81E, 0, -1, false},
               {"31;48;5;202", -2, 1, 202, false},
               {"4", -1, 0, -1, true}};
  std::mt19937 rng(7);
  std::vector<uint16_t> cells(rows * cols);
  std::vector<TermSourceCell> source(cells.size());
  std::vector<int> kindOf(cells.size()), lookOf(cells.size());
  for (size_t i = 0; i < cells.size(); ++i) {
    const int col = static_cast<int>(i % cols);
    int k = static_cast<int>(rng() % 4);
    if (kinds[k].wide && col + 1 >= cols) k = 0;
    const int l = static_cast<int>(rng() % 4);
    cells[i] = randomCell(rng);
    source[i] = TermSourceCell{cells[i], kinds[k].text, looks[l].sgr, kinds[k].wide};
    kindOf[i] = k;
    lookOf[i] = l;
    if (kinds[k].wide) {
      ++i;
      cells[i] = randomCell(rng);
      source[i] = TermSourceCell{cells[i], "", looks[l].sgr, false};
      kindOf[i] = -1;  // the second half
      lookOf[i] = l;
    }
  }
  const std::vector<uint16_t> loaded = cells;
  Emulator emu(rows, cols, true);
  TermWriter writer({true, TermColor::Ansi16});
  writer.resize(rows, cols);
  writer.setSource(source);
  for (int step = 0; step < 120; ++step) {
    std::string out;
    writer.update(cells, 0, false, true, out);
    emu.feed(out);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        const size_t i = static_cast<size_t>(r) * cols + c;
        const VTermScreenCell got = emu.cell(r, c);
        const std::string at = "step " + std::to_string(step) + " cell " + std::to_string(r) + "," +
                               std::to_string(c);
        const uint16_t inverse =
            static_cast<uint16_t>(termInverse(static_cast<uint8_t>(loaded[i] >> 8)) << 8 | (loaded[i] & 0xFF));
        const bool fromSource = cells[i] == loaded[i] || cells[i] == inverse;
        const int k = kindOf[i];
        // A wide character shows whole only while both its cells show it.
        const bool wideWhole = k >= 0 && kinds[k].wide && i + 1 < cells.size() &&
                               (cells[i + 1] == loaded[i + 1] ||
                                cells[i + 1] == static_cast<uint16_t>(termInverse(static_cast<uint8_t>(loaded[i + 1] >> 8)) << 8 |
                                                                       (loaded[i + 1] & 0xFF)));
        const bool firstWhole = k == -1 && i > 0 && fromSource &&
                                (cells[i - 1] == loaded[i - 1] ||
                                 cells[i - 1] == static_cast<uint16_t>(termInverse(static_cast<uint8_t>(loaded[i - 1] >> 8)) << 8 |
                                                                        (loaded[i - 1] & 0xFF)));
        if (!fromSource) {
          const char32_t want = cp437Unicode[cells[i] & 0xFF];
          const char32_t gotCh = got.chars[0] == 0 ? U' ' : got.chars[0];
          ASSERT_EQ(gotCh, want) << at;
          continue;
        }
        const char32_t gotCh = got.chars[0] == 0 ? U' ' : got.chars[0];
        if (k == -1) {
          // The second half: covered by its first, or a blank of its own.
          if (!firstWhole) ASSERT_EQ(gotCh, U' ') << at;
        } else if (kinds[k].wide && !wideWhole) {
          ASSERT_EQ(gotCh, U' ') << at;
        } else {
          ASSERT_EQ(gotCh, kinds[k].ch) << at;
        }
        if (k == -1 && firstWhole) continue;
        const auto& look = looks[lookOf[i]];
        ASSERT_EQ(static_cast<bool>(got.attrs.reverse), cells[i] != loaded[i]) << at;
        ASSERT_EQ(got.attrs.underline != 0, look.underline) << at;
        if (look.fgRgb == -1) ASSERT_TRUE(VTERM_COLOR_IS_DEFAULT_FG(&got.fg)) << at;
        if (look.fgRgb >= 0) {
          ASSERT_TRUE(VTERM_COLOR_IS_RGB(&got.fg)) << at;
          ASSERT_EQ(uint32_t(got.fg.rgb.red) << 16 | got.fg.rgb.green << 8 | got.fg.rgb.blue,
                    static_cast<uint32_t>(look.fgRgb))
              << at;
        }
        if (look.fgRgb == -2) ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&got.fg) && got.fg.indexed.idx == look.fgIndex) << at;
        if (look.bgIndex == -1) ASSERT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&got.bg)) << at;
        if (look.bgIndex >= 0) ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&got.bg) && got.bg.indexed.idx == look.bgIndex) << at;
      }
    // Changes: a window drawn over part of the screen, cells put back as
    // loaded, cells inverted and back, single cells anything.
    const int kind = static_cast<int>(rng() % 4);
    const int r0 = static_cast<int>(rng() % rows), c0 = static_cast<int>(rng() % cols);
    const int h = 1 + static_cast<int>(rng() % (rows - r0)), w = 1 + static_cast<int>(rng() % (cols - c0));
    for (int r = r0; r < r0 + h; ++r)
      for (int c = c0; c < c0 + w; ++c) {
        const size_t i = static_cast<size_t>(r) * cols + c;
        if (kind == 0) cells[i] = 0x1F20;
        if (kind == 1) cells[i] = loaded[i];
        if (kind == 2 && rng() % 2)
          cells[i] = static_cast<uint16_t>(termInverse(static_cast<uint8_t>(loaded[i] >> 8)) << 8 | (loaded[i] & 0xFF));
        if (kind == 3 && rng() % 8 == 0) cells[i] = randomCell(rng);
      }
  }
}

TEST(TermOut, OnlyValidSourceCellsReachATerminal) {
  const struct {
    TermSourceCell cell;
    bool valid;
  } cases[] = {
      {{0, "a", "", false}, true},
      {{0, "\xE4\xB8\xAD", "38;2;1;2;3", true}, true},
      {{0, "e\xCC\x81", "1;4", false}, true},  // a combining mark
      {{0, "", "", false}, true},
      {{0, "\x1b[2J", "", false}, false},
      {{0, "\x07", "", false}, false},
      {{0, "\xC2\x9B", "", false}, false},   // C1 CSI
      {{0, "\xE4\xB8", "", false}, false},   // cut
      {{0, "\xC0\x80", "", false}, false},   // overlong
      {{0, "a", "31m\x1b[2J", false}, false},
      {{0, std::string(33, 'a'), "", false}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(termSourceCellValid(c.cell), c.valid) << c.cell.text << " " << c.cell.sgr;
}

}  // namespace
