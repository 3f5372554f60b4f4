// Info text to code page 437: one line at a time, tabs expanded, with a
// readable stand-in for every character code page 437 has no glyph for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tb {

// The code page 437 form of one line of Info text (no newline in it).
// `latin1`: the bytes are ISO 8859-1 rather than UTF-8. Tabs stop every 8
// columns; curly quotes become straight ones, dashes '-', bullets the code
// page 437 bullet, a few symbols short ASCII spellings, the quoting byte 7Fh
// and control bytes nothing or a space, anything else without a glyph '?'.
// When `columnOf` is given it receives, for every byte offset of `line`
// (and one past its end), the output column that byte starts at.
std::string infoLineToCp437(std::string_view line, bool latin1, std::vector<int>* columnOf = nullptr);

}  // namespace tb
