// The working heap: one region (20,000 bytes at start-up) for the viewer's own
// strings, lists, screen save buffers and the configuration file buffer.
//
// Layout. Every block is a header of two 16-bit words followed by its payload:
// word 0 bits 0..14 the payload size in 2-byte words, bit 15 set while the
// block is in use; word 1 the check mark 6B6Fh. Callers get the payload start
// (header + 4); the next header follows the payload. The region is used from
// its start rounded up to even to its end rounded down to even, minus 4.
// Invariant: payloads start at even addresses only (2-byte alignment); store
// types that need more alignment through memcpy.
//
// Allocation is first fit in address order. Free neighbours are merged at the
// start of heapAlloc, heapRealloc and heapLargest (not in heapFree).
// Exhaustion and damage are reported with kHeapErrorText through
// reportInternalError (dos/report.h).
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kHeapSize = 20000;
inline constexpr std::uint16_t kHeapMark = 0x6B6F;

// Makes [start, end) the heap: one free block over the whole region. A region
// too small for one header leaves the heap unusable (heapAlloc gives null).
void heapInit(void* start, void* end);
// Sets the heap up over the program's own region of kHeapSize bytes.
void heapInitDefault();
// Forgets the heap (heapAlloc gives null until the next heapInit).
void heapReset();

// Payload of at least size bytes (rounded up to words), or null with a report
// when no free block is large enough; null without a report when the heap was
// never set up. A size of 0 first runs heapCheck.
void* heapAlloc(std::size_t size);
// Null does nothing; a block with a broken check mark is reported and kept.
void heapFree(void* payload);
// Resizes in place when it can, else moves (copying the new size's worth of
// bytes, as far as the old payload reaches). Null with the old block kept on
// failure (reported) or on a broken check mark (reported).
void* heapRealloc(void* payload, std::size_t size);
// Merges, then the payload size in bytes of the largest free block.
std::size_t heapLargest();
// Walks every block and reports each one whose check mark is not 6B6Fh.
void heapCheck();

// Inspection for tests and diagnostics: the payload size in bytes of the
// block that owns payload (0 for null).
std::size_t heapBlockSize(const void* payload);
