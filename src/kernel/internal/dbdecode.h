// Table-driven decoding of compressed page records. For a node of the
// decode tree and four input bits, the table holds the bytes that walking
// those bits from that node produces (most significant bit first, back to
// the root after every leaf) and the node where the walk ends, so that a
// record decodes four bits at a time with exactly the bytes of the
// bit-by-bit walk. Sixteen entries a node keep the table small enough to
// stay in the processor's nearest caches. Private to the kernel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct DecodeEntry {
  std::uint8_t bytes[4];  // the first `count` are the output
  std::uint16_t next;     // where the walk ends: that node's first entry (node * 16)
  std::uint8_t count;
  std::uint8_t unused;
};

class DecodeTable {
 public:
  // Trees larger than this are decoded bit by bit (a Huffman tree over
  // bytes has at most 255 nodes).
  static constexpr std::uint32_t maxNodes = 1024;

  // Forgets the tree (the memory is kept for the next one).
  void reset();
  // Takes a tree that passed dbCheckTree; false when it is too large.
  bool use(const std::uint8_t* tree, std::uint32_t size);
  bool ready() const { return tree_ != nullptr; }

  // Decodes from in[0..size) into out until *produced reaches count or the
  // input is used up; *node (0 the root) carries the walk over calls.
  // Returns the input bytes taken.
  std::size_t run(const std::uint8_t* in, std::size_t size, std::uint8_t* out,
                  std::uint32_t* produced, std::uint32_t count, std::uint32_t* node);

 private:
  const std::uint8_t* tree_ = nullptr;
  std::vector<DecodeEntry> entries_;  // 16 per node
};
