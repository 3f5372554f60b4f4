// Private steps of opening a database, exposed for the kernel's own tests:
// the probe scan, the chunk reading and the checks of the tables read.
#pragma once

#include <cstddef>
#include <cstdint>

struct KernelState;
struct KHeapState;
struct ReaderState;

// Probe scan on an open reader handle: the heap need, 0 when refused.
std::uint16_t dbProbeScan(ReaderState& r, int handle, char* name);

// Chunk reading into the kernel heap (after kheapInit and the header
// record): 0, or 3, 4, 5, 9.
int dbReadChunks(KernelState& k, int handle, std::uint32_t fileSize);

// Fills the dictionary table: entry k = heap offset of word k. False when a
// word has no NUL inside the block.
bool dbIndexWords(KHeapState& h, std::uint16_t words, std::uint16_t size, std::uint16_t count,
                  std::uint16_t table);

// Checks the tables read against each other after FZ.
bool dbCheckHeader(const KernelState& k);

// A decode tree: whole nodes, every child a whole node ahead and inside.
bool dbCheckTree(const std::uint8_t* tree, std::uint32_t size);

// The number of strings before the closing empty string of a key=value list
// (NUL-terminated strings, all inside size bytes), or -1 when the list is not
// closed inside size bytes.
long dbCountValues(const std::uint8_t* list, std::uint32_t size);

// Walks the decode tree for a bit stream handed in piece by piece, most
// significant bit first; the tree must have passed dbCheckTree.
struct TreeDecoder {
  const std::uint8_t* tree;
  std::uint32_t node = 0;  // byte offset of the current node
  unsigned bits = 0;       // bits of `cur` not yet used
  unsigned cur = 0;
  // Decodes from in[0..size) into out until *produced reaches count or the
  // input is used up; returns the input bytes taken.
  std::size_t run(const std::uint8_t* in, std::size_t size, std::uint8_t* out,
                  std::uint32_t* produced, std::uint32_t count);
};
