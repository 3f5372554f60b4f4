// Compression of the database writer: one Huffman code over the bytes of
// all page records, its decode tree in the layout of the tree chunk, and the
// coding of one record as its decoded length followed by the bit stream.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// Longest code the writer gives a byte; counts are flattened until the code
// fits, so that a coder can keep a code in one 32-bit word.
inline constexpr unsigned dbwHuffMaxBits = 24;

struct DbwHuffman {
  std::array<std::uint32_t, 256> code{};  // right-aligned code bits
  std::array<std::uint8_t, 256> bits{};   // code length, 0 for bytes not coded
  // The decode tree: nodes of two little-endian words (bit 0, then bit 1),
  // the root first; a leaf word is 0x8000 | byte, any other word the forward
  // distance in bytes from that word to its child node.
  std::vector<std::uint8_t> tree;
  std::uint16_t nodeCount = 0;
};

// Builds the code for the byte counts `freq`. Every byte with a count above
// zero gets a code; with fewer than two such bytes the tree is still one
// whole node (unused words are leaves of byte 0 or of the one byte).
DbwHuffman dbwHuffBuild(const std::array<std::uint64_t, 256>& freq);

// Appends the stored form of `record`: its length as a word, then the codes
// of its bytes, most significant bit first, the last byte filled with zero
// bits. Every byte of `record` must have a code.
void dbwHuffEncode(const DbwHuffman& huff, std::span<const std::uint8_t> record,
                   std::vector<std::uint8_t>& out);
