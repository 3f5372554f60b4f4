// What the decompiler and --info read from an open database beyond the
// kernel's public queries: the whole settings block, the topic map, the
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
DbTables dbrTables();

// The current page.
std::vector<LinkRec> dbrHighlights();          // style = kind (0..7)
std::vector<std::string> dbrPageValues();      // "key=value" strings in order
std::string dbrLine(int n);                    // line n expanded without the 132 limit
std::vector<std::string> dbrLines();           // every line, as dbrLine gives it
std::vector<LinkRec> dbrLinks();               // every link, as dbGetLink gives it

}  // namespace tb
