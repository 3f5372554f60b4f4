// The configuration file engine: TAMBO.INI held whole in one buffer.
//
// An IniFile is one open file: the caller holds it for one open, any number
// of reads and writes, and the close; closing writes the file back only when
// something was changed. Between a close and the next open nothing of the
// file is held. The text lives in a buffer the IniFile owns (not in the
// working heap, which has no room for a file near the size limit).
//
// Syntax: lines of "[section]" headers and "key=value" lines. Lines that
// begin with ';' or with the letters "rem" (any case) are comments. Names
// compare without regard to ASCII case and must match whole; when a section
// or key occurs more than once, the first occurrence is the one used. A
// value runs from behind the '=' (leading spaces skipped) to the next
// carriage return or line feed. Lines the engine writes end the way the
// file's own lines end (LF when they end in LF alone, CR LF otherwise).
//
// Result codes: 0 success, 4 no room in the buffer, 5 file error (cannot
// open, read or write, or no file open), 6 file too large (iniOpen).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "config/initext.h"

// Growth room added to the file's size at every open, shared by all changes
// made until the matching close.
inline constexpr std::size_t kIniRoom = 1000;
// Files of this size or more are refused by iniOpen and iniOpenToRead (6).
// Far above what the settings of thousands of manuals take, the text read
// whole still stays small.
inline constexpr std::size_t kIniMaxFileSize = std::size_t{1} << 20;

// The state of one open file. Invariant: handle is -1 exactly when no file
// is open, and then text.data is null. The fields belong to ini.cpp.
struct IniFile {
  IniFile() = default;
  // A file still open is let go without being written back.
  ~IniFile();
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  std::vector<std::uint8_t> buffer;  // the text's storage; text.data points into it
  int handle = -1;
  bool toRead = false;  // opened by iniOpenToRead: never written back
  IniText text;
  std::string path;
};

// Opens and loads the file to be changed and saved; 0, 5 (missing,
// read-only, read error, or this IniFile has a file open already) or 6
// (kIniMaxFileSize bytes or more). A trailing Ctrl-Z is dropped.
int iniOpen(IniFile& ini, const char* path);

// Creates the file when nothing is there under its name yet: its directory
// first (with any missing parents), then the file itself, empty and
// exclusively (a file or link that appears meanwhile is left as it is, for
// iniOpen to open). 1 when it was created, 0 when something was there
// already, 5 when the directory or the file could not be made.
int iniCreateMissing(const char* path);
// Opens and loads the file only to read it, as iniOpen does, but a file that
// cannot be written is read too (5 only when it is missing or cannot be
// read). Its text is never written back: iniClose after a change is 5.
int iniOpenToRead(IniFile& ini, const char* path);

// Closes the file. When the text was changed, the new text replaces the file
// atomically (written to a temporary file of its own in the same directory,
// created exclusively and never through a link, given the old file's
// permissions, flushed and renamed over it); on any failure the
// old file stays whole and the result is 5. Unchanged files are never
// rewritten; a file opened by iniOpenToRead is never written (5 when it was
// changed). With no file open: 5.
int iniClose(IniFile& ini);

// True while a file is open.
bool iniIsOpen(const IniFile& ini);

// Copies the key's value (at most maxChars characters plus a terminator) to
// out. When the section or key is missing, copies def the same way, or with
// a null def leaves out alone and returns 0. Returns the length placed.
int iniGetString(IniFile& ini, const char* section, const char* key, const char* def,
                 char* out, int maxChars);

// Reads the value as a number (decimal, or hex after 0x; 0 when it does not
// begin with a digit). An empty value, or a missing key, gives def.
std::uint16_t iniGetInt(IniFile& ini, const char* section, const char* key, std::uint16_t def);

// Sets the key: its old line (if any) is removed and "key=value" is inserted
// as the first key line of the section (behind the header and any comments
// directly below it). A missing section is appended at the end. 0, or 4 when
// the buffer has no room. The value is cut at its first CR or LF; a key that
// is empty or holds '=', CR or LF, and a section name that holds ']', CR or
// LF, are refused with 5 and nothing changes.
int iniPutString(IniFile& ini, const char* section, const char* key, const char* value);
int iniPutInt(IniFile& ini, const char* section, const char* key, std::uint16_t value);

// Removes the first line of the section whose key matches, if there is one.
void iniDeleteKey(IniFile& ini, const char* section, const char* key);
