// Table-driven decoding of compressed page records.
#include "kernel/internal/dbdecode.h"

#include <algorithm>
#include <cstring>

#include "kernel/dbformat.h"
#include "kernel/internal/kstate.h"

void DecodeTable::reset() { tree_ = nullptr; }

bool DecodeTable::use(const std::uint8_t* tree, std::uint32_t size) {
  reset();
  const std::uint32_t nodes = size / 4;
  if (tree == nullptr || nodes == 0 || nodes > maxNodes) return false;
  entries_.resize(static_cast<std::size_t>(nodes) * 16);
  for (std::uint32_t node = 0; node < nodes; ++node) {
    for (unsigned bits = 0; bits < 16; ++bits) {
      DecodeEntry& e = entries_[node * 16 + bits];
      e = DecodeEntry{};
      std::uint32_t at = node * 4;
      for (int bit = 3; bit >= 0; --bit) {
        const std::uint32_t pos = at + (((bits >> bit) & 1u) << 1);
        const std::uint16_t w = kGet16(tree + pos);
        if (w & dbfmt::treeLeaf) {
          e.bytes[e.count++] = static_cast<std::uint8_t>(w);
          at = 0;
        } else {
          at = pos + w;  // a whole node ahead, inside the tree (checked at open)
        }
      }
      e.next = static_cast<std::uint16_t>(at / 4 * 16);
    }
  }
  tree_ = tree;
  return true;
}

std::size_t DecodeTable::run(const std::uint8_t* in, std::size_t size, std::uint8_t* out,
                             std::uint32_t* produced, std::uint32_t count, std::uint32_t* node) {
  const DecodeEntry* table = entries_.data();
  std::uint32_t n = *produced;
  std::uint32_t at = *node;
  std::size_t used = 0;
  // While eight more bytes fit, both entries of an input byte are copied whole.
  while (used < size && count - n >= 8) {
    const unsigned b = in[used++];
    const DecodeEntry& hi = table[at + (b >> 4)];
    std::memcpy(out + n, hi.bytes, 4);
    n += hi.count;
    const DecodeEntry& lo = table[hi.next + (b & 15u)];
    std::memcpy(out + n, lo.bytes, 4);
    n += lo.count;
    at = lo.next;
  }
  while (used < size && n < count) {
    const unsigned b = in[used++];
    for (unsigned nibble : {b >> 4, b & 15u}) {
      const DecodeEntry& e = table[at + nibble];
      const std::uint32_t take = std::min<std::uint32_t>(e.count, count - n);
      std::memcpy(out + n, e.bytes, take);
      n += take;
      at = e.next;
    }
  }
  *produced = n;
  *node = at;
  return used;
}
