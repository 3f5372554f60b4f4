// What the decompiler and --info read from the database open in a Kernel
// beyond the kernel's usual queries (through dbinspect.h): the whole settings block, the topic map, the
// compression flag, and the current page's highlights, value list and full
// lines. The kernel has checked every one of these tables against its chunk
// when it opened the database or loaded the page.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kernel/db.h"

namespace tb {

struct DbTables {
  bool compressed = false;
  std::uint16_t sizeA = 0, sizeB = 0;
  std::uint16_t dictionaryWords = 0;
  std::vector<std::string> settings;            // "key=value" strings in block order
  std::vector<std::pair<int, int>> topics;      // (topic number, page number)
};
DbTables dbrTables(const Kernel& k);

// The current page.
std::vector<LinkRec> dbrHighlights(const Kernel& k);      // style = kind (0..7)
std::vector<std::string> dbrPageValues(const Kernel& k);  // "key=value" strings in order
std::string dbrLine(Kernel& k, int n);                    // line n expanded without the 132 limit
std::vector<std::string> dbrLines(Kernel& k);             // every line, as dbrLine gives it
std::vector<LinkRec> dbrLinks(Kernel& k);                 // every link, as dbGetLink gives it

}  // namespace tb
