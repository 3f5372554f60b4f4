// The terminal output writer: brings a terminal from what it shows to what
// video memory holds, sending only the cells that changed, the cursor moves
// between them and the attribute changes, as ANSI/ECMA-48 sequences.
//
// Invariant: `shown_` holds, for every cell, the key (character, attribute
// and the blink state where it matters) that the terminal shows, or kUnknown
// when the terminal's content there is not known (start, resize, the lines
// a scroll brings in).
//
// Blank cells are erased rather than written where that is shorter: the
// whole screen (ED) when most of it becomes one blank, the rest of a row
// (EL) or a run inside it (ECH). An erased cell takes the pen's background
// (back colour erase) and shows no bold, underline, blink or reverse, so
// only blanks of such a plain look are erased, and on a colour screen only
// when the terminal erases in the background colour.
//
// When a block of full-width rows of the new screen is mostly the shown one
// moved up or down by one to three lines (a page scrolled by a line), the
// block is scrolled on the terminal first (scroll region, index or reverse
// index at its edge, region reset) and `shown_` moved the same way; the
// ordinary diff then writes what still differs (the new lines, frame cells,
// a scroll bar).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class TermColor : uint8_t {
  None,        // no colours: bold, reverse and blink only
  Ansi8,       // 8 colours: bright foregrounds as bold, bright backgrounds dark
  Ansi16,      // 16 colours (SGR 30-37, 90-97, 40-47, 100-107): the terminal's palette
  Palette256,  // the 256-colour palette's entries nearest the VGA colours (38;5;n)
  Direct,      // 24-bit colour: the VGA palette
};

struct TermOutConfig {
  bool utf8 = true;
  TermColor color = TermColor::Ansi16;
  // The screen is a monochrome adapter's: attributes are shown in its terms
  // (termMonoLook), without colours, whatever the terminal's colour support.
  bool mono = false;
  // The terminal has a scroll region (DECSTBM, the description's
  // change_scroll_region): a block of rows that moved up or down by a few
  // lines is scrolled on the terminal instead of being written again.
  bool scrollRegion = true;
  // Erasing (EL, ECH, ED) fills with the current background colour (the
  // description's back_color_erase); without it an erase fills with the
  // terminal's default colours, and only a screen without colours erases.
  bool backColorErase = false;
};

// What a monochrome adapter makes of an attribute byte: bits 0-2 foreground,
// bit 3 bright, bits 4-6 background, bit 7 blink (when blinking is on).
// Foreground and background 0 (00h, 08h, 80h, 88h) is invisible; foreground
// 1 on background 0 is underlined; foreground 0 on background 7 is reverse;
// every other combination is normal. Bright is bold (not for invisible).
struct TermMonoLook {
  bool invisible = false;
  bool underline = false;
  bool reverse = false;
  bool bold = false;
  bool blink = false;
};
TermMonoLook termMonoLook(uint8_t attr, bool blinkEnabled);

// The colours a terminal is sent, from its environment and its terminal
// description: colors is the description's colour count (-1 unknown), rgb
// whether it says the terminal takes 24-bit colour (the RGB or Tc flag).
// The PC's own colours go out wherever the terminal can show them: 24-bit
// (COLORTERM truecolor or 24bit, or rgb), else the 256-colour palette's
// nearest entries, else the 16 SGR colours. An xterm-compatible terminal
// (xterm, screen, tmux, rxvt and the like) has the bright set (90-97)
// whatever its description's count; bright as bold (Ansi8) is left for the
// Linux console and other 8-colour terminals. `choice` is the user's
// setting (TAMBO_COLORS): "terminal" keeps the terminal's own palette (16
// colours at most), "24bit", "256", "16", "8" and "none" ask for that
// path; anything else (or empty) decides as above. known256 says the
// terminal is known to have the 256-colour palette whatever TERM's
// description says (xterm itself, tmux, and terminals that name their
// version to their programs): it gets the palette's entries at least.
TermColor termColorFor(std::string_view term, std::string_view colorterm, bool noColor, int colors,
                       bool rgb = false, std::string_view choice = {}, bool known256 = false);
// The entry of the xterm 256-colour palette (16..255, the cube and the grey
// ramp, which every such terminal defines alike) nearest to an RGB colour.
int termPalette256(uint32_t rgb);
// The RGB colour a terminal shows for PC colour pc on a colour path: the
// VGA colour itself (Direct), its nearest palette entry (Palette256), or
// the common xterm default palette's colour for the SGR colour it is sent
// as (Ansi16, Ansi8: the palette the terminal's user may have changed).
uint32_t termShownRgb(int pc, TermColor path);
// Whether a terminal of this type can show the viewer: one that places its
// cursor. No type at all (TERM unset or empty) and "dumb" cannot.
bool termTypeFits(std::string_view term);
// 1 when the locale variables (the first set of LC_ALL, LC_CTYPE, LANG) name
// UTF-8.
bool termUtf8For(std::string_view lcAll, std::string_view lcCtype, std::string_view lang);
// The adapter class the terminal backend runs as: the one the environment
// variable TAMBO_ADAPTER names ("mono", "cga", "ega", "vga"), else a
// monochrome adapter on a terminal without colours (so that the program
// takes its black-and-white colours, which rely on underline, bold and
// reverse rather than on colour) and VGA on one with colours.
int termAdapterFor(std::string_view adapterName, TermColor color);
// The ANSI colour index of a PC colour (red and blue swapped; bit 3 kept).
int termAnsiColor(int pcColor);
// The VGA palette as 0xRRGGBB.
uint32_t termVgaRgb(int pcColor);
// The terminal cursor for a PC cursor shape (start line << 8 | end line):
// 0 hidden (bit 5 of the start line, as the PC's 2000h), 2 block, 4
// underline (the DECSCUSR styles). Lines start..end of four or more, or a
// shape that wraps round to end line 0, are a block; thinner shapes and
// other wrapping ones (the typing cursor, start beyond end) an underline.
int termCursorStyle(uint16_t shape);

// The sequence that puts text into the terminal's clipboard (OSC 52, the
// "c" selection, the text in base64, ended by BEL).
std::string termClipboardSequence(std::string_view text);

// A cell of video memory as its source gave it (a pane capture): while
// video memory holds the cell it was loaded as, the terminal is sent the
// source's own text and look instead; while it holds that cell with the
// look-up's inverted attribute (the halves exchanged, bit 7 cleared), the
// source's text in its look reversed. text is one character with its
// combining marks, UTF-8 ("" for the second cell of a wide character, which
// the first cell's text covers); sgr the parameters of its look after a
// reset (digits and ';' only, "" the terminal's defaults).
struct TermSourceCell {
  uint16_t cell = 0;
  std::string text;
  std::string sgr;
  bool wide = false;  // the first of the two cells of a wide character
  bool empty = false; // nothing was written there: the rest of a row that is all empty is erased
};
// The attribute a cell taken by the look-up shows.
constexpr uint8_t termInverse(uint8_t attr) { return static_cast<uint8_t>(((attr << 4) | (attr >> 4)) & 0x7F); }
// True for a source cell whose text and look may be sent to a terminal: a
// text of at most 32 bytes of UTF-8 without control characters, an sgr of
// at most 64 digits and separators.
bool termSourceCellValid(const TermSourceCell& cell);

class TermWriter {
 public:
  explicit TermWriter(TermOutConfig config = {});
  // New screen size; everything is unknown afterwards.
  void resize(int rows, int cols);
  // Forgets what the terminal shows (after it may have been disturbed).
  void invalidate();
  // Shows attributes in a monochrome adapter's looks (or in colour again);
  // the whole screen is sent anew.
  void setMono(bool mono);
  // Appends to out what brings the terminal to the given screen. cells has
  // rows * cols entries (the size last given to resize).
  void update(std::span<const uint16_t> cells, uint16_t cursorPos, bool cursorVisible,
              bool blinkEnabled, std::string& out);
  // The source of the cells to come (none: empty); cells of the size last
  // given to resize. Everything is unknown afterwards. Only a UTF-8
  // terminal is sent a source's text; without one the cells are shown as
  // ever.
  void setSource(std::vector<TermSourceCell> source);
  const TermOutConfig& config() const { return config_; }

 private:
  static constexpr uint32_t kUnknown = 0xFFFFFFFF;
  // Key bits of a cell shown from its source, and of one shown reversed.
  static constexpr uint32_t kSourceKey = 1u << 17;
  static constexpr uint32_t kSourceInverse = 1u << 18;
  uint32_t keyOf(uint16_t cell, bool blinkEnabled) const;
  // The key of cell i of cells: with the source bits where it is shown
  // from its source.
  uint32_t keyAt(std::span<const uint16_t> cells, size_t i, bool blinkEnabled) const;
  // Writes cell i from its source (key has kSourceKey); the cell after it
  // too when the text is a wide character. The cell after the last written.
  size_t putSource(std::span<const uint16_t> cells, bool blinkEnabled, size_t i, uint32_t key,
                   std::string& out);
  uint8_t charOf(uint32_t key) const;  // the character a key shows
  void moveTo(int row, int col, std::string& out);
  void setPen(uint32_t key, std::string& out);
  void putGlyph(uint8_t ch, std::string& out) const;
  // Cells of row r of want_ equal to row s of shown_.
  int rowMatches(int r, int s) const;
  // Scrolls a block of full rows on the terminal when want_ holds most of
  // it moved by a few lines from what shown_ holds.
  void scrollIfMoved(std::string& out);
  void scrollRows(int top, int bottom, int lines, std::string& out);
  // True when an erase in this key's pen leaves cells that show the key.
  bool erasable(uint32_t key) const;
  // Erases the whole screen in one blank when that saves enough over
  // writing the cells; true when it did.
  bool eraseScreenIfBlank(std::span<const uint16_t> cells, bool blinkEnabled, std::string& out);
  // At cell i (row, col; changed, an erasable blank) erases the run of that
  // blank from there (to the row's end with EL, else ECH) when that is
  // shorter than writing it; returns the cell after the run, or i when it
  // did not erase.
  size_t eraseRun(std::span<const uint16_t> cells, bool blinkEnabled, size_t i, int row, int col,
                  std::string& out);

  TermOutConfig config_;
  std::vector<TermSourceCell> source_;  // empty, or one per cell
  int rows_ = 0;
  int cols_ = 0;
  std::vector<uint32_t> shown_;
  std::vector<uint32_t> want_;  // keys of the screen being brought up
  // The cells, cursor and blink state of the last update: the same again
  // (a program looking at its input in a loop) sends nothing at once.
  std::vector<uint16_t> lastCells_;
  uint16_t lastCursorPos_ = 0;
  bool lastCursorVisible_ = false;
  bool lastBlink_ = false;
  uint32_t pen_ = kUnknown;  // attribute part of the key last sent
  int curRow_ = -1;          // terminal cursor; -1 unknown
  int curCol_ = -1;          // -1 unknown (also after the last column)
  int cursorShown_ = -1;     // -1 unknown, 0 hidden, 1 shown
};
