#include "cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tb {
namespace {

constexpr char32_t kLow[32] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

constexpr char32_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Sorted (character, byte) pairs for the reverse direction.
struct Reverse {
  std::array<std::pair<char32_t, std::uint8_t>, 260> entries{};
  std::size_t count = 0;
  Reverse() {
    for (int b = 1; b < 256; ++b) {
      if (b >= 32 && b < 127) continue;  // ASCII maps to itself
      entries[count++] = {cp437ToUnicode(static_cast<std::uint8_t>(b)),
                          static_cast<std::uint8_t>(b)};
    }
    entries[count++] = {0x03B2, 0xE1};  // Greek beta for sharp s
    entries[count++] = {0x03BC, 0xE6};  // Greek mu for micro sign
    entries[count++] = {0x2126, 0xEA};  // ohm sign for omega
    entries[count++] = {0x2208, 0xEE};  // element of for epsilon
    std::sort(entries.begin(), entries.begin() + count);
  }
};

const Reverse& reverse() {
  static const Reverse r;
  return r;
}

}  // namespace

char32_t cp437ToUnicode(std::uint8_t b) {
  if (b < 32) return kLow[b];
  if (b == 127) return 0x2302;
  if (b < 127) return b;
  return kHigh[b - 128];
}

int unicodeToCp437(char32_t c) {
  if (c >= 32 && c < 127) return static_cast<int>(c);
  const Reverse& r = reverse();
  auto end = r.entries.begin() + r.count;
  auto it = std::lower_bound(r.entries.begin(), end, std::make_pair(c, std::uint8_t{0}));
  if (it != end && it->first == c) return it->second;
  return -1;
}

Utf8Char utf8Decode(std::string_view s, std::size_t at) {
  constexpr char32_t bad = 0xFFFFFFFF;
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char b0 = byte(at);
  if (b0 < 0x80) return {b0, 1};
  std::size_t n;
  char32_t v;
  if ((b0 & 0xE0) == 0xC0) { n = 2; v = b0 & 0x1F; }
  else if ((b0 & 0xF0) == 0xE0) { n = 3; v = b0 & 0x0F; }
  else if ((b0 & 0xF8) == 0xF0) { n = 4; v = b0 & 0x07; }
  else return {bad, 1};
  if (at + n > s.size()) return {bad, 1};
  for (std::size_t i = 1; i < n; ++i) {
    unsigned char b = byte(at + i);
    if ((b & 0xC0) != 0x80) return {bad, 1};
    v = (v << 6) | (b & 0x3F);
  }
  static constexpr char32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (v < minimum[n] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return {bad, n};
  return {v, n};
}

void utf8Append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() + cp437.size() / 2);
  for (char ch : cp437) utf8Append(out, cp437ToUnicode(static_cast<std::uint8_t>(ch)));
  return out;
}

}  // namespace tb
