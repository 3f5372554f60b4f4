#include "cp437.h"

#include "text/cp437.h"

namespace tb {
namespace {

// Characters that look like a code page 437 glyph but are not the one the
// shared table gives for it; sources may use either.
struct LookAlike {
  char32_t c;
  std::uint8_t byte;
};
constexpr LookAlike kLookAlikes[] = {
    {0x03B2, 0xE1},  // Greek beta for sharp s
    {0x03BC, 0xE6},  // Greek mu for micro sign
    {0x2126, 0xEA},  // ohm sign for omega
    {0x2208, 0xEE},  // element of for epsilon
};

}  // namespace

char32_t cp437ToUnicode(std::uint8_t b) {
  // The screen shows byte 0 as a space; in database text it stays 0.
  return b == 0 ? 0 : cp437Unicode[b];
}

int unicodeToCp437(char32_t c) {
  for (const LookAlike& l : kLookAlikes)
    if (l.c == c) return l.byte;
  return cp437FromUnicode(c);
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

std::string cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() + cp437.size() / 2);
  for (char ch : cp437) utf8Append(out, cp437ToUnicode(static_cast<std::uint8_t>(ch)));
  return out;
}

}  // namespace tb
