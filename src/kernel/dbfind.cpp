// Text search over the lines of the current page. Before a line is
// expanded, its coded bytes are scanned for the bytes that can stand for
// one position of the text (the key): the key's own two bytes as they are,
// escaped or repeated, the dictionary words that hold one of them, and for
// a space the word codes that add one. A
// line without such a byte cannot hold the text and is stepped over whole.
#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kernel/db.h"
#include "kernel/dbformat.h"
#include "kernel/internal/dbtext.h"
#include "kernel/internal/kstate.h"
#include "kernel/kheap.h"

namespace {

// How often a byte stands in ordinary text, roughly: lower is rarer. Letters
// after their frequency in English, the space and common punctuation high,
// other bytes low.
unsigned byteWeight(std::uint8_t b) {
  static constexpr char byFrequency[] = "etaoinshrdlcumwfgypbvkjxqz";
  if (b == ' ') return 40;
  const std::uint8_t lower = b >= 'A' && b <= 'Z' ? static_cast<std::uint8_t>(b + 0x20) : b;
  if (const char* at = std::strchr(byFrequency, lower); at && lower != 0)
    return 30 - static_cast<unsigned>(at - byFrequency);
  if (b >= '0' && b <= '9') return 6;
  if (b == '.' || b == ',' || b == '-') return 10;
  return 2;
}

bool inSet(const DbFindText& t, std::uint8_t b) { return (t.codeBytes[b >> 6] >> (b & 63)) & 1u; }

void addToSet(DbFindText& t, std::uint8_t b) {
  if (inSet(t, b)) return;
  t.codeBytes[b >> 6] |= std::uint64_t{1} << (b & 63);
  if (t.fewCount < sizeof t.few) t.few[t.fewCount] = b;
  ++t.fewCount;
}

// The first position of s[from..size) holding a byte of the key's set, or
// size.
std::size_t nextKeyByte(const DbFindText& t, const std::uint8_t* s, std::size_t from,
                        std::size_t size) {
  std::size_t i = from;
#if defined(__SSE2__)
  if (t.fewCount <= sizeof t.few) {
    __m128i wanted[sizeof t.few];
    for (unsigned j = 0; j < sizeof t.few; ++j)
      wanted[j] = _mm_set1_epi8(static_cast<char>(t.few[std::min<unsigned>(j, t.fewCount - 1)]));
    while (size - i >= 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, wanted[0]), _mm_cmpeq_epi8(x, wanted[1])),
                                       _mm_or_si128(_mm_cmpeq_epi8(x, wanted[2]), _mm_cmpeq_epi8(x, wanted[3])));
      if (const int m = _mm_movemask_epi8(hit); m != 0) return i + static_cast<unsigned>(__builtin_ctz(static_cast<unsigned>(m)));
      i += 16;
    }
  }
#endif
  while (i < size && !inSet(t, s[i])) ++i;
  return i;
}

// The first position of line[0..len) at which the text stands, -1 when none.
int matchLine(const DbFindText& t, const char* line, std::size_t len) {
  const std::size_t n = t.length;
  if (n == 0 || len < n) return -1;
  const char ku = t.upper[t.key], kl = t.lower[t.key];
  for (std::size_t p = t.key; p + (n - t.key) <= len; ++p) {
    const char c = line[p];
    if (c != ku && c != kl) continue;
    const std::size_t pos = p - t.key;
    std::size_t j = 0;
    while (j < n && (line[pos + j] == t.upper[j] || line[pos + j] == t.lower[j])) ++j;
    if (j == n) return static_cast<int>(pos);
  }
  return -1;
}

}  // namespace

void dbFindPrepare(const Kernel& kernel, const char* upper, const char* lower, DbFindText* out) {
  const KernelState& k = kernelState(kernel);
  DbFindText& t = *out;
  t = DbFindText{};
  const std::size_t n = std::min({std::strlen(upper), std::strlen(lower), dbFindTextMax});
  std::memcpy(t.upper, upper, n);
  std::memcpy(t.lower, lower, n);
  t.length = n;
  if (n == 0) return;

  // For each byte, the dictionary words that can put it into a line: any of
  // their characters, and the first one as a capital initial makes it.
  const WordCache* words = k.open ? &k.words : nullptr;
  auto wordsGiving = [&](std::uint8_t b, std::uint64_t set[4]) {
    unsigned count = 0;
    for (unsigned w = 1; words && w <= dbfmt::maxDictWords; ++w) {
      const char* word = words->text[w];
      if (!word || words->length[w] == 0) continue;
      const bool gives = std::memchr(word, b, words->length[w]) != nullptr ||
                         static_cast<std::uint8_t>(word[0] - 0x20) == b;
      if (!gives) continue;
      if (set) set[w >> 6] |= std::uint64_t{1} << (w & 63);
      ++count;
    }
    return count;
  };
  // The key: the position whose bytes are rarest by weight, and given by
  // the fewest words.
  unsigned best = ~0u;
  for (std::size_t j = 0; j < n; ++j) {
    const auto u = static_cast<std::uint8_t>(t.upper[j]);
    const auto l = static_cast<std::uint8_t>(t.lower[j]);
    unsigned cost = byteWeight(u) + 8 * wordsGiving(u, nullptr);
    if (l != u) cost += byteWeight(l) + 8 * wordsGiving(l, nullptr);
    if (cost < best) {
      best = cost;
      t.key = j;
    }
  }
  const auto u = static_cast<std::uint8_t>(t.upper[t.key]);
  const auto l = static_cast<std::uint8_t>(t.lower[t.key]);
  addToSet(t, u);
  addToSet(t, l);
  std::uint64_t giving[4] = {};
  wordsGiving(u, giving);
  wordsGiving(l, giving);
  for (unsigned w = 1; w <= dbfmt::maxDictWords; ++w)
    if ((giving[w >> 6] >> (w & 63)) & 1u) addToSet(t, static_cast<std::uint8_t>(w));
  // The word codes that add a space after the word.
  if (u == ' ' || l == ' ') {
    addToSet(t, dbfmt::codeWordSpace);
    addToSet(t, dbfmt::codeCapSpace);
  }
}

int dbFindInPage(Kernel& kernel, const DbFindText& t, int from, int* column) {
  KernelState& k = kernelState(kernel);
  if (!kHasPage(k) || t.length == 0) return -1;
  const PageDesc& p = k.page;
  from = std::max(from, 0);
  if (from >= p.lineCount) return -1;
  const std::uint8_t* text = kheapPtr(k.heap, p.text);
  const std::size_t size = p.textSize;
  std::size_t at = from == 0 ? 0 : static_cast<std::size_t>(kLineOffset(k, from) - p.text);
  // Every line is whole (checked at load), so each step lands on the next.
  std::size_t key = nextKeyByte(t, text, at, size);
  char line[dbLineMax];
  for (int i = from; i < p.lineCount && key < size; ++i) {
    const std::size_t lineSize = codedLineSize(text + at, size - at);
    if (key >= at + lineSize) {
      at += lineSize;
      continue;
    }
    // As dbGetLine gives it: its characters up to the first NUL.
    std::size_t chars = 0;
    expandCoded(k, text + at, size - at, line, sizeof line, &chars);
    const void* nul = std::memchr(line, 0, chars);
    const std::size_t len = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - line) : chars;
    if (const int pos = matchLine(t, line, len); pos >= 0) {
      *column = pos;
      return i;
    }
    at += lineSize;
    key = nextKeyByte(t, text, at, size);
  }
  return -1;
}
