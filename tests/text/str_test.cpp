/*
 * Checks the string and number helpers, mostly with tables of inputs and exact expected results
 * run through one loop. The tables pin down more than success: returned lengths, byte differences,
 * characters consumed and values wrapped to 16 bits. Several tests fill the output buffer with '#'
 * first, so that a terminator the helper failed to write shows up as stray characters in the
 * comparison.
 */
#include "text/str.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// a1 to a3 replace %1 to %3, and a null one inserts nothing where its marker is used. room counts
// characters without the terminator: a room of 3 holds all of "ABC".
struct FormatCase {
  const char* tmpl;
  const char* a1;
  const char* a2;
  const char* a3;
  std::size_t room;
  const char* expected;
};

// The room shrinks as text is written. With "ab%1" and room 4, "ab" leaves 2; "cd" has length 2,
// which is not smaller, so the result stays "ab". "c" does fit and leaves 1, which is why only the
// x of "xyz" follows it.
TEST(StrFormat, RoomRulesAndMarkers) {
  const FormatCase cases[] = {
      {"Copy %1 lines of text to paste file:", "12", nullptr, nullptr, 100,
       "Copy 12 lines of text to paste file:"},
      {"Printing to '%1' %2", "PRN", "(no page breaks)", nullptr, 133,
       "Printing to 'PRN' (no page breaks)"},
      {"%1 (text)", nullptr, nullptr, nullptr, 40, " (text)"},
      {"%3-%2-%1", "a", "b", "c", 40, "c-b-a"},
      // Any other selector, a second % included, drops both characters.
      {"50%% done %x!", "A", nullptr, nullptr, 40, "50 done !"},
      // A final % inserts nothing.
      {"end%", "A", nullptr, nullptr, 40, "end"},
      // Plain text longer than the room: the first N characters.
      {"ABCDEFGHIJ", nullptr, nullptr, nullptr, 4, "ABCD"},
      {"ABC", nullptr, nullptr, nullptr, 3, "ABC"},
      {"ABC", nullptr, nullptr, nullptr, 0, ""},
      // An argument that does not fit ends the result before its marker.
      {"File %1 gone.", "LONGNAME", nullptr, nullptr, 12, "File "},
      // It must be smaller than the room left, not equal.
      {"ab%1", "cd", nullptr, nullptr, 4, "ab"},
      {"ab%1", "c", nullptr, nullptr, 4, "abc"},
      // After an argument that leaves a room of 1, one more character fits.
      {"ab%1xyz", "c", nullptr, nullptr, 4, "abcx"},
  };
  for (const FormatCase& c : cases) {
    char out[200];
    std::memset(out, '#', sizeof out);
    char* end = strFormat(out, c.tmpl, c.a1, c.a2, c.a3, c.room);
    EXPECT_STREQ(out, c.expected) << c.tmpl << " room " << c.room;
    // The returned pointer stands on the terminator, so a caller can go on writing from there.
    EXPECT_EQ(end, out + std::strlen(c.expected)) << c.tmpl;
    EXPECT_LE(std::strlen(out), c.room);
  }
}

TEST(StrCopy, BoundedAndUnbounded) {
  char buf[16];
  strCopy(buf, "abc");
  strAppend(buf, "de");
  EXPECT_STREQ(buf, "abcde");
  EXPECT_EQ(strLength(buf), 5u);
  // Refilled so that the old terminators cannot help: strCopyMax must write its own after the
  // third character. The limit leaves out the terminator, and a limit of 0 still writes one.
  std::memset(buf, '#', sizeof buf);
  strCopyMax(buf, "abcdef", 3);
  EXPECT_STREQ(buf, "abc");
  strCopyMax(buf, "ab", 5);
  EXPECT_STREQ(buf, "ab");
  strCopyMax(buf, "ab", 0);
  EXPECT_STREQ(buf, "");
}

// strEqual returns 0 for equal texts, in the manner of strcmp, while strEqualNoCase returns true
// for them; the two cannot be swapped in a condition.
TEST(StrCompare, ExactAndFolded) {
  EXPECT_EQ(strEqual("abc", "abc"), 0);
  EXPECT_NE(strEqual("abc", "abC"), 0);
  EXPECT_NE(strEqual("abc", "ab"), 0);
  // The result is the difference of the first two bytes that differ after folding to lower case,
  // taken as unsigned: "B" against "a" gives 'b' - 'a' = 1, and 0x81 against 0x9a gives 129 - 154
  // = -25. '[' and '{' lie 32 apart just as the two cases of a letter do, so folding by that bit
  // alone would wrongly make them equal.
  struct {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {
      {"Manual.TMB", "MANUAL.tmb", 0},
      {"", "", 0},
      {"abc", "abd", 'c' - 'd'},
      {"B", "a", 'b' - 'a'},
      {"ab", "abc", -'c'},           // first ends: 0 minus the second's byte
      {"abc", "ab", 'c'},
      {"\x81", "\x9a", 0x81 - 0x9a},  // bytes above 127 are not folded
      {"\xe9", "\xc9", 0xe9 - 0xc9},
      {"[", "{", '[' - '{'},          // only letters fold
  };
  for (const auto& c : cases) EXPECT_EQ(strCompareNoCase(c.a, c.b), c.expected) << c.a << " " << c.b;
  EXPECT_TRUE(strEqualNoCase("TamboPath", "TAMBOPATH"));
  EXPECT_FALSE(strEqualNoCase("tambo", "tamb"));
}

TEST(StrCase, AsciiLettersOnly) {
  // The characters @ [ ` { are the direct neighbours of the two letter ranges and catch a bound
  // that is off by one.
  char s[] = "Hello, World! \x84\x8e z@[`{";
  strUpper(s);
  EXPECT_STREQ(s, "HELLO, WORLD! \x84\x8e Z@[`{");
  strLower(s);
  EXPECT_STREQ(s, "hello, world! \x84\x8e z@[`{");
  EXPECT_EQ(strInSet('b', "abc"), 1);
  EXPECT_EQ(strInSet('x', "abc"), 0);
  // The terminator does not count as a member of the set, unlike with strchr, which finds it.
  EXPECT_EQ(strInSet('\0', "abc"), 0);
}

// The single-character helpers at the edges of their ranges.
TEST(StrChar, FoldWordCharactersAndClampedBytes) {
  // Each range is tested at its ends and just outside them: '@' and '[' around the capitals, '/'
  // and ':' around the digits. The underscore is not a word character here.
  const struct {
    unsigned char c;
    char folded;
    bool word;
  } chars[] = {
      {'A', 'a', true}, {'Z', 'z', true}, {'@', '@', false}, {'[', '[', false},
      {'a', 'a', true}, {'z', 'z', true}, {'0', '0', true},  {'9', '9', true},
      {'/', '/', false}, {':', ':', false}, {'_', '_', false}, {' ', ' ', false},
      {0x80, static_cast<char>(0x80), false},  // code page 437 letters are not folded
      {0xC4, static_cast<char>(0xC4), false},
  };
  for (const auto& c : chars) {
    EXPECT_EQ(strFoldLower(static_cast<char>(c.c)), c.folded) << int{c.c};
    EXPECT_EQ(strIsWordChar(c.c), c.word) << int{c.c};
  }
  const struct {
    int v;
    std::uint8_t byte;
  } clamps[] = {{-1000, 0}, {-1, 0}, {0, 0}, {1, 1}, {254, 254}, {255, 255}, {256, 255}, {70000, 255}};
  for (const auto& c : clamps) EXPECT_EQ(numClampByte(c.v), c.byte) << c.v;
}

TEST(StrFit, EllipsisPadAndCenter) {
  // Text that is too long keeps width - 3 characters and gets three dots: width 6 gives "ABC...".
  // Width 2 has room for two dots only. The padding helpers shorten in the same way. In centring,
  // an odd space goes to the right: "AB" in 5 has 3 to spare, 1 before and 2 after.
  struct {
    const char* in;
    std::size_t width;
    int op;  // 0 fit, 1 right pad, 2 left pad, 3 centre
    const char* out;
    int cut;
  } cases[] = {
      {"ABCDEFGH", 6, 0, "ABC...", 1},
      {"ABCDEF", 6, 0, "ABCDEF", 0},
      {"ABCDEFG", 6, 1, "ABC...", 1},
      {"AB", 2, 0, "AB", 0},
      {"ABCD", 2, 0, "..", 1},
      {"AB", 5, 1, "AB   ", 0},
      {"AB", 5, 2, "   AB", 0},
      {"AB", 5, 3, " AB  ", 0},
      {"AB", 6, 3, "  AB  ", 0},
      {"", 3, 3, "   ", 0},
      {"ABCDEFGH", 6, 3, "ABC...", 1},
      {"ABCDEFGH", 6, 2, "ABC...", 1},
  };
  for (const auto& c : cases) {
    char buf[32];
    strCopy(buf, c.in);
    int cut = 0;
    switch (c.op) {
      case 0: cut = strFitEllipsis(buf, c.width); break;
      case 1: strPadRight(buf, c.width); break;
      case 2: strPadLeft(buf, c.width); break;
      case 3: strCenter(buf, c.width); break;
    }
    EXPECT_STREQ(buf, c.out) << c.in << " width " << c.width << " op " << c.op;
    // Only strFitEllipsis sets cut, so the cut column of the other rows is not compared.
    if (c.op == 0) {
      EXPECT_EQ(cut, c.cut) << c.in;
    }
  }
}

// Hex comes in lower case with two digits up to 255 and four above, so 256 is "0100". Both
// functions return the length without the terminator.
TEST(NumToText, DecimalAndHexForms) {
  struct {
    std::uint16_t v;
    const char* dec;
    const char* hex;
  } cases[] = {
      {0, "0", "00"},         {7, "7", "07"},          {15, "15", "0f"},
      {100, "100", "64"},     {112, "112", "70"},      {255, "255", "ff"},
      {256, "256", "0100"},   {416, "416", "01a0"},    {10000, "10000", "2710"},
      {10005, "10005", "2715"}, {65535, "65535", "ffff"},
  };
  for (const auto& c : cases) {
    char buf[8];
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(numToDec(buf, c.v), static_cast<int>(std::strlen(c.dec)));
    EXPECT_STREQ(buf, c.dec);
    // Written over the decimal text still in buf, so the shorter "ff" must end itself inside the
    // old "255".
    EXPECT_EQ(numToHex(buf, c.v), static_cast<int>(std::strlen(c.hex)));
    EXPECT_STREQ(buf, c.hex);
  }
}

// The return value is the number of characters used, leading spaces included, and 0 when there is
// no number. Spaces may also follow the 0x prefix, but a tab is refused. Large values wrap to 16
// bits: 70000 - 65536 = 4464.
TEST(NumParse, DecimalHexAndRejects) {
  struct {
    const char* text;
    int used;
    std::uint16_t value;
  } cases[] = {
      {"  42,", 4, 42},  {"0x1F", 4, 31},    {"0X1f", 4, 31},     {" 0x 1F", 6, 31},
      {"0xg", 0, 0},     {"abc", 0, 0},      {"-5", 0, 0},        {"   x", 0, 0},
      {"\t5", 0, 0},     {"65535", 5, 65535}, {"65536", 5, 0},    {"70000", 5, 4464},
      {"007", 3, 7},     {"0", 1, 0},        {"12ab", 2, 12},     {"", 0, 0},
      {"0x10000", 7, 0},
  };
  for (const auto& c : cases) {
    // Starts at a value that no row expects, so the refused texts also prove that the result is
    // set to 0.
    std::uint16_t v = 999;
    EXPECT_EQ(numParse(c.text, &v), c.used) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
}

// No prefix is needed here. Digits beyond four push out the highest ones, so "12345" uses 5
// characters and leaves 0x2345.
TEST(HexParse, DigitsAndWrap) {
  struct {
    const char* text;
    int used;
    std::uint16_t value;
  } cases[] = {
      {"123", 3, 0x123}, {"  fF", 4, 0xff}, {"12345", 5, 0x2345}, {"g", 0, 0}, {" ", 0, 0},
      {"7fz", 2, 0x7f},
  };
  for (const auto& c : cases) {
    std::uint16_t v = 999;
    EXPECT_EQ(hexParse(c.text, &v), c.used) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
  std::uint16_t v = 0;
  hexParse("123", &v);
  EXPECT_EQ(static_cast<std::uint8_t>(v), 0x23);  // a byte keeps the low 8 bits
  // Goes through all byte values because those from 128 up are negative where char is signed, and
  // they must still give 255, the mark for no digit.
  for (int c = 0; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    const std::uint8_t expected = (c >= '0' && c <= '9')   ? c - '0'
                                  : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                                  : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                           : 255;
    EXPECT_EQ(hexDigitValue(ch), expected) << c;
  }
}

// Outside text (file names, arguments) made safe to show: control characters
// become visible octal escapes, everything else is kept.
TEST(StrShowable, ControlCharactersBecomeVisible) {
  EXPECT_EQ(strShowable("/tmp/guide.tmb"), "/tmp/guide.tmb");
  EXPECT_EQ(strShowable("/tmp/\x1b]0;PWNED\a.tmb"), "/tmp/\\033]0;PWNED\\007.tmb");
  // The length is given because a string built from the literal alone would stop at the zero byte.
  EXPECT_EQ(strShowable(std::string("a\0b", 3)), "a\\000b");
  EXPECT_EQ(strShowable("line\nnext\r\t\x7f"), "line\\012next\\015\\011\\177");
  // UTF-8 letters stay; C1 controls, raw or UTF-8 coded, do not.
  EXPECT_EQ(strShowable("caf\xc3\xa9 \xe2\x82\xac"), "caf\xc3\xa9 \xe2\x82\xac");
  // U+009B is C2 9B in UTF-8, and both bytes are escaped. The literal is split because a hex
  // escape would otherwise take in the digits 31 as well.
  EXPECT_EQ(strShowable("x\xc2\x9b" "31m"), "x\\302\\23331m");
  EXPECT_EQ(strShowable("x\x9b" "31m"), "x\\23331m");
  // C3 9B together form a letter, so the same byte 9B is kept as its second half and escaped when
  // it stands alone.
  EXPECT_EQ(strShowable("\xc3\x9b\x9b"), "\xc3\x9b\\233") << "one letter, then a raw C1";
  // Other bytes that are no UTF-8 are no control character and stay.
  EXPECT_EQ(strShowable("\xe9t\xe9"), "\xe9t\xe9");
  // A backslash is not doubled, so the result is for display and cannot be turned back into the
  // original with certainty.
  EXPECT_EQ(strShowable("d:\\path"), "d:\\path");
  EXPECT_EQ(strShowable(""), "");
}

}  // namespace
