// Text and number helpers on zero-terminated byte strings (code page 437).
//
// Case folding touches the ASCII letters A..Z / a..z only; bytes from 128 up
// are compared and kept exactly. Numbers are unsigned 16-bit values; the
// parsers wrap modulo 65536. The exact output of numToDec / numToHex and the
// acceptance rules of numParse / hexParse are part of the configuration file
// format, so they must not change.
//
// Every destination must be large enough; strFormat and strCopyMax are the
// bounded operations, for text whose length is not under the caller's control
// (their destination needs maxChars + 1 bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// ---- single characters and bytes ------------------------------------------

// c with A..Z folded to a..z; every other byte as it is.
constexpr char strFoldLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }
// The characters of a word: the ASCII letters and digits.
constexpr bool strIsWordChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
// v kept to 0..255 (a screen position or size held in a byte).
constexpr std::uint8_t numClampByte(int v) {
  return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// ---- strings ---------------------------------------------------------------

// Builds a message from a template in which %1, %2, %3 stand for the three
// arguments (null = empty text). Rules of the room:
//  - a plain character is appended; if the room left before it was 1 or less,
//    formatting stops after it;
//  - %x: x is consumed whatever it is; 1..3 choose an argument, anything else
//    (a second % included) the empty text; the argument is appended whole only
//    when its length is smaller than the room left, else formatting stops;
//  - a % at the very end of the template inserts nothing.
// The result is always terminated and never longer than maxChars characters.
// Returns the position of the destination's terminator.
char* strFormat(char* dest, const char* tmpl, const char* arg1, const char* arg2,
                const char* arg3, std::size_t maxChars);

std::size_t strLength(const char* s);
void strCopy(char* dest, const char* src);    // with terminator
void strAppend(char* dest, const char* src);  // behind dest's text
// Copies at most maxChars bytes, then always writes a terminator.
void strCopyMax(char* dest, const char* src, std::size_t maxChars);

// Outside text (file names, database names, arguments) made safe to show on
// a terminal or in a box: every control character (bytes 0..31 and 127, and
// the C1 controls 128..159, raw or as UTF-8) becomes a backslash and three
// octal digits ("\033" for Esc); all other bytes are kept as they are.
std::string strShowable(std::string_view text);

// 0 when byte-for-byte equal, else non-zero (use only for equal / not equal).
int strEqual(const char* a, const char* b);
// 0 when equal with ASCII letters folded to lower case; else the difference of
// the first differing (folded) bytes, each taken as 0..255. When a ends first
// the result is 0 minus b's byte at that position.
int strCompareNoCase(const char* a, const char* b);
// Convenience for names held in views (same folding rule); true when equal.
bool strEqualNoCase(std::string_view a, std::string_view b);

void strUpper(char* s);  // a..z -> A..Z in place
void strLower(char* s);  // A..Z -> a..z in place

// 1 when c equals any byte of set, else 0.
int strInSet(char c, const char* set);

// Fitting text into a field of `width` characters (all change s in place):
// strFitEllipsis: when strLength(s) > width, positions width-3..width-1 become
// "..." and s ends at width; returns 1. Otherwise s is untouched; returns 0.
// (For width < 3 only the positions 0..width-1 exist; they become dots.)
int strFitEllipsis(char* s, std::size_t width);
// Fit; if not cut, spaces behind up to width (s needs width + 1 bytes).
char* strPadRight(char* s, std::size_t width);
// Fit; if not cut, width - length spaces in front (right-aligned).
char* strPadLeft(char* s, std::size_t width);
// Fit; if not cut, (width - length) / 2 spaces in front, the rest behind.
char* strCenter(char* s, std::size_t width);

// Unsigned decimal, no leading zeros (0 gives "0"), at most five digits.
// Writes the digits and a terminator; returns the number of digits.
int numToDec(char* dest, std::uint16_t value);
// Lower-case hex without prefix: exactly 2 digits below 256 ("0f"), else
// exactly 4 ("01a0"). Writes a terminator too; returns 2 or 4.
int numToHex(char* dest, std::uint16_t value);
// Skips spaces (byte 32 only); "0x"/"0X" then hex digits, or decimal digits.
// Returns the characters consumed (spaces included), 0 and *value = 0 when
// there is no number. No sign: "-5" gives 0.
int numParse(const char* text, std::uint16_t* value);
// Skips spaces, then hex digits (any number, wrapping). Returns characters
// consumed, 0 and *value = 0 when there is no hex digit.
int hexParse(const char* text, std::uint16_t* value);
// 0..15 for 0-9, a-f, A-F; 255 for any other character.
std::uint8_t hexDigitValue(char c);
