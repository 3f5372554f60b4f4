// Table-driven decoding of compressed page records.
#include "kernel/internal/dbdecode.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "kernel/dbformat.h"
#include "kernel/internal/kstate.h"

namespace {

// One step of the tree walk from the node at byte offset `at` with `bit`:
// true and the byte in *leaf at a leaf (the walk is back at the root), else
// false and *at the child node (checked at open: a whole node ahead, inside).
inline bool treeStep(const std::uint8_t* tree, std::uint32_t* at, unsigned bit, std::uint8_t* leaf) {
  const std::uint32_t pos = *at + (bit << 1);
  const std::uint16_t w = kGet16(tree + pos);
  if (w & dbfmt::treeLeaf) {
    *leaf = static_cast<std::uint8_t>(w);
    *at = 0;
    return true;
  }
  *at = pos + w;
  return false;
}

// Up to 64 stream bits from bit `pos` of in[0..size), most significant
// first, zeros past the end; *valid tells how many are real, *whole
// whether eight bytes were there.
inline std::uint64_t peekBits(const std::uint8_t* in, std::size_t size, std::uint64_t pos,
                              unsigned* valid, bool* whole) {
  const std::size_t byte = static_cast<std::size_t>(pos >> 3);
  const unsigned skip = static_cast<unsigned>(pos & 7);
  std::uint64_t w = 0;
  if (size - byte >= 8) {
    std::memcpy(&w, in + byte, 8);
    if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
    *valid = 64 - skip;
    *whole = true;
  } else {
    const std::size_t left = size - byte;
    for (std::size_t i = 0; i < 8; ++i) w = (w << 8) | (i < left ? in[byte + i] : 0u);
    *valid = static_cast<unsigned>(left * 8) - skip;
    *whole = false;
  }
  return w << skip;
}

}  // namespace

void DecodeTable::reset() { tree_ = nullptr; }

bool DecodeTable::use(const std::uint8_t* tree, std::uint32_t size) {
  reset();
  if (tree == nullptr || size / 4 == 0) return false;
  entries_.resize(std::size_t{1} << lookBits);
  for (std::uint32_t index = 0; index < entries_.size(); ++index) {
    DecodeEntry& e = entries_[index];
    e = DecodeEntry{};
    std::uint32_t at = 0;
    for (unsigned bit = 0; bit < lookBits && e.count < maxBytes; ++bit) {
      std::uint8_t leaf = 0;
      if (treeStep(tree, &at, (index >> (lookBits - 1 - bit)) & 1u, &leaf)) {
        e.bytes[e.count++] = leaf;
        e.bits = static_cast<std::uint8_t>(bit + 1);
      }
    }
  }
  tree_ = tree;
  return true;
}

std::size_t DecodeTable::run(const std::uint8_t* in, std::size_t size, std::uint8_t* out,
                             std::uint32_t* produced, std::uint32_t count,
                             std::uint32_t* node) const {
  const DecodeEntry* table = entries_.data();
  const std::uint8_t* tree = tree_;
  std::uint32_t n = *produced;
  std::uint32_t at = *node;
  const std::uint64_t end = static_cast<std::uint64_t>(size) * 8;
  std::uint64_t pos = 0;  // stream bit
  std::uint32_t written = n;  // out[n..written) holds bytes of whole-entry copies
  // One bit through the tree: a walk begun in an earlier piece, a code
  // longer than the look-up, or the last bits of the piece.
  auto stepBit = [&] {
    const unsigned bit = (in[pos >> 3] >> (7 - (pos & 7))) & 1u;
    ++pos;
    std::uint8_t leaf = 0;
    if (treeStep(tree, &at, bit, &leaf)) out[n++] = leaf;
  };
  while (n < count && pos < end) {
    if (at != 0) {
      stepBit();
      continue;
    }
    // With eight input bytes and 32 bytes of room ahead, four look-ups a
    // load (at most 48 of its 57 or more bits) and nothing to check but a
    // code longer than the look-up.
    bool longCode = false;
    while (size - (pos >> 3) >= 8 && count - n >= 32) {
      std::uint64_t w;
      std::memcpy(&w, in + (pos >> 3), 8);
      if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
      w <<= pos & 7;
      unsigned used = 0;
      for (int step = 0; step < 4; ++step) {
        const DecodeEntry& e = table[w >> (64 - lookBits)];
        if (e.count == 0) {
          longCode = true;
          break;
        }
        std::memcpy(out + n, &e, 8);  // the bytes past the entry's are written over next
        n += e.count;
        w <<= e.bits;
        used += e.bits;
      }
      written = std::max(written, n + 8);
      pos += used;
      if (longCode) break;
    }
    if (longCode) {
      do stepBit();
      while (at != 0 && pos < end);
      continue;
    }
    if (n == count || pos >= end) break;
    unsigned valid = 0;
    bool whole = false;  // eight bytes were there: reload when fewer than lookBits are left
    const std::uint64_t w = peekBits(in, size, pos, &valid, &whole);
    unsigned used = 0;
    bool slow = false;
    while (!whole || valid - used >= lookBits) {
      const DecodeEntry& e = table[(w << used) >> (64 - lookBits)];
      if (e.count == 0 || e.bits > valid - used) {
        slow = true;
        break;
      }
      if (count - n >= 8) {
        std::memcpy(out + n, &e, 8);  // the bytes past the entry's are written over next
        written = std::max(written, n + 8);
        n += e.count;
      } else {
        const std::uint32_t take = std::min<std::uint32_t>(e.count, count - n);
        std::memcpy(out + n, e.bytes, take);
        n += take;
      }
      used += e.bits;
      if (n == count) break;
    }
    pos += used;
    if (n == count) break;
    // A code longer than the look-up, or the last bits of the piece: one
    // code bit by bit.
    if (slow && pos < end) {
      do stepBit();
      while (at != 0 && pos < end);
    }
  }
  // When the input ends first, the bytes past the last entry's go back to zero.
  if (written > n) std::memset(out + n, 0, written - n);
  *produced = n;
  *node = at;
  return static_cast<std::size_t>((pos + 7) / 8);
}
