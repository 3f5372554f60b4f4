// Splitting paths and keeping directory lists.
#include <cstring>
#include <string>

#include "dos/dos.h"

namespace {

// Splits paths at the last slash or backslash and keeps directory lists in character buffers that
// the caller owns. The splitting functions share one scan for where the name starts. Adding to a
// list first resolves the directory, then walks the existing entries for a duplicate, and appends
// only if the result fits.
bool isSeparator(char c) { return c == '/' || c == '\\'; }

// Index just behind the last separator (0 when there is none).
std::size_t nameStart(const char* path) {
  std::size_t start = 0;
  for (std::size_t i = 0; path[i] != '\0'; ++i)
    if (isSeparator(path[i])) start = i + 1;
  return start;
}

bool isListSeparator(char c) { return c == ';' || c == ':'; }

}  // namespace

void pathDir(char* dest, const char* path) {
  // The separator stays with the directory: "/a/b.txt" gives n = 3 and "/a/".
  const std::size_t n = nameStart(path);
  std::memmove(dest, path, n);
  dest[n] = '\0';
}

// dest needs maxChars + 1 bytes, as the terminator is not counted.
void pathFileName(char* dest, const char* path, std::size_t maxChars) {
  const char* name = path + nameStart(path);
  std::size_t n = 0;
  for (; n < maxChars && name[n] != '\0'; ++n) dest[n] = name[n];
  dest[n] = '\0';
}

// Stops at the first dot, so "a.tar.gz" gives "a".
void pathBaseName(char* dest, const char* path, std::size_t maxChars) {
  const char* name = path + nameStart(path);
  std::size_t n = 0;
  for (; n < maxChars && name[n] != '\0' && name[n] != '.'; ++n) dest[n] = name[n];
  dest[n] = '\0';
}

// Returns the characters consumed, separator included; an overlong entry is cut in dest but
// skipped whole.
int pathListNext(char* dest, const char* list, std::size_t maxChars) {
  std::size_t i = 0;
  std::size_t n = 0;
  for (; list[i] != '\0' && !isListSeparator(list[i]); ++i)
    if (n < maxChars) dest[n++] = list[i];
  dest[n] = '\0';
  if (list[i] != '\0') ++i;  // one separator
  return static_cast<int>(i);
}

int pathListHas(const char* list, const char* dir) {
  char entry[kDosPathMax];
  for (const char* p = list; *p != '\0';) {
    // Advances at least one character, even past an empty entry, so the loop ends.
    p += pathListNext(entry, p, sizeof entry - 1);
    if (std::strcmp(entry, dir) == 0) return 1;
  }
  return 0;
}

void pathListAdd(char* list, const char* dir, std::size_t room) {
  char d[kDosPathMax];
  const std::size_t given = std::strlen(dir);
  const bool driveOnly = given == 2 && dir[1] == ':' &&
                         ((dir[0] >= 'A' && dir[0] <= 'Z') || (dir[0] >= 'a' && dir[0] <= 'z'));
  // An empty name or a bare drive such as "C:" is replaced by a current directory.
  if (given == 0 || driveOnly) {
    if (dosCurDir(d, driveOnly ? dir[0] : 0, sizeof d) != 0) return;
  } else {
    if (given >= sizeof d) return;
    std::memcpy(d, dir, given + 1);
  }
  if (pathListHas(list, d)) return;
  const std::size_t listLen = std::strlen(list);
  const std::size_t dirLen = std::strlen(d);
  // Adding "/b" to "/a" takes 2 + 1 + 2 + 1 = 6 bytes; with less room the list stays unchanged.
  const bool needSep = listLen > 0 && list[listLen - 1] != ';';
  // The list buffer holds room bytes, terminator included.
  if (listLen + (needSep ? 1 : 0) + dirLen + 1 > room) return;
  char* end = list + listLen;
  if (needSep) *end++ = ';';
  std::memcpy(end, d, dirLen + 1);
}

std::string pathFull(const std::string& name) {
  char cwd[kDosPathMax];
  if (name.empty() || name[0] == '/' || dosCurDir(cwd) != 0) return name;
  // No separator is inserted, so the join relies on dosCurDir ending its result with one.
  return std::string(cwd) + (name.rfind("./", 0) == 0 ? name.substr(2) : name);
}
