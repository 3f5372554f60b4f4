// Print topic (-19): every line of the current page to the printer or the
// file named by prnName, with a centred title, page breaks every prnLines
// lines with a continuation title, the database's "(c)" footer and the
// character filter of prnFilterBoxChars (option bit 4).
//
// "PRN" and "LPT1".."LPT3" are the printer: a pipe to the print command
// (dos/dos.h); any other name is a file, appended to. The text is made of
// the page's code page 437 bytes with CR LF line ends and form feeds; after
// the filter, code page 437 characters are sent as UTF-8, which is what the
// printers and files of this system take. prnSetup goes out as it is.
#pragma once

#include <optional>
#include <string>

struct Session;

// The whole command; always -4 (the page is shown again). With printing
// disabled by the database (option bit 3) nothing at all; a target that
// cannot be opened or is not ready, or a setup that cannot be sent, beeps.
std::optional<int> printTopicCommand(Session& s);

// How a text goes out.
enum PrnFilter : int {
  prnRaw = 0,       // as it is: the setup and the fixed line ends
  prnMinimal = 1,   // page text without the box-character filter
  prnBoxChars = 2,  // page text with it (option bit 4)
};

// What one byte of page text becomes: with the box-character filter, the
// table's ASCII stand-in and '*' for every other byte below 32 or from 128;
// without it, a space for the bytes 7 to 15, 26 and 27 and the byte itself
// otherwise.
unsigned char prnFilterByte(unsigned char byte, bool boxChars);

// The bytes that text becomes on the way out: raw text unchanged; page text
// each byte through prnFilterByte and then, as UTF-8, each byte from 128 and
// each remaining control byte (the glyphs code page 437 shows for them).
std::string prnOutputBytes(const char* text, PrnFilter filter);

// Writes text to handle as prnOutputBytes makes it, one character at a
// time; stops at the first failed write and returns its error (-1), else 0.
int printText(int handle, const char* text, PrnFilter filter);
