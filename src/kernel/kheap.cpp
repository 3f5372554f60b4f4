// Kernel heap: bump allocator with mark and release over one region.
#include "kernel/kheap.h"

void kheapInit(KHeapState& h, std::span<std::uint8_t> region, std::uint16_t base) {
  h = KHeapState{};
  const std::uint32_t size = region.size();
  // The heap was cleared above, so a refused region leaves base 0 and kheapAlloc then returns 0.
  if (base == 0 || size < 1 || size > 65535 || base + size - 1 > 65535) return;
  h.region = region.data();
  h.base = base;
  h.end = static_cast<std::uint16_t>(base + size - 1);
  h.top = base;
}

std::uint16_t kheapAlloc(KHeapState& h, std::uint32_t n) {
  if (h.base == 0) return 0;
  const std::uint32_t align = h.top & 1u;
  // With base 1 and 10 bytes, end is 10 and 9 bytes are free: a first request for 8 takes offset 2
  // and moves top to 10, while 9 is refused.
  if (n + align > kheapAvail(h)) return 0;
  const auto result = static_cast<std::uint16_t>(h.top + align);
  h.top = static_cast<std::uint16_t>(result + n);
  return result;
}

void kheapRelease(KHeapState& h, std::uint16_t mark) {
  // A mark above top would claim bytes instead of freeing them.
  if (mark == 0 || h.base == 0 || mark < h.base || mark > h.top) return;
  h.top = mark;
}

std::uint32_t kheapAvail(const KHeapState& h) {
  return static_cast<std::uint32_t>(h.end - h.top);
}

std::uint16_t kheapTop(const KHeapState& h) { return h.top; }

std::uint8_t* kheapPtr(const KHeapState& h, std::uint16_t offset) {
  // The byte at end is reachable here, although no allocation covers it.
  if (offset == 0 || h.base == 0 || offset < h.base || offset > h.end) return nullptr;
  return h.region + (offset - h.base);
}
