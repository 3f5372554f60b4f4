// The terminal output writer: bytes sent and time taken for a full 80 x 25
// repaint, a one-line scroll (on a terminal with a scroll region and on one
// without), a one-cell change, a page change and a first frame (on a
// terminal that erases in the background colour and on one that does not)
// and an unchanged screen. The byte counts are
// reported as counters next to the minimum they are held against: the UTF-8
// bytes of the characters that changed (for a scroll with a region: of the
// line it brings in).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "text/cp437.h"
#include "platform/termout.h"

namespace {

constexpr int kRows = 25, kCols = 80;

// A page of text in the default colours, with a frame of box characters.
std::vector<uint16_t> page(int shift) {
  std::vector<uint16_t> cells(kRows * kCols, 0x0720);
  const std::string words = "The quick brown fox jumps over the lazy dog. ";
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      uint8_t ch = static_cast<uint8_t>(words[static_cast<size_t>((r + shift) * 7 + c) % words.size()]);
      if (r == 0 || r == kRows - 1) ch = 0xCD;
      if (c == 0 || c == kCols - 1) ch = 0xBA;
      cells[r * kCols + c] = static_cast<uint16_t>(0x0700 | ch);
    }
  return cells;
}

size_t utf8Bytes(const std::vector<uint16_t>& cells, size_t from, size_t to) {
  std::string s;
  for (size_t i = from; i < to; ++i) utf8Append(s, cp437Unicode[cells[i] & 0xFF]);
  return s.size();
}

void BM_FullRepaint(benchmark::State& state) {
  std::vector<uint16_t> cells = page(0);
  TermWriter writer;
  std::string out;
  for (auto _ : state) {
    writer.resize(kRows, kCols);
    out.clear();
    writer.update(cells, 0, false, true, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
  state.counters["utf8_min"] = static_cast<double>(utf8Bytes(cells, 0, cells.size()));
}
BENCHMARK(BM_FullRepaint);

// Shows a, then b and a in turn for every iteration; the bytes of the last
// change.
size_t flipBytes(benchmark::State& state, const TermOutConfig& config, const std::vector<uint16_t>& a,
                 const std::vector<uint16_t>& b) {
  TermWriter writer(config);
  writer.resize(kRows, kCols);
  std::string out;
  writer.update(a, 0, false, true, out);
  bool flip = false;
  size_t bytes = 0;
  for (auto _ : state) {
    out.clear();
    writer.update(flip ? a : b, 0, false, true, out);
    flip = !flip;
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  return bytes;
}

void oneLineScroll(benchmark::State& state, bool scrollRegion) {
  std::vector<uint16_t> a = page(0), b = page(1);
  TermOutConfig config;
  config.scrollRegion = scrollRegion;
  const size_t bytes = flipBytes(state, config, a, b);
  state.counters["bytes"] = static_cast<double>(bytes);
  // With a region only the line brought in (row 23 inside the frame) is new.
  state.counters["utf8_min"] = static_cast<double>(
      scrollRegion ? utf8Bytes(b, (kRows - 2) * kCols + 1, (kRows - 1) * kCols - 1)
                   : utf8Bytes(b, kCols, (kRows - 1) * kCols));
}
void BM_OneLineScroll(benchmark::State& state) { oneLineScroll(state, true); }
BENCHMARK(BM_OneLineScroll);
void BM_OneLineScrollNoRegion(benchmark::State& state) { oneLineScroll(state, false); }
BENCHMARK(BM_OneLineScrollNoRegion);

void BM_OneCellChange(benchmark::State& state) {
  std::vector<uint16_t> cells = page(0);
  TermWriter writer;
  writer.resize(kRows, kCols);
  std::string out;
  writer.update(cells, 0, false, true, out);
  size_t bytes = 0;
  uint16_t v = 0x1F41;
  for (auto _ : state) {
    cells[12 * kCols + 40] = v;
    v ^= 0x0001;
    out.clear();
    writer.update(cells, 0, false, true, out);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["utf8_min"] = 1;
}
BENCHMARK(BM_OneCellChange);

// A viewer-like page: white on blue, a frame, lines of text of varying
// length (the rest of each line blank) from text line `first` on.
std::vector<uint16_t> bluePage(int first) {
  std::vector<uint16_t> cells(kRows * kCols, 0x1720);
  const std::string words = "a manual page with links, lines of text and blank space after them ";
  for (int r = 1; r < kRows - 1; ++r) {
    cells[r * kCols] = cells[r * kCols + kCols - 1] = 0x17B3;
    const int line = first + r;
    const int len = line % 4 == 0 ? 0 : 10 + line * 17 % 60;
    for (int c = 1; c <= len; ++c)
      cells[r * kCols + c] = static_cast<uint16_t>(0x1700 | static_cast<uint8_t>(words[static_cast<size_t>(line + c) % words.size()]));
  }
  for (int c = 0; c < kCols; ++c) cells[c] = cells[(kRows - 1) * kCols + c] = 0x17C4;
  return cells;
}

// From one page to another (a followed link, no zoom), on a terminal that
// erases in the background colour (1) and on one that does not (0).
void BM_PageChange(benchmark::State& state) {
  std::vector<uint16_t> a = bluePage(0), b = bluePage(37);
  TermOutConfig config;
  config.backColorErase = state.range(0) != 0;
  const size_t bytes = flipBytes(state, config, a, b);
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PageChange)->Arg(0)->Arg(1);

// The first frame of such a page on a terminal whose content is unknown.
void BM_FirstFrame(benchmark::State& state) {
  std::vector<uint16_t> cells = bluePage(0);
  TermOutConfig config;
  config.backColorErase = state.range(0) != 0;
  TermWriter writer(config);
  std::string out;
  for (auto _ : state) {
    writer.resize(kRows, kCols);
    out.clear();
    writer.update(cells, 0, false, true, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_FirstFrame)->Arg(0)->Arg(1);

void BM_UnchangedFlush(benchmark::State& state) {
  std::vector<uint16_t> cells = page(0);
  TermWriter writer;
  writer.resize(kRows, kCols);
  std::string out;
  writer.update(cells, 0, false, true, out);
  for (auto _ : state) {
    out.clear();
    writer.update(cells, 0, false, true, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_UnchangedFlush);

}  // namespace
