#include "platform/termout.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>

#include "text/cp437.h"
#include "platform/pc.h"

namespace {

// A block is scrolled when it moved by at most this many lines, and when
// that leaves at least this many more cells right than writing it again
// would (a scroll costs about twenty bytes and the lines it brings in).
constexpr int kMaxScrollLines = 3;
constexpr int kMinScrollGain = 48;
// The whole screen is erased when that saves at least this many bytes over
// writing its blanks (the erase itself costs about fifteen).
constexpr int kMinEraseGain = 64;

int utf8Length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

int decimalDigits(size_t n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

constexpr uint32_t kVga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                               0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                               0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

// What one attribute looks like on the terminal.
struct Look {
  int fg = 7;  // PC colour 0..15
  int bg = 0;  // PC colour 0..15
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool underline = false;
};

bool usesColor(const TermOutConfig& config) { return config.color != TermColor::None && !config.mono; }

Look lookOf(uint32_t pen, const TermOutConfig& config) {
  int attr = pen >> 8 & 0xFF;
  bool blinkState = pen >> 16 & 1;
  Look l;
  if (config.mono) {
    // Invisible cells are sent as blanks in the plain look.
    TermMonoLook m = termMonoLook(static_cast<uint8_t>(attr), blinkState);
    l.fg = l.bg = 0;
    l.bold = m.bold;
    l.blink = m.blink;
    l.reverse = m.reverse;
    l.underline = m.underline;
    return l;
  }
  l.fg = attr & 0x0F;
  l.bg = attr >> 4 & 0x07;
  if (attr & 0x80) {
    if (blinkState)
      l.blink = true;
    else
      l.bg |= 8;
  }
  switch (config.color) {
    case TermColor::Ansi8:
      l.bold = l.fg & 8;
      l.fg &= 7;
      l.bg &= 7;
      break;
    case TermColor::None:
      l.bold = l.fg & 8;
      l.reverse = (l.bg & 7) != 0 && (l.bg & 7) >= (l.fg & 7);
      l.fg = l.bg = 0;
      break;
    default:
      break;
  }
  return l;
}

void appendNum(std::string& out, int n) {
  char buf[12];
  int len = std::snprintf(buf, sizeof buf, "%d", n);
  out.append(buf, static_cast<size_t>(len));
}

void appendColor(std::string& out, int pc, bool background, TermColor color) {
  if (color == TermColor::Direct) {
    uint32_t rgb = kVga[pc & 15];
    out += background ? "48;2;" : "38;2;";
    appendNum(out, rgb >> 16);
    out += ';';
    appendNum(out, rgb >> 8 & 0xFF);
    out += ';';
    appendNum(out, rgb & 0xFF);
    return;
  }
  if (color == TermColor::Palette256) {
    // The nearest entries, looked up once.
    static const std::array<int, 16> entries = [] {
      std::array<int, 16> e{};
      for (int i = 0; i < 16; ++i) e[static_cast<std::size_t>(i)] = termPalette256(kVga[i]);
      return e;
    }();
    out += background ? "48;5;" : "38;5;";
    appendNum(out, entries[static_cast<std::size_t>(pc & 15)]);
    return;
  }
  int ansi = termAnsiColor(pc);
  int base = background ? (ansi & 8 ? 100 : 40) : (ansi & 8 ? 90 : 30);
  appendNum(out, base + (ansi & 7));
}

// The 6 levels of the 256-colour cube.
constexpr int kCubeLevel[6] = {0, 95, 135, 175, 215, 255};

uint32_t palette256Rgb(int n) {
  if (n >= 232) {
    const uint32_t v = static_cast<uint32_t>(8 + 10 * (n - 232));
    return v << 16 | v << 8 | v;
  }
  n -= 16;
  return static_cast<uint32_t>(kCubeLevel[n / 36]) << 16 | static_cast<uint32_t>(kCubeLevel[n / 6 % 6]) << 8 |
         static_cast<uint32_t>(kCubeLevel[n % 6]);
}

// xterm's default 16 colours, in SGR order (30-37, then 90-97): what most
// terminals show for the SGR colours unless their user set others.
constexpr uint32_t kXtermDefault[16] = {0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD,
                                        0x00CDCD, 0xE5E5E5, 0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00,
                                        0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

bool xtermCompatible(std::string_view term) {
  for (std::string_view name : {"xterm", "screen", "tmux", "rxvt", "konsole", "gnome", "vte", "alacritty",
                                "kitty", "foot", "wezterm", "st-", "putty", "mlterm", "iterm"})
    if (term.starts_with(name)) return true;
  return term == "st";
}

}  // namespace

bool termTypeFits(std::string_view term) { return !term.empty() && term != "dumb"; }

TermColor termColorFor(std::string_view term, std::string_view colorterm, bool noColor, int colors,
                       bool rgb, std::string_view choice, bool known256) {
  if (noColor || term == "dumb" || choice == "none") return TermColor::None;
  if (choice == "24bit") return TermColor::Direct;
  if (choice == "256") return TermColor::Palette256;
  if (choice == "16") return TermColor::Ansi16;
  if (choice == "8") return TermColor::Ansi8;
  const bool bright = xtermCompatible(term);
  if (choice == "terminal") {
    if (colors >= 16 || (colors >= 8 && bright) || (colors < 0 && bright)) return TermColor::Ansi16;
    if (colors >= 8 || (colors < 0 && (contains(term, "color") || term == "linux"))) return TermColor::Ansi8;
    return TermColor::None;
  }
  if (colorterm == "truecolor" || colorterm == "24bit" || rgb) return TermColor::Direct;
  if (colors >= 256 || (known256 && term != "linux")) return TermColor::Palette256;
  if (colors >= 16) return TermColor::Ansi16;
  if (colors >= 8) return bright ? TermColor::Ansi16 : TermColor::Ansi8;
  if (colors < 0 && (bright || contains(term, "color") || term == "linux"))
    return term == "linux" ? TermColor::Ansi8 : TermColor::Ansi16;
  return TermColor::None;
}

int termPalette256(uint32_t rgb) {
  const int r = static_cast<int>(rgb >> 16 & 0xFF), g = static_cast<int>(rgb >> 8 & 0xFF),
            b = static_cast<int>(rgb & 0xFF);
  int best = 16;
  long bestDist = -1;
  for (int n = 16; n < 256; ++n) {
    const uint32_t p = palette256Rgb(n);
    const long dr = r - static_cast<int>(p >> 16 & 0xFF), dg = g - static_cast<int>(p >> 8 & 0xFF),
               db = b - static_cast<int>(p & 0xFF);
    const long d = dr * dr + dg * dg + db * db;
    if (bestDist < 0 || d < bestDist) {
      best = n;
      bestDist = d;
    }
  }
  return best;
}

uint32_t termShownRgb(int pc, TermColor path) {
  switch (path) {
    case TermColor::Direct:
      return kVga[pc & 15];
    case TermColor::Palette256:
      return palette256Rgb(termPalette256(kVga[pc & 15]));
    case TermColor::Ansi8:
      return kXtermDefault[termAnsiColor(pc) & 7];  // bright goes as bold, not as colour
    default:
      return kXtermDefault[termAnsiColor(pc) & 15];
  }
}

bool termUtf8For(std::string_view lcAll, std::string_view lcCtype, std::string_view lang) {
  std::string_view v = !lcAll.empty() ? lcAll : !lcCtype.empty() ? lcCtype : lang;
  std::string lower(v);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return contains(lower, "utf-8") || contains(lower, "utf8");
}

TermMonoLook termMonoLook(uint8_t attr, bool blinkEnabled) {
  TermMonoLook m;
  int fg = attr & 7, bg = attr >> 4 & 7;
  if (fg == 0 && bg == 0) {
    m.invisible = true;
    return m;
  }
  m.bold = (attr & 0x08) != 0;
  m.blink = (attr & 0x80) != 0 && blinkEnabled;
  m.underline = fg == 1 && bg == 0;
  m.reverse = fg == 0 && bg == 7;
  return m;
}

int termAdapterFor(std::string_view name, TermColor color) {
  if (name == "mono") return pcClassMono;
  if (name == "cga") return pcClassCga;
  if (name == "ega") return pcClassEga;
  if (name == "vga") return pcClassVga;
  return color == TermColor::None ? pcClassMono : pcClassVga;
}

int termAnsiColor(int pc) { return (pc & 8) | (pc & 1) << 2 | (pc & 2) | (pc & 4) >> 2; }

uint32_t termVgaRgb(int pc) { return kVga[pc & 15]; }

int termCursorStyle(uint16_t shape) {
  if (shape & 0x2000) return 0;
  int start = shape >> 8 & 0x1F, end = shape & 0x1F;
  if (start <= end) return end - start + 1 >= 4 ? 2 : 4;
  return end == 0 ? 2 : 4;
}

TermWriter::TermWriter(TermOutConfig config) : config_(config) {}

bool termSourceCellValid(const TermSourceCell& cell) {
  if (cell.text.size() > 32 || cell.sgr.size() > 64) return false;
  for (const char c : cell.sgr)
    if ((c < '0' || c > '9') && c != ';') return false;
  // Whole UTF-8 sequences of characters from U+0020 on, no DEL or C1 control.
  for (std::size_t i = 0; i < cell.text.size();) {
    const auto b = static_cast<unsigned char>(cell.text[i]);
    const std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > cell.text.size()) return false;
    char32_t cp = len == 1 ? b : (b & (0x7F >> len));
    for (std::size_t k = 1; k < len; ++k) {
      const auto c = static_cast<unsigned char>(cell.text[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = cp << 6 | (c & 0x3F);
    }
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return false;
    i += len;
  }
  return true;
}

void TermWriter::setSource(std::vector<TermSourceCell> source) {
  source_ = std::move(source);
  invalidate();
}

void TermWriter::resize(int rows, int cols) {
  source_.clear();
  rows_ = std::max(rows, 0);
  cols_ = std::max(cols, 0);
  shown_.assign(static_cast<size_t>(rows_) * cols_, kUnknown);
  invalidate();
}

void TermWriter::invalidate() {
  std::fill(shown_.begin(), shown_.end(), kUnknown);
  lastCells_.clear();
  pen_ = kUnknown;
  curRow_ = curCol_ = -1;
  cursorShown_ = -1;
}

void TermWriter::setMono(bool mono) {
  config_.mono = mono;
  invalidate();
}

uint32_t TermWriter::keyOf(uint16_t cell, bool blinkEnabled) const {
  uint32_t key = cell;
  if ((cell & 0x8000) && blinkEnabled) key |= 1u << 16;
  return key;
}

uint32_t TermWriter::keyAt(std::span<const uint16_t> cells, size_t i, bool blinkEnabled) const {
  const uint32_t key = keyOf(cells[i], blinkEnabled);
  if (source_.size() != cells.size() || !config_.utf8) return key;
  const TermSourceCell& s = source_[i];
  if (cells[i] == s.cell) return key | kSourceKey;
  const uint16_t inverse =
      static_cast<uint16_t>(termInverse(static_cast<uint8_t>(s.cell >> 8)) << 8 | (s.cell & 0xFF));
  if (cells[i] == inverse) return key | kSourceKey | kSourceInverse;
  return key;
}

size_t TermWriter::putSource(std::span<const uint16_t> cells, bool blinkEnabled, size_t i, uint32_t key,
                             std::string& out) {
  const TermSourceCell& s = source_[i];
  const int row = static_cast<int>(i / cols_), col = static_cast<int>(i % cols_);
  if (s.empty && !(key & kSourceInverse)) {
    // The rest of the row empty in the source: erased, so that it is as
    // empty on the terminal as it was (no blanks written there).
    const size_t rowEnd = static_cast<size_t>(row + 1) * cols_;
    size_t e = i;
    while (e < rowEnd && e < cells.size() && source_[e].empty &&
           keyAt(cells, e, blinkEnabled) == (keyOf(cells[e], blinkEnabled) | kSourceKey))
      ++e;
    if (e == rowEnd) {
      moveTo(row, col, out);
      out += "\x1b[0m\x1b[K";
      pen_ = kUnknown;
      for (size_t k = i; k < e; ++k) shown_[k] = keyAt(cells, k, blinkEnabled);
      return e;
    }
  }
  moveTo(row, col, out);
  out += "\x1b[0";
  if (!s.sgr.empty()) out += ';' + s.sgr;
  if (key & kSourceInverse) out += ";7";
  out += 'm';
  pen_ = kUnknown;  // the pen is the source's, none of ours
  shown_[i] = key;
  // A wide character takes its second cell along when that still shows
  // its source too; alone it would not fit, and a space stands for it.
  const bool pair = s.wide && col + 1 < cols_ && i + 1 < cells.size() &&
                    (keyAt(cells, i + 1, blinkEnabled) & kSourceKey) && source_[i + 1].text.empty();
  if (pair) {
    out += s.text;
    shown_[i + 1] = keyAt(cells, i + 1, blinkEnabled);
    curCol_ = col + 2 < cols_ ? col + 2 : -1;
    return i + 2;
  }
  out += s.text.empty() || s.wide ? std::string(" ") : s.text;
  curCol_ = col + 1 < cols_ ? col + 1 : -1;
  return i + 1;
}

uint8_t TermWriter::charOf(uint32_t key) const {
  if (config_.mono && termMonoLook(static_cast<uint8_t>(key >> 8), false).invisible) return ' ';
  return static_cast<uint8_t>(key & 0xFF);
}

void TermWriter::moveTo(int row, int col, std::string& out) {
  if (row == curRow_ && col == curCol_) return;
  if (row == curRow_ && curCol_ >= 0 && col > curCol_) {
    int n = col - curCol_;
    out += "\x1b[";
    if (n > 1) appendNum(out, n);
    out += 'C';
  } else if (row == curRow_ && col == 0) {
    out += '\r';
  } else if (row == curRow_ + 1 && curRow_ >= 0 && col == 0) {
    out += "\r\n";
  } else if (row == curRow_) {
    out += "\x1b[";
    appendNum(out, col + 1);
    out += 'G';
  } else {
    out += "\x1b[";
    appendNum(out, row + 1);
    if (col > 0) {
      out += ';';
      appendNum(out, col + 1);
    }
    out += 'H';
  }
  curRow_ = row;
  curCol_ = col;
}

void TermWriter::setPen(uint32_t key, std::string& out) {
  uint32_t pen = key & 0x1FF00;
  if (pen == pen_) return;
  Look want = lookOf(pen, config_);
  const bool color = usesColor(config_);
  out += "\x1b[";
  size_t start = out.size();
  auto sep = [&] {
    if (out.size() > start) out += ';';
  };
  if (pen_ == kUnknown) {
    out += '0';
    if (want.bold) sep(), out += '1';
    if (want.underline) sep(), out += '4';
    if (want.blink) sep(), out += '5';
    if (want.reverse) sep(), out += '7';
    if (color) {
      sep();
      appendColor(out, want.fg, false, config_.color);
      sep();
      appendColor(out, want.bg, true, config_.color);
    }
  } else {
    Look had = lookOf(pen_, config_);
    if (want.bold != had.bold) sep(), out += want.bold ? "1" : "22";
    if (want.underline != had.underline) sep(), out += want.underline ? "4" : "24";
    if (want.blink != had.blink) sep(), out += want.blink ? "5" : "25";
    if (want.reverse != had.reverse) sep(), out += want.reverse ? "7" : "27";
    if (color) {
      if (want.fg != had.fg) sep(), appendColor(out, want.fg, false, config_.color);
      if (want.bg != had.bg) sep(), appendColor(out, want.bg, true, config_.color);
    }
    if (out.size() == start) {  // looks the same: nothing to send
      out.resize(start - 2);
      pen_ = pen;
      return;
    }
  }
  out += 'm';
  pen_ = pen;
}

void TermWriter::putGlyph(uint8_t ch, std::string& out) const {
  if (config_.utf8)
    utf8Append(out, cp437Unicode[ch]);
  else
    out += cp437Ascii(ch);
}

int TermWriter::rowMatches(int r, int s) const {
  const uint32_t* a = want_.data() + static_cast<size_t>(r) * cols_;
  const uint32_t* b = shown_.data() + static_cast<size_t>(s) * cols_;
  int n = 0;
  for (int c = 0; c < cols_; ++c) n += a[c] == b[c];
  return n;
}

void TermWriter::scrollIfMoved(std::string& out) {
  if (rows_ < 2 || cols_ <= 0) return;
  // same[r]: cells of row r right already. A block scrolled up by k moves
  // rows a+k..b+k to a..b and brings in unknown rows b+1..b+k; scrolled down
  // it moves rows a-k..b-k to a..b and brings in rows a-k..a-1. Its gain is
  // the cells the moved rows get right less those they had right, less the
  // cells right in the rows brought in.
  std::vector<int> same(static_cast<size_t>(rows_));
  for (int r = 0; r < rows_; ++r) same[r] = rowMatches(r, r);
  int bestGain = kMinScrollGain - 1, bestTop = 0, bestBottom = 0, bestLines = 0;
  std::vector<int> prefix(static_cast<size_t>(rows_) + 1);
  for (int lines = -kMaxScrollLines; lines <= kMaxScrollLines; ++lines) {
    const int k = lines < 0 ? -lines : lines;
    if (k == 0 || k >= rows_) continue;
    // Moved rows a..b lie in lo..hi: their sources stay on the screen.
    const int lo = lines > 0 ? 0 : k, hi = lines > 0 ? rows_ - 1 - k : rows_ - 1;
    prefix[lo] = 0;
    for (int r = lo; r <= hi; ++r) prefix[r + 1] = prefix[r] + rowMatches(r, r + lines) - same[r];
    auto lostIn = [&](int from) {  // cells right in rows from..from+k-1
      int sum = 0;
      for (int r = from; r < from + k; ++r) sum += same[r];
      return sum;
    };
    // Best a for each b: the least prefix[a] (down: with the rows brought in
    // above a).
    int bestStart = 0, bestStartCost = 0;
    for (int b = lo; b <= hi; ++b) {
      int cost = prefix[b] + (lines < 0 ? lostIn(b - k) : 0);
      if (b == lo || cost < bestStartCost) bestStartCost = cost, bestStart = b;
      int gain = prefix[b + 1] - bestStartCost - (lines > 0 ? lostIn(b + 1) : 0);
      if (gain > bestGain) {
        bestGain = gain;
        bestLines = lines;
        bestTop = lines > 0 ? bestStart : bestStart - k;
        bestBottom = lines > 0 ? b + k : b;
      }
    }
  }
  if (bestLines != 0) scrollRows(bestTop, bestBottom, bestLines, out);
}

void TermWriter::scrollRows(int top, int bottom, int lines, std::string& out) {
  // The cursor jumps about: hidden until the end of the update.
  if (cursorShown_ != 0) {
    out += "\x1b[?25l";
    cursorShown_ = 0;
  }
  out += "\x1b[";
  appendNum(out, top + 1);
  out += ';';
  appendNum(out, bottom + 1);
  out += 'r';
  // Setting the region homes the cursor; where exactly is not relied on.
  curRow_ = curCol_ = -1;
  const int k = lines < 0 ? -lines : lines;
  if (lines > 0) {
    // Index at the bottom line of the region scrolls it up.
    moveTo(bottom, 0, out);
    out.append(static_cast<size_t>(k), '\n');
  } else {
    // Reverse index at its top line scrolls it down.
    moveTo(top, 0, out);
    for (int i = 0; i < k; ++i) out += "\x1bM";
  }
  out += "\x1b[r";
  curRow_ = curCol_ = -1;
  // The shadow moves the same way. The lines brought in are filled with
  // whatever background the terminal erases with: unknown, written again.
  auto row = [&](int r) { return shown_.begin() + static_cast<ptrdiff_t>(r) * cols_; };
  if (lines > 0) {
    for (int r = top; r + k <= bottom; ++r) std::copy(row(r + k), row(r + k + 1), row(r));
    std::fill(row(bottom - k + 1), row(bottom + 1), kUnknown);
  } else {
    for (int r = bottom; r - k >= top; --r) std::copy(row(r - k), row(r - k + 1), row(r));
    std::fill(row(top), row(top + k), kUnknown);
  }
}

bool TermWriter::erasable(uint32_t key) const {
  if (key & kSourceKey) return false;  // its look is the source's
  const uint8_t ch = charOf(key);
  if (config_.utf8 ? cp437Unicode[ch] != U' ' : cp437Ascii(ch) != ' ') return false;
  // A space shows only its background: bold (the bright pen of a terminal
  // with eight colours) changes nothing on it. Blink, reverse and underline
  // do, or may.
  const Look l = lookOf(key & 0x1FF00, config_);
  if (l.blink || l.reverse || l.underline) return false;
  return !usesColor(config_) || config_.backColorErase;
}

bool TermWriter::eraseScreenIfBlank(std::span<const uint16_t> cells, bool blinkEnabled, std::string& out) {
  const size_t n = shown_.size();
  if (n == 0 || cells.size() < n || cols_ <= 0) return false;
  // The blank the most changed cells want (a screen has few kinds of them).
  std::vector<std::pair<uint32_t, int>> blanks;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t key = keyAt(cells, i, blinkEnabled);
    if (key == shown_[i] || charOf(key) != ' ') continue;
    auto it = std::find_if(blanks.begin(), blanks.end(), [&](const auto& b) { return b.first == key; });
    if (it != blanks.end())
      ++it->second;
    else if (blanks.size() < 16)
      blanks.emplace_back(key, 1);
  }
  uint32_t best = kUnknown;
  int most = 0;
  for (const auto& [key, count] : blanks)
    if (count > most && erasable(key)) best = key, most = count;
  if (best == kUnknown) return false;
  // In bytes, row by row: what the erase saves is the blanks the row would
  // otherwise get (a byte each, or an erase of the row's own of about
  // kRowEraseBytes); what it costs is the cells right now that it undoes,
  // written again (their characters and a move to them).
  constexpr int kRowEraseBytes = 8, kMoveBytes = 4;
  int gain = 0, loss = 0;
  for (int r = 0; r < rows_; ++r) {
    int blanksWanted = 0, undoneBytes = 0;
    for (size_t i = static_cast<size_t>(r) * cols_, e = i + cols_; i < e; ++i) {
      const uint32_t key = keyAt(cells, i, blinkEnabled);
      if (key == shown_[i]) {
        if (key != best) undoneBytes += config_.utf8 ? utf8Length(cp437Unicode[charOf(key)]) : 1;
      } else if (key == best) {
        ++blanksWanted;
      }
    }
    gain += std::min(blanksWanted, kRowEraseBytes);
    loss += undoneBytes + (undoneBytes > 0 ? kMoveBytes : 0);
  }
  if (gain - loss < kMinEraseGain) return false;
  setPen(best, out);
  out += "\x1b[2J";  // the cursor stays where it is
  std::fill(shown_.begin(), shown_.end(), best);
  return true;
}

size_t TermWriter::eraseRun(std::span<const uint16_t> cells, bool blinkEnabled, size_t i, int row, int col,
                            std::string& out) {
  const uint32_t key = keyAt(cells, i, blinkEnabled);
  if (charOf(key) != ' ' || !erasable(key)) return i;
  const size_t rowEnd = static_cast<size_t>(row + 1) * cols_;
  const size_t end = std::min(rowEnd, cells.size());
  size_t e = i;
  int changed = 0;
  for (; e < end && keyAt(cells, e, blinkEnabled) == key; ++e) changed += shown_[e] != key;
  const bool toEnd = e == rowEnd;
  // EL is three bytes; ECH four or more, and the cursor stays at the run's
  // start, so the next cell written past it needs a move of its own.
  const int cost = toEnd ? 3 : 3 + decimalDigits(e - i) + 4;
  if (changed <= cost) return i;
  moveTo(row, col, out);
  setPen(key, out);
  if (toEnd) {
    out += "\x1b[K";
  } else {
    out += "\x1b[";
    appendNum(out, static_cast<int>(e - i));
    out += 'X';
  }
  std::fill(shown_.begin() + static_cast<ptrdiff_t>(i), shown_.begin() + static_cast<ptrdiff_t>(e), key);
  return e;
}

void TermWriter::update(std::span<const uint16_t> cells, uint16_t cursorPos, bool cursorVisible,
                        bool blinkEnabled, std::string& out) {
  if (!lastCells_.empty() && cursorPos == lastCursorPos_ && cursorVisible == lastCursorVisible_ &&
      blinkEnabled == lastBlink_ && std::equal(cells.begin(), cells.end(), lastCells_.begin(), lastCells_.end()))
    return;
  lastCells_.assign(cells.begin(), cells.end());
  lastCursorPos_ = cursorPos;
  lastCursorVisible_ = cursorVisible;
  lastBlink_ = blinkEnabled;
  size_t n = std::min(cells.size(), shown_.size());
  // An erase of the screen or a scroll is looked for only when much changed
  // (counted a row at a time, a loop the compiler can widen).
  const size_t enough = static_cast<size_t>(std::max(kMinScrollGain, kMinEraseGain));
  size_t changed = 0;
  for (size_t from = 0; from < n && changed < enough; from += cols_) {
    const size_t to = std::min(n, from + static_cast<size_t>(cols_));
    for (size_t i = from; i < to; ++i) changed += keyAt(cells, i, blinkEnabled) != shown_[i];
  }
  const bool sourced = source_.size() == cells.size() && config_.utf8;
  bool erased = false;
  if (changed >= static_cast<size_t>(kMinEraseGain)) erased = eraseScreenIfBlank(cells, blinkEnabled, out);
  // (A source's cells belong to their places: nothing of it is scrolled.)
  if (config_.scrollRegion && !erased && !sourced) {
    if (changed >= static_cast<size_t>(kMinScrollGain)) {
      // Cells beyond those given stay as they are shown.
      want_.assign(shown_.begin(), shown_.end());
      for (size_t i = 0; i < n; ++i) want_[i] = keyOf(cells[i], blinkEnabled);
      scrollIfMoved(out);
    }
  }
  if (sourced) {
    // A wide character whose one cell is to be written again is written
    // whole: the other cell is taken for unknown.
    for (size_t i = 0; i + 1 < n; ++i) {
      if (!source_[i].wide || static_cast<int>(i % cols_) + 1 >= cols_) continue;
      if (keyAt(cells, i, blinkEnabled) != shown_[i] || keyAt(cells, i + 1, blinkEnabled) != shown_[i + 1])
        shown_[i] = shown_[i + 1] = kUnknown;
    }
  }
  for (size_t i = 0; i < n; ++i) {
    uint32_t key = keyAt(cells, i, blinkEnabled);
    if (key == shown_[i]) continue;
    if (key & kSourceKey) {
      i = putSource(cells, blinkEnabled, i, key, out) - 1;
      continue;
    }
    int row = static_cast<int>(i / cols_), col = static_cast<int>(i % cols_);
    if (const size_t past = eraseRun(cells, blinkEnabled, i, row, col, out); past != i) {
      i = past - 1;
      continue;
    }
    // A short gap of unchanged cells in the current pen is cheaper to write
    // again than to jump over.
    if (row == curRow_ && curCol_ >= 0 && col > curCol_ && col - curCol_ <= 3) {
      size_t from = i - static_cast<size_t>(col - curCol_);
      bool same = true;
      for (size_t k = from; k < i && same; ++k)
        same = shown_[k] != kUnknown && (shown_[k] & kSourceKey) == 0 && (shown_[k] & 0x1FF00) == pen_ &&
               (config_.utf8 ? cp437Unicode[charOf(shown_[k])] < 0x80 : true);
      if (same) {
        for (size_t k = from; k < i; ++k) putGlyph(charOf(shown_[k]), out);
        curCol_ = col;
      }
    }
    moveTo(row, col, out);
    setPen(key, out);
    putGlyph(charOf(key), out);
    shown_[i] = key;
    // After the last column the cursor waits to wrap: its column is unknown.
    curCol_ = col + 1 < cols_ ? col + 1 : -1;
  }
  if (cursorVisible && rows_ > 0 && cols_ > 0) {
    int row = std::min(cursorPos >> 8, rows_ - 1), col = std::min(cursorPos & 0xFF, cols_ - 1);
    moveTo(row, col, out);
    if (cursorShown_ != 1) {
      out += "\x1b[?25h";
      cursorShown_ = 1;
    }
  } else if (cursorShown_ != 0) {
    out += "\x1b[?25l";
    cursorShown_ = 0;
  }
}

std::string termClipboardSequence(std::string_view text) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out = "\x1b]52;c;";
  size_t i = 0;
  for (; i + 3 <= text.size(); i += 3) {
    const uint32_t v = static_cast<uint32_t>(static_cast<uint8_t>(text[i])) << 16 |
                       static_cast<uint32_t>(static_cast<uint8_t>(text[i + 1])) << 8 |
                       static_cast<uint8_t>(text[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) out += kDigits[(v >> shift) & 63];
  }
  if (const size_t rest = text.size() - i; rest > 0) {
    uint32_t v = static_cast<uint32_t>(static_cast<uint8_t>(text[i])) << 16;
    if (rest == 2) v |= static_cast<uint32_t>(static_cast<uint8_t>(text[i + 1])) << 8;
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += rest == 2 ? kDigits[(v >> 6) & 63] : '=';
    out += '=';
  }
  out += '\a';
  return out;
}
