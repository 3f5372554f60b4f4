#include "config/initext.h"

#include <cstring>

namespace {

constexpr std::uint8_t kCR = 13;
constexpr std::uint8_t kLF = 10;

std::uint8_t fold(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<std::uint8_t>(c + ('a' - 'A')) : c;
}

// True when the bytes at pos begin with name, letters folded, on one line:
// a match never runs across a line end. Never reads beyond len.
bool matchesAt(const IniText& t, std::size_t pos, const char* name, std::size_t n) {
  if (pos > t.len || t.len - pos < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t c = t.data[pos + i];
    if (c == kCR || c == kLF) return false;
    if (fold(c) != fold(static_cast<std::uint8_t>(name[i]))) return false;
  }
  return true;
}

// A name no line of the file could hold: no header holds ']' or a line end
// in its name, no key line '=' or a line end in its key.
bool badName(const char* name, const char* forbidden) {
  return name[std::strcspn(name, forbidden)] != '\0';
}

bool isComment(const IniText& t, std::size_t pos) {
  if (pos >= t.len) return false;
  if (t.data[pos] == ';') return true;
  return matchesAt(t, pos, "rem", 3);
}

// Byte after the next line feed at or after pos, or len.
std::size_t afterLineEnd(const IniText& t, std::size_t pos) {
  while (pos < t.len && t.data[pos] != kLF) ++pos;
  return pos < t.len ? pos + 1 : t.len;
}

bool isHeaderOf(const IniText& t, std::size_t pos, const char* name) {
  std::size_t n = std::strlen(name);
  if (pos >= t.len || t.data[pos] != '[') return false;
  if (!matchesAt(t, pos + 1, name, n)) return false;
  std::size_t close = pos + 1 + n;
  return close < t.len && t.data[close] == ']';
}

bool isKeyLineOf(const IniText& t, std::size_t pos, const char* key) {
  std::size_t n = std::strlen(key);
  if (n == 0 || !matchesAt(t, pos, key, n)) return false;
  std::size_t p = pos + n;
  while (p < t.len && t.data[p] == ' ') ++p;
  return p < t.len && t.data[p] == '=';
}

std::size_t eolLength(const IniText& t) { return t.lfOnly ? 1 : 2; }

std::uint8_t* putEol(const IniText& t, std::uint8_t* out) {
  if (!t.lfOnly) *out++ = kCR;
  *out++ = kLF;
  return out;
}

}  // namespace

void iniDetectLineEnds(IniText& t) {
  t.lfOnly = false;
  for (std::size_t i = 0; i < t.len; ++i) {
    if (t.data[i] == kLF) {
      t.lfOnly = (i == 0 || t.data[i - 1] != kCR);
      return;
    }
  }
}

std::size_t iniNextLine(const IniText& t, std::size_t pos) {
  pos = afterLineEnd(t, pos);
  while (pos < t.len && isComment(t, pos)) pos = afterLineEnd(t, pos);
  return pos;
}

std::size_t iniFindSection(const IniText& t, const char* name) {
  if (badName(name, "]\r\n")) return kIniMissing;
  std::size_t pos = 0;
  while (pos < t.len) {
    if (isHeaderOf(t, pos, name)) return iniNextLine(t, pos);
    pos = iniNextLine(t, pos);
  }
  return kIniMissing;
}

std::size_t iniFindKey(const IniText& t, std::size_t first, const char* key) {
  if (badName(key, "=\r\n")) return kIniMissing;
  // The first line is tested for a header too: an empty section is directly
  // followed by the next one, whose keys are not this section's.
  for (std::size_t pos = first; pos < t.len && t.data[pos] != '['; pos = iniNextLine(t, pos)) {
    if (isKeyLineOf(t, pos, key)) return pos;
  }
  return kIniMissing;
}

std::size_t iniValueAt(const IniText& t, std::size_t line, std::size_t* valueLen) {
  std::size_t p = line;
  while (p < t.len && t.data[p] != '=') ++p;
  if (p < t.len) ++p;
  while (p < t.len && t.data[p] == ' ') ++p;
  std::size_t end = p;
  while (end < t.len && t.data[end] != kCR && t.data[end] != kLF) ++end;
  *valueLen = end - p;
  return p;
}

int iniAddSection(IniText& t, const char* name) {
  std::size_t n = std::strlen(name);
  std::size_t need = n + 2 + 2 * eolLength(t);
  if (need > t.cap - t.len) return 4;
  std::uint8_t* out = putEol(t, t.data + t.len);
  *out++ = '[';
  std::memcpy(out, name, n);
  out += n;
  *out++ = ']';
  out = putEol(t, out);
  t.len = static_cast<std::size_t>(out - t.data);
  t.modified = true;
  return 0;
}

int iniInsertLine(IniText& t, std::size_t pos, const char* key, const char* value) {
  std::size_t k = std::strlen(key);
  // A value ends at a line end: the rest would stand on lines of its own
  // (a file path, for one, may hold a line feed).
  std::size_t v = std::strcspn(value, "\r\n");
  // A last line without a line end (a header typed without one) must not
  // run on into the new line.
  bool needLead = pos == t.len && t.len > 0 && t.data[t.len - 1] != kLF;
  std::size_t need = k + 1 + v + eolLength(t) + (needLead ? eolLength(t) : 0);
  if (need > t.cap - t.len) return 4;
  std::memmove(t.data + pos + need, t.data + pos, t.len - pos);
  std::uint8_t* out = t.data + pos;
  if (needLead) out = putEol(t, out);
  std::memcpy(out, key, k);
  out += k;
  *out++ = '=';
  std::memcpy(out, value, v);
  out += v;
  putEol(t, out);
  t.len += need;
  t.modified = true;
  return 0;
}

void iniDeleteLine(IniText& t, std::size_t pos) {
  if (pos >= t.len) return;
  std::size_t end = afterLineEnd(t, pos);
  std::memmove(t.data + pos, t.data + end, t.len - end);
  t.len -= end - pos;
  t.modified = true;
}
