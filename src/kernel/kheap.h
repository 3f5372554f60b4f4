// Kernel heap: one region of at most 65,535 bytes, addressed by 16-bit
// offsets, taken by a bump allocator with mark and release. Offset 0 is
// never a valid allocation and means failure.
//
// The free bytes are end - top, so at most size - 1 bytes can ever be
// allocated. Every allocation starts at an even offset; when top is odd the
// request costs one alignment byte more.
#pragma once

#include <cstdint>
#include <span>

// Offset of the first byte of the region that dbOpen hands to the heap. The
// region's byte i is heap offset kheapRegionBase + i; with 1, a region of 65,535
// bytes ends at offset 65,535 and the first allocation pays one alignment
// byte.
inline constexpr std::uint16_t kheapRegionBase = 1;

// One heap. Invariant: base == 0 (no heap set up) or base <= top <= end.
struct KHeapState {
  std::uint8_t* region = nullptr;  // memory of offset `base`
  std::uint16_t base = 0;          // 0: no heap set up
  std::uint16_t end = 0;           // last byte of the region
  std::uint16_t top = 0;           // next free byte; free bytes are end - top
};

// Sets the heap up over `region`, whose first byte gets offset `base`
// (base >= 1 and base + size - 1 <= 65535, else no heap is set up): end =
// base + size - 1, top = base (size - 1 bytes free). Discards every earlier
// allocation.
void kheapInit(KHeapState& h, std::span<std::uint8_t> region, std::uint16_t base = kheapRegionBase);

// n bytes at an even offset, or 0 when no heap is set up or fewer than n
// bytes (plus the alignment byte when top is odd) are free. n = 0 returns
// the current top rounded up to even.
std::uint16_t kheapAlloc(KHeapState& h, std::uint32_t n);

// Frees everything at or after `mark` when 0 < base <= mark <= top; any
// other mark is ignored.
void kheapRelease(KHeapState& h, std::uint16_t mark);

// Free bytes (end - top).
std::uint32_t kheapAvail(const KHeapState& h);

// Next free byte (the offset the next release-mark would have).
std::uint16_t kheapTop(const KHeapState& h);

// The memory at heap offset `offset`, or nullptr when the offset is 0 or
// outside the region.
std::uint8_t* kheapPtr(const KHeapState& h, std::uint16_t offset);
