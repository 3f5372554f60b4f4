#include "kernel/dbwrite_tune.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "kernel/dbformat.h"
#include "text/str.h"

namespace {

bool isUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }

bool needsEscape(unsigned char c) {
  return (c >= dbfmt::codeRun && c <= dbfmt::codeCapSpace) || c == dbfmt::codeEscape;
}

constexpr std::size_t maxRun = 255;
constexpr float kInfinite = std::numeric_limits<float>::max();

// Candidate strings are at most this long: on real manuals longer ones
// made no smaller files and cost time.
constexpr std::size_t maxCandidate = 12;
constexpr unsigned kRounds = 7;
// Inside a word, candidates begin only in its last few characters: word
// endings ("ing", "ed") pay, other pieces of words seldom do.
constexpr std::size_t kSuffix = 3;

constexpr std::uint64_t kPrime = 0x100000001B3ull;
std::uint64_t hashStart(std::uint8_t first) { return (0xCBF29CE484222325ull ^ first) * kPrime; }
std::uint64_t hashStep(std::uint64_t h, std::uint8_t b) { return (h ^ b) * kPrime; }

// One candidate string and what its occurrences would save: `span` sums the
// cost of the text each occurrence covers (with the space after it when one
// follows) under the round's coding.
struct Candidate {
  const char* text = nullptr;  // first occurrence; its first byte may differ (capital)
  std::uint8_t length = 0;
  std::uint8_t first = 0;      // the first byte as stored (lower-case for a capital)
  std::uint32_t count = 0;
  std::uint32_t spaced = 0;     // occurrences followed by a space
  std::uint32_t capital = 0;    // occurrences with a capital initial
  std::uint32_t capSpaced = 0;  // both
  double span = 0;
};

// The candidates of all texts, found once: strings that begin at a word's
// start, in its last characters or at any other character, end at a word's
// end or after any other character, and do not end in a space unless they
// are spaces only (the word-and-space codes take a following space). Each
// round then only sums the spans of the occurrences against its own coding.
class CandidateSet {
 public:
  // Finds the candidates of the next text (texts come in order, once).
  void collect(std::string_view s) {
    starts_.push_back(static_cast<std::uint32_t>(occurrences_.size()));
    const std::size_t n = s.size();
    for (std::size_t i = 0; i < n; ++i) {
      const unsigned char c = static_cast<unsigned char>(s[i]);
      const bool inside = strIsWordChar(c) && i > 0 && strIsWordChar(static_cast<unsigned char>(s[i - 1]));
      if (inside) {
        std::size_t e = i;
        while (e < n && strIsWordChar(static_cast<unsigned char>(s[e]))) ++e;
        if (e - i > kSuffix) continue;
      }
      const bool cap = isUpper(c);
      const std::uint8_t first = cap ? static_cast<std::uint8_t>(c + 0x20) : c;
      std::uint64_t h = hashStart(first);
      bool allSpace = c == ' ';
      const std::size_t stop = std::min(n, i + maxCandidate);
      for (std::size_t j = i + 2; j <= stop; ++j) {
        const unsigned char b = static_cast<unsigned char>(s[j - 1]);
        h = hashStep(h, b);
        allSpace = allSpace && b == ' ';
        if (strIsWordChar(b) && j < n && strIsWordChar(static_cast<unsigned char>(s[j]))) continue;
        if (b == ' ' && !allSpace) continue;
        const bool spaced = !allSpace && j < n && s[j] == ' ';
        const std::uint32_t k = find(h, s.data() + i, static_cast<std::uint8_t>(j - i), first);
        Candidate& cand = candidates_[k];
        ++cand.count;
        cand.spaced += spaced;
        cand.capital += cap;
        cand.capSpaced += cap && spaced;
        occurrences_.push_back({static_cast<std::uint32_t>(i), k, static_cast<std::uint8_t>(j - i), spaced});
      }
    }
  }

  // After the last text: forgets the strings seen once (a dictionary entry
  // must be used at least twice to pay) and the look-up table.
  void finish() {
    starts_.push_back(static_cast<std::uint32_t>(occurrences_.size()));
    std::vector<std::uint32_t> renumber(candidates_.size(), 0);
    std::vector<Candidate> kept;
    for (std::size_t k = 0; k < candidates_.size(); ++k) {
      if (candidates_[k].count < 2) continue;
      renumber[k] = static_cast<std::uint32_t>(kept.size()) + 1;
      kept.push_back(candidates_[k]);
    }
    candidates_.swap(kept);
    std::size_t out = 0;
    for (std::size_t t = 0; t + 1 < starts_.size(); ++t) {
      const std::uint32_t from = starts_[t], to = starts_[t + 1];
      starts_[t] = static_cast<std::uint32_t>(out);
      for (std::uint32_t o = from; o < to; ++o) {
        if (std::uint32_t k = renumber[occurrences_[o].candidate]) {
          occurrences_[out] = occurrences_[o];
          occurrences_[out++].candidate = k - 1;
        }
      }
    }
    starts_.back() = static_cast<std::uint32_t>(out);
    occurrences_.resize(out);
    occurrences_.shrink_to_fit();
    slots_ = {};
  }

  // Adds the spans of text `t`'s occurrences under its cheapest coding.
  void addSpans(std::size_t t, const std::vector<float>& prefix) {
    const std::size_t end = t + 1 < starts_.size() ? starts_[t + 1] : occurrences_.size();
    for (std::size_t o = starts_[t]; o < end; ++o) {
      const Occurrence& occ = occurrences_[o];
      candidates_[occ.candidate].span += prefix[occ.at + occ.length + (occ.spaced ? 1 : 0)] - prefix[occ.at];
    }
  }
  void clearSpans() {
    for (Candidate& c : candidates_) c.span = 0;
  }
  const std::vector<Candidate>& candidates() const { return candidates_; }

 private:
  struct Occurrence {
    std::uint32_t at;
    std::uint32_t candidate;
    std::uint8_t length;
    bool spaced;
  };
  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t candidate = 0;  // index + 1; 0: free
  };

  std::uint32_t find(std::uint64_t hash, const char* text, std::uint8_t length, std::uint8_t first) {
    if (slots_.empty()) slots_.resize(1u << 16);
    if (candidates_.size() * 2 >= slots_.size()) grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.candidate == 0) {
        slot.hash = hash;
        candidates_.push_back(Candidate{text, length, first});
        slot.candidate = static_cast<std::uint32_t>(candidates_.size());
        return slot.candidate - 1;
      }
      if (slot.hash != hash) continue;
      const Candidate& c = candidates_[slot.candidate - 1];
      if (c.length == length && c.first == first && std::equal(text + 1, text + length, c.text + 1))
        return slot.candidate - 1;
    }
  }
  void grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
      if (s.candidate == 0) continue;
      std::size_t i = s.hash & mask;
      while (slots_[i].candidate != 0) i = (i + 1) & mask;
      slots_[i] = s;
    }
  }

  std::vector<Slot> slots_;
  std::vector<Candidate> candidates_;
  std::vector<Occurrence> occurrences_;
  std::vector<std::uint32_t> starts_;  // per text: its first occurrence; one more entry at the end
};

// Bits a dictionary entry costs in the file: its bytes and NUL, stored
// as they are in the header.
double entryBits(std::size_t length) { return 8.0 * static_cast<double>(length + 1); }

struct Scored {
  std::string word;
  double saving = 0;
  double uses = 0;
};

}  // namespace

std::vector<std::string> dbwNumberWords(const std::vector<std::string>& words,
                                        const std::vector<double>& uses,
                                        const std::array<std::uint64_t, 256>& otherCounts) {
  std::vector<std::size_t> byUse(words.size());
  for (std::size_t k = 0; k < byUse.size(); ++k) byUse[k] = k;
  std::stable_sort(byUse.begin(), byUse.end(), [&](std::size_t a, std::size_t b) { return uses[a] > uses[b]; });
  std::vector<int> values;
  for (int v = 1; v <= static_cast<int>(words.size()); ++v) values.push_back(v);
  std::stable_sort(values.begin(), values.end(),
                   [&](int a, int b) { return otherCounts[a] > otherCounts[b]; });
  std::vector<std::string> numbered(words.size());
  for (std::size_t k = 0; k < byUse.size(); ++k)
    numbered[static_cast<std::size_t>(values[k]) - 1] = words[byUse[k]];
  return numbered;
}

DbwBits dbwBitsFromCounts(const std::array<std::uint64_t, 256>& counts, bool flat) {
  DbwBits bits;
  bits.fill(8.0f);
  if (flat) return bits;
  double total = 0;
  for (std::uint64_t c : counts) total += static_cast<double>(c);
  if (total == 0) return bits;
  for (int b = 0; b < 256; ++b)
    bits[b] = static_cast<float>(std::log2((total + 1.0) / (static_cast<double>(counts[b]) + 0.5)));
  return bits;
}

DbwCoder::DbwCoder(std::vector<std::string> words) : words_(std::move(words)) {
  if (words_.size() > dbfmt::maxDictWords) words_.resize(dbfmt::maxDictWords);
  std::size_t bytes = 0;
  for (const std::string& w : words_) bytes += w.size();
  std::size_t slots = 16;
  while (slots < 2 * bytes + 2) slots *= 2;
  childKey_.assign(slots, 0);
  childNode_.assign(slots, 0);
  wordAt_.assign(1, 0);
  for (std::size_t k = 0; k < words_.size(); ++k) {
    std::uint32_t node = 0;
    for (unsigned char b : words_[k]) {
      const std::uint32_t key = node * 256 + b + 1;
      std::size_t i = (key * 2654435761u) & (slots - 1);
      while (childKey_[i] != 0 && childKey_[i] != key) i = (i + 1) & (slots - 1);
      if (childKey_[i] == 0) {
        childKey_[i] = key;
        childNode_[i] = static_cast<std::uint32_t>(wordAt_.size());
        wordAt_.push_back(0);
      }
      node = childNode_[i];
    }
    if (!words_[k].empty() && wordAt_[node] == 0) wordAt_[node] = static_cast<std::uint8_t>(k + 1);
  }
  // The first two levels are looked up directly: most walks end there.
  rootChild_.fill(0);
  for (std::size_t i = 0; i < slots; ++i)
    if (childKey_[i] != 0 && childKey_[i] <= 256) rootChild_[childKey_[i] - 1] = childNode_[i];
  secondChild_.assign(256 * 256, 0);
  for (unsigned first = 0; first < 256; ++first) {
    if (rootChild_[first] == 0) continue;
    for (unsigned second = 0; second < 256; ++second)
      secondChild_[first * 256 + second] = child(rootChild_[first], static_cast<std::uint8_t>(second));
  }
}

std::uint32_t DbwCoder::child(std::uint32_t node, std::uint8_t byte) const {
  if (node == 0) return rootChild_[byte];
  const std::uint32_t key = node * 256 + byte + 1;
  const std::size_t mask = childKey_.size() - 1;
  for (std::size_t i = (key * 2654435761u) & mask;; i = (i + 1) & mask) {
    if (childKey_[i] == key) return childNode_[i];
    if (childKey_[i] == 0) return 0;
  }
}

// The cheapest coding as a shortest path over the text's positions: from
// each position a plain byte (or an escape), a run of the byte there, and
// every dictionary word that matches there (with the following space, and
// with a capital initial, when the codes allow) lead further on.
void DbwCoder::parse(std::string_view text, const DbwBits& bits, std::vector<float>& cost,
                     std::vector<Step>* steps) const {
  const std::size_t n = text.size();
  cost.assign(n + 1, kInfinite);
  cost[0] = 0;
  if (steps) steps->resize(n + 1);  // every entry past 0 is written before it is read
  auto relax = [&](std::size_t to, float c, std::size_t from, std::uint8_t b0, std::uint8_t b1,
                   std::uint8_t b2, std::uint8_t size) {
    if (c >= cost[to]) return;
    cost[to] = c;
    if (steps) (*steps)[to] = Step{static_cast<std::uint32_t>(from), {b0, b1, b2}, size};
  };
  for (std::size_t i = 0; i < n; ++i) {
    const float here = cost[i];
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (needsEscape(c))
      relax(i + 1, here + bits[dbfmt::codeEscape] + bits[c], i, dbfmt::codeEscape, c, 0, 2);
    else
      relax(i + 1, here + bits[c], i, c, 0, 0, 1);
    if (i + 2 < n && text[i + 1] == text[i] && text[i + 2] == text[i]) {
      std::size_t r = 3;
      while (i + r < n && r < maxRun && text[i + r] == text[i]) ++r;
      relax(i + r, here + bits[dbfmt::codeRun] + bits[r] + bits[c], i, dbfmt::codeRun,
            static_cast<std::uint8_t>(r), c, 3);
    }
    // Every word that matches here, walking the trie along the text.
    auto tryWords = [&](std::uint8_t firstByte, bool capital) {
      const std::uint8_t code = capital ? dbfmt::codeCap : dbfmt::codeWord;
      std::uint32_t node = rootChild_[firstByte];
      for (std::size_t j = i + 1; node != 0; ++j) {
        if (std::uint8_t w = wordAt_[node]) {
          relax(j, here + bits[code] + bits[w], i, code, w, 0, 2);
          if (j < n && text[j] == ' ')
            relax(j + 1, here + bits[code + 1u] + bits[w], i, static_cast<std::uint8_t>(code + 1), w, 0, 2);
        }
        if (j >= n) break;
        const std::uint8_t next = static_cast<std::uint8_t>(text[j]);
        node = j == i + 1 ? secondChild_[firstByte * 256u + next] : child(node, next);
      }
    };
    if (!words_.empty()) {
      tryWords(c, false);
      if (isUpper(c)) tryWords(static_cast<std::uint8_t>(c + 0x20), true);
    }
  }
}

void DbwCoder::encode(std::string_view text, const DbwBits& bits, std::vector<std::uint8_t>& out,
                      std::array<std::uint64_t, 256>* counts, std::vector<std::uint32_t>* uses,
                      std::vector<float>* prefix) const {
  std::vector<float>& cost = prefix ? *prefix : cost_;
  std::vector<Step>& steps = steps_;
  parse(text, bits, cost, &steps);
  std::vector<std::uint32_t>& path = path_;  // the positions where steps end, last first
  path.clear();
  for (std::size_t at = text.size(); at > 0; at = steps[at].from) path.push_back(static_cast<std::uint32_t>(at));
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    const Step& s = steps[*it];
    for (std::uint8_t k = 0; k < s.size; ++k) {
      out.push_back(s.bytes[k]);
      if (counts) ++(*counts)[s.bytes[k]];
    }
    if (uses && s.bytes[0] >= dbfmt::codeWord && s.bytes[0] <= dbfmt::codeCapSpace) ++(*uses)[s.bytes[1] - 1u];
  }
  out.push_back(dbfmt::codeEnd);
  if (counts) ++(*counts)[dbfmt::codeEnd];
}

DbwTuneResult dbwTuneDictionary(const DbwTuneInput& in) {
  const bool flat = !in.huffman;
  const unsigned maxWords = std::min<unsigned>(in.maxWords, dbfmt::maxDictWords);
  // A large database is tuned on a sample of its lines, every k-th, with
  // the other bytes of the records scaled alike.
  std::size_t textBytes = 0;
  for (std::string_view t : in.texts) textBytes += t.size() + 1;
  const std::size_t every = std::max<std::size_t>(1, (textBytes + in.sampleBytes - 1) / std::max<std::size_t>(in.sampleBytes, 1));
  std::vector<std::string_view> texts;
  for (std::size_t i = 0; i < in.texts.size(); i += every) texts.push_back(in.texts[i]);
  std::array<std::uint64_t, 256> other = in.otherCounts;
  for (std::uint64_t& c : other) c /= every;
  // Before any round: the bytes as they stand.
  std::array<std::uint64_t, 256> counts = other;
  for (std::string_view t : texts) {
    for (unsigned char c : t) {
      if (needsEscape(c)) ++counts[dbfmt::codeEscape];
      ++counts[c];
    }
    ++counts[dbfmt::codeEnd];
  }
  DbwBits bits = dbwBitsFromCounts(counts, flat);

  DbwTuneResult best;
  best.bits = bits;
  double bestTotal = std::numeric_limits<double>::max();
  std::vector<std::string> words;
  std::vector<std::uint8_t> scratch;
  std::vector<float> prefix;
  CandidateSet candidates;
  for (unsigned round = 0; round < kRounds; ++round) {
    const DbwCoder coder(words);
    counts = other;
    std::vector<std::uint32_t> uses(words.size(), 0);
    // The candidates are counted against this round's coding as it is made.
    const bool last = round + 1 == kRounds || maxWords == 0;
    candidates.clearSpans();
    for (std::size_t t = 0; t < texts.size(); ++t) {
      scratch.clear();
      coder.encode(texts[t], bits, scratch, &counts, &uses, &prefix);
      if (last) continue;
      if (round == 0) candidates.collect(texts[t]);
      candidates.addSpans(t, prefix);
    }
    if (round == 0) candidates.finish();
    const DbwBits measured = dbwBitsFromCounts(counts, flat);
    double total = 0, symbols = 0;
    for (int b = 0; b < 256; ++b) {
      total += static_cast<double>(counts[b]) * measured[b];
      symbols += static_cast<double>(counts[b]);
    }
    for (const std::string& w : words) total += entryBits(w.size());
    if (total < bestTotal) {
      bestTotal = total;
      best.words = words;
      best.bits = measured;
    }
    bits = measured;
    if (last) break;

    // What each word in use saves: its uses against spelling it out.
    std::vector<Scored> pool;
    std::array<std::uint64_t, 256> plainCounts = counts;
    for (std::size_t k = 0; k < words.size(); ++k) {
      plainCounts[k + 1] -= std::min<std::uint64_t>(plainCounts[k + 1], uses[k]);
      double spelled = 0;
      for (unsigned char c : words[k]) spelled += bits[c];
      const double saving = uses[k] * (spelled - bits[dbfmt::codeWord] - bits[k + 1]) - entryBits(words[k].size());
      if (saving > 0) pool.push_back({words[k], saving, static_cast<double>(uses[k])});
    }
    // What the candidates would save against this round's coding.
    // A word's number is a symbol shared with the byte of the same value:
    // one used as often as the k-th most used word gets the k-th most
    // frequent byte, and costs what their counts together cost.
    std::vector<std::uint64_t> slotCounts(plainCounts.begin() + 1, plainCounts.end());
    std::sort(slotCounts.begin(), slotCounts.end(), std::greater<>());
    std::vector<double> usesSorted;
    for (const Scored& p : pool) usesSorted.push_back(p.uses);
    std::sort(usesSorted.begin(), usesSorted.end(), std::greater<>());
    auto indexBits = [&](double count) {
      if (flat) return 8.0;
      const std::size_t rank = static_cast<std::size_t>(
          std::upper_bound(usesSorted.begin(), usesSorted.end(), count, std::greater<>()) - usesSorted.begin());
      const double shared = static_cast<double>(slotCounts[std::min<std::size_t>(rank, slotCounts.size() - 1)]) + count;
      return std::log2((symbols + 1.0) / shared);
    };
    std::vector<Scored> fresh;
    for (const Candidate& c : candidates.candidates()) {
      const double index = indexBits(c.count);
      const double plain = c.count - c.spaced - c.capital + c.capSpaced;
      const double tokens = c.count * index + plain * bits[dbfmt::codeWord] +
                            (c.spaced - c.capSpaced) * bits[dbfmt::codeWordSpace] +
                            (c.capital - c.capSpaced) * bits[dbfmt::codeCap] +
                            c.capSpaced * bits[dbfmt::codeCapSpace];
      const double saving = c.span - tokens - entryBits(c.length);
      if (saving <= 0) continue;
      std::string word(c.text, c.length);
      word[0] = static_cast<char>(c.first);
      fresh.push_back({std::move(word), saving, static_cast<double>(c.count)});
    }
    std::sort(fresh.begin(), fresh.end(), [](const Scored& a, const Scored& b) {
      return a.saving != b.saving ? a.saving > b.saving : a.word < b.word;
    });
    // New entries of one round must not feed on the same occurrences: one
    // that holds or lies inside another new one waits for the next round,
    // which measures it against a coding that uses the other.
    const std::size_t batch = maxWords / 3 + 1;
    std::vector<std::string> taken;
    for (const Scored& s : fresh) {
      if (taken.size() >= batch) break;
      if (std::any_of(pool.begin(), pool.end(), [&](const Scored& p) { return p.word == s.word; })) continue;
      if (std::any_of(taken.begin(), taken.end(), [&](const std::string& t) {
            return t.find(s.word) != std::string::npos || s.word.find(t) != std::string::npos;
          }))
        continue;
      taken.push_back(s.word);
      pool.push_back(s);
    }
    std::stable_sort(pool.begin(), pool.end(),
                     [](const Scored& a, const Scored& b) { return a.saving > b.saving; });
    if (pool.size() > maxWords) pool.resize(maxWords);
    words.clear();
    std::vector<double> poolUses;
    for (Scored& p : pool) {
      words.push_back(std::move(p.word));
      poolUses.push_back(p.uses);
    }
    words = dbwNumberWords(words, poolUses, plainCounts);
  }
  // The numbers were given from the counts of the round before the best
  // dictionary was in use: give them again from the uses and the other
  // bytes of its own coding, and take the costs of the coding that follows.
  if (!best.words.empty() && !flat) {
    const DbwCoder coder(best.words);
    counts = other;
    std::vector<std::uint32_t> uses(best.words.size(), 0);
    for (std::string_view t : texts) {
      scratch.clear();
      coder.encode(t, best.bits, scratch, &counts, &uses);
    }
    std::vector<double> used(uses.begin(), uses.end());
    for (std::size_t k = 0; k < best.words.size(); ++k) counts[k + 1] -= std::min<std::uint64_t>(counts[k + 1], uses[k]);
    std::vector<std::string> renumbered = dbwNumberWords(best.words, used, counts);
    for (std::size_t k = 0; k < best.words.size(); ++k) {
      // The uses now count towards the byte of the word's new number.
      const std::size_t to = static_cast<std::size_t>(
          std::find(renumbered.begin(), renumbered.end(), best.words[k]) - renumbered.begin());
      counts[to + 1] += uses[k];
    }
    best.bits = dbwBitsFromCounts(counts, flat);
    best.words = std::move(renumbered);
  }
  return best;
}
