// Dictionary tuning of the database writer: the cheapest coding of a line
// for given symbol costs, and the choice of the dictionary by the bits it
// saves in the Huffman-coded (or plain) records.
//
// Coded lines mix plain bytes with runs (0x01 n c), word codes (0x02..0x05
// and a word number) and escapes (0xFF c); every byte of them, word numbers
// included, is one symbol of the one Huffman code of the records. So a
// dictionary entry may be any string without NUL (a word, a word and the
// punctuation after it, a phrase, an indentation), and word numbers are
// symbols like any other: giving the most used entries the numbers of the
// most frequent bytes lets them share those bytes' short codes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Cost of each byte value as a symbol, in bits.
using DbwBits = std::array<float, 256>;

// Symbol costs for the counts: -log2 of each byte's share (a byte never
// seen costs as much as one seen half a time). With `flat`, every symbol
// costs 8 bits (records stored as they are).
DbwBits dbwBitsFromCounts(const std::array<std::uint64_t, 256>& counts, bool flat);

// A dictionary ready for matching: word k (1-based) is words[k - 1]. One
// coder serves one thread at a time (it keeps its work buffers).
class DbwCoder {
 public:
  explicit DbwCoder(std::vector<std::string> words);
  const std::vector<std::string>& words() const { return words_; }

  // Appends the cheapest coding of `text` under `bits` and its closing NUL;
  // it expands to exactly `text`. A word with a lower-case initial also
  // stands for the same word with a capital initial (codes 0x04, 0x05).
  // When given, `counts` counts the symbols written, `uses` (one entry per
  // word) each word's uses, and `prefix` receives the cost in bits of the
  // cheapest coding of every prefix of `text` (text.size() + 1 entries).
  void encode(std::string_view text, const DbwBits& bits, std::vector<std::uint8_t>& out,
              std::array<std::uint64_t, 256>* counts = nullptr,
              std::vector<std::uint32_t>* uses = nullptr, std::vector<float>* prefix = nullptr) const;

 private:
  struct Step {
    std::uint32_t from = 0;
    std::uint8_t bytes[3] = {0, 0, 0};
    std::uint8_t size = 0;
  };
  void parse(std::string_view text, const DbwBits& bits, std::vector<float>& cost,
             std::vector<Step>* steps) const;

  // The words as a trie: node 0 is the root; child (node, byte) is found in
  // an open-addressed table of (node * 256 + byte + 1) keys.
  std::uint32_t child(std::uint32_t node, std::uint8_t byte) const;
  std::vector<std::string> words_;
  // Work buffers of encode, kept between lines (a coder serves one thread).
  mutable std::vector<float> cost_;
  mutable std::vector<Step> steps_;
  mutable std::vector<std::uint32_t> path_;
  std::vector<std::uint8_t> wordAt_;         // per node: the word number ending there, 0 none
  std::vector<std::uint32_t> childKey_;      // 0: free
  std::vector<std::uint32_t> childNode_;
  std::array<std::uint32_t, 256> rootChild_{};
  std::vector<std::uint32_t> secondChild_;  // first byte * 256 + second byte -> node
};

// Numbers the entries by their uses: the most used one gets the number of
// the most frequent byte among 1..N (N entries) in `otherCounts` (the bytes
// as other symbols than word numbers), the next the next, and so on.
// Returns the entries in number order (entry k is result[k - 1]).
std::vector<std::string> dbwNumberWords(const std::vector<std::string>& words,
                                        const std::vector<double>& uses,
                                        const std::array<std::uint64_t, 256>& otherCounts);

// What the tuning is told besides the texts.
struct DbwTuneInput {
  std::vector<std::string_view> texts;        // every title and line
  std::array<std::uint64_t, 256> otherCounts{};  // bytes of the records outside the text
  bool huffman = true;                        // records Huffman-coded (else stored as they are)
  unsigned maxWords = 255;
  // Texts beyond about this many bytes are tuned on a sample of their lines.
  std::size_t sampleBytes = std::size_t{1} << 18;
};

struct DbwTuneResult {
  std::vector<std::string> words;  // the dictionary, word k = words[k - 1]
  DbwBits bits{};                  // symbol costs to code the lines with
};

// Chooses the dictionary and the word numbers for the texts in a few rounds:
// each round codes every line at its cheapest, measures what the words in
// use save and what candidate strings (runs of whole words, word endings,
// punctuation and indentation in the text) would save against that coding,
// keeps the best entries and numbers them. The round whose coding, with its
// dictionary, costs the fewest bits wins; its entries are then numbered
// again from their own uses.
DbwTuneResult dbwTuneDictionary(const DbwTuneInput& in);
