/*
 * Works on zero-terminated text by scanning for the terminator, with no lengths stored, so a
 * caller must pass terminated, non-null strings; the template and arguments of strFormat are the
 * exception. The padding functions first run strFitEllipsis, and go on to pad only when the text
 * was not cut. numParse hands text after a "0x" prefix to hexParse, which takes its digits from
 * hexDigitValue. strShowable stands apart: it reads a view and builds a new string.
 */
#include "text/str.h"

// With maxChars 5, "ab%1" and "xyz" give "ab": two plain characters leave room 3, and an argument
// of length 3 is not smaller than that.
char* strFormat(char* dest, const char* tmpl, const char* arg1, const char* arg2,
                const char* arg3, std::size_t maxChars) {
  char* out = dest;
  std::size_t room = maxChars;
  const char* t = tmpl ? tmpl : "";
  while (*t != '\0') {
    if (*t != '%') {
      if (room == 0) break;  // nothing fits at all
      *out++ = *t++;
      // Leaving before the decrement keeps room at 1 or more for the next pass, so the test for 0
      // above can fire only when maxChars itself is 0.
      if (room <= 1) break;
      --room;
      continue;
    }
    ++t;                    // the '%'
    if (*t == '\0') break;  // a final '%' inserts nothing
    const char sel = *t++;
    const char* arg = nullptr;
    if (sel == '1') arg = arg1;
    else if (sel == '2') arg = arg2;
    else if (sel == '3') arg = arg3;
    if (arg == nullptr) arg = "";
    const std::size_t len = strLength(arg);
    if (len >= room) {
      // An argument never gets cut: it goes in whole or ends the result.
      // (An empty argument with no room left ends it as well.)
      break;
    }
    for (std::size_t i = 0; i < len; ++i) *out++ = arg[i];
    room -= len;
  }
  *out = '\0';
  return out;
}

std::size_t strLength(const char* s) {
  std::size_t n = 0;
  while (s[n] != '\0') ++n;
  return n;
}

void strCopy(char* dest, const char* src) {
  while ((*dest++ = *src++) != '\0') {
  }
}

void strAppend(char* dest, const char* src) { strCopy(dest + strLength(dest), src); }

void strCopyMax(char* dest, const char* src, std::size_t maxChars) {
  std::size_t i = 0;
  for (; i < maxChars && src[i] != '\0'; ++i) dest[i] = src[i];
  dest[i] = '\0';
}

int strEqual(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (*a != *b) return 1;
    if (*a == '\0') return 0;
  }
}

int strCompareNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const unsigned char ca = static_cast<unsigned char>(strFoldLower(*a));
    const unsigned char cb = static_cast<unsigned char>(strFoldLower(*b));
    // Tested before the difference, so two strings that end together give 0; "ab" against "abc"
    // gives -99.
    if (ca == 0) return 0 - static_cast<int>(cb);
    if (ca != cb) return static_cast<int>(ca) - static_cast<int>(cb);
  }
}

bool strEqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (strFoldLower(a[i]) != strFoldLower(b[i]))
      return false;
  }
  return true;
}

void strUpper(char* s) {
  for (; *s != '\0'; ++s)
    if (*s >= 'a' && *s <= 'z') *s = static_cast<char>(*s - ('a' - 'A'));
}

void strLower(char* s) {
  for (; *s != '\0'; ++s)
    if (*s >= 'A' && *s <= 'Z') *s = static_cast<char>(*s + ('a' - 'A'));
}

// The terminator of set is not compared, so a zero c gives 0.
int strInSet(char c, const char* set) {
  for (; *set != '\0'; ++set)
    if (*set == c) return 1;
  return 0;
}

int strFitEllipsis(char* s, std::size_t width) {
  if (strLength(s) <= width) return 0;
  // "abcdefgh" in width 6 keeps 3 characters and becomes "abc...". The text is longer than width
  // here, so the writes stay inside it.
  const std::size_t first = width >= 3 ? width - 3 : 0;
  for (std::size_t i = first; i < width; ++i) s[i] = '.';
  s[width] = '\0';
  return 1;
}

char* strPadRight(char* s, std::size_t width) {
  if (strFitEllipsis(s, width)) return s;
  std::size_t len = strLength(s);
  while (len < width) s[len++] = ' ';
  s[len] = '\0';
  return s;
}

char* strPadLeft(char* s, std::size_t width) {
  if (strFitEllipsis(s, width)) return s;
  const std::size_t len = strLength(s);
  // Cannot wrap below zero, because strFitEllipsis has dealt with every length above width.
  const std::size_t pad = width - len;
  // Copies from the end, since source and target overlap: for "ab" in width 5 the terminator moves
  // from 2 to 5 first.
  for (std::size_t i = len + 1; i-- > 0;) s[i + pad] = s[i];  // terminator too
  for (std::size_t i = 0; i < pad; ++i) s[i] = ' ';
  return s;
}

char* strCenter(char* s, std::size_t width) {
  if (strFitEllipsis(s, width)) return s;
  const std::size_t len = strLength(s);
  // An odd spare space goes behind: "abc" in width 8 gets 2 in front and 3 behind.
  const std::size_t front = (width - len) / 2;
  for (std::size_t i = len; i-- > 0;) s[i + front] = s[i];
  for (std::size_t i = 0; i < front; ++i) s[i] = ' ';
  for (std::size_t i = front + len; i < width; ++i) s[i] = ' ';
  s[width] = '\0';
  return s;
}

int numToDec(char* dest, std::uint16_t value) {
  int n = 0;
  unsigned v = value;
  bool started = false;
  for (unsigned divisor : {10000u, 1000u, 100u, 10u}) {
    const unsigned digit = v / divisor;
    v %= divisor;
    if (digit != 0 || started) {
      dest[n++] = static_cast<char>('0' + digit);
      started = true;
    }
  }
  // The units digit is written outside the loop, so 0 still gives "0". For 205 the loop skips two
  // leading zeros, writes 2, and keeps the inner 0 because started is set.
  dest[n++] = static_cast<char>('0' + v);
  dest[n] = '\0';
  return n;
}

int numToHex(char* dest, std::uint16_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  const int digits = value < 256 ? 2 : 4;
  // Highest digit first: 0x01a0 is shifted by 12, 8, 4 and 0.
  for (int i = 0; i < digits; ++i) dest[i] = kDigits[(value >> (4 * (digits - 1 - i))) & 0xF];
  dest[digits] = '\0';
  return digits;
}

std::uint8_t hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  return 255;
}

int hexParse(const char* text, std::uint16_t* value) {
  std::uint16_t v = 0;
  int i = 0;
  while (text[i] == ' ') ++i;
  if (hexDigitValue(text[i]) == 255) {
    if (value) *value = 0;
    return 0;
  }
  // The terminator also yields 255 and ends the loop. Wrapping drops the high digits, yet all
  // count as consumed: "12345" gives 0x2345 and returns 5.
  for (std::uint8_t d; (d = hexDigitValue(text[i])) != 255; ++i)
    v = static_cast<std::uint16_t>(v * 16u + d);
  if (value) *value = v;
  return i;
}

int numParse(const char* text, std::uint16_t* value) {
  int spaces = 0;
  while (text[spaces] == ' ') ++spaces;
  const char* p = text + spaces;
  if (*p < '0' || *p > '9') {
    if (value) *value = 0;
    return 0;
  }
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    // hexParse skips spaces of its own, so "0x 1f" gives 31 and consumes 5. A bare "0x" counts as
    // no number, and hexParse has then already set the value to 0.
    const int used = hexParse(p + 2, value);
    return used == 0 ? 0 : spaces + 2 + used;
  }
  std::uint16_t v = 0;
  int digits = 0;
  for (; p[digits] >= '0' && p[digits] <= '9'; ++digits)
    v = static_cast<std::uint16_t>(v * 10u + static_cast<unsigned>(p[digits] - '0'));
  if (value) *value = v;
  return spaces + digits;
}

namespace {

void appendOctal(std::string& out, unsigned char b) {
  out += '\\';
  // The top digit is at most 3, as only two bits remain: 0x9B becomes \233.
  out += static_cast<char>('0' + (b >> 6));
  out += static_cast<char>('0' + ((b >> 3) & 7));
  out += static_cast<char>('0' + (b & 7));
}

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

std::string strShowable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x20 || b == 0x7F || (b >= 0x80 && b <= 0x9F)) {
      appendOctal(out, b);
    } else if (b == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // U+0080..U+009F in UTF-8: a C1 control all the same.
      appendOctal(out, b);
      appendOctal(out, static_cast<unsigned char>(text[++i]));
    } else if (b >= 0xC0) {
      // A lead byte keeps its continuation bytes (which would otherwise be
      // taken for C1 controls).
      out += text[i];
      // The lead byte sets how many continuation bytes may follow, but the loop stops at the first
      // byte that is not one. An Esc after a cut-off sequence is therefore still turned into octal
      // on the next pass.
      int follow = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
      for (; follow > 0 && i + 1 < text.size() && isContinuation(static_cast<unsigned char>(text[i + 1]));
           --follow)
        out += text[++i];
    } else {
      out += text[i];
    }
  }
  return out;
}
