// Reading a pane capture (UTF-8 text with SGR colour escapes, one line per
// row) into video-memory cells. The colour state carries over from line to
// line, as the capture writes it: a line starts in the colours the one
// before it ended in.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screenimage.h"
#include "platform/termout.h"
#include "text/cp437.h"

namespace {

constexpr uint16_t kBlank = 0x0720;
constexpr int kDefaultFg = 7;
constexpr int kDefaultBg = 0;

// The SGR state of the text being read.
struct Pen {
  int fg = kDefaultFg;  // PC colour 0..15
  int bg = kDefaultBg;
  bool bold = false;
  bool reverse = false;

  uint8_t attribute() const {
    int f = fg, b = bg;
    if (bold) f |= 8;
    if (reverse) std::swap(f, b);
    return static_cast<uint8_t>((b & 15) << 4 | (f & 15));
  }
};

// The same state as the capture wrote it, to draw its cells again
// unchanged: the colours as their own parameters ("31", "38;2;1;2;3", ""
// the default) and the attributes that have no cell form here.
struct SourcePen {
  std::string fg, bg;
  bool bold = false, dim = false, italic = false, underline = false, blink = false, reverse = false,
       hidden = false, strike = false;

  std::string sgr() const {
    std::string out;
    const auto add = [&out](const std::string& p) {
      if (!out.empty()) out += ';';
      out += p;
    };
    if (bold) add("1");
    if (dim) add("2");
    if (italic) add("3");
    if (underline) add("4");
    if (blink) add("5");
    if (reverse) add("7");
    if (hidden) add("8");
    if (strike) add("9");
    if (!fg.empty()) add(fg);
    if (!bg.empty()) add(bg);
    return out;
  }
};

// An ANSI colour number (0..15: the eight colours and their bright forms)
// as a PC colour: red and blue change places.
int pcFromAnsi(int ansi) { return termAnsiColor(ansi & 15); }

// The PC colour whose VGA palette entry lies nearest to r, g, b.
int nearestPc(int r, int g, int b) {
  int best = 0;
  long bestDist = -1;
  for (int pc = 0; pc < 16; ++pc) {
    const uint32_t rgb = termVgaRgb(pc);
    const long dr = static_cast<long>(rgb >> 16 & 0xFF) - r;
    const long dg = static_cast<long>(rgb >> 8 & 0xFF) - g;
    const long db = static_cast<long>(rgb & 0xFF) - b;
    const long dist = dr * dr + dg * dg + db * db;
    if (bestDist < 0 || dist < bestDist) {
      best = pc;
      bestDist = dist;
    }
  }
  return best;
}

// A colour of the 256-colour set as a PC colour: 0..15 directly, the
// 6 x 6 x 6 cube and the grey ramp by the nearest palette entry.
int pcFrom256(int n) {
  if (n < 16) return pcFromAnsi(n);
  if (n < 232) {
    static constexpr int kLevel[6] = {0, 95, 135, 175, 215, 255};
    const int i = n - 16;
    return nearestPc(kLevel[i / 36], kLevel[i / 6 % 6], kLevel[i % 6]);
  }
  const int grey = 8 + (n - 232) * 10;
  return nearestPc(grey, grey, grey);
}

// Applies one SGR sequence's parameters (as written between CSI and "m";
// empty parameters count as 0).
void applySgr(Pen& pen, SourcePen& src, std::string_view params) {
  std::vector<int> p;
  int value = 0;
  bool any = false;
  for (char c : params) {
    if (c >= '0' && c <= '9') {
      value = std::min(value * 10 + (c - '0'), 100000);
      any = true;
    } else if (c == ';' || c == ':') {
      p.push_back(any ? value : 0);
      value = 0;
      any = false;
    } else {
      return;  // a private or intermediate byte: not a colour sequence
    }
  }
  p.push_back(any ? value : 0);
  for (std::size_t i = 0; i < p.size(); ++i) {
    const int v = p[i];
    if (v == 0) {
      pen = Pen{};
      src = SourcePen{};
    } else if (v == 1) {
      pen.bold = src.bold = true;
    } else if (v == 22) {
      pen.bold = src.bold = src.dim = false;
    } else if (v == 7) {
      pen.reverse = src.reverse = true;
    } else if (v == 27) {
      pen.reverse = src.reverse = false;
    } else if (v >= 30 && v <= 37) {
      pen.fg = pcFromAnsi(v - 30);
      src.fg = std::to_string(v);
    } else if (v >= 90 && v <= 97) {
      pen.fg = pcFromAnsi(v - 90 + 8);
      src.fg = std::to_string(v);
    } else if (v >= 40 && v <= 47) {
      pen.bg = pcFromAnsi(v - 40);
      src.bg = std::to_string(v);
    } else if (v >= 100 && v <= 107) {
      pen.bg = pcFromAnsi(v - 100 + 8);
      src.bg = std::to_string(v);
    } else if (v == 39) {
      pen.fg = kDefaultFg;
      src.fg.clear();
    } else if (v == 49) {
      pen.bg = kDefaultBg;
      src.bg.clear();
    } else if (v == 38 || v == 48) {
      int colour = -1;
      std::string spec;
      if (i + 2 < p.size() && p[i + 1] == 5) {
        if (p[i + 2] <= 255) {
          colour = pcFrom256(p[i + 2]);
          spec = std::to_string(v) + ";5;" + std::to_string(p[i + 2]);
        }
        i += 2;
      } else if (i + 4 < p.size() && p[i + 1] == 2) {
        if (p[i + 2] <= 255 && p[i + 3] <= 255 && p[i + 4] <= 255) {
          colour = nearestPc(p[i + 2], p[i + 3], p[i + 4]);
          spec = std::to_string(v) + ";2;" + std::to_string(p[i + 2]) + ";" + std::to_string(p[i + 3]) + ";" +
                 std::to_string(p[i + 4]);
        }
        i += 4;
      } else {
        return;  // incomplete: the rest cannot be read
      }
      if (colour >= 0) {
        (v == 38 ? pen.fg : pen.bg) = colour;
        (v == 38 ? src.fg : src.bg) = spec;
      }
    } else if (v == 2) {
      src.dim = true;
    } else if (v == 3) {
      src.italic = true;
    } else if (v == 23) {
      src.italic = false;
    } else if (v == 4 || v == 21) {
      src.underline = true;
    } else if (v == 24) {
      src.underline = false;
    } else if (v == 5 || v == 6) {
      src.blink = true;
    } else if (v == 25) {
      src.blink = false;
    } else if (v == 8) {
      src.hidden = true;
    } else if (v == 28) {
      src.hidden = false;
    } else if (v == 9) {
      src.strike = true;
    } else if (v == 29) {
      src.strike = false;
    }
    // Underline, italics, blinking and the rest have no cell form here;
    // the source keeps them.
  }
}

// Characters that take two cells on a terminal (the wide East Asian
// ranges and the emoji blocks).
bool isWide(char32_t cp) {
  return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0x303E) ||
         (cp >= 0x3041 && cp <= 0xA4CF) || (cp >= 0xAC00 && cp <= 0xD7A3) ||
         (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) ||
         (cp >= 0xFF00 && cp <= 0xFF60) || (cp >= 0xFFE0 && cp <= 0xFFE6) ||
         (cp >= 0x1F300 && cp <= 0x1F64F) || (cp >= 0x1F900 && cp <= 0x1F9FF) ||
         (cp >= 0x20000 && cp <= 0x3FFFD);
}

// Characters that take no cell (combining marks, joiners, variation
// selectors).
bool isZeroWidth(char32_t cp) {
  return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x200B && cp <= 0x200F) ||
         (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0x1AB0 && cp <= 0x1AFF) ||
         (cp >= 0x20D0 && cp <= 0x20FF);
}

// Decodes one UTF-8 character at text[i]; i moves past it. A malformed or
// cut sequence gives U+FFFD and moves one byte on.
char32_t nextChar(std::string_view text, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int len = 0;
  char32_t cp = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    cp = b0 & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  if (i + len > text.size()) {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = cp << 6 | (b & 0x3F);
  }
  static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += len;
  return cp;
}

// Skips the escape sequence starting at text[i] (an ESC); a CSI ... m is
// applied to the pen. i moves past the sequence (to the end when it is cut).
void skipEscape(std::string_view text, std::size_t& i, Pen& pen, SourcePen& src) {
  ++i;
  if (i >= text.size()) return;
  const char kind = text[i++];
  if (kind == '[') {
    const std::size_t start = i;
    while (i < text.size()) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (c >= 0x40 && c <= 0x7E) break;
      if (c < 0x20 || c > 0x7E) return;  // not a sequence: read on from here
      ++i;
    }
    if (i >= text.size()) return;
    if (text[i] == 'm') applySgr(pen, src, text.substr(start, i - start));
    ++i;
  } else if (kind == ']' || kind == 'P' || kind == '_' || kind == '^') {
    // A string (hyperlinks, titles): up to BEL or ESC backslash.
    while (i < text.size()) {
      if (text[i] == '\a') {
        ++i;
        return;
      }
      if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '\\') {
        i += 2;
        return;
      }
      ++i;
    }
  }
  // Any other ESC x is two bytes long and has been passed.
}

}  // namespace

bool pcParsePaneCapture(std::string_view text, int rows, int cols, ScreenImage& out) {
  if (rows < 1 || rows > 255 || cols < 1 || cols > 255) return false;
  out.rows = rows;
  out.cols = cols;
  out.cells.assign(static_cast<std::size_t>(rows) * cols, kBlank);
  out.cursorRow = 0;
  out.cursorCol = 0;
  // Cells nothing was written to are blanks in the default look.
  out.source.assign(static_cast<std::size_t>(rows) * cols, TermSourceCell{kBlank, " ", "", false, true});
  Pen pen;
  SourcePen src;
  int row = 0, col = 0;
  std::size_t i = 0;
  // The last cell written with a character of its own: marks that take no
  // cell join its text.
  TermSourceCell* last = nullptr;
  auto put = [&](uint8_t ch, std::string_view text, bool wide) {
    last = nullptr;
    if (row < rows && col < cols) {
      const std::size_t at = static_cast<std::size_t>(row) * cols + col;
      out.cells[at] = static_cast<uint16_t>(pen.attribute() << 8 | ch);
      TermSourceCell& cell = out.source[at];
      cell = TermSourceCell{out.cells[at], std::string(text), src.sgr(), wide};
      // A wide character cut at the right edge keeps one cell: a blank.
      if (wide && col + 1 >= cols) cell.text = " ", cell.wide = false;
      if (!text.empty()) last = &cell;
    }
    ++col;
  };
  while (i < text.size() && row < rows) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == '\n') {
      ++row;
      col = 0;
      ++i;
      continue;
    }
    if (b == 0x1B) {
      skipEscape(text, i, pen, src);
      continue;
    }
    if (b < 0x20 || b == 0x7F) {
      ++i;  // carriage returns and other controls take no cell
      continue;
    }
    const std::size_t from = i;
    const char32_t cp = nextChar(text, i);
    // A malformed sequence stands for U+FFFD in the source too.
    const std::string_view bytes = cp == 0xFFFD ? std::string_view("\xEF\xBF\xBD") : text.substr(from, i - from);
    if (isZeroWidth(cp)) {
      if (last != nullptr && last->text.size() + bytes.size() <= 32) last->text += bytes;
      continue;
    }
    const int mapped = cp437FromUnicode(cp);
    const uint8_t ch = mapped > 0 ? static_cast<uint8_t>(mapped) : static_cast<uint8_t>('?');
    const bool wide = isWide(cp);
    put(ch, bytes, wide);
    if (wide) {
      TermSourceCell* first = last;
      put(' ', "", false);  // the second cell of a wide character
      last = first;
    }
  }
  return true;
}
