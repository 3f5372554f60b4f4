// The colour table's defaults, the no-blink conversion and the text forms
// of colour tables and windows.
#include "config/settings.h"
#include "text/str.h"

// Holds three ready-made colour tables, adapts a table for displays without blinking, and turns
// colour tables and windows into comma-separated text and back. Each writer and its reader depend
// on the same field order. An attribute byte has the background in its high nibble, the foreground
// in the low.
const std::uint8_t cfgColorDefaults[kColorCount] = {
    0x1f, 0x1e, 0x7f, 0x1d, 0x1c, 0x10, 0x3e, 0x30, 0x3f, 0x1f, 0x1f, 0x1f, 0x1f,
    0x70, 0x71, 0x71, 0x70, 0x71, 0x71, 0x78, 0x0f, 0x08, 0x00, 0x00, 0x00};

const std::uint8_t cfgMonoDefaults[kColorCount] = {
    0x07, 0x0f, 0x70, 0x01, 0x0f, 0x07, 0x70, 0xf8, 0x70, 0x07, 0x07, 0x07, 0x07,
    0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x0f, 0x08, 0x00, 0x00, 0x00};

const std::uint8_t cfgContrastColors[kColorCount] = {
    0x0f, 0x0e, 0x70, 0x0b, 0x0a, 0x0d, 0x0c, 0x07, 0x0e, 0x0f, 0x0f, 0x0f, 0x70,
    0x0f, 0x0e, 0x0f, 0x0f, 0x0e, 0x0f, 0x07, 0x70, 0x07, 0x00, 0x00, 0x00};

// Edits the table in place; zero entries pass through the loop untouched.
void colorsNoBlink(std::uint8_t* colors) {
  for (int i = 0; i < kColorCount; ++i) {
    std::uint8_t c = colors[i];
    if (c == 0) continue;
    c &= 0x7f;
    std::uint8_t bg = c >> 4;
    std::uint8_t fg = c & 0x0f;
    // Clearing bit 7 can make both colours equal: 0x91 becomes 0x11, then 0x1e. With bg at most 7,
    // 15 - bg always differs.
    if (bg == fg) c = static_cast<std::uint8_t>((bg << 4) | (15 - bg));
    colors[i] = c;
  }
  // Runs after the loop, on converted values. A cursor sharing the text's background gets the text
  // colours swapped without the intensity bit: 0x1f gives 0x71.
  if ((colors[clrCursor] >> 4) == (colors[clrText] >> 4)) {
    std::uint8_t t = colors[clrText];
    colors[clrCursor] = static_cast<std::uint8_t>(((t & 0x07) << 4) | ((t >> 4) & 0x07));
  }
}

int cfgColorsToText(char* out, const std::uint8_t* colors) {
  char* p = out;
  for (int i = 0; i < kColorCount; ++i) {
    if (i > 0) *p++ = ',';
    // A zero entry leaves its place empty, but its comma keeps later entries in position.
    if (colors[i] != 0) p += numToHex(p, colors[i]);
  }
  *p = '\0';
  return static_cast<int>(p - out);
}

void cfgColorsFromText(const char* text, std::uint8_t* colors) {
  const char* p = text;
  for (int i = 0; i < kColorCount; ++i) {
    std::uint16_t v = 0;
    p += hexParse(p, &v);
    colors[i] = static_cast<std::uint8_t>(v & 0xff);
    if (*p == ',') ++p;
  }
}

int cfgWindowToText(char* out, const CfgWindow& w) {
  const std::uint8_t fields[4] = {w.top, w.left, w.height, w.width};
  char* p = out;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) *p++ = ',';
    p += numToDec(p, fields[i]);
  }
  *p = '\0';
  return static_cast<int>(p - out);
}

// Reads top, left, height, width, keeping the low byte of each: 300 becomes 44.
void cfgWindowFromText(const char* text, CfgWindow& w) {
  std::uint8_t* fields[4] = {&w.top, &w.left, &w.height, &w.width};
  const char* p = text;
  for (std::uint8_t* f : fields) {
    std::uint16_t v = 0;
    p += numParse(p, &v);
    *f = static_cast<std::uint8_t>(v & 0xff);
    if (*p == ',') ++p;
  }
}
