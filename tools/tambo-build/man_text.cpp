/*
 * Turns formatter output in UTF-8 into code page 437 lines with one style byte per text byte. A
 * single pass strips escape sequences, folds overstrikes and sends each remaining character
 * through the same conversion that plain strings use. SGR state carries over line breaks, while an
 * overstrike styles one character. A last pass trims trailing spaces.
 */
#include "man_text.h"

#include "cp437.h"

namespace tb {

void manAppendCp437(std::string& out, char32_t c) {
  if (const char* standIn = cp437StandIn(c)) {
    out += standIn;
    return;
  }
  // Zero and the decoder's value for malformed bytes, 0xFFFFFFFF, skip the lookup and become '?'.
  int b = (c == 0 || c == 0xFFFFFFFF) ? -1 : unicodeToCp437(c);
  out += b > 0 ? static_cast<char>(b) : '?';
}

std::string manToCp437(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    Utf8Char c = utf8Decode(utf8, i);
    i += c.size;
    manAppendCp437(out, c.value);
  }
  return out;
}

std::vector<ManLine> manParseOutput(std::string_view s) {
  std::vector<ManLine> lines(1);
  std::uint8_t sgr = manPlain;  // the style SGR escapes have set
  std::size_t i = 0;
  auto put = [&](char32_t c, std::uint8_t style) {
    ManLine& l = lines.back();
    if (c == '\t') {
      // At least one space is added: from length 3 a tab fills to 8, from 8 to 16.
      do {
        l.text += ' ';
        l.style.push_back(manPlain);
      } while (l.text.size() % 8 != 0);
      return;
    }
    if (c < 0x20 || c == 0x7F) l.text += '?';
    else manAppendCp437(l.text, c);
    l.style.resize(l.text.size(), style);
  };
  while (i < s.size()) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b == '\n') {
      lines.emplace_back();
      ++i;
      continue;
    }
    if (b == '\r' || b == '\b') {  // a stray carriage return or backspace
      ++i;
      continue;
    }
    if (b == 0x1B) {
      ++i;
      if (i < s.size() && s[i] == '[') {
        std::size_t j = i + 1;
        while (j < s.size() && static_cast<unsigned char>(s[j]) >= 0x20 &&
               static_cast<unsigned char>(s[j]) < 0x40)
          ++j;
        if (j < s.size() && s[j] == 'm') {
          std::string_view params = s.substr(i + 1, j - i - 1);
          if (params.empty()) sgr = manPlain;
          std::size_t at = 0;
          // The <= lets a trailing ';' give an empty last parameter, which resets: "1;" ends
          // plain.
          while (at <= params.size() && !params.empty()) {
            std::size_t end = params.find(';', at);
            if (end == std::string_view::npos) end = params.size();
            std::string_view p = params.substr(at, end - at);
            if (p.empty() || p == "0") sgr = manPlain;
            else if (p == "1") sgr |= manBold;
            else if (p == "3" || p == "4") sgr |= manUnderline;
            else if (p == "22") sgr &= ~manBold;
            else if (p == "23" || p == "24") sgr &= ~manUnderline;
            at = end + 1;
          }
        }
        i = j < s.size() ? j + 1 : j;
      } else if (i < s.size() && s[i] == ']') {
        // An operating system command (hyperlinks): up to BEL or ESC '\'.
        std::size_t j = i + 1;
        while (j < s.size() && s[j] != '\a' && !(s[j] == 0x1B && j + 1 < s.size() && s[j + 1] == '\\'))
          ++j;
        // BEL is one byte, ESC '\' two; an unterminated command swallows the rest of the input.
        i = j >= s.size() ? j : (s[j] == '\a' ? j + 1 : j + 2);
      } else if (i < s.size()) {
        ++i;  // a two-byte escape
      }
      continue;
    }
    Utf8Char c = utf8Decode(s, i);
    i += c.size;
    char32_t shown = c.value;
    std::uint8_t style = sgr;
    // Overstrikes: the same character again is bold, '_' under it underlined.
    while (i < s.size() && s[i] == '\b' && i + 1 < s.size() && s[i + 1] != '\n') {
      Utf8Char d = utf8Decode(s, i + 1);
      i += 1 + d.size;
      // In "_\bc\bc" the first round underlines and shows c, the second adds bold.
      if (shown == '_' && d.value != '_') {
        style |= manUnderline;
      } else if (d.value == '_' && shown != '_') {
        style |= manUnderline;
        continue;  // keep the character, the underscore went under it
      } else if (d.value == shown) {
        style |= manBold;
      }
      // When two other characters collide, the later one is shown with the style gathered so far.
      shown = d.value;
    }
    put(shown, style);
  }
  // A final newline has opened one empty line too many; empty input still returns one line.
  if (lines.size() > 1 && lines.back().text.empty()) lines.pop_back();
  for (ManLine& l : lines) {
    std::size_t end = l.text.find_last_not_of(' ');
    end = end == std::string::npos ? 0 : end + 1;
    l.text.resize(end);
    l.style.resize(end);
  }
  return lines;
}

}  // namespace tb
