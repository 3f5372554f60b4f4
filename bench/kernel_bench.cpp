// Database kernel speed on generated databases: page loading of compressed
// records (decoded bytes/s), line expansion as text and as cells
// (characters/s), opening a 5,000-page database, and the writer's
// compression (record bytes/s).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "kernel/db.h"
#include "kernel/dbwrite.h"
#include "kernel/kheap.h"

namespace {

// Text that looks like a manual: words of a Zipf-like vocabulary, rules
// and indented lines.
std::string manualLine(std::mt19937& rng, const std::vector<std::string>& vocab) {
  // Lines without a rule or an indent start empty, and that decides the capital below: their first
  // word gets one for certain, while an indented line's first word gets one only by the
  // one-in-nine draw.
  std::string line;
  if (rng() % 25 == 0) return std::string(70, '\xC4');
  if (rng() % 6 == 0) line = "    ";
  const int target = 40 + static_cast<int>(rng() % 38);
  std::uniform_real_distribution<double> u(0, 1);
  // The last word goes in whole, so a line can pass its target: the highest target is 77, and 76
  // characters plus a ten-letter word and ", " make 88.
  while (static_cast<int>(line.size()) < target) {
    // The power pushes the draw towards the front of the list: u = 0.5 gives about 0.177, index
    // 106 of 600, so half of the words come from the first 107 or so.
    std::string w = vocab[static_cast<std::size_t>(std::pow(u(rng), 2.5) * vocab.size())];
    // Taking 0x20 off makes a capital only from a lower-case ASCII letter, so each vocabulary word
    // has to start with one.
    if (line.empty() || rng() % 9 == 0) w[0] = static_cast<char>(w[0] - 0x20);
    line += w;
    line += rng() % 12 == 0 ? ", " : " ";
  }
  return line;
}

std::vector<std::string> vocabulary() {
  // The fixed seed gives every database the same 600 words. The real words stand first because
  // manualLine favours low indexes.
  std::mt19937 rng(1);
  std::vector<std::string> v = {"the", "of", "and", "to", "a", "in", "is", "database", "page", "topic",
                                "link", "press", "key", "window", "file", "screen", "menu", "option"};
  while (v.size() < 600) {
    std::string w;
    for (int n = 2 + static_cast<int>(rng() % 9); n > 0; --n) w += static_cast<char>('a' + rng() % 26);
    v.push_back(w);
  }
  return v;
}

// Equal arguments give the same database again, so runs are comparable; seed changes the lines,
// links and highlights but not the vocabulary.
DbwDatabase generated(int pages, int linesPerPage, bool compress, std::uint32_t seed) {
  std::mt19937 rng(seed);
  const std::vector<std::string> vocab = vocabulary();
  DbwDatabase db;
  db.name = "Bench";
  db.options.compress = compress;
  db.topics = {{-8, 0}};
  for (int p = 0; p < pages; ++p) {
    DbwPage page;
    page.title = "Page " + std::to_string(p);
    for (int l = 0; l < linesPerPage; ++l) page.lines.push_back(manualLine(rng, vocab));
    for (int l = 0; l < linesPerPage; l += 3)
      page.links.push_back({l, 4, 10, static_cast<int>(rng() % pages), 0});
    for (int l = 1; l < linesPerPage; l += 5) page.highlights.push_back({l, 0, 6, 1 + static_cast<int>(rng() % 6)});
    db.pages.push_back(std::move(page));
  }
  return db;
}

// A database file written once per process.
struct BenchFile {
  // Empty when writing failed; the benchmarks test this before opening, and the destructor then
  // has nothing to delete.
  std::string path;
  DbwStats stats;
  BenchFile(const char* name, const DbwDatabase& db) {
    path = "/tmp/tambo-bench-" + std::to_string(getpid()) + "-" + name + ".tmb";
    DbwError err;
    if (dbwWriteFile(db, path.c_str(), err, &stats) != dbwOk) path.clear();
  }
  ~BenchFile() {
    if (!path.empty()) unlink(path.c_str());
  }
};

// Built on the first call, which the benchmarks make ahead of their timed loops, and deleted when
// the program exits.
const BenchFile& packed() {
  static BenchFile f("packed", generated(40, 400, true, 3));  // pages of about 28 KB
  return f;
}
const BenchFile& plain() {
  static BenchFile f("plain", generated(4, 400, false, 4));
  return f;
}
const BenchFile& manyPages() {
  static BenchFile f("pages", generated(5000, 2, false, 5));
  return f;
}

std::vector<std::uint8_t>& heap() {
  // Allocated once and handed to every dbOpen here, so keep only one database open at a time.
  static std::vector<std::uint8_t> h(65535);
  return h;
}

void BM_LoadCompressedPage(benchmark::State& state) {
  Kernel k;
  const BenchFile& f = packed();
  if (f.path.empty() || dbOpen(k, f.path.c_str(), heap()) != dbOk) return state.SkipWithError("no database");
  DbInfo info;
  dbGetInfo(k, &info);
  std::int64_t bytes = 0;
  int n = 0;
  for (auto _ : state) {
    if (dbLoadPage(k, n) != dbOk) return state.SkipWithError("load failed");
    // Counts the average record size, rounded down, whichever page was loaded; it evens out over
    // full rounds of the 40 pages.
    bytes += f.stats.recordBytes / info.pageCount;
    n = (n + 1) % info.pageCount;
  }
  state.SetBytesProcessed(bytes);
  dbClose(k);
}
BENCHMARK(BM_LoadCompressedPage)->Repetitions(5)->ReportAggregatesOnly(true);

// Characters produced by expanding every line of page 0.
void BM_ExpandLine(benchmark::State& state) {
  Kernel k;
  const BenchFile& f = plain();
  if (f.path.empty() || dbOpen(k, f.path.c_str(), heap()) != dbOk || dbLoadPage(k, 0) != dbOk)
    return state.SkipWithError("no database");
  PageInfo info;
  dbGetPageInfo(k, &info);
  std::vector<const char*> sources;
  // These pointers lead into the kernel's heap, so page 0 must stay loaded while the loop uses
  // them.
  for (int i = 0; i < info.lineCount; ++i)
    sources.push_back(reinterpret_cast<const char*>(kheapPtr(dbHeap(k), lineOffset(k, i))));
  char out[dbLineMax];
  std::int64_t chars = 0;
  for (auto _ : state) {
    for (const char* src : sources) {
      expandLine(k, src, out, sizeof out);
      benchmark::DoNotOptimize(out);
      // Counts the expanded characters, not the source bytes; this length scan is part of the
      // measured time.
      chars += static_cast<std::int64_t>(std::char_traits<char>::length(out));
    }
  }
  state.SetBytesProcessed(chars);
  dbClose(k);
}
BENCHMARK(BM_ExpandLine);

void BM_GetLineCells(benchmark::State& state) {
  Kernel k;
  const BenchFile& f = plain();
  if (f.path.empty() || dbOpen(k, f.path.c_str(), heap()) != dbOk || dbLoadPage(k, 0) != dbOk)
    return state.SkipWithError("no database");
  PageInfo info;
  dbGetPageInfo(k, &info);
  const std::uint8_t colours[8] = {0x07, 0x1F, 0x2E, 0x3D, 0x4C, 0x5B, 0x6A, 0x79};
  std::uint16_t cells[140];
  std::int64_t chars = 0;
  for (auto _ : state) {
    for (int i = 0; i < info.lineCount; ++i) {
      // Set again for each line, because the call gets its address and the value found there
      // afterwards is what is counted.
      int width = 132;
      dbGetLineCells(k, i, &width, cells, colours);
      benchmark::DoNotOptimize(cells);
      chars += width;
    }
  }
  state.SetBytesProcessed(chars);
  dbClose(k);
}
BENCHMARK(BM_GetLineCells);

void BM_Open5000Pages(benchmark::State& state) {
  Kernel k;
  const BenchFile& f = manyPages();
  if (f.path.empty()) return state.SkipWithError("no database");
  for (auto _ : state) {
    // The time reported covers opening and closing together.
    if (dbOpen(k, f.path.c_str(), heap()) != dbOk) return state.SkipWithError("open failed");
    dbClose(k);
  }
}
BENCHMARK(BM_Open5000Pages)->Unit(benchmark::kMillisecond);

void BM_WriterCompression(benchmark::State& state) {
  // Generated before the loop, so that only dbwBuild is timed.
  const DbwDatabase db = generated(10, 400, true, 6);
  std::vector<std::uint8_t> out;
  DbwError err;
  DbwStats stats;
  std::int64_t bytes = 0;
  for (auto _ : state) {
    if (dbwBuild(db, out, err, &stats) != dbwOk) return state.SkipWithError(err.message.c_str());
    bytes += stats.recordBytes;
  }
  state.SetBytesProcessed(bytes);
  // Stored size over record size from the last build: 0.4 would mean the records shrank to 40%.
  // The cast keeps the division in floating point.
  state.counters["ratio"] = static_cast<double>(stats.storedBytes) / stats.recordBytes;
}
BENCHMARK(BM_WriterCompression)->Unit(benchmark::kMillisecond);

}  // namespace
