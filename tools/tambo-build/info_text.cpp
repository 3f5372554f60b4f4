#include "info_text.h"

#include "cp437.h"

namespace tb {
namespace {

// Stand-ins for characters code page 437 cannot show.
struct StandIn {
  char32_t c;
  const char* text;
};
constexpr StandIn kStandIns[] = {
    {0x00A0, " "},   {0x00AD, "-"},   {0x00A9, "(C)"}, {0x00AE, "(R)"}, {0x00D7, "x"},
    {0x2010, "-"},   {0x2011, "-"},   {0x2012, "-"},   {0x2013, "-"},   {0x2014, "-"},
    {0x2015, "-"},   {0x2212, "-"},   {0x2018, "'"},   {0x2019, "'"},   {0x201A, "'"},
    {0x201B, "'"},   {0x2032, "'"},   {0x201C, "\""},  {0x201D, "\""},  {0x201E, "\""},
    {0x201F, "\""},  {0x2033, "\""},  {0x2039, "<"},   {0x203A, ">"},   {0x2026, "..."},
    {0x2122, "TM"},  {0x2190, "<-"},  {0x2192, "->"},  {0x21D0, "<="},  {0x21D2, "=>"},
    {0x2194, "<->"}, {0x21D4, "<=>"}, {0x2023, "\x07"}, {0x2043, "\x07"}, {0x25E6, "\x07"},
    {0x2219, "\x07"}, {0x22C5, "\xFA"}, {0x2260, "!="}, {0x2009, " "},  {0x200B, ""},
    {0x202F, " "},   {0xFEFF, ""},
};

void appendChar(std::string& out, char32_t c) {
  if (c < 0x20 || c == 0x7F) {
    // Tabs are expanded by the caller; the quoting byte of node names and
    // form feeds vanish, other control bytes show as a space.
    if (c != 0x7F && c != 0x0C) out.push_back(' ');
    return;
  }
  if (c < 0x7F) {
    out.push_back(static_cast<char>(c));
    return;
  }
  for (const StandIn& s : kStandIns)
    if (s.c == c) {
      out += s.text;
      return;
    }
  const int b = unicodeToCp437(c);
  out.push_back(b > 0 ? static_cast<char>(b) : '?');
}

}  // namespace

std::string infoLineToCp437(std::string_view line, bool latin1, std::vector<int>* columnOf) {
  std::string out;
  out.reserve(line.size());
  if (columnOf) columnOf->assign(line.size() + 1, 0);
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t start = at;
    char32_t c;
    if (latin1) {
      c = static_cast<unsigned char>(line[at++]);
    } else {
      const Utf8Char u = utf8Decode(line, at);
      c = u.value == 0xFFFFFFFF ? U'?' : u.value;
      at += u.size;
    }
    // All bytes of a multi-byte character get the column where its output starts, so an offset
    // inside it still maps.
    if (columnOf)
      for (std::size_t i = start; i < at; ++i) (*columnOf)[i] = static_cast<int>(out.size());
    // A tab at column 3 adds 5 spaces, one at column 8 adds 8.
    if (c == '\t') out.append(8 - out.size() % 8, ' ');
    else appendChar(out, c);
  }
  if (columnOf) (*columnOf)[line.size()] = static_cast<int>(out.size());
  return out;
}

}  // namespace tb
