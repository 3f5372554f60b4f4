// Reading what the library index holds out of the manuals' own text: the
// Info directory files, the index nodes of an Info manual, a man page's
// NAME section. Pure functions over text already read; malformed text
// gives fewer entries, never a failure.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

// One entry of an Info manual's index.
struct LibIndexEntry {
  std::string term;  // "--color" (a " <2>" repeat mark taken off)
  std::string node;  // the node it points at ("(other)Node" when outside)
  int line = 0;      // the "(line N)" the index gives; 0 when none
};

// The index entries of every index node (those carrying the index marker)
// of an Info file's text, in order, each (term, node, line) once.
std::vector<LibIndexEntry> libParseInfoIndex(std::string_view text);

// The part files an Info main file's indirect table names, in order
// (empty for a manual in one file).
std::vector<std::string> libParseIndirect(std::string_view text);

// An entry of an Info directory file.
struct LibDirEntry {
  std::string section;      // the heading it stands under
  std::string description;  // whitespace collapsed
};
// The entries of a directory file's menu, by manual file name (lower case,
// "grep" for "(grep)"); the first entry of a manual counts.
std::map<std::string, LibDirEntry> libParseDirFile(std::string_view text);

// What a man page's NAME section says: its names and its description.
struct LibManName {
  std::vector<std::string> names;
  std::string description;
  std::string include;  // a page that is only ".so man1/other.1": that file
};
LibManName libParseManName(std::string_view text);

// Inflates gzip data (more than one member allowed) to at most limit bytes
// (the rest is not inflated); anything that is not gzip data is taken as it
// is. False when gzip data is damaged before limit.
bool libInflate(std::string_view bytes, std::string& out, std::size_t limit);
