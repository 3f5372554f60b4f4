// Any bytes as a man page formatter's output: split into styled lines (the
// overstrikes, escape sequences and UTF-8 of it, malformed or not), made
// into a database of two man pages that refer to each other, and built by
// the writer. Every line keeps one style a character, every link and
// highlight lies inside its line, and the database always builds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "kernel/dbwrite.h"
#include "man_import.h"
#include "man_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<tb::ManLine> lines = tb::manParseOutput(text);
  for (const tb::ManLine& l : lines)
    if (l.style.size() != l.text.size() || l.text.find('\0') != std::string::npos) std::abort();

  tb::ManPage a, b;
  a.name = "alpha";
  a.section = "1";
  a.lines = lines;
  b.name = "beta";
  b.section = "8";
  b.lines = tb::manParseOutput("NAME\n       beta - see alpha(1)\n");
  tb::ManOptions opt;
  opt.pageLines = 40;
  opt.pageBytes = 2000;
  DbwDatabase db = tb::manBuildDatabase({a, b}, opt);
  for (const DbwPage& p : db.pages) {
    for (const DbwLink& l : p.links)
      if (l.line < 0 || l.line >= static_cast<int>(p.lines.size()) ||
          l.column + l.length > static_cast<int>(p.lines[l.line].size()) ||
          l.target < 0 || l.target >= static_cast<int>(db.pages.size()))
        std::abort();
    for (const DbwHighlight& h : p.highlights)
      if (h.line < 0 || h.line >= static_cast<int>(p.lines.size()) ||
          h.column + h.length > static_cast<int>(p.lines[h.line].size()))
        std::abort();
  }
  std::vector<std::uint8_t> out;
  DbwError err;
  if (dbwBuild(db, out, err) != dbwOk) std::abort();
  return 0;
}
