#include "kernel/dbwrite_heap.h"

#include <algorithm>

#include "kernel/kheap.h"

namespace {

constexpr std::uint32_t maxHeap = 65535;

// The kernel heap's bump allocator over a region of `size` bytes whose first
// byte has offset kheapRegionBase.
struct SimHeap {
  std::uint32_t top;
  std::uint32_t end;
  explicit SimHeap(std::uint32_t size) : top(kheapRegionBase), end(kheapRegionBase + size - 1) {}
  std::uint32_t avail() const { return end - top; }
  // The offset taken, or 0 when the request does not fit.
  std::uint32_t alloc(std::uint32_t n) {
    std::uint32_t align = top & 1;
    if (avail() < n + align) return 0;
    std::uint32_t at = top + align;
    top = at + n;
    return at;
  }
};

// Offsets as used bytes (top - base): an allocation of n at used u costs
// n plus one alignment byte when the offset is odd.
std::uint32_t take(std::uint32_t used, std::uint32_t n) {
  std::uint32_t align = (kheapRegionBase + used) & 1;
  return used + align + n;
}

}  // namespace

bool dbwHeapFits(const std::vector<std::uint32_t>& tables, std::uint32_t pathRoom,
                 const DbwPageLoad& page, std::uint32_t size) {
  if (size < 2 || size > maxHeap) return false;
  SimHeap heap(size);
  if (!heap.alloc(dbHeaderRecordBytes)) return false;
  for (std::uint32_t n : tables)
    if (!heap.alloc(n)) return false;
  if (!heap.alloc(pathRoom)) return false;
  std::uint32_t mark = heap.alloc(dbPageDescBytes);
  if (!mark) return false;
  // Loading: back to the descriptor, a new descriptor, the page buffer.
  heap.top = mark;
  if (!heap.alloc(dbPageDescBytes)) return false;
  if (!heap.alloc(page.recordBytes)) return false;
  if (page.compressed) {
    std::uint32_t before = heap.top;
    std::uint32_t free = heap.avail();
    std::uint32_t work;
    if (free >= page.storedBytes) {
      work = page.storedBytes + dbwWorkSlack;
    } else {
      if (free < dbwWorkMin) return false;
      work = free - dbwWorkSlack;
    }
    if (!heap.alloc(work)) return false;
    heap.top = before;
  }
  if (page.titleBytes && !heap.alloc(page.titleBytes)) return false;
  if (page.lineCount && !heap.alloc(page.lineCount * 2)) return false;
  return true;
}

std::uint32_t dbwHeapSize(const std::vector<std::uint32_t>& tables, std::uint32_t pathRoom,
                          const std::vector<DbwPageLoad>& pages, std::uint32_t floor) {
  const std::uint64_t size = dbwHeapSizeUnbounded(tables, pathRoom, pages, floor);
  return size > maxHeap ? 0 : static_cast<std::uint32_t>(size);
}

std::uint64_t dbwHeapSizeUnbounded(const std::vector<std::uint32_t>& tables, std::uint32_t pathRoom,
                                   const std::vector<DbwPageLoad>& pages, std::uint32_t floor) {
  // A heap of H bytes offers H - 1; every requirement below is "H at least
  // used + 1" at the allocation's peak.
  std::uint32_t used = take(0, dbHeaderRecordBytes);
  for (std::uint32_t n : tables) used = take(used, n);
  used = take(used, pathRoom);
  std::uint32_t mark = used + ((kheapRegionBase + used) & 1);  // descriptor offset - base
  used = take(used, dbPageDescBytes);
  std::uint64_t low = std::max<std::uint64_t>(floor, used + 1);

  // Heap sizes at which a compressed page's free space falls between its
  // stored size and that plus the decode slack: the decoder then asks for
  // more than there is.
  struct Window {
    std::uint64_t from, to;  // [from, to)
  };
  std::vector<Window> windows;
  for (const DbwPageLoad& p : pages) {
    std::uint64_t u = take(mark, dbPageDescBytes);
    u = take(static_cast<std::uint32_t>(u), p.recordBytes);
    low = std::max<std::uint64_t>(low, u + 1);
    std::uint64_t rest = u;
    if (p.titleBytes) rest = take(static_cast<std::uint32_t>(rest), p.titleBytes);
    if (p.lineCount) rest = take(static_cast<std::uint32_t>(rest), p.lineCount * 2);
    low = std::max<std::uint64_t>(low, rest + 1);
    if (p.compressed) {
      // Free space F = H - 1 - u. Works for F in [128, S) or F >= S + 32 + a.
      std::uint64_t align = (kheapRegionBase + u) & 1;
      std::uint64_t whole = p.storedBytes + dbwWorkSlack + align;  // F for one piece
      if (p.storedBytes > dbwWorkMin) {
        low = std::max<std::uint64_t>(low, dbwWorkMin + 1 + u);
        windows.push_back({p.storedBytes + 1 + u, whole + 1 + u});
      } else {
        low = std::max<std::uint64_t>(low, whole + 1 + u);
      }
    }
  }
  std::sort(windows.begin(), windows.end(),
            [](const Window& a, const Window& b) { return a.from < b.from; });
  std::uint64_t size = low;
  for (const Window& w : windows) {
    if (w.from > size) break;
    if (size < w.to) size = w.to;
  }
  return size;
}
