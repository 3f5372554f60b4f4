// Manual pages as a database: every formatted man page becomes one page, or
// several when it is large (split where its sections begin), its bold and
// underlined text highlights, every "name(section)" that names a page of
// the same database a link to it. An index page (topic -7) lists the page
// names so that the topic look-up finds them; the first page is the home
// page (topic -8).
#pragma once

#include <cstddef>
#include <cstdint>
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
DbwDatabase manBuildDatabase(const std::vector<ManPage>& pages, const ManOptions& opt);

// One database of a set of man pages too many for one: the model, its
// file's bytes and how many of the man pages it holds.
struct ManVolume {
  DbwDatabase db;
  std::vector<std::uint8_t> bytes;
  std::size_t manPages = 0;
};

// Builds the man pages, in order, into as few databases as they fit: at
// most perDatabase man pages each (0: no limit), halved again while the
// writer finds them too large for one. With more than one database each
// is named after its first and last page. false with a reason when even
// one man page alone does not make a database.
bool manBuildVolumes(const std::vector<ManPage>& pages, const ManOptions& opt, bool compress,
                     std::size_t perDatabase, std::vector<ManVolume>& out, std::string& error);

// The file of database `volume` (from 0) of OUT: OUT itself, then OUT-2,
// OUT-3, ... before its extension ("man.tmb", "man-2.tmb").
std::string manVolumeFile(const std::string& output, std::size_t volume);

// The command line of --from-man (argv as main() gets it). Returns the exit
// status.
int manMain(int argc, char** argv);

}  // namespace tb
