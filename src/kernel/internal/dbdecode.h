// Table-driven decoding of compressed page records. The table is indexed by
// the next `lookBits` bits of the stream at the root of the decode tree; an
// entry holds the bytes of the whole codes that those bits begin with (most
// significant bit first, back to the root after every leaf) and how many
// bits they take, so that one look-up yields several bytes. A code longer
// than the look-up, and the last bits of a piece, are walked bit by bit
// through the tree, so that the output is exactly the bytes of the bit-by-bit
// walk. Private to the kernel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct DecodeEntry {
  std::uint8_t bytes[6];  // the first `count` are the output
  std::uint8_t count;     // 0: the first code is longer than the look-up
  std::uint8_t bits;      // stream bits the `count` codes take
};

class DecodeTable {
 public:
  // Bits of one look-up: 4,096 entries of 8 bytes stay in the processor's
  // nearest cache.
  static constexpr unsigned lookBits = 12;
  static constexpr unsigned maxBytes = 6;  // bytes of one entry

  // Forgets the tree (the memory is kept for the next one).
  void reset();
  // Takes a tree that passed dbCheckTree; false when it has no node.
  bool use(const std::uint8_t* tree, std::uint32_t size);
  bool ready() const { return tree_ != nullptr; }

  // Decodes from in[0..size) into out until *produced reaches count or the
  // input is used up; *node (0 the root: the byte offset of a tree node)
  // carries a walk that a piece ends inside over to the next call.
  // Returns the input bytes taken (a byte whose bits were only partly needed
  // counts as taken). Only out[*produced..count) changes; when the input
  // ends first, no more than the first 8 of those bytes become zero.
  std::size_t run(const std::uint8_t* in, std::size_t size, std::uint8_t* out,
                  std::uint32_t* produced, std::uint32_t count, std::uint32_t* node) const;

 private:
  const std::uint8_t* tree_ = nullptr;
  std::vector<DecodeEntry> entries_;  // 1 << lookBits
};
