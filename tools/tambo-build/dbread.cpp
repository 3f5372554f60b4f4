/*
 * Copies tables of an open database out of the kernel's raw blocks into strings, pairs and records
 * that callers can keep. Page functions work on whichever page the kernel loaded last, so
 * dbLoadPage comes before them. When a query fails, the result is empty or holds defaults, with no
 * error passed on.
 */
#include "dbread.h"

#include <memory>

#include "kernel/dbformat.h"
#include "kernel/dbinspect.h"

namespace tb {
namespace {

// Low byte first: the bytes 34 12 give 0x1234.
std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Splits a block of NUL-ended strings. `count` only tells whether there are any; the list ends at
// an empty string or at the end of the block, so a last string without its NUL is still taken.
std::vector<std::string> valueList(std::span<const std::uint8_t> block, std::uint16_t count) {
  std::vector<std::string> out;
  const std::uint8_t* p = block.data();
  const std::size_t size = block.size();
  if (p == nullptr || count == 0) return out;
  std::size_t i = 0;
  while (i < size && p[i] != 0) {
    std::size_t start = i;
    while (i < size && p[i] != 0) ++i;
    out.emplace_back(reinterpret_cast<const char*>(p + start), i - start);
    ++i;
  }
  return out;
}

}  // namespace

DbTables dbrTables(const Kernel& k) {
  DbTables t;
  DbRawTables raw;
  if (dbGetTables(k, &raw) != dbOk) return t;
  t.compressed = raw.compressed;
  t.sizeA = raw.sizeA;
  t.sizeB = raw.sizeB;
  t.dictionaryWords = raw.dictCount;
  t.settings = valueList(raw.settings, raw.settingsCount);
  // Four bytes an entry: a signed topic code, then an unsigned page number. The bytes F8 FF 03 00
  // map topic -8 to page 3.
  const std::uint8_t* m = raw.topicMap.data();
  for (unsigned i = 0; i < raw.topicCount; ++i)
    t.topics.emplace_back(static_cast<std::int16_t>(get16(m + 4 * i)), get16(m + 4 * i + 2));
  return t;
}

std::vector<LinkRec> dbrHighlights(const Kernel& k) {
  std::vector<LinkRec> out;
  DbPageRawTables raw;
  if (dbGetPageTables(k, &raw) != dbOk) return out;
  const std::uint8_t* e = raw.highlights.data();
  for (unsigned i = 0; i < raw.highlightCount; ++i, e += dbfmt::highlightEntrySize) {
    std::uint16_t w = get16(e + 2);
    out.push_back(LinkRec{static_cast<std::int16_t>(w >> 3), e[0], e[1],
                          static_cast<std::int16_t>(w & 7), 0});
  }
  return out;
}

std::vector<std::string> dbrPageValues(const Kernel& k) {
  DbPageRawTables raw;
  if (dbGetPageTables(k, &raw) != dbOk) return {};
  return valueList(raw.values, raw.valueCount);
}

namespace {

// Room for the longest line the kernel expands.
constexpr std::uint16_t kLineRoom = 65535;

// Line n expanded into room (kLineRoom bytes, not cleared first), as a
// string of its characters up to the first NUL.
std::string expandInto(Kernel& k, int n, char* room) {
  std::span<const std::uint8_t> src;
  if (dbGetCodedLine(k, n, &src) != dbOk) return {};
  expandLineIn(k, src.data(), src.size(), room, kLineRoom);
  return std::string(room);
}

}  // namespace

std::string dbrLine(Kernel& k, int n) {
  const auto room = std::make_unique_for_overwrite<char[]>(kLineRoom);
  return expandInto(k, n, room.get());
}

std::vector<std::string> dbrLines(Kernel& k) {
  std::vector<std::string> out;
  PageInfo info{};
  if (dbGetPageInfo(k, &info) != dbOk) return out;
  // One room for every line of the page, so that a line costs only its own
  // characters.
  const auto room = std::make_unique_for_overwrite<char[]>(kLineRoom);
  out.reserve(info.lineCount);
  for (int n = 0; n < info.lineCount; ++n) out.push_back(expandInto(k, n, room.get()));
  return out;
}

std::vector<LinkRec> dbrLinks(Kernel& k) {
  std::vector<LinkRec> out;
  PageInfo info{};
  if (dbGetPageInfo(k, &info) != dbOk) return out;
  // A link the kernel refuses is left out, so the result can be shorter than linkCount.
  for (int n = 0; n < info.linkCount; ++n) {
    LinkRec l{};
    if (dbGetLink(k, n, &l) == dbOk) out.push_back(l);
  }
  return out;
}

}  // namespace tb
