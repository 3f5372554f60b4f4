// The working heap: one region for the viewer's own strings, lists, screen
// save buffers and the configuration file buffer. Each Heap owns its region;
// start-up makes one of heapSizeFor(rows, cols) bytes for the terminal.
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
// reportInternalError through the heap's own Reporter (dos/report.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "dos/report.h"

// The room of the heap's own uses besides screen saves.
inline constexpr std::size_t kHeapSize = 20000;
inline constexpr std::uint16_t kHeapMark = 0x6B6F;
// The largest payload one block can have (a size has 15 bits of words).
inline constexpr std::size_t kHeapBlockMax = 2 * std::size_t{0x7FFF};

// Full-screen saves the heap has room for at the same time: the screen under
// the viewer, kept by start-up for the whole run, and over it a menu bar, a
// pull-down, a submenu, a dialog and an error box.
inline constexpr int kHeapScreenSaves = 6;

// One working heap. A heap made with a size owns a region of that many bytes
// and is set up over it; a default-made one has no region and gives null from
// heapAlloc until heapInit or heapInitDefault. The fields belong to heap.cpp.
struct Heap {
  Heap() = default;
  explicit Heap(std::size_t regionBytes);
  // The region and the blocks in it go along; the heap moved from has none.
  Heap(Heap&& other) noexcept;
  Heap& operator=(Heap&& other) noexcept;

  std::unique_ptr<std::byte[]> region;  // the owned region, or null
  std::size_t regionBytes = 0;
  std::byte* start = nullptr;  // first header (even)
  std::byte* limit = nullptr;  // the walk stops at this address
  Reporter reporter;           // where exhaustion and damage are reported
};

// The most bytes one save of a rows x cols screen can take (the 8-byte save
// header, then the character and the attribute streams, each at worst 2
// bytes per cell when every byte is a lone FFh, plus 3 bytes for its last
// run), or kHeapBlockMax when more: one save is one block.
std::size_t heapScreenSaveBytes(int rows, int cols);
// Region bytes for a heap with kHeapSize for its other uses and room for
// kHeapScreenSaves full-screen saves of a rows x cols screen. A region is
// laid out as a chain of blocks of at most kHeapBlockMax bytes; the saves
// and the other uses are counted as first fit places them there, with the
// other uses made before all saves or after the first one.
std::size_t heapSizeFor(int rows, int cols);

// Makes [start, end) the heap: one free block over the whole region. A region
// too small for one header leaves the heap unusable (heapAlloc gives null).
// The region is the caller's and must outlive the heap's use.
void heapInit(Heap& h, void* start, void* end);
// Sets the heap up over its own region, made anew of regionBytes bytes when
// it has none or a smaller one; every block is free again.
void heapInitDefault(Heap& h, std::size_t regionBytes = kHeapSize);
// Forgets the heap (heapAlloc gives null until the next heapInit).
void heapReset(Heap& h);

// Payload of at least size bytes (rounded up to words), or null with a report
// when no free block is large enough; null without a report when the heap was
// never set up. A size of 0 first runs heapCheck.
void* heapAlloc(Heap& h, std::size_t size);
// Null does nothing; a block with a broken check mark is reported and kept.
void heapFree(Heap& h, void* payload);
// Resizes in place when it can, else moves (copying the new size's worth of
// bytes, as far as the old payload reaches). Null with the old block kept on
// failure (reported) or on a broken check mark (reported).
void* heapRealloc(Heap& h, void* payload, std::size_t size);
// Merges, then the payload size in bytes of the largest free block.
std::size_t heapLargest(Heap& h);
// Walks every block and reports each one whose check mark is not 6B6Fh.
void heapCheck(Heap& h);

// Inspection for tests and diagnostics: the payload size in bytes of the
// block that owns payload (0 for null).
std::size_t heapBlockSize(Heap& h, const void* payload);
