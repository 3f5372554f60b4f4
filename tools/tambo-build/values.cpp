/*
 * Formats the fixed-column values of buttons and menu entries and parses them back. Both layouts
 * put a 16-character head before the text, so one reader serves both, given the field widths and
 * the number base. A value read this way can then be turned into text with an ampersand mark, if
 * its hot character fits.
 */
#include "values.h"

#include <cstdio>

#include "text/str.h"

namespace tb {

// The masks keep negative numbers to their width, so the head stays 16 characters: command -4, key
// 13, hot 0x4F, mark 0 and "OK" give "fffc 000d 4f 00 OK".
std::string buttonValue(int command, int key, int hot, int mark, const std::string& label) {
  char head[32];
  std::snprintf(head, sizeof head, "%04x %04x %02x %02x ", command & 0xFFFF, key & 0xFFFF, hot & 0xFF,
                mark & 0xFF);
  return head + label;
}

// Full-width fields touch, with no separator: 65528 followed by key 13 reads "65528   13".
std::string menuValue(int command, int key, int hot, int position, const std::string& text) {
  char head[32];
  std::snprintf(head, sizeof head, "%5u%5u%3u%3u", static_cast<unsigned>(command & 0xFFFF),
                static_cast<unsigned>(key & 0xFFFF), static_cast<unsigned>(hot & 0xFF),
                static_cast<unsigned>(position & 0xFF));
  return head + text;
}

namespace {

// A number in columns [from, from + width): spaces, then digits in the base.
bool field(const std::string& v, std::size_t from, std::size_t width, int base, int& out) {
  // The caller must ensure that `v` reaches from + width. A field of spaces alone fails.
  std::size_t i = from, end = from + width;
  while (i < end && v[i] == ' ') ++i;
  if (i == end) return false;
  long value = 0;
  for (; i < end; ++i) {
    const int d = hexDigitValue(v[i]);
    if (d >= base) return false;
    // Wraps at 16 bits, so decimal 70000 becomes 4464.
    value = (value * base + d) & 0xFFFF;
  }
  out = static_cast<int>(value);
  return true;
}

// Undoes the masking of the writers: 65528 becomes -8.
int signed16(int v) { return v >= 0x8000 ? v - 0x10000 : v; }

// Both layouts start their four numbers at columns 0, 5, 10 and 13; they
// differ in the widths and the base.
bool readFixed(const std::string& value, const std::size_t (&width)[4], int base, FixedFields& out) {
  // This length covers the last field of either layout and lets substr(16) give an empty text at
  // exactly 16. `out` may be partly filled when a later field fails.
  if (value.size() < 16) return false;
  constexpr std::size_t from[4] = {0, 5, 10, 13};
  int* const fields[4] = {&out.command, &out.key, &out.hot, &out.mark};
  for (int i = 0; i < 4; ++i)
    if (!field(value, from[i], width[i], base, *fields[i])) return false;
  out.command = signed16(out.command);
  out.key = signed16(out.key);
  out.text = value.substr(16);
  return true;
}

}  // namespace

bool readButtonValue(const std::string& value, FixedFields& out) {
  return readFixed(value, {4, 4, 2, 2}, 16, out);
}

bool readMenuValue(const std::string& value, FixedFields& out) {
  return readFixed(value, {5, 5, 3, 3}, 10, out);
}

bool hotMarkup(const FixedFields& f, std::string& out) {
  out.clear();
  bool placed = false;
  if (f.hot == 0 && f.mark != 0) return false;
  for (std::size_t i = 0; i < f.text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(f.text[i]);
    if (f.hot != 0 && static_cast<int>(i) == f.mark) {
      int upper = (c >= 'a' && c <= 'z') ? c - 32 : c;
      // A marked '&' is refused because it could not be told from the doubled form. Only a to z
      // are raised to upper case here.
      if (upper != f.hot || c == '&') return false;
      out += '&';
      placed = true;
    }
    out += static_cast<char>(c);
    if (c == '&') out += '&';
  }
  // A mark beyond the end of the text was never placed, so the fields cannot be written this way.
  return f.hot == 0 || placed;
}

}  // namespace tb
