#include "dbread.h"

#include "kernel/kheap.h"
#include "kernel/kstate.h"

namespace tb {
namespace {

std::vector<std::string> valueList(std::uint16_t offset, std::uint16_t size, std::uint16_t count) {
  std::vector<std::string> out;
  const std::uint8_t* p = kheapPtr(offset);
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

DbTables dbrTables() {
  DbTables t;
  const KernelState& k = kernel();
  if (!k.open) return t;
  const DbHeader& h = k.header;
  t.compressed = (h.flags & dbfmt::infoCompressed) != 0;
  t.sizeA = h.sizeA;
  t.sizeB = h.sizeB;
  t.dictionaryWords = h.dictCount;
  t.settings = valueList(h.settings, h.settingsSize, h.settingsCount);
  if (const std::uint8_t* m = kheapPtr(h.topicMap))
    for (unsigned i = 0; i < h.topicCount; ++i)
      t.topics.emplace_back(static_cast<std::int16_t>(kGet16(m + 4 * i)), kGet16(m + 4 * i + 2));
  return t;
}

std::vector<LinkRec> dbrHighlights() {
  std::vector<LinkRec> out;
  if (!kHasPage()) return out;
  const PageDesc& p = kernel().page;
  const std::uint8_t* e = kheapPtr(p.highlights);
  if (e == nullptr) return out;
  for (unsigned i = 0; i < p.highlightCount; ++i, e += dbfmt::highlightEntrySize) {
    std::uint16_t w = kGet16(e + 2);
    out.push_back(LinkRec{static_cast<std::int16_t>(w >> 3), e[0], e[1],
                          static_cast<std::int16_t>(w & 7), 0});
  }
  return out;
}

std::vector<std::string> dbrPageValues() {
  if (!kHasPage()) return {};
  const PageDesc& p = kernel().page;
  return valueList(p.values, p.valuesSize, p.valueCount);
}

std::string dbrLine(int n) {
  if (!kHasPage()) return {};
  const PageDesc& p = kernel().page;
  std::uint16_t off = lineOffset(n);
  const std::uint8_t* src = kheapPtr(off);
  const std::uint8_t* text = kheapPtr(p.text);
  if (src == nullptr || text == nullptr || off < p.text) return {};
  std::size_t room = static_cast<std::size_t>(p.text) + p.textSize - off;
  std::string out(65535, '\0');
  expandLineIn(src, room, out.data(), 65535);
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

std::vector<std::string> dbrLines() {
  std::vector<std::string> out;
  if (!kHasPage()) return out;
  for (int n = 0; n < kernel().page.lineCount; ++n) out.push_back(dbrLine(n));
  return out;
}

std::vector<LinkRec> dbrLinks() {
  std::vector<LinkRec> out;
  if (!kHasPage()) return out;
  for (int n = 0; n < kernel().page.linkCount; ++n) {
    LinkRec l{};
    if (dbGetLink(n, &l) == dbOk) out.push_back(l);
  }
  return out;
}

}  // namespace tb
