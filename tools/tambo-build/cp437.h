// Code page 437 <-> UTF-8 for the database compiler. Database text is stored
// in code page 437; sources are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/cp437.h"

namespace tb {

// The Unicode character that code page 437 byte b shows (the PC glyphs,
// including those of the control bytes 1..31 and 127). Byte 0 maps to 0.
char32_t cp437ToUnicode(std::uint8_t b);

// The code page 437 byte for a Unicode character, or -1 when it has none.
// Besides the 255 glyphs a few look-alikes are accepted (Greek beta for the
// sharp s, micro and ohm signs, element-of for epsilon).
int unicodeToCp437(char32_t c);

// Result of decoding one UTF-8 sequence.
struct Utf8Char {
  char32_t value;    // the character, or 0xFFFFFFFF when malformed
  std::size_t size;  // bytes taken (at least 1)
};
Utf8Char utf8Decode(std::string_view s, std::size_t at);

// Appends c as UTF-8.
using ::utf8Append;

// Appends the UTF-8 form of CP437 text.
std::string cp437ToUtf8(std::string_view cp437);

}  // namespace tb
