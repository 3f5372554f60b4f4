#include "dbread.h"

#include "kernel/dbformat.h"
#include "kernel/dbinspect.h"

namespace tb {
namespace {

std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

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

std::string dbrLine(Kernel& k, int n) {
  std::span<const std::uint8_t> src;
  if (dbGetCodedLine(k, n, &src) != dbOk) return {};
  std::string out(65535, '\0');
  expandLineIn(k, src.data(), src.size(), out.data(), 65535);
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

std::vector<std::string> dbrLines(Kernel& k) {
  std::vector<std::string> out;
  PageInfo info{};
  if (dbGetPageInfo(k, &info) != dbOk) return out;
  for (int n = 0; n < info.lineCount; ++n) out.push_back(dbrLine(k, n));
  return out;
}

std::vector<LinkRec> dbrLinks(Kernel& k) {
  std::vector<LinkRec> out;
  PageInfo info{};
  if (dbGetPageInfo(k, &info) != dbOk) return out;
  for (int n = 0; n < info.linkCount; ++n) {
    LinkRec l{};
    if (dbGetLink(k, n, &l) == dbOk) out.push_back(l);
  }
  return out;
}

}  // namespace tb
