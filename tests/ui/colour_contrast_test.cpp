// The contrast of every colour-table entry in use, as the terminal shows it
// on each colour path: the PC's own colours (24-bit), their nearest entries
// in the 256-colour palette, and the 16 SGR colours in the common default
// palette. The high-contrast scheme reaches 4.5 : 1 everywhere; the default
// scheme's figures are kept as measured, so a change of the colours sent
// shows here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "config/settings.h"
#include "platform/termout.h"

namespace {

double luminance(uint32_t rgb) {
  auto channel = [](uint32_t c) {
    const double v = c / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(rgb >> 16 & 0xFF) + 0.7152 * channel(rgb >> 8 & 0xFF) +
         0.0722 * channel(rgb & 0xFF);
}

// The contrast ratio of an attribute's foreground on its background.
double contrastOf(uint8_t attr, TermColor path) {
  const double a = luminance(termShownRgb(attr & 0x0F, path));
  const double b = luminance(termShownRgb(attr >> 4 & 0x07, path));
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

constexpr TermColor kPaths[] = {TermColor::Direct, TermColor::Palette256, TermColor::Ansi16};
constexpr int kEntriesInUse = clrShadow + 1;  // 22 to 24 are not used

TEST(ColourContrast, TheHighContrastSchemeReadsEverywhere) {
  for (int i = 0; i < kEntriesInUse; ++i)
    for (TermColor path : kPaths)
      EXPECT_GE(contrastOf(cfgContrastColors[i], path), 4.5)
          << "entry " << i << " attr " << std::hex << int(cfgContrastColors[i]) << " path "
          << static_cast<int>(path);
}

TEST(ColourContrast, TheDefaultSchemeAsMeasured) {
  // Tenths of the ratio: 24-bit, 256-colour, 16-colour. The link cursor
  // (entry 2, bright white on light grey) is 2.3 : 1 on the PC's colours and
  // 1.3 : 1 where the terminal's palette shows its grey.
  const struct {
    int entry;
    uint8_t attr;
    int direct, palette, ansi;
  } cases[] = {
      {0, 0x1F, 133, 130, 94},  {1, 0x1E, 125, 122, 88},  {2, 0x7F, 23, 24, 13},
      {3, 0x1D, 51, 51, 30},    {4, 0x1C, 42, 44, 24},    {5, 0x10, 16, 16, 22},
      {6, 0x3E, 27, 25, 18},    {7, 0x30, 73, 78, 106},   {8, 0x3F, 29, 27, 20},
      {9, 0x1F, 133, 130, 94},  {10, 0x1F, 133, 130, 94}, {11, 0x1F, 133, 130, 94},
      {12, 0x1F, 133, 130, 94}, {13, 0x70, 90, 88, 167},  {14, 0x71, 57, 55, 75},
      {15, 0x71, 57, 55, 75},   {16, 0x70, 90, 88, 167},  {17, 0x71, 57, 55, 75},
      {18, 0x71, 57, 55, 75},   {19, 0x78, 32, 30, 32},   {20, 0x0F, 210, 210, 210},
      {21, 0x08, 28, 30, 52},
  };
  ASSERT_EQ(std::size(cases), static_cast<std::size_t>(kEntriesInUse));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    ASSERT_EQ(cfgColorDefaults[c.entry], c.attr);
    EXPECT_EQ(std::lround(contrastOf(c.attr, TermColor::Direct) * 10), c.direct);
    EXPECT_EQ(std::lround(contrastOf(c.attr, TermColor::Palette256) * 10), c.palette);
    EXPECT_EQ(std::lround(contrastOf(c.attr, TermColor::Ansi16) * 10), c.ansi);
  }
}

}  // namespace
