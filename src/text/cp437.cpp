#include "text/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// The PC glyphs of 00h-1Fh and 80h-FFh; 20h-7Eh are ASCII itself and 7Fh is
// the house. 00h shows as a space.
constexpr std::array<char32_t, 256> cp437Table() {
  constexpr char32_t kLow[32] = {
      0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
      0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
      0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
      0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
  };
  constexpr char32_t kHigh[128] = {
      0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
      0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
      0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
      0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
      0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
      0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
      0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
      0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
      0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
      0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
      0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
      0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
      0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
      0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
      0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
      0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
  };
  std::array<char32_t, 256> t{};
  for (int b = 0; b < 0x20; ++b) t[b] = kLow[b];
  for (int b = 0x20; b < 0x7F; ++b) t[b] = static_cast<char32_t>(b);
  t[0x7F] = 0x2302;
  for (int b = 0x80; b < 0x100; ++b) t[b] = kHigh[b - 0x80];
  return t;
}

}  // namespace

const std::array<char32_t, 256> cp437Unicode = cp437Table();

namespace {

// Stand-ins for 00h-1Fh and 7Fh-FFh; the rest is ASCII itself.
constexpr char kLow[33] = " @@**** o0o0mf**><|!PS_|^v><L-^v";
constexpr char kHigh[130] =
    "^"                                  // 7F
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"  // 80-9F
    "aiounNao?++24!<>"                  // A0-AF
    "###|++++++|+++++"                  // B0-BF
    "++++-++++++++=++"                  // C0-CF
    "+++++++++++#####"                  // D0-DF
    "aBrpSsutPTOd8oeU"                  // E0-EF
    "=+><()/~o..Vn2# ";                 // F0-FF

}  // namespace

char cp437Ascii(uint8_t byte) {
  if (byte < 0x20) return kLow[byte];
  if (byte < 0x7F) return static_cast<char>(byte);
  return kHigh[byte - 0x7F];
}

int cp437FromUnicode(char32_t cp) {
  static const auto sorted = [] {
    std::array<std::pair<char32_t, uint8_t>, 256> t{};
    for (int b = 0; b < 256; ++b) t[b] = {cp437Unicode[b], static_cast<uint8_t>(b)};
    std::stable_sort(t.begin(), t.end(), [](auto& a, auto& b) { return a.first < b.first; });
    return t;
  }();
  if (cp == 0x20) return 0x20;
  auto it = std::lower_bound(sorted.begin(), sorted.end(), cp,
                             [](const auto& e, char32_t v) { return e.first < v; });
  if (it == sorted.end() || it->first != cp) return -1;
  return it->second;
}

namespace {

struct StandIn {
  char32_t from, to;  // a range of characters
  const char* text;   // what stands for each of them
};

// Characters code page 437 lacks that manuals and text files use, and what
// is shown for them instead.
constexpr StandIn kStandIns[] = {
    {0x00A0, 0x00A0, " "},    // no-break space
    {0x00AD, 0x00AD, ""},     // soft hyphen
    {0x00B4, 0x00B4, "'"},    // acute accent
    {0x02BC, 0x02BC, "'"},    // modifier apostrophe
    {0x02C6, 0x02C6, "^"},    // circumflex
    {0x02DC, 0x02DC, "~"},    // small tilde
    {0x0300, 0x036F, ""},     // combining marks
    {0x2000, 0x200A, " "},    // spaces of other widths
    {0x200B, 0x200F, ""},     // zero-width characters and direction marks
    {0x2010, 0x2015, "-"},    // hyphens and dashes
    {0x2018, 0x201B, "'"},    // single quotes
    {0x201C, 0x201F, "\""},   // double quotes
    {0x2020, 0x2021, "+"},    // daggers
    {0x2022, 0x2022, "\x07"}, // bullet
    {0x2023, 0x2023, "\x10"}, // triangular bullet
    {0x2026, 0x2026, "..."},  // ellipsis
    {0x2030, 0x2030, "%"},    // per mille
    {0x2032, 0x2032, "'"},    // prime
    {0x2033, 0x2033, "\""},   // double prime
    {0x2039, 0x2039, "<"},
    {0x203A, 0x203A, ">"},
    {0x2043, 0x2043, "-"},    // hyphen bullet
    {0x2060, 0x2064, ""},     // word joiner and invisible operators
    {0x20AC, 0x20AC, "EUR"},
    {0x2122, 0x2122, "TM"},
    {0x2190, 0x2190, "\x1B"}, // arrows
    {0x2192, 0x2192, "\x1A"},
    {0x2191, 0x2191, "\x18"},
    {0x2193, 0x2193, "\x19"},
    {0x21D2, 0x21D2, "=>"},
    {0x2212, 0x2212, "-"},    // minus sign
    {0x2217, 0x2217, "*"},
    {0x2223, 0x2223, "|"},
    {0x2260, 0x2260, "!="},
    {0x226A, 0x226A, "<<"},
    {0x226B, 0x226B, ">>"},
    {0x25CF, 0x25CF, "\x07"}, // black circle
    {0x25E6, 0x25E6, "o"},    // white bullet
    {0x27E8, 0x27E8, "<"},    // angle brackets
    {0x27E9, 0x27E9, ">"},
    {0xFEFF, 0xFEFF, ""},     // byte order mark
    {0xFFFD, 0xFFFD, "?"},
};

}  // namespace

const char* cp437StandIn(char32_t cp) {
  for (const StandIn& s : kStandIns)
    if (cp >= s.from && cp <= s.to) return s.text;
  return nullptr;
}

void utf8Append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}
