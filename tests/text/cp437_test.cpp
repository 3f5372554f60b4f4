// The code page 437 table at the output boundary: all 256 bytes, against the
// system's own converter where it agrees with the PC's glyphs.
#include "text/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <set>

namespace {

// The character the system converter gives for one IBM437 byte; 0 on failure.
char32_t iconvIbm437(uint8_t byte) {
  iconv_t cd = iconv_open("UTF-32LE", "IBM437");
  if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
  char in[1] = {static_cast<char>(byte)};
  unsigned char out[8] = {};
  char* ip = in;
  char* op = reinterpret_cast<char*>(out);
  size_t il = 1, ol = sizeof out;
  size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1) || ol != 4) return 0;
  return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
}

TEST(Cp437, MatchesTheSystemConverterFrom32To255) {
  ASSERT_NE(iconvIbm437('A'), 0u) << "no IBM437 converter on this system";
  for (int b = 32; b < 256; ++b) {
    if (b == 0x7F) continue;  // DEL for the converter, the house glyph on screen
    EXPECT_EQ(cp437Unicode[b], iconvIbm437(static_cast<uint8_t>(b))) << "byte " << b;
  }
}

TEST(Cp437, ControlBytesAndDelShowTheirGlyphs) {
  EXPECT_EQ(cp437Unicode[0x00], U' ');
  EXPECT_EQ(cp437Unicode[0x01], U'\u263A');
  EXPECT_EQ(cp437Unicode[0x10], U'\u25BA');
  EXPECT_EQ(cp437Unicode[0x1F], U'\u25BC');
  EXPECT_EQ(cp437Unicode[0x7F], U'\u2302');
  std::set<char32_t> seen;
  for (int b = 1; b < 32; ++b) {
    EXPECT_GE(cp437Unicode[b], 0xA0u) << "byte " << b << " must not reach the terminal as a control";
    seen.insert(cp437Unicode[b]);
  }
  EXPECT_EQ(seen.size(), 31u);
}

TEST(Cp437, EveryByteComesBackFromItsCharacter) {
  for (int b = 1; b < 256; ++b) {
    if (b == 0x20) continue;
    EXPECT_EQ(cp437FromUnicode(cp437Unicode[b]), b) << "byte " << b;
  }
  EXPECT_EQ(cp437FromUnicode(U' '), 0x20);
  EXPECT_EQ(cp437FromUnicode(U'\u20AC'), -1);  // the euro sign has no byte
}

TEST(Cp437, AsciiStandInsArePrintable) {
  for (int b = 0; b < 256; ++b) {
    char c = cp437Ascii(static_cast<uint8_t>(b));
    EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << "byte " << b;
    if (b >= 0x20 && b < 0x7F) {
      EXPECT_EQ(c, b);
    }
  }
  EXPECT_EQ(cp437Ascii(0xC4), '-');  // single horizontal line
  EXPECT_EQ(cp437Ascii(0xB3), '|');
  EXPECT_EQ(cp437Ascii(0xBA), '|');  // double vertical line
  EXPECT_EQ(cp437Ascii(0xCD), '=');  // double horizontal line
  EXPECT_EQ(cp437Ascii(0xDB), '#');  // full block
}

TEST(Cp437, Utf8Encoding) {
  struct Case {
    char32_t cp;
    const char* utf8;
  } cases[] = {{U'A', "A"}, {U'\u00E9', "\xC3\xA9"}, {U'\u2550', "\xE2\x95\x90"}, {U'\U0001F600', "\xF0\x9F\x98\x80"}};
  for (const Case& c : cases) {
    std::string out;
    utf8Append(out, c.cp);
    EXPECT_EQ(out, c.utf8);
  }
}

}  // namespace
