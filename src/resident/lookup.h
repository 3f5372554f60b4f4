// The look-up of the word at the cursor: the word under the foreground
// program's text cursor, read straight from the screen (the foreground
// screen a pop-up was handed), shown as taken, and handed to the viewer as
// its topic text (the viewer then runs with -21).
//
// The scan, on the cursor's row only (it never continues on the next row):
//  1. Back up to a word: while the character under the position is not a
//     word character (A..Z, a..z, 0..9), move one column left; at column 0,
//     or after 63 steps, the result is empty.
//  2. Find the start: while the character is not in the left set, move left,
//     up to column 0 or until 63 steps have been counted in all.
//  3. Move right to the first word character, so that the text always
//     begins with a letter or digit.
//  4. Take characters while they are not in the right set, fewer than 62
//     have been taken and the column is on the screen.
//  5. Trailing spaces are removed.
// Characters that are neither word characters nor in the right set ('.',
// '_', code page 437 letters) belong to the text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct ScreenImage;
struct Ui;

// Most characters taken (the topic text has room for 62 and a terminator).
inline constexpr int lookupMaxTaken = 62;
// Most steps to the left in backing up and finding the start together.
inline constexpr int lookupMaxSteps = 63;
// How long each taken character is shown inverted, in milliseconds.
inline constexpr int lookupShowMs = 100;

// The default delimiters of both sets, in this order: space | + = - * & ^ %
// $ # @ ! , / : ; < > { } [ ] ( ) ~ ` \ " '
inline constexpr std::string_view lookupDefaultDelims = " |+=-*&^%$#@!,/:;<>{}[]()~`\\\"'";

// The two delimiter sets: `left` ends a word towards the left, `right`
// towards the right. /L replaces both for every look-up of the copy.
struct LookupDelims {
  std::string left{lookupDefaultDelims};
  std::string right{lookupDefaultDelims};
};

// Where the scan found the text on a row: its first column and the number
// of characters taken (trailing spaces still counted). count 0: nothing.
struct LookupSpan {
  int col = 0;
  int count = 0;
};

// Scans one row of characters (code page 437; its length is the screen
// width) from column col. A column outside the row gives nothing.
LookupSpan lookupScanRow(std::string_view row, int col, const LookupDelims& delims);

// The text of a span with trailing spaces removed.
std::string lookupSpanText(std::string_view row, LookupSpan span);

// The attribute a taken character is shown in: the two halves exchanged,
// bit 7 (blink or bright background) cleared.
inline constexpr uint8_t lookupInverse(uint8_t attr) {
  return static_cast<uint8_t>(((attr << 4) | (attr >> 4)) & 0x7F);
}

// Reads the word at the screen's cursor (on the Ui's screen), shows each
// taken character inverted for lookupShowMs (the wait ends early on a key,
// which stays for the viewer) and returns the text, possibly empty. The
// inverted cells stay so until the foreground screen is put back.
std::string lookupAtCursor(Ui& ui, const LookupDelims& delims);

// The foreground screen of a command line being edited: row 0 holds the
// line (UTF-8, turned into code page 437, '?' for what it has not), the
// cursor at character point of it; the other rows are blank, all in
// attribute 07h. A line wider than cols is shown from a column that keeps
// the cursor on the row. False for rows or cols outside 1..255.
bool lookupLineImage(std::string_view line, int point, int rows, int cols, ScreenImage& out);
