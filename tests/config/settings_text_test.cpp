// The colour table's defaults and text forms, the window text and the
// no-blink conversion.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "config/settings.h"

namespace {

using Table = std::array<std::uint8_t, kColorCount>;

// Entries beyond the list stay zero, since the table is value-initialised. The copy has no bounds
// check, so the list must not be longer than kColorCount.
Table tableOf(std::initializer_list<std::uint8_t> first) {
  Table t{};
  std::copy(first.begin(), first.end(), t.begin());
  return t;
}

// Zero becomes an empty field, while other small values keep two digits: 0x08 is written as 08.
TEST(ColorText, DefaultsAreWrittenWithEmptyFieldsForZero) {
  char text[kColorTextRoom + 1];
  cfgColorsToText(text, cfgColorDefaults);
  EXPECT_STREQ(text, "1f,1e,7f,1d,1c,10,3e,30,3f,1f,1f,1f,1f,70,71,71,70,71,71,78,0f,08,,,");
  cfgColorsToText(text, cfgMonoDefaults);
  EXPECT_STREQ(text, "07,0f,70,01,0f,07,70,f8,70,07,07,07,07,70,70,70,70,70,70,70,0f,08,,,");
}

// With 0xff everywhere no field is empty, which gives the longest text. The returned length leaves
// out the terminating NUL, hence the extra byte in the buffer.
TEST(ColorText, LongestTextFitsItsRoom) {
  Table full;
  full.fill(0xff);
  char text[kColorTextRoom + 1];
  EXPECT_EQ(cfgColorsToText(text, full.data()), kColorTextRoom);
}

struct ColorRead {
  const char* text;
  Table expected;
};

TEST(ColorText, ReadingFillsMissingAndBadFieldsWithZero) {
  const ColorRead cases[] = {
      {"1f,,7F", tableOf({0x1f, 0, 0x7f})},
      {"", Table{}},
      {" 1f, 2e", tableOf({0x1f, 0x2e})},   // spaces before a field skipped
      {"123,ff", tableOf({0x23, 0xff})},     // only the low 8 bits kept
      {"zz", Table{}},
  };
  for (const ColorRead& c : cases) {
    SCOPED_TRACE(c.text);
    Table t;
    // The 0xaa filler exposes entries the reader fails to write: short or bad text must still set
    // the whole table.
    t.fill(0xaa);
    cfgColorsFromText(c.text, t.data());
    EXPECT_EQ(t, c.expected);
  }
}

TEST(ColorText, RoundTripOfEveryByteValue) {
  Table t;
  for (int start = 0; start < 256; start += kColorCount) {
    // The mask wraps to 0 when the last table runs past 255. Zero is covered too, through its
    // empty field.
    for (int i = 0; i < kColorCount; ++i) t[i] = static_cast<std::uint8_t>((start + i) & 0xff);
    char text[kColorTextRoom + 1];
    cfgColorsToText(text, t.data());
    Table back{};
    cfgColorsFromText(text, back.data());
    EXPECT_EQ(back, t) << text;
  }
}

TEST(WindowText, WritesAndReadsFourNumbers) {
  char text[kWindowTextRoom + 1];
  cfgWindowToText(text, CfgWindow{0, 0, 12, 80});
  EXPECT_STREQ(text, "0,0,12,80");
  // Four three-digit numbers and three commas make 15 characters, the longest window text.
  EXPECT_EQ(cfgWindowToText(text, CfgWindow{255, 255, 255, 255}), kWindowTextRoom);

  struct Case {
    const char* text;
    CfgWindow expected;
  };
  const Case cases[] = {
      {"0,0,12,80", {0, 0, 12, 80}},
      {" 2, 3 ,10,40", {2, 3, 0, 0}},  // a blank before the comma stops the reading
      {"13,0", {13, 0, 0, 0}},
      {"x,1,2,3", {0, 0, 0, 0}},
      {"0x10,1,2,3", {16, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The nines show that fields after the stopping point are set to 0 and do not keep their old
    // value.
    CfgWindow w{9, 9, 9, 9};
    cfgWindowFromText(c.text, w);
    EXPECT_EQ(w.top, c.expected.top);
    EXPECT_EQ(w.left, c.expected.left);
    EXPECT_EQ(w.height, c.expected.height);
    EXPECT_EQ(w.width, c.expected.width);
  }
}

// The blink bit has to go before the two halves are compared: 0x88 first becomes 0x08, whose
// halves differ, so it is kept.
TEST(NoBlink, ClearsBlinkAndSeparatesEqualColours) {
  Table t = tableOf({0x1f, 0x1e, 0x70, 0x9f, 0x77, 0x00, 0xf8, 0x88});
  colorsNoBlink(t.data());
  EXPECT_EQ(t[3], 0x1f);  // blink bit cleared
  EXPECT_EQ(t[4], 0x78);  // grey on grey becomes dark grey on grey
  EXPECT_EQ(t[5], 0x00);  // zero entries are left alone
  EXPECT_EQ(t[6], 0x78);
  EXPECT_EQ(t[7], 0x08);  // background 0 differs from foreground 8
  EXPECT_EQ(t[2], 0x70);  // cursor background differs from the text's: kept
}

// 0x9e loses its blink bit and becomes 0x1e, with the same background 1 as the text. Swapping 0x1f
// gives 0xf1, and dropping the blink bit again leaves 0x71.
TEST(NoBlink, CursorLikeTheTextBecomesReverseText) {
  Table t = tableOf({0x1f, 0x1e, 0x9e});
  colorsNoBlink(t.data());
  EXPECT_EQ(t[clrCursor], 0x71);  // text 0x1f with background and foreground swapped
}

TEST(NoBlink, DefaultTablesNeedNoChangeButTheMonoBlinkEntry) {
  Table c;
  std::memcpy(c.data(), cfgColorDefaults, kColorCount);
  colorsNoBlink(c.data());
  EXPECT_EQ(0, std::memcmp(c.data(), cfgColorDefaults, kColorCount));

  Table m;
  std::memcpy(m.data(), cfgMonoDefaults, kColorCount);
  colorsNoBlink(m.data());
  EXPECT_EQ(m[clrHigh5], 0x78);
  // Putting the one changed entry back lets the comparison below prove that the others were
  // untouched.
  m[clrHigh5] = cfgMonoDefaults[clrHigh5];
  EXPECT_EQ(0, std::memcmp(m.data(), cfgMonoDefaults, kColorCount));
}

TEST(SettingsRecord, StartUpValues) {
  Settings s;
  // Values other than the expected ones go in first, so the checks prove that cfgInitRecord
  // overwrites them. The colours come out as zero, not as the default table.
  s.prnLines = 1;
  s.flags = 0xffff;
  cfgInitRecord(s);
  EXPECT_EQ(s.flags, cfgFlagNoShadow);
  EXPECT_EQ(s.prnLines, 59);
  EXPECT_STREQ(s.prnName, "PRN");
  EXPECT_STREQ(s.prnSetup, "");
  EXPECT_STREQ(s.manStartupFile, "");
  EXPECT_EQ(s.window.height, 25);
  EXPECT_EQ(s.window.width, 80);
  for (std::uint8_t c : s.colors) EXPECT_EQ(c, 0);
  Config config;
  std::strcpy(config.strings.manPasteFile, "CLIP.TXT");
  std::strcpy(config.strings.manExtensions, "Tmb");
  cfgInitStrings(config);
  EXPECT_STREQ(config.strings.manPasteFile, "PASTE.TXT");
  EXPECT_STREQ(config.strings.manExtensions, "Tmb K! Hlp TXT");
}

}  // namespace
