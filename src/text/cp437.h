// Code page 437 at the output boundary: the Unicode character shown for each
// of the 256 byte values (the graphic glyphs of 01h-1Fh and 7Fh included; 00h
// shows as a space), ASCII stand-ins for terminals that are not UTF-8, and
// the way back for typed characters.
#pragma once

#include <array>
#include <cstdint>
#include <string>

extern const std::array<char32_t, 256> cp437Unicode;
// One printable ASCII character that looks most like the byte.
char cp437Ascii(uint8_t byte);
// The byte for a Unicode character, or -1 when code page 437 has none.
int cp437FromUnicode(char32_t cp);
// A readable stand-in in code page 437 for a character it has no glyph
// for (straight quotes for curly ones, '-' for dashes, "EUR", "...", ""
// for invisible ones), or null when there is none.
const char* cp437StandIn(char32_t cp);
// Appends cp as UTF-8.
void utf8Append(std::string& out, char32_t cp);
