// The configuration file engine: loading, reading, changing and writing
// back. The text operations live in initext.cpp.
#include "config/ini.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "config/initext.h"
#include "dos/dos.h"
#include "text/str.h"

namespace {

constexpr std::uint8_t kCtrlZ = 26;

void forget(IniFile& ini) {
  ini.buffer.clear();
  ini.buffer.shrink_to_fit();
  ini.text = IniText{};
  ini.handle = -1;
  ini.toRead = false;
  ini.path.clear();
}

// Reads size bytes into the buffer; the file may turn out shorter. 0 or -1.
int readAll(int handle, std::uint8_t* buffer, std::size_t size, std::size_t* total) {
  *total = 0;
  while (*total < size) {
    std::size_t got = 0;
    int r = dosRead(handle, buffer + *total, size - *total, &got);
    if (r == -2) break;
    if (r != 0) return -1;
    *total += got;
  }
  return 0;
}

// The new text replaces the file: written to a temporary file of our own
// beside it (created exclusively, never through a link, nameless or under an
// unpredictable name) that has the old file's permissions before any text is
// in it, forced to the disk and renamed over the file. Until the rename the
// old file is untouched; after any failure the temporary file is removed.
// 0 or 5.
int writeBack(const IniFile& ini) {
  unsigned mode = 0;
  if (dosGetFileMode(ini.path.c_str(), &mode) != 0) return 5;
  DosTempFile temp;
  if (dosTempCreate(temp, ini.path.c_str()) != 0) return 5;
  // The permissions are set on the handle before any text is written, so
  // that a file readable only by its owner is never readable by others, not
  // even briefly.
  bool ok = dosSetHandleMode(temp.handle, mode) == 0;
  ok = ok && (ini.text.len == 0 || dosWrite(temp.handle, ini.text.data, ini.text.len) == 0);
  ok = ok && dosCommit(temp.handle) == 0;
  if (!ok) {
    dosTempDiscard(temp);
    return 5;
  }
  return dosTempReplace(temp, ini.path.c_str()) == 0 ? 0 : 5;
}

}  // namespace

IniFile::~IniFile() {
  if (handle < 0) return;
  dosClose(handle);
  forget(*this);
}

namespace {

// Loads the file opened with the access mode (0 read, 2 read and write).
int openWith(IniFile& ini, const char* path, int access) {
  if (ini.handle >= 0) return 5;  // one file at a time
  int h = dosOpen(path, access);
  if (h < 0) return 5;
  std::uint32_t size = dosFileSize(h);
  if (size >= kIniMaxFileSize) {
    dosClose(h);
    return 6;
  }
  // The buffer is the file's own, not the working heap's: a file of any
  // size below the limit loads with its room for growth.
  std::vector<std::uint8_t> buffer(size + kIniRoom);
  std::size_t len = 0;
  if (size > 0 && readAll(h, buffer.data(), size, &len) != 0) {
    dosClose(h);
    return 5;
  }
  if (len > 0 && buffer[len - 1] == kCtrlZ) --len;
  ini.handle = h;
  ini.path = path;
  ini.buffer = std::move(buffer);
  ini.text.data = ini.buffer.data();
  ini.text.len = len;
  ini.text.cap = size + kIniRoom;
  ini.text.modified = false;
  ini.toRead = access == 0;
  iniDetectLineEnds(ini.text);
  return 0;
}

}  // namespace

int iniOpen(IniFile& ini, const char* path) { return openWith(ini, path, 2); }

int iniOpenToRead(IniFile& ini, const char* path) { return openWith(ini, path, 0); }

int iniCreateMissing(const char* path) {
  if (dosFileExists(path)) return 0;
  char dir[kDosPathMax];
  pathDir(dir, path);
  if (dir[0] != '\0' && dosMakeDirs(dir) != 0) return 5;
  const int h = dosCreateNew(path);
  if (h == -2) return 0;  // it appeared meanwhile
  if (h < 0 || dosClose(h) != 0) return 5;
  return 1;
}

int iniClose(IniFile& ini) {
  if (ini.handle < 0) return 5;
  int result = 0;
  // The handle was only read through; closing it first leaves nothing open
  // on the file that the rename replaces.
  if (dosClose(ini.handle) != 0) result = 5;
  if (result == 0 && ini.text.modified) result = ini.toRead ? 5 : writeBack(ini);
  forget(ini);
  return result;
}

bool iniIsOpen(const IniFile& ini) { return ini.handle >= 0; }

int iniGetString(IniFile& ini, const char* section, const char* key, const char* def, char* out,
                 int maxChars) {
  if (maxChars < 0) maxChars = 0;
  std::size_t line = kIniMissing;
  if (ini.handle >= 0) {
    std::size_t first = iniFindSection(ini.text, section);
    if (first != kIniMissing) line = iniFindKey(ini.text, first, key);
  }
  if (line == kIniMissing) {
    if (def == nullptr) return 0;
    strCopyMax(out, def, static_cast<std::size_t>(maxChars));
    return static_cast<int>(strLength(out));
  }
  std::size_t n = 0;
  std::size_t at = iniValueAt(ini.text, line, &n);
  if (n > static_cast<std::size_t>(maxChars)) n = static_cast<std::size_t>(maxChars);
  std::memcpy(out, ini.text.data + at, n);
  out[n] = '\0';
  return static_cast<int>(n);
}

std::uint16_t iniGetInt(IniFile& ini, const char* section, const char* key, std::uint16_t def) {
  char defText[8];
  numToDec(defText, def);
  char value[8];
  if (iniGetString(ini, section, key, defText, value, 7) == 0) return def;
  std::uint16_t v = 0;
  numParse(value, &v);
  return v;
}

int iniPutString(IniFile& ini, const char* section, const char* key, const char* value) {
  if (ini.handle < 0) return 5;
  // Names that no line of the file could hold are refused before anything
  // changes: a key with '=' or a line end, a section with ']' or a line end.
  if (key[0] == '\0' || key[std::strcspn(key, "=\r\n")] != '\0' ||
      section[std::strcspn(section, "]\r\n")] != '\0')
    return 5;
  std::size_t first = iniFindSection(ini.text, section);
  if (first == kIniMissing) {
    if (int r = iniAddSection(ini.text, section); r != 0) return r;
    first = iniFindSection(ini.text, section);
    if (first == kIniMissing) return 5;  // a name the header cannot hold
  }
  std::size_t old = iniFindKey(ini.text, first, key);
  if (old == kIniMissing) return iniInsertLine(ini.text, first, key, value);

  // The old line makes room for the new one; when even that is not enough
  // the old line is put back, so a failed put loses nothing.
  const std::size_t lenBefore = ini.text.len;
  const bool modifiedBefore = ini.text.modified;
  std::string saved(reinterpret_cast<const char*>(ini.text.data), lenBefore);
  iniDeleteLine(ini.text, old);
  int r = iniInsertLine(ini.text, first, key, value);
  if (r != 0) {
    std::memcpy(ini.text.data, saved.data(), lenBefore);
    ini.text.len = lenBefore;
    ini.text.modified = modifiedBefore;
  }
  return r;
}

int iniPutInt(IniFile& ini, const char* section, const char* key, std::uint16_t value) {
  char text[8];
  numToDec(text, value);
  return iniPutString(ini, section, key, text);
}

void iniDeleteKey(IniFile& ini, const char* section, const char* key) {
  if (ini.handle < 0) return;
  std::size_t first = iniFindSection(ini.text, section);
  if (first == kIniMissing) return;
  std::size_t line = iniFindKey(ini.text, first, key);
  if (line != kIniMissing) iniDeleteLine(ini.text, line);
}
