// Coded lines: expansion of runs, dictionary words and escapes, and access
// to the lines of the current page.
#include "kernel/internal/dbtext.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kernel/db.h"
#include "kernel/dbformat.h"
#include "kernel/internal/kstate.h"
#include "kernel/kheap.h"

namespace {

// Bytes a code occupies with its operands (the NUL counts 1).
constexpr std::array<std::uint8_t, 256> codeSizes = [] {
  std::array<std::uint8_t, 256> t{};
  for (auto& v : t) v = 1;
  t[dbfmt::codeRun] = 3;
  t[dbfmt::codeWord] = t[dbfmt::codeWordSpace] = t[dbfmt::codeCap] = t[dbfmt::codeCapSpace] = 2;
  t[dbfmt::codeEscape] = 2;
  return t;
}();

inline std::size_t codeSize(std::uint8_t b) { return codeSizes[b]; }

// Bytes that begin a code rather than stand for themselves: the end of the
// line, the run, the four word codes and the escape.
inline bool isCode(std::uint8_t b) { return b <= dbfmt::codeCapSpace || b == dbfmt::codeEscape; }

// Bit j set: p[j] is a code byte, for the 16 bytes at p.
inline unsigned codeMask16(const std::uint8_t* p) {
#if defined(__SSE2__)
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(dbfmt::codeCapSpace)), x);
  const __m128i escape = _mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(dbfmt::codeEscape)));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(low, escape)));
#else
  unsigned m = 0;
  for (unsigned j = 0; j < 16; ++j) m |= static_cast<unsigned>(isCode(p[j])) << j;
  return m;
#endif
}

// The first code byte of s[i..size) at or after i, or size when the rest
// stands for itself. Sixteen bytes are tested at a time where sixteen are
// there; an unbounded source (SIZE_MAX) is read byte by byte, never past
// the code that ends it.
inline std::size_t nextCode(const std::uint8_t* s, std::size_t i, std::size_t size) {
  if (size != SIZE_MAX) {
    while (size - i >= 16) {
      if (const unsigned m = codeMask16(s + i); m != 0)
        return i + static_cast<std::size_t>(std::countr_zero(m));
      i += 16;
    }
  }
  while (i < size && !isCode(s[i])) ++i;
  return i;
}

// The code bytes of the 16 bytes at p as three masks (bit j for p[j]):
// every code, the line ends, the runs.
struct CodeMasks {
  unsigned code, end, run;
};

inline CodeMasks codeMasks16(const std::uint8_t* p) {
#if defined(__SSE2__)
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(dbfmt::codeCapSpace)), x);
  const __m128i escape = _mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(dbfmt::codeEscape)));
  return {static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(low, escape))),
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_setzero_si128()))),
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(dbfmt::codeRun))))};
#else
  CodeMasks m{0, 0, 0};
  for (unsigned j = 0; j < 16; ++j) {
    m.code |= static_cast<unsigned>(isCode(p[j])) << j;
    m.end |= static_cast<unsigned>(p[j] == dbfmt::codeEnd) << j;
    m.run |= static_cast<unsigned>(p[j] == dbfmt::codeRun) << j;
  }
  return m;
#endif
}

// Set bits of x (without relying on a population-count instruction).
inline unsigned bitCount(std::uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555ull);
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<unsigned>((x * 0x0101010101010101ull) >> 56);
}

// The operand bytes of a block of 64 whose bit j is set when byte j is a
// code with one operand, the block beginning at a code boundary: a code
// takes the byte after it whatever that is, so in a series of such codes
// the first, third, ... take the next. The series starting on odd bits are
// moved to even ones by an addition, which gives every series' operands at
// once. An operand of the last byte falls outside the block.
inline std::uint64_t operandsOf(std::uint64_t codes) {
  constexpr std::uint64_t even = 0x5555555555555555ull;
  const std::uint64_t follows = codes << 1;
  const std::uint64_t oddStarts = codes & ~even & ~follows;
  const std::uint64_t evenSeries = oddStarts + codes;
  return (even ^ (evenSeries << 1)) & follows;
}

// Walks the codes of s[0..size) from the start and counts the line ends
// (NULs at code boundaries) up to `want`; *after is the position after the
// last one counted, 0 when none. Blocks of 64 bytes are taken whole, runs
// first counted as codes of one operand: that is the walk itself up to the
// first run at a code boundary, after which the next block begins.
std::uint32_t countEnds(const std::uint8_t* s, std::size_t size, std::uint32_t want,
                        std::size_t* after) {
  std::uint32_t lines = 0;
  *after = 0;
  if (want == 0) return 0;
  std::size_t i = 0;
  while (i <= size && size - i >= 64) {
    std::uint64_t code = 0, end = 0, run = 0;
    for (unsigned q = 0; q < 4; ++q) {
      const CodeMasks c = codeMasks16(s + i + 16 * q);
      code |= static_cast<std::uint64_t>(c.code) << (16 * q);
      end |= static_cast<std::uint64_t>(c.end) << (16 * q);
      run |= static_cast<std::uint64_t>(c.run) << (16 * q);
    }
    const std::uint64_t withOperand = code & ~end;
    const std::uint64_t operands = operandsOf(withOperand);
    // Up to the first run at a code boundary the walk is the one found; the
    // next block begins after that run.
    const std::uint64_t runs = run & ~operands;
    const unsigned firstRun = runs != 0 ? static_cast<unsigned>(std::countr_zero(runs)) : 64;
    const std::uint64_t before = firstRun == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << firstRun) - 1;
    const std::uint64_t ends = end & ~operands & before;
    const unsigned count = bitCount(ends);
    if (lines + count >= want) {
      std::uint64_t m = ends;
      for (std::uint32_t k = want - lines; k > 1; --k) m &= m - 1;
      *after = i + static_cast<std::size_t>(std::countr_zero(m)) + 1;
      return want;
    }
    lines += count;
    if (firstRun < 64) {
      i += firstRun + codeSize(dbfmt::codeRun);
    } else {
      // A code in the last byte has its operand in the next block.
      i += 64 + static_cast<std::size_t>(((withOperand & ~operands) >> 63) & 1u);
    }
  }
  while (i < size) {
    const std::uint8_t b = s[i];
    if (b == dbfmt::codeEnd && ++lines == want) {
      *after = i + 1;
      return lines;
    }
    i += codeSize(b);
  }
  return lines;
}

}  // namespace

void kIndexWords(KernelState& k) {
  k.words = WordCache{};
  if (k.header.dictTable == 0) return;
  const std::uint8_t* table = kheapPtr(k.heap, k.header.dictTable);
  const unsigned last = std::min<unsigned>(k.header.dictCount, dbfmt::maxDictWords);
  for (unsigned w = 1; w <= last; ++w) {
    const char* word = reinterpret_cast<const char*>(kheapPtr(k.heap, kGet16(table + 2 * w)));
    k.words.text[w] = word;
    k.words.length[w] = word ? static_cast<std::uint32_t>(std::strlen(word)) : 0;
  }
}

const char* dictWord(const KernelState& k, unsigned w) {
  if (!k.open || w == 0 || w > k.header.dictCount || k.header.dictTable == 0) return nullptr;
  return reinterpret_cast<const char*>(
      kheapPtr(k.heap, kGet16(kheapPtr(k.heap, k.header.dictTable) + 2 * w)));
}

std::size_t codedLineSize(const std::uint8_t* s, std::size_t size) {
  if (size == SIZE_MAX) {  // unbounded: byte by byte up to the NUL
    std::size_t i = 0;
    while (s[i] != dbfmt::codeEnd) i += codeSize(s[i]);
    return i + 1;
  }
  std::size_t after = 0;
  countEnds(s, size, 1, &after);
  return after;
}

std::uint32_t countLines(const std::uint8_t* s, std::size_t size, std::uint32_t want) {
  std::size_t after = 0;
  return countEnds(s, size, want, &after);
}

std::size_t expandCoded(const KernelState& k, const std::uint8_t* s, std::size_t size, char* out,
                        std::size_t max, std::size_t* chars) {
  if (max == 0) {
    if (out) out[0] = 0;
    if (chars) *chars = 0;
    return 0;
  }
  const std::size_t limit = max - 1;
  // The words of the open database; none when no database is open.
  const WordCache* words = k.open ? &k.words : nullptr;
  std::size_t count = 0;
  std::size_t i = 0;
  while (i < size && count < limit) {
    const std::uint8_t b = s[i];
    if (!isCode(b)) {
      // Bytes that stand for themselves, as many as there is room for.
      const std::size_t room = limit - count;
      const std::size_t end = size == SIZE_MAX ? std::min(nextCode(s, i, size), i + room)
                                               : nextCode(s, i, size - i > room ? i + room : size);
      std::memcpy(out + count, s + i, end - i);
      count += end - i;
      i = end;
      continue;
    }
    if (b == dbfmt::codeEnd) break;
    const std::size_t need = codeSize(b);
    if (i + need > size) {  // an operand cut off by the end of the source
      i = size;
      break;
    }
    switch (b) {
      case dbfmt::codeRun: {
        const std::size_t n = std::min<std::size_t>(s[i + 1], limit - count);
        std::memset(out + count, s[i + 2], n);
        count += n;
        break;
      }
      case dbfmt::codeWord:
      case dbfmt::codeWordSpace:
      case dbfmt::codeCap:
      case dbfmt::codeCapSpace: {
        const unsigned w = s[i + 1];
        if (words && words->text[w]) {
          const std::size_t len = std::min<std::size_t>(words->length[w], limit - count);
          std::memcpy(out + count, words->text[w], len);
          if (len > 0 && (b == dbfmt::codeCap || b == dbfmt::codeCapSpace))
            out[count] = static_cast<char>(out[count] - 0x20);
          count += len;
        }
        if ((b == dbfmt::codeWordSpace || b == dbfmt::codeCapSpace) && count < limit)
          out[count++] = ' ';
        break;
      }
      default:  // the escape
        out[count++] = static_cast<char>(s[i + 1]);
        break;
    }
    i += need;
  }
  out[count] = 0;
  if (chars) *chars = count;
  // From i (a code boundary) to the end of the line: with its NUL, or all of
  // the source when none ends it (an unbounded source stays unbounded).
  const std::size_t rest = i < size ? codedLineSize(s + i, size == SIZE_MAX ? SIZE_MAX : size - i) : 0;
  return rest != 0 ? i + rest : size;
}

std::uint16_t expandLine(const Kernel& k, const char* source, char* out, std::uint16_t max) {
  return static_cast<std::uint16_t>(expandCoded(
      kernelState(k), reinterpret_cast<const std::uint8_t*>(source), SIZE_MAX, out, max, nullptr));
}

std::uint16_t expandLineIn(const Kernel& k, const std::uint8_t* source, std::size_t size,
                           char* out, std::uint16_t max) {
  return static_cast<std::uint16_t>(expandCoded(kernelState(k), source, size, out, max, nullptr));
}

std::uint16_t lineOffset(Kernel& k, int n) { return kLineOffset(kernelState(k), n); }

std::uint16_t kLineOffset(KernelState& k, int n) {
  if (!kHasPage(k)) return 0;
  PageDesc& p = k.page;
  if (n < 0 || n >= p.lineCount) return 0;
  if (p.lineIndexBuilt) return kGet16(kheapPtr(k.heap, p.lineIndex) + 2 * n);

  const std::uint8_t* text = kheapPtr(k.heap, p.text);
  const std::uint16_t index = kheapAlloc(k.heap, 2u * p.lineCount);
  if (index != 0) {
    std::uint8_t* entries = kheapPtr(k.heap, index);
    std::size_t at = 0;
    for (unsigned i = 0; i < p.lineCount; ++i) {
      const auto off = static_cast<std::uint16_t>(p.text + at);
      entries[2 * i] = static_cast<std::uint8_t>(off);
      entries[2 * i + 1] = static_cast<std::uint8_t>(off >> 8);
      at += codedLineSize(text + at, p.textSize - at);  // every line is whole: checked at load
    }
    p.lineIndex = index;
    p.lineIndexBuilt = 1;
    return kGet16(entries + 2 * n);
  }
  // No room for the index: walk, from the cached line when it lies before n.
  int line = 0;
  std::size_t at = 0;
  if (p.seqOffset != 0 && p.seqLine >= 0 && n >= p.seqLine) {
    line = p.seqLine;
    at = p.seqOffset - p.text;
  }
  while (line < n) {
    at += codedLineSize(text + at, p.textSize - at);
    ++line;
  }
  p.seqLine = static_cast<std::int16_t>(n);
  p.seqOffset = static_cast<std::uint16_t>(p.text + at);
  return p.seqOffset;
}

bool dbExpandPageLine(KernelState& k, int n, char* out, std::size_t max, std::size_t* chars) {
  const PageDesc& p = k.page;
  const std::uint16_t off = kLineOffset(k, n);
  if (off == 0) {
    if (max > 0) out[0] = 0;
    if (chars) *chars = 0;
    return false;
  }
  const std::size_t size = static_cast<std::size_t>(p.text + p.textSize - off);
  expandCoded(k, kheapPtr(k.heap, off), size, out, max, chars);
  return true;
}

int dbGetLine(Kernel& k, int n, std::uint16_t max, char* out) {
  KernelState& s = kernelState(k);
  if (out && max > 0) out[0] = 0;
  if (!kHasPage(s)) return dbNotOpen;
  if (n < 0 || n >= s.page.lineCount) return dbNotFound;
  dbExpandPageLine(s, n, out, max, nullptr);
  return dbOk;
}

namespace {

void colourEntries(const std::uint8_t* entries, unsigned count, unsigned entrySize, int n,
                   int width, std::uint16_t* cells, const std::uint8_t colours[8]) {
  for (unsigned i = 0; i < count; ++i) {
    const std::uint8_t* e = entries + i * entrySize;
    const std::uint16_t third = kGet16(e + 2);
    const int line = third >> 3;
    if (line < n) continue;
    if (line > n) break;
    const unsigned kind = third & 7u;
    // Kind 7 has no entry in the colour list: it keeps the plain colour.
    const std::uint8_t attr = kind < 7 ? colours[kind + 1] : colours[0];
    const int end = std::min(static_cast<int>(e[0]) + e[1], width);
    for (int c = e[0]; c < end; ++c)
      cells[c] = static_cast<std::uint16_t>((cells[c] & 0x00FF) | (attr << 8));
  }
}

}  // namespace

int dbGetLineCells(Kernel& k, int n, int* width, std::uint16_t* cells,
                   const std::uint8_t colours[8]) {
  KernelState& s = kernelState(k);
  if (!kHasPage(s)) return dbNotOpen;
  const PageDesc& p = s.page;
  if (n < 0 || n >= p.lineCount) return dbNotFound;
  const int w = std::max(*width, 0);
  char text[dbLineMax];
  std::size_t chars = 0;
  dbExpandPageLine(s, n, text, std::min<std::size_t>(static_cast<std::size_t>(w) + 1, dbLineMax),
                   &chars);
  for (std::size_t i = 0; i < chars; ++i)
    cells[i] = static_cast<std::uint16_t>(static_cast<std::uint8_t>(text[i]) | (colours[0] << 8));
  colourEntries(kheapPtr(s.heap, p.links), p.linkCount, dbfmt::linkEntrySize, n, w, cells,
                colours);
  colourEntries(kheapPtr(s.heap, p.highlights), p.highlightCount, dbfmt::highlightEntrySize, n, w, cells,
                colours);
  *width = static_cast<int>(chars);
  return dbOk;
}
