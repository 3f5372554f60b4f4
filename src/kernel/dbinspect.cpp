// Raw tables for tools.
#include "kernel/dbinspect.h"

#include "kernel/db.h"
#include "kernel/dbformat.h"
#include "kernel/internal/dbtext.h"
#include "kernel/internal/kstate.h"
#include "kernel/kheap.h"

namespace {

// A null heap pointer gives an empty span whatever size was asked for, so the callers below can
// take empty() as the sign that the block is absent.
std::span<const std::uint8_t> block(const KHeapState& h, std::uint16_t offset, std::size_t size) {
  const std::uint8_t* p = kheapPtr(h, offset);
  if (p == nullptr) return {};
  return {p, size};
}

}  // namespace

int dbGetTables(const Kernel& kernel, DbRawTables* out) {
  const KernelState& k = kernelState(kernel);
  if (!k.open) return dbNotOpen;
  const DbHeader& h = k.header;
  *out = DbRawTables{};
  out->compressed = (h.flags & dbfmt::infoCompressed) != 0;
  out->sizeA = h.sizeA;
  out->sizeB = h.sizeB;
  out->dictCount = h.dictCount;
  out->settings = block(k.heap, h.settings, h.settingsSize);
  out->settingsCount = h.settingsCount;
  out->topicMap = block(k.heap, h.topicMap, 4u * h.topicCount);
  // The count follows the span. With no block behind it the count is 0, so a tool that loops over
  // topicCount entries of four bytes does not step outside the span.
  out->topicCount = out->topicMap.empty() ? 0 : h.topicCount;
  return dbOk;
}

int dbGetPageTables(const Kernel& kernel, DbPageRawTables* out) {
  const KernelState& k = kernelState(kernel);
  if (!kHasPage(k)) return dbNotOpen;
  const PageDesc& p = k.page;
  *out = DbPageRawTables{};
  out->highlights =
      block(k.heap, p.highlights, std::size_t{p.highlightCount} * dbfmt::highlightEntrySize);
  out->highlightCount = out->highlights.empty() ? 0 : p.highlightCount;
  out->values = block(k.heap, p.values, p.valuesSize);
  out->valueCount = p.valueCount;
  return dbOk;
}

int dbGetCodedLine(Kernel& kernel, int n, std::span<const std::uint8_t>* out) {
  KernelState& k = kernelState(kernel);
  *out = {};
  if (!kHasPage(k)) return dbNotOpen;
  const PageDesc& p = k.page;
  const std::uint16_t off = kLineOffset(k, n);
  const std::uint8_t* src = kheapPtr(k.heap, off);
  // An offset below the text's start would make the span longer than the text itself, so it is
  // refused like a missing line. With the text at 1000, 200 bytes long, a line at 1050 gives a
  // span of 150 bytes.
  if (src == nullptr || kheapPtr(k.heap, p.text) == nullptr || off < p.text) return dbNotFound;
  *out = {src, static_cast<std::size_t>(p.text) + p.textSize - off};
  return dbOk;
}
