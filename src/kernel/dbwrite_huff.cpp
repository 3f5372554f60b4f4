/*
 * Turns byte counts into a canonical Huffman code with its decoding tree, and codes records with
 * the result. Code lengths come first, then the codes, then a trie of those codes that is
 * flattened into four-byte nodes of two words each. Encoding uses just the codes and their
 * lengths, so the counts must cover each byte value that occurs in the records coded later.
 */
#include "kernel/dbwrite_huff.h"

#include <algorithm>
#include <queue>

#include "kernel/dbformat.h"

namespace {

// Code lengths of a Huffman code for the counts (0 for absent bytes).
std::array<unsigned, 256> codeLengths(std::array<std::uint64_t, 256> freq) {
  for (;;) {
    struct Node {
      std::uint64_t weight;
      int left, right;  // children, -1 for a leaf
    };
    std::vector<Node> nodes;
    std::vector<int> leafOf(256, -1);
    using Item = std::pair<std::uint64_t, int>;
    // Items compare by weight, then by node index, so equal counts are merged in a fixed order and
    // the same input gives the same code.
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
    for (int b = 0; b < 256; ++b) {
      if (freq[b] == 0) continue;
      leafOf[b] = static_cast<int>(nodes.size());
      nodes.push_back({freq[b], -1, -1});
      queue.emplace(freq[b], leafOf[b]);
    }
    std::array<unsigned, 256> len{};
    // A lone leaf would be the root at depth 0 and take no bits, so it is given a one-bit code.
    if (nodes.size() == 1) {
      for (int b = 0; b < 256; ++b)
        if (leafOf[b] >= 0) len[b] = 1;
      return len;
    }
    if (nodes.empty()) return len;
    while (queue.size() > 1) {
      auto [wa, a] = queue.top();
      queue.pop();
      auto [wb, b] = queue.top();
      queue.pop();
      nodes.push_back({wa + wb, a, b});
      queue.emplace(wa + wb, static_cast<int>(nodes.size()) - 1);
    }
    // Depths, from the root down (children are always created before parents).
    std::vector<unsigned> depth(nodes.size(), 0);
    for (int i = static_cast<int>(nodes.size()) - 1; i >= 0; --i) {
      if (nodes[i].left >= 0) {
        depth[nodes[i].left] = depth[i] + 1;
        depth[nodes[i].right] = depth[i] + 1;
      }
    }
    unsigned longest = 0;
    for (int b = 0; b < 256; ++b) {
      if (leafOf[b] >= 0) {
        len[b] = depth[leafOf[b]];
        longest = std::max(longest, len[b]);
      }
    }
    // Rounding up keeps present bytes at 1 or more, so none loses its code, while 1000 against 1
    // becomes 500 against 1. At worst all counts reach 1, where no depth exceeds 8.
    if (longest <= dbwHuffMaxBits) return len;
    // Too deep: flatten the counts and try again.
    for (auto& f : freq)
      if (f) f = (f + 1) / 2;
  }
}

void putWord(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t w) {
  out[at] = static_cast<std::uint8_t>(w & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>(w >> 8);
}

}  // namespace

DbwHuffman dbwHuffBuild(const std::array<std::uint64_t, 256>& freq) {
  DbwHuffman h;
  std::array<unsigned, 256> len = codeLengths(freq);

  // Canonical codes: by length, then by byte value.
  std::vector<int> order;
  for (int b = 0; b < 256; ++b)
    if (len[b]) order.push_back(b);
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    return len[a] != len[b] ? len[a] < len[b] : a < b;
  });
  std::uint32_t next = 0;
  unsigned prevLen = order.empty() ? 0 : len[order[0]];
  for (int b : order) {
    // Lengths 1, 2, 2 give the codes 0, 10 and 11: after code 0, next is 1, and the shift by one
    // makes it 2.
    next <<= (len[b] - prevLen);
    prevLen = len[b];
    h.code[b] = next;
    h.bits[b] = static_cast<std::uint8_t>(len[b]);
    ++next;
  }

  // The trie of the codes: child[node][bit] is another node (>= 0), a leaf
  // (-1 - byte) or missing (kMissing).
  constexpr int kMissing = 1 << 20;
  std::vector<std::array<int, 2>> child(1, {kMissing, kMissing});
  for (int b : order) {
    int node = 0;
    for (int k = static_cast<int>(len[b]) - 1; k >= 0; --k) {
      int bit = (h.code[b] >> k) & 1;
      if (k == 0) {
        child[node][bit] = -1 - b;
      } else {
        if (child[node][bit] == kMissing) {
          child[node][bit] = static_cast<int>(child.size());
          child.push_back({kMissing, kMissing});
        }
        node = child[node][bit];
      }
    }
  }
  // Lay the nodes out breadth first, so that every child lies ahead of its
  // parent.
  std::vector<int> bfs{0};
  std::vector<int> place(child.size(), -1);
  place[0] = 0;
  for (std::size_t i = 0; i < bfs.size(); ++i) {
    for (int bit = 0; bit < 2; ++bit) {
      int c = child[bfs[i]][bit];
      // kMissing is positive too, so the sign alone does not tell a node from a gap.
      if (c >= 0 && c != kMissing) {
        place[c] = static_cast<int>(bfs.size());
        bfs.push_back(c);
      }
    }
  }
  // With one byte in use the root's second word has no code and repeats that byte; with no counts
  // at all, both root words become leaves for byte 0.
  int fill = order.empty() ? 0 : order[0];  // what unused words decode to
  h.tree.assign(bfs.size() * 4, 0);
  for (std::size_t i = 0; i < bfs.size(); ++i) {
    for (int bit = 0; bit < 2; ++bit) {
      std::size_t at = i * 4 + static_cast<std::size_t>(bit) * 2;
      int c = child[bfs[i]][bit];
      std::uint16_t w;
      if (c == kMissing) {
        w = static_cast<std::uint16_t>(dbfmt::treeLeaf | fill);
      } else if (c < 0) {
        w = static_cast<std::uint16_t>(dbfmt::treeLeaf | (-1 - c));
      } else {
        // The distance counts from this word, not from its node: the root's second word, at 2,
        // reaches node 1, at 4, with the value 2.
        w = static_cast<std::uint16_t>(static_cast<std::size_t>(place[c]) * 4 - at);
      }
      putWord(h.tree, at, w);
    }
  }
  h.nodeCount = static_cast<std::uint16_t>(bfs.size());
  return h;
}

// The length goes out as a low-byte-first word, so a record must not exceed 65,535 bytes. Codes
// follow with their highest bit first, the order in which the trie is walked.
void dbwHuffEncode(const DbwHuffman& huff, std::span<const std::uint8_t> record,
                   std::vector<std::uint8_t>& out) {
  out.push_back(static_cast<std::uint8_t>(record.size() & 0xFF));
  out.push_back(static_cast<std::uint8_t>((record.size() >> 8) & 0xFF));
  std::uint64_t acc = 0;  // pending bits, right-aligned
  unsigned pending = 0;
  for (std::uint8_t b : record) {
    acc = (acc << huff.bits[b]) | huff.code[b];
    pending += huff.bits[b];
    while (pending >= 8) {
      pending -= 8;
      out.push_back(static_cast<std::uint8_t>(acc >> pending));
    }
    // Dropping the bits already written leaves at most seven, so acc cannot grow with the record.
    acc &= (std::uint64_t{1} << pending) - 1;
  }
  // The last byte is filled with zero bits at its low end: pending 01011 becomes 01011000.
  if (pending) out.push_back(static_cast<std::uint8_t>(acc << (8 - pending)));
}
