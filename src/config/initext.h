// The text half of the configuration file engine: finding sections and keys
// in a buffer of file bytes and changing it in place. No file access here;
// ini.cpp loads the buffer and writes it back.
//
// Invariant: len <= cap; the buffer is not zero-terminated.
#pragma once

#include <cstddef>
#include <cstdint>

struct IniText {
  std::uint8_t* data = nullptr;
  std::size_t len = 0;
  std::size_t cap = 0;
  bool modified = false;
  bool lfOnly = false;  // lines the engine writes end in LF alone
};

inline constexpr std::size_t kIniMissing = static_cast<std::size_t>(-1);

// Decides the line-end convention from the text's first line end: LF alone
// when it is not preceded by CR; CR LF otherwise and for text with no line
// end at all.
void iniDetectLineEnds(IniText& t);

// Start of the next line after pos that is not a comment (or len).
std::size_t iniNextLine(const IniText& t, std::size_t pos);
// Start of the section's first non-comment line, or kIniMissing. Names
// compare on one line only; a name holding ']', CR or LF is no section's.
std::size_t iniFindSection(const IniText& t, const char* name);
// Start of the key's line within the section starting at first, or
// kIniMissing. A key holding '=', CR or LF is no line's.
std::size_t iniFindKey(const IniText& t, std::size_t first, const char* key);
// Start of the value of the key line at line (behind '=' and spaces) and its
// length (up to CR, LF or the end).
std::size_t iniValueAt(const IniText& t, std::size_t line, std::size_t* valueLen);

// Appends a section header; 4 when there is no room (nothing changed).
int iniAddSection(IniText& t, const char* name);
// Inserts the line "key=value" at pos; 4 when there is no room. The value
// is taken up to its first CR or LF.
int iniInsertLine(IniText& t, std::size_t pos, const char* key, const char* value);
// Removes the line at pos through its line feed.
void iniDeleteLine(IniText& t, std::size_t pos);
