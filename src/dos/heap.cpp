#include "dos/heap.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "dos/report.h"

namespace {

// Block header: word 0 = size in words | in-use bit, word 1 = check mark.
constexpr std::uint16_t kInUse = 0x8000;
constexpr std::uint16_t kSizeMask = 0x7FFF;
constexpr std::size_t kHeader = 4;

// A chain block of the layout: header and the largest payload.
constexpr std::size_t kChainBlock = kHeader + kHeapBlockMax;

std::uint16_t readWord(const std::byte* p) {
  std::uint16_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

void writeWord(std::byte* p, std::uint16_t w) { std::memcpy(p, &w, sizeof w); }

std::uint16_t sizeWords(const std::byte* h) { return readWord(h) & kSizeMask; }
bool inUse(const std::byte* h) { return (readWord(h) & kInUse) != 0; }
bool markOk(const std::byte* h) { return readWord(h + 2) == kHeapMark; }
std::byte* nextHeader(std::byte* h) { return h + kHeader + 2 * std::size_t{sizeWords(h)}; }

void setHeader(std::byte* h, std::uint16_t words, bool used) {
  writeWord(h, static_cast<std::uint16_t>((words & kSizeMask) | (used ? kInUse : 0)));
  writeWord(h + 2, kHeapMark);
}

void report(const Heap& heap) { reportInternalError(heap.reporter, kHeapErrorText); }

bool ready(const Heap& heap) { return heap.start != nullptr && heap.start < heap.limit; }

// Every free block absorbs the free blocks that directly follow it. A broken
// block (bad mark, or a size that runs past the limit) ends the walk.
void merge(Heap& heap) {
  for (std::byte* h = heap.start; h < heap.limit; h = nextHeader(h)) {
    if (!markOk(h) || nextHeader(h) > heap.limit) return;
    if (inUse(h)) continue;
    for (;;) {
      std::byte* n = nextHeader(h);
      if (n >= heap.limit || !markOk(n) || inUse(n)) break;
      const std::size_t grown = std::size_t{sizeWords(h)} + sizeWords(n) + 2;
      if (grown > kSizeMask || nextHeader(n) > heap.limit) break;
      setHeader(h, static_cast<std::uint16_t>(grown), false);
    }
  }
}

// Mark block h in use for size bytes, splitting off the rest when more than
// 2 words would be left over.
void split(std::byte* h, std::size_t size) {
  const std::size_t w = (size + 1) / 2;
  const std::size_t have = sizeWords(h);
  if (have - w <= 2) {
    setHeader(h, static_cast<std::uint16_t>(have), true);
    return;
  }
  setHeader(h, static_cast<std::uint16_t>(w), true);
  setHeader(nextHeader(h), static_cast<std::uint16_t>(have - w - 2), false);
}

// First free block in address order with at least the words for size.
std::byte* firstFit(Heap& heap, std::size_t size) {
  const std::size_t w = (size + 1) / 2;
  for (std::byte* h = heap.start; h < heap.limit; h = nextHeader(h)) {
    if (!markOk(h) || nextHeader(h) > heap.limit) return nullptr;
    if (!inUse(h) && sizeWords(h) >= w) return h;
  }
  return nullptr;
}

std::byte* headerOf(void* payload) { return static_cast<std::byte*>(payload) - kHeader; }

// A payload pointer is usable when it lies inside the heap and its header
// carries the mark. (Pointers from outside the heap are never touched.)
bool validPayload(Heap& heap, void* payload) {
  auto* p = static_cast<std::byte*>(payload);
  if (!ready(heap) || p < heap.start + kHeader || p > heap.limit) return false;
  if (((p - heap.start) & 1) != 0) return false;
  return markOk(headerOf(payload));
}

}  // namespace

Heap::Heap(std::size_t bytes)
    : region(std::make_unique<std::byte[]>(bytes)), regionBytes(bytes) {
  heapInit(*this, region.get(), region.get() + regionBytes);
}

Heap::Heap(Heap&& other) noexcept { *this = std::move(other); }

Heap& Heap::operator=(Heap&& other) noexcept {
  if (this == &other) return *this;
  region = std::move(other.region);
  regionBytes = std::exchange(other.regionBytes, 0);
  start = std::exchange(other.start, nullptr);
  limit = std::exchange(other.limit, nullptr);
  reporter = other.reporter;
  return *this;
}

std::size_t heapScreenSaveBytes(int rows, int cols) {
  const std::size_t cells = static_cast<std::size_t>(rows < 1 ? 1 : rows) * (cols < 1 ? 1 : cols);
  const std::size_t worst = 8 + 2 * (2 * cells + 3);
  return worst < kHeapBlockMax ? worst : kHeapBlockMax;
}

std::size_t heapSizeFor(int rows, int cols) {
  // A region of kHeapSize bytes gives its other uses kHeapSize - 4 bytes of
  // blocks (4 are the limit); each save is a block of its own header and
  // payload. Both are placed as first fit places them in the chain blocks,
  // in two orders: the other uses first, and the screen under the viewer
  // first (start-up saves it before the file list is built).
  const std::size_t save = kHeader + heapScreenSaveBytes(rows, cols);
  const std::size_t others = kHeapSize - 4;
  std::size_t need = 0;
  for (int savesFirst = 0; savesFirst <= 1; ++savesFirst) {
    std::vector<std::size_t> used;  // bytes of blocks in each chain block
    auto place = [&](std::size_t bytes) {
      for (std::size_t& u : used) {
        if (u + bytes <= kChainBlock) {
          u += bytes;
          return;
        }
      }
      used.push_back(bytes);
    };
    for (int i = 0; i < savesFirst; ++i) place(save);
    place(others);
    for (int i = savesFirst; i < kHeapScreenSaves; ++i) place(save);
    need = std::max(need, (used.size() - 1) * kChainBlock + used.back());
  }
  // The limit's 4 bytes, and 2 for a region that starts on an odd address.
  return need + 4 + 2;
}

void heapInit(Heap& heap, void* start, void* end) {
  auto s = reinterpret_cast<std::uintptr_t>(start);
  auto e = reinterpret_cast<std::uintptr_t>(end);
  s = (s + 1) & ~std::uintptr_t{1};
  e &= ~std::uintptr_t{1};
  heap.start = nullptr;
  heap.limit = nullptr;
  if (e < s + 2 * kHeader) return;  // no room for one header and a limit
  auto* first = static_cast<std::byte*>(start) + (s - reinterpret_cast<std::uintptr_t>(start));
  std::byte* limit = first + (e - s) - kHeader;
  // One free block from the first header up to the limit; large regions are
  // laid out as a chain of maximal blocks, since a size has only 15 bits.
  std::byte* h = first;
  while (limit - h >= static_cast<std::ptrdiff_t>(kHeader)) {
    std::size_t words = static_cast<std::size_t>(limit - h - kHeader) / 2;
    if (words > kSizeMask) words = kSizeMask;
    setHeader(h, static_cast<std::uint16_t>(words), false);
    h = nextHeader(h);
  }
  heap.start = first;
  heap.limit = h;
}

void heapInitDefault(Heap& heap, std::size_t regionBytes) {
  if (!heap.region || heap.regionBytes < regionBytes) {
    heap.region = std::make_unique<std::byte[]>(regionBytes);
    heap.regionBytes = regionBytes;
  }
  heapInit(heap, heap.region.get(), heap.region.get() + heap.regionBytes);
}

void heapReset(Heap& heap) {
  heap.start = nullptr;
  heap.limit = nullptr;
}

void* heapAlloc(Heap& heap, std::size_t size) {
  if (!ready(heap)) return nullptr;
  if (size == 0) heapCheck(heap);
  if (size > kHeapBlockMax) {
    report(heap);
    return nullptr;
  }
  merge(heap);
  std::byte* h = firstFit(heap, size);
  if (h == nullptr) {
    report(heap);
    return nullptr;
  }
  split(h, size);
  heapCheck(heap);
  return h + kHeader;
}

void heapFree(Heap& heap, void* payload) {
  if (payload == nullptr) return;
  if (!validPayload(heap, payload)) {
    report(heap);
    return;
  }
  std::byte* h = headerOf(payload);
  setHeader(h, sizeWords(h), false);
}

void* heapRealloc(Heap& heap, void* payload, std::size_t size) {
  if (payload == nullptr) return heapAlloc(heap, size);
  if (!validPayload(heap, payload) || size > kHeapBlockMax) {
    report(heap);
    return nullptr;
  }
  merge(heap);
  std::byte* h = headerOf(payload);
  const std::size_t oldWords = sizeWords(h);
  const std::size_t w = (size + 1) / 2;
  if (w <= oldWords) {
    setHeader(h, static_cast<std::uint16_t>(oldWords), false);
    split(h, size);
    return payload;
  }
  std::byte* n = nextHeader(h);
  if (n < heap.limit && markOk(n) && !inUse(n) &&
      2 * std::size_t{sizeWords(n)} >= 2 * (w - oldWords)) {
    // The free neighbour is large enough: grow in place.
    setHeader(h, static_cast<std::uint16_t>(oldWords), false);
    merge(heap);
    split(h, size);
    return payload;
  }
  std::byte* fresh = firstFit(heap, size);
  if (fresh == nullptr) {
    report(heap);
    return nullptr;
  }
  split(fresh, size);
  // Copy what the old payload holds; bytes behind it belong to other blocks.
  std::memmove(fresh + kHeader, payload, 2 * oldWords);
  setHeader(h, static_cast<std::uint16_t>(oldWords), false);
  return fresh + kHeader;
}

std::size_t heapLargest(Heap& heap) {
  if (!ready(heap)) return 0;
  merge(heap);
  std::size_t best = 0;
  for (std::byte* h = heap.start; h < heap.limit; h = nextHeader(h)) {
    if (!markOk(h) || nextHeader(h) > heap.limit) break;
    if (!inUse(h) && 2 * std::size_t{sizeWords(h)} > best) best = 2 * std::size_t{sizeWords(h)};
  }
  return best;
}

void heapCheck(Heap& heap) {
  if (!ready(heap)) return;
  // Every block is reported once; after a broken mark the size word cannot
  // be trusted, but the walk still goes on while it stays inside the heap.
  for (std::byte* h = heap.start; h < heap.limit; h = nextHeader(h)) {
    if (!markOk(h)) {
      report(heap);
    } else if (nextHeader(h) > heap.limit) {
      report(heap);  // a size that runs past the end of the heap
    }
    if (nextHeader(h) > heap.limit) break;
  }
}

std::size_t heapBlockSize(Heap& heap, const void* payload) {
  if (payload == nullptr || !validPayload(heap, const_cast<void*>(payload))) return 0;
  return 2 * std::size_t{sizeWords(static_cast<const std::byte*>(payload) - kHeader)};
}
