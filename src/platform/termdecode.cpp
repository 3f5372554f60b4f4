// The terminal input decoder: bytes in, BIOS key words and mouse reports out.
//
// Invariant: pending_ holds the bytes that arrived but do not yet make a
// whole key (an Esc that may start a sequence, a sequence cut by a read, an
// incomplete UTF-8 character); since_ is the time the last of them arrived.
#include <algorithm>
#include <cstdlib>

#include "text/cp437.h"
#include "platform/keyscan.h"
#include "platform/pc.h"
#include "platform/terminput.h"

namespace {

constexpr uint8_t kEsc = 0x1B;

uint16_t word(int scan, int ch) { return static_cast<uint16_t>((scan & 0xFF) << 8 | (ch & 0xFF)); }

// Alt plus a typed character, as the PC keyboard gives it (character 00h).
uint16_t altWord(uint8_t c) {
  if (c >= '1' && c <= '9') return word(0x78 + (c - '1'), 0);
  switch (c) {
    case '0': return word(0x81, 0);
    case '-': return word(0x82, 0);
    case '=': return word(0x83, 0);
    case 0x7F:
    case 0x08: return word(0x0E, 0);  // Alt+Backspace
    case 0x0D: return word(0x1C, 0);  // Alt+Enter
    case 0x09: return word(0xA5, 0);  // Alt+Tab
    case kEsc: return word(0x01, 0);  // Alt+Esc
    default: break;
  }
  if (c >= 1 && c <= 26) return word(keyScanForLetter(static_cast<uint8_t>('a' + c - 1)), 0);  // Ctrl+Alt+letter
  uint8_t scan = keyScanForChar(c);
  return scan ? word(scan, 0) : 0;
}

// A control or ASCII byte typed on its own.
uint16_t plainWord(uint8_t c) {
  switch (c) {
    case 0x00: return word(0x39, 0x20);  // Ctrl+Space
    case 0x08:
    case 0x7F: return word(0x0E, 0x08);  // Backspace (either convention)
    case 0x09: return word(0x0F, 0x09);
    case 0x0A: return word(0x1C, 0x0A);  // Ctrl+Enter
    case 0x0D: return word(0x1C, 0x0D);
    case 0x1C: return word(0x2B, 0x1C);
    case 0x1D: return word(0x1B, 0x1D);
    case 0x1E: return word(0x07, 0x1E);
    case 0x1F: return word(0x0C, 0x1F);
    default: break;
  }
  return word(keyScanForChar(c), c);
}

struct KeyScans {
  uint8_t plain, shift, ctrl, alt;
  uint8_t ch = 0;  // character of the plain key (grey keys on the keypad)
};

// Scan codes of the extended keys: plain, Shift, Ctrl, Alt (enhanced
// keyboard). The grey cursor keys give the same codes as the keypad ones.
constexpr KeyScans kScans[] = {
    {0x48, 0x48, 0x8D, 0x98},  // Up
    {0x50, 0x50, 0x91, 0xA0},  // Down
    {0x4B, 0x4B, 0x73, 0x9B},  // Left
    {0x4D, 0x4D, 0x74, 0x9D},  // Right
    {0x47, 0x47, 0x77, 0x97},  // Home
    {0x4F, 0x4F, 0x75, 0x9F},  // End
    {0x49, 0x49, 0x84, 0x99},  // PgUp
    {0x51, 0x51, 0x76, 0xA1},  // PgDn
    {0x52, 0x52, 0x92, 0xA2},  // Ins
    {0x53, 0x53, 0x93, 0xA3},  // Del
    {0x3B, 0x54, 0x5E, 0x68},  // F1
    {0x3C, 0x55, 0x5F, 0x69},  {0x3D, 0x56, 0x60, 0x6A}, {0x3E, 0x57, 0x61, 0x6B},
    {0x3F, 0x58, 0x62, 0x6C},  {0x40, 0x59, 0x63, 0x6D}, {0x41, 0x5A, 0x64, 0x6E},
    {0x42, 0x5B, 0x65, 0x6F},  {0x43, 0x5C, 0x66, 0x70},
    {0x44, 0x5D, 0x67, 0x71},  // F10
    {0x85, 0x87, 0x89, 0x8B},  // F11
    {0x86, 0x88, 0x8A, 0x8C},  // F12
    {0x0F, 0x0F, 0x94, 0xA5},  // BackTab (Shift+Tab)
};

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
int modsOfParam(int p) {
  if (p < 2) return 0;
  int m = p - 1;
  int mods = m & 7;
  if (m & 8) mods |= 2;  // Meta counts as Alt
  return mods;
}

// Numbers of CSI n ~ and the keys they are. 25..34 are F13..F20 as the Linux
// console and rxvt send them: Shift+F3..Shift+F10.
bool tildeKey(int n, TermFlavour flavour, TermKey* key, int* mods) {
  struct Tilde {
    int n;
    TermKey key;
    int mods;
  };
  using K = TermKey;
  static constexpr Tilde kTilde[] = {
      {1, K::Home, 0},  {2, K::Ins, 0},   {3, K::Del, 0},   {4, K::End, 0},   {5, K::PgUp, 0},
      {6, K::PgDn, 0},  {7, K::Home, 0},  {8, K::End, 0},   {11, K::F1, 0},   {12, K::F2, 0},
      {13, K::F3, 0},   {14, K::F4, 0},   {15, K::F5, 0},   {17, K::F6, 0},   {18, K::F7, 0},
      {19, K::F8, 0},   {20, K::F9, 0},   {21, K::F10, 0},  {23, K::F11, 0},  {24, K::F12, 0},
      {25, K::F3, 1},   {26, K::F4, 1},   {28, K::F5, 1},   {29, K::F6, 1},   {31, K::F7, 1},
      {32, K::F8, 1},   {33, K::F9, 1},   {34, K::F10, 1},
  };
  *mods = 0;
  // rxvt sends Shift+F1 and Shift+F2 where xterm sends F11 and F12.
  if (flavour == TermFlavour::Rxvt && (n == 23 || n == 24)) {
    *key = n == 23 ? K::F1 : K::F2;
    *mods = 1;
    return true;
  }
  for (const Tilde& t : kTilde)
    if (t.n == n) {
      *key = t.key;
      *mods = t.mods;
      return true;
    }
  return false;
}

// Final letters of CSI/SS3 cursor and function keys.
bool letterKey(char c, TermKey* key) {
  switch (c) {
    case 'A': *key = TermKey::Up; return true;
    case 'B': *key = TermKey::Down; return true;
    case 'C': *key = TermKey::Right; return true;
    case 'D': *key = TermKey::Left; return true;
    case 'H': *key = TermKey::Home; return true;
    case 'F': *key = TermKey::End; return true;
    case 'P': *key = TermKey::F1; return true;
    case 'Q': *key = TermKey::F2; return true;
    case 'R': *key = TermKey::F3; return true;
    case 'S': *key = TermKey::F4; return true;
    case 'Z': *key = TermKey::BackTab; return true;
    default: return false;
  }
}

// Parameters of a CSI sequence: numbers separated by ';' (empty = 0).
struct Params {
  int n[8] = {};
  int count = 0;
  char prefix = 0;  // '<', '?', '>' or '=' before the numbers
};

Params parseParams(std::string_view s) {
  Params p;
  if (!s.empty() && (s[0] == '<' || s[0] == '?' || s[0] == '>' || s[0] == '=')) {
    p.prefix = s[0];
    s.remove_prefix(1);
  }
  if (s.empty()) return p;
  p.count = 1;
  for (char c : s) {
    if (c == ';' || c == ':') {
      if (p.count < 8) ++p.count;
      continue;
    }
    if (c >= '0' && c <= '9') {
      int& v = p.n[p.count - 1];
      v = std::min(v * 10 + (c - '0'), 100000);
    }
  }
  return p;
}

}  // namespace

TermFlavour termFlavourFor(std::string_view term) {
  if (term == "linux" || term.substr(0, 4) == "rxvt" || term.substr(0, 6) == "linux-")
    return TermFlavour::Rxvt;
  return TermFlavour::Xterm;
}

uint16_t termKeyWord(TermKey key, int mods) {
  const KeyScans& s = kScans[static_cast<int>(key)];
  if (key == TermKey::BackTab) {
    if (mods & 2) return word(s.alt, 0);
    if (mods & 4) return word(s.ctrl, 0);
    return word(s.shift, 0);
  }
  if (mods & 2) return word(s.alt, 0);
  if (mods & 4) return word(s.ctrl, 0);
  if (mods & 1) return word(s.shift, 0);
  return word(s.plain, 0);
}

void TermDecoder::addSequence(std::string_view bytes, uint16_t w) {
  if (bytes.empty()) return;
  extra_.emplace_back(std::string(bytes), w);
}

void TermDecoder::feed(std::string_view bytes, uint64_t nowMs, std::vector<PcInputEvent>& out) {
  if (bytes.empty()) return;
  pending_.append(bytes);
  since_ = nowMs;
  run(false, out);
}

void TermDecoder::poll(uint64_t nowMs, std::vector<PcInputEvent>& out) {
  if (pending_.empty() || nowMs < since_ + kEscTimeoutMs) return;
  run(true, out);
}

void TermDecoder::key(uint16_t w, std::vector<PcInputEvent>& out) {
  if (w == 0) return;  // a key the PC keyboard has no code for
  PcInputEvent e;
  e.kind = PcInputEvent::Key;
  e.word = w;
  out.push_back(e);
}

void TermDecoder::mouse(int b, int x, int y, bool release, std::vector<PcInputEvent>& out) {
  if (b & 64) {
    // The wheel, one report per notch: up and down become the pseudo key
    // words (sideways wheels have no use).
    if (!release && (b & 3) < 2) key((b & 3) == 0 ? pcWheelUpKeyWord : pcWheelDownKeyWord, out);
    return;
  }
  int which = b & 3;
  static constexpr int kBit[3] = {1, 4, 2};  // left, middle, right
  if (release) {
    // Terminals lose release reports (a release outside the window, or one
    // reported for another button): a release of any button lets go of all
    // of them, so that a press is never left held for ever.
    buttons_ = 0;
  } else if (b & 32) {  // motion: with a button held, or none (3)
    if (which == 3) buttons_ = 0;
    else buttons_ |= kBit[which];
  } else if (which < 3) {
    buttons_ |= kBit[which];
  } else {
    buttons_ = 0;  // X10 style release
  }
  PcInputEvent e;
  e.kind = PcInputEvent::Mouse;
  e.col = std::max(x - 1, 0);
  e.row = std::max(y - 1, 0);
  e.buttons = buttons_;
  out.push_back(e);
}

void TermDecoder::run(bool timedOut, std::vector<PcInputEvent>& out) {
  while (!pending_.empty()) {
    size_t used = 0;
    Parse r = parseOne(pending_, &used, out);
    if (r == Parse::NeedMore) {
      if (!timedOut) return;
      // Nothing more came: what waits is taken as it stands. A lone Esc is
      // the Esc key; Esc and one byte is Alt plus that key; a cut sequence
      // or character is dropped.
      if (pending_.size() == 1 && static_cast<uint8_t>(pending_[0]) == kEsc) {
        key(word(0x01, kEsc), out);
      } else if (pending_ == "\x1b\x1b") {  // Esc pressed twice
        key(word(0x01, kEsc), out);
        key(word(0x01, kEsc), out);
      } else if (pending_.size() == 2 && static_cast<uint8_t>(pending_[0]) == kEsc) {
        key(altWord(static_cast<uint8_t>(pending_[1])), out);
      }
      pending_.clear();
      return;
    }
    if (used == 0) used = 1;  // never stall on a byte
    pending_.erase(0, used);
  }
}

TermDecoder::Parse TermDecoder::parseOne(std::string_view in, size_t* used,
                                         std::vector<PcInputEvent>& out) {
  // Sequences from the terminal description come first when they match.
  for (const auto& [seq, w] : extra_) {
    if (in.substr(0, seq.size()) == seq) {
      // A built-in rule that knows the sequence wins over the description.
      // The trial parse must leave no trace: a mouse report in it would
      // change the held buttons.
      std::vector<PcInputEvent> probe;
      size_t probeUsed = 0;
      const int heldButtons = buttons_;
      Parse p = static_cast<uint8_t>(in[0]) == kEsc ? parseEscape(in, &probeUsed, probe) : Parse::Invalid;
      buttons_ = heldButtons;
      if (p == Parse::Done && probeUsed == seq.size() && !probe.empty()) break;
      key(w, out);
      *used = seq.size();
      return Parse::Done;
    }
  }
  if (static_cast<uint8_t>(in[0]) == kEsc) {
    Parse p = parseEscape(in, used, out);
    if (p == Parse::NeedMore) {
      for (const auto& [seq, w] : extra_)
        if (seq.size() > in.size() && seq.substr(0, in.size()) == in) return Parse::NeedMore;
    }
    return p;
  }
  return parseText(in, used, out);
}

TermDecoder::Parse TermDecoder::parseEscape(std::string_view in, size_t* used,
                                            std::vector<PcInputEvent>& out) {
  if (in.size() < 2) return Parse::NeedMore;
  uint8_t c = static_cast<uint8_t>(in[1]);
  if (c == '[') {
    Parse p = parseCsi(in.substr(2), used, out, false);
    if (p != Parse::NeedMore) *used += 2;
    return p;
  }
  if (c == 'O') {
    Parse p = parseSs3(in.substr(2), used, out, false);
    if (p != Parse::NeedMore) *used += 2;
    return p;
  }
  if (c == kEsc) {
    // Esc Esc: Alt plus a key sequence (rxvt, some xterm settings), or Esc
    // typed twice.
    if (in.size() < 3) return Parse::NeedMore;
    uint8_t d = static_cast<uint8_t>(in[2]);
    if (d == '[' || d == 'O') {
      Parse p = d == '[' ? parseCsi(in.substr(3), used, out, true) : parseSs3(in.substr(3), used, out, true);
      if (p == Parse::NeedMore) return p;
      if (p == Parse::Done) {
        *used += 3;
        return p;
      }
    }
    key(word(0x01, kEsc), out);
    *used = 1;
    return Parse::Done;
  }
  if (c >= 0x80 && utf8_) {
    // Alt with a non-ASCII character: the character alone.
    *used = 1;
    return Parse::Done;
  }
  key(altWord(c), out);
  *used = 2;
  return Parse::Done;
}

// in starts after "Esc [". On Done/Invalid *used is the length after it.
TermDecoder::Parse TermDecoder::parseCsi(std::string_view in, size_t* used,
                                         std::vector<PcInputEvent>& out, bool alt) {
  int altMod = alt ? 2 : 0;
  // The Linux console's F1..F5: Esc [ [ A..E.
  if (!in.empty() && in[0] == '[') {
    if (in.size() < 2) return Parse::NeedMore;
    *used = 2;
    char f = in[1];
    if (f >= 'A' && f <= 'E') {
      key(termKeyWord(static_cast<TermKey>(static_cast<int>(TermKey::F1) + (f - 'A')), altMod), out);
      return Parse::Done;
    }
    return Parse::Invalid;
  }
  // X10 mouse report: Esc [ M and three bytes.
  if (!in.empty() && in[0] == 'M') {
    if (in.size() < 4) return Parse::NeedMore;
    *used = 4;
    int b = static_cast<uint8_t>(in[1]) - 32, x = static_cast<uint8_t>(in[2]) - 32,
        y = static_cast<uint8_t>(in[3]) - 32;
    mouse(b, x, y, false, out);
    return Parse::Done;
  }
  size_t i = 0;
  while (i < in.size()) {
    uint8_t b = static_cast<uint8_t>(in[i]);
    if (b >= 0x30 && b <= 0x3F) {
      ++i;
      continue;
    }
    break;
  }
  if (i >= in.size()) return Parse::NeedMore;
  char final = in[i];
  uint8_t fb = static_cast<uint8_t>(final);
  // rxvt marks modifiers in the final byte: $ Shift, ^ Ctrl, @ Ctrl+Shift.
  if (final != '$' && (fb < 0x40 || fb > 0x7E)) {
    // Intermediate bytes before the final one, or garbage: skip to a final.
    size_t j = i;
    while (j < in.size() && static_cast<uint8_t>(in[j]) >= 0x20 && static_cast<uint8_t>(in[j]) <= 0x2F) ++j;
    if (j >= in.size()) return Parse::NeedMore;
    *used = j + (static_cast<uint8_t>(in[j]) >= 0x40 ? 1 : 0);
    return Parse::Invalid;
  }
  *used = i + 1;
  Params p = parseParams(in.substr(0, i));
  if (p.prefix == '<' && (final == 'M' || final == 'm')) {
    if (p.count < 3) return Parse::Invalid;
    mouse(p.n[0], p.n[1], p.n[2], final == 'm', out);
    return Parse::Done;
  }
  if (p.prefix) return Parse::Invalid;  // replies and private reports
  TermKey k;
  int mods = 0;
  if (final == '~' || final == '$' || final == '^' || final == '@') {
    if (p.count == 0) return Parse::Invalid;
    if (p.n[0] == 27 && p.count >= 3) {
      // xterm's modifyOtherKeys: Esc [ 27 ; mods ; code ~.
      int m = modsOfParam(p.n[1]) | altMod;
      int code = p.n[2];
      if (code > 0 && code < 0x80) {
        auto c = static_cast<uint8_t>(code);
        if (m & 2) key(altWord(c), out);
        else if ((m & 4) && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) key(plainWord(static_cast<uint8_t>((c & 0x1F))), out);
        else if (c == 9 && (m & 1)) key(termKeyWord(TermKey::BackTab, 0), out);
        else key(plainWord(c), out);
        return Parse::Done;
      }
      return Parse::Invalid;
    }
    if (!tildeKey(p.n[0], flavour_, &k, &mods)) return Parse::Invalid;
    if (p.count >= 2) mods |= modsOfParam(p.n[1]);
    if (final == '$') mods |= 1;
    if (final == '^') mods |= 4;
    if (final == '@') mods |= 5;
    key(termKeyWord(k, mods | altMod), out);
    return Parse::Done;
  }
  // rxvt's Shift+arrows: Esc [ a..d.
  if (final >= 'a' && final <= 'd') {
    static constexpr TermKey kArrows[4] = {TermKey::Up, TermKey::Down, TermKey::Right, TermKey::Left};
    key(termKeyWord(kArrows[final - 'a'], 1 | altMod), out);
    return Parse::Done;
  }
  if (final == 'E' || final == 'G') {  // the keypad's centre key
    key(word(0x4C, 0), out);
    return Parse::Done;
  }
  if (letterKey(final, &k)) {
    if (p.count >= 2) mods = modsOfParam(p.n[1]);
    else if (p.count == 1 && p.n[0] >= 2) mods = modsOfParam(p.n[0]);  // Esc [ 2 P style
    if (k == TermKey::BackTab) mods &= ~1;
    key(termKeyWord(k, mods | altMod), out);
    return Parse::Done;
  }
  return Parse::Invalid;
}

// in starts after "Esc O".
TermDecoder::Parse TermDecoder::parseSs3(std::string_view in, size_t* used,
                                         std::vector<PcInputEvent>& out, bool alt) {
  size_t i = 0;
  int mods = alt ? 2 : 0;
  while (i < in.size() && in[i] >= '0' && in[i] <= '9') ++i;
  if (i >= in.size()) return Parse::NeedMore;
  if (i > 0) mods |= modsOfParam(std::atoi(std::string(in.substr(0, i)).c_str()));
  *used = i + 1;
  char f = in[i];
  TermKey k;
  if (letterKey(f, &k) && f != 'Z') {
    key(termKeyWord(k, mods), out);
    return Parse::Done;
  }
  // rxvt's Ctrl+arrows: Esc O a..d.
  if (f >= 'a' && f <= 'd') {
    static constexpr TermKey kArrows[4] = {TermKey::Up, TermKey::Down, TermKey::Right, TermKey::Left};
    key(termKeyWord(kArrows[f - 'a'], 4 | mods), out);
    return Parse::Done;
  }
  // The keypad in application mode.
  switch (f) {
    case 'E': key(word(0x4C, 0), out); return Parse::Done;
    case 'M': key(mods & 2 ? word(0xA6, 0) : word(0xE0, 0x0D), out); return Parse::Done;
    case 'j': key(word(0x37, '*'), out); return Parse::Done;
    case 'k': key(word(0x4E, '+'), out); return Parse::Done;
    case 'm': key(word(0x4A, '-'), out); return Parse::Done;
    case 'o': key(word(0xE0, '/'), out); return Parse::Done;
    case 'n': key(word(0x53, '.'), out); return Parse::Done;
    case 'X': key(word(0x0D, '='), out); return Parse::Done;
    default: break;
  }
  if (f >= 'p' && f <= 'y') {
    static constexpr uint8_t kPad[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
    key(word(kPad[f - 'p'], '0' + (f - 'p')), out);
    return Parse::Done;
  }
  return Parse::Invalid;
}

TermDecoder::Parse TermDecoder::parseText(std::string_view in, size_t* used,
                                          std::vector<PcInputEvent>& out) {
  auto b = static_cast<uint8_t>(in[0]);
  if (b < 0x80) {
    *used = 1;
    key(plainWord(b), out);
    return Parse::Done;
  }
  if (!utf8_) {
    // A single-byte terminal: Latin-1 is the best guess at its bytes.
    *used = 1;
    typed(b, out);
    return Parse::Done;
  }
  int len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
  if (len == 0) {  // a stray continuation byte
    *used = 1;
    return Parse::Invalid;
  }
  char32_t cp = b & (0x3F >> (len - 1));
  for (int k = 1; k < len; ++k) {
    if (static_cast<size_t>(k) >= in.size()) return Parse::NeedMore;
    auto c = static_cast<uint8_t>(in[k]);
    if ((c & 0xC0) != 0x80) {
      *used = static_cast<size_t>(k);
      return Parse::Invalid;
    }
    cp = cp << 6 | (c & 0x3F);
  }
  *used = static_cast<size_t>(len);
  typed(cp, out);
  return Parse::Done;
}

void TermDecoder::typed(char32_t cp, std::vector<PcInputEvent>& out) {
  const auto low = static_cast<uint8_t>(cp & 0x7F);
  const bool letterOrDigit = (low >= 'a' && low <= 'z') || (low >= 'A' && low <= 'Z') || (low >= '0' && low <= '9');
  if (eightBitMeta_ && !textEntry_ && cp >= 0xA0 && cp <= 0xFF && letterOrDigit) {
    key(altWord(low), out);
    return;
  }
  const int byte = cp437FromUnicode(cp);
  if (byte > 0) key(word(0, byte), out);
}
