// Formatted manual page text as the importer reads it: the formatter's
// output (UTF-8, bold and underline as overstrike sequences or SGR escapes)
// as code page 437 lines with a style for every character.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tb {

// Appends the code page 437 form of a Unicode character: its own byte when
// code page 437 has it, else a readable stand-in (straight quotes for curly
// ones, '-' for dashes and hyphens, the bullet for bullets, nothing for
// zero-width and combining characters, '?' for the rest). Never fails.
void manAppendCp437(std::string& out, char32_t c);

// UTF-8 text (malformed bytes included) as code page 437 through
// manAppendCp437.
std::string manToCp437(std::string_view utf8);

enum ManStyle : std::uint8_t { manPlain = 0, manBold = 1, manUnderline = 2 };

// One line of formatted output: code page 437 text and one style a byte.
struct ManLine {
  std::string text;
  std::vector<std::uint8_t> style;  // text.size() entries
};

// Splits formatter output into lines: "c\bc" is bold c, "_\bc" underlined c
// (any number of overstrikes), SGR 1 / 4 / 3 turn bold / underline /
// italic (shown as underline) on, 0 / 22 / 24 / 23 off; other escape
// sequences are dropped, tabs expand to the next multiple of 8, other
// control characters become '?'. Trailing spaces are cut.
std::vector<ManLine> manParseOutput(std::string_view output);

}  // namespace tb
