// Manual pages as a database: every formatted man page becomes one page, or
// several when it is large (split where its sections begin), its bold and
// underlined text highlights, every "name(section)" that names a page of
// the same database a link to it. An index page (topic -7) lists the page
// names so that the topic look-up finds them; the first page is the home
// page (topic -8).
#pragma once

#include <span>
#include <string>
#include <vector>

#include "kernel/dbwrite.h"
#include "man_text.h"

namespace tb {

struct ManPage {
  std::string name;     // "grep"
  std::string section;  // "1"; may be empty
  std::vector<std::string> aliases;  // more names of the same page, as manKey gives them
  std::vector<ManLine> lines;        // the formatter's output (manParseOutput)
};

struct ManOptions {
  int width = 78;             // the text width the pages were formatted for
  int pageLines = 300;        // a database page holds at most this many lines ...
  std::size_t pageBytes = 16000;  // ... and this many characters of text
};

// "grep(1)", or the bare name when there is no section.
std::string manKey(const std::string& name, const std::string& section);

// Highlight kinds of the styles.
inline constexpr int manBoldKind = 1;
inline constexpr int manUnderlineKind = 2;

// Builds the database of `pages` (at least one). The pages of each man page
// follow one another in the order given; the index page comes last.
// The parts of the database keep no copy of the man pages' lines.
DbwDatabase manBuildDatabase(std::span<const ManPage> pages, const ManOptions& opt);
DbwDatabase manBuildDatabase(const std::vector<ManPage>& pages, const ManOptions& opt);

}  // namespace tb
