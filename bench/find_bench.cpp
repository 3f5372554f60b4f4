// Find Text over a generated 5,000-page compressed database of some 7 MB of
// text, on the headless machine, against grep over the same text written
// out as a plain file: a search that finds nothing (a full scan) and one
// whose only hit is on the last page, each the first time and repeated,
// as medians of several rounds.
// The search runs as Find Again runs it, with the "Find Text" box open and
// its progress line drawn for every page; no hit is flashed. The same
// searches also run through the real program on a pseudo-terminal
// (BM_FindThroughTheTerminal, driven by peer_drive): F4, the word, Enter,
// timed to the frame that shows the search's end. The ratio to
// grep's time is a counter of each search; the peak resident memory of a
// process that opens the database and runs both searches is measured in a
// child process (this program started again).
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_viewer.h"
#include "config/settings.h"
#include "features/history.h"
#include "kernel/db.h"
#include "kernel/dbwrite.h"
#include "platform/headless.h"
#include "text/str.h"
#include "ui/dlg.h"
#include "ui/mou.h"
#include "ui/tmr.h"
#include "ui/vid.h"
#include "viewer/commands/search.h"
#include "viewer/loop/session.h"
#include "viewer/loop/viewer.h"

namespace {

constexpr int kPages = 5000;
constexpr int kLinesPerPage = 20;
constexpr const char* kMissing = "zygote";       // on no page
constexpr const char* kLastOnly = "quetzalcoatl";  // only on the last page
constexpr const char* kChildVar = "TAMBO_FIND_BENCH_CHILD";

// The parent's directory; a child started by BM_PeakMemory is given it.
const std::string& dir() {
  static const std::string d = std::getenv(kChildVar) ? std::string(std::getenv(kChildVar))
                                                       : "/tmp/tfb-" + std::to_string(::getpid()) + "/";
  return d;
}
std::string dbPath() { return dir() + "find.tmb"; }
std::string textPath() { return dir() + "find.txt"; }

// A line of ordinary words, different on every page.
std::string textLine(std::mt19937& rng) {
  static const char* const words[] = {
      "the", "viewer", "shows", "a", "page", "of", "text", "with", "links", "to", "other",
      "topics", "in", "database", "and", "index", "entries", "that", "lead", "from", "one",
      "window", "another", "when", "user", "presses", "Enter", "on", "highlighted", "word",
      "History", "keeps", "where", "has", "been", "so", "Esc", "goes", "back", "Manual"};
  std::string line;
  const std::size_t target = 40 + rng() % 60;
  while (line.size() < target) {
    line += words[rng() % std::size(words)];
    line += ' ';
  }
  return line;
}

void writeFiles() {
  std::filesystem::create_directories(dir());
  std::mt19937 rng(11);
  DbwDatabase db;
  db.name = "Find bench";
  std::ofstream text(textPath(), std::ios::binary);
  for (int p = 0; p < kPages; ++p) {
    DbwPage page;
    page.title = "Page " + std::to_string(p) + " of the generated manual";
    for (int i = 0; i < kLinesPerPage; ++i) page.lines.push_back(textLine(rng));
    if (p == kPages - 1) page.lines.back() += kLastOnly;
    for (const std::string& l : page.lines) text << l << '\n';
    db.pages.push_back(std::move(page));
  }
  bench::writeDatabase(db, dbPath());
}

void ensureFiles() {
  static const bool written = (writeFiles(), true);
  (void)written;
}

// A viewer started on the database, as start-up leaves it.
void startViewer(Session& s) {
  bench::freshWorld(s, dir() + "TAMBO.INI");
  bench::openViewer(s, bench::startRecord(dbPath(), 0));
}

// One search from the first page as Find Again runs it; seconds.
double timedSearch(Session& s, const char* word, SearchHit* hit) {
  strCopy(s.search.text, word);
  const auto t0 = std::chrono::steady_clock::now();
  dlgStandard(s.ui, "Find Text", 7, 40, dlgCancelButton);
  dlgLine(s.ui, "Searching for...", 2, dlgAlignCentre);
  *hit = findInPages(s, word, 0, 0);
  dlgClose(s.ui);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// grep -c -i -F over the plain text, the median of a few runs; seconds.
double grepSeconds(const char* word) {
  std::vector<double> runs;
  for (int i = 0; i < 7; ++i) {
    const std::string cmd = std::string("grep -c -i -F '") + word + "' '" + textPath() + "' > /dev/null";
    const auto t0 = std::chrono::steady_clock::now();
    if (std::system(cmd.c_str()) == -1) return 0;
    runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return median(runs);
}

// The first search after opening and the repeated one, against grep: the
// medians over the iterations (this machine is shared and noisy).
void searchBench(benchmark::State& state, const char* word, bool expectHit) {
  ensureFiles();
  const double grep = grepSeconds(word);
  const auto session = std::make_unique<Session>();
  Session& s = *session;
  std::vector<double> firsts, repeats;
  for (auto _ : state) {
    startViewer(s);
    SearchHit hit;
    firsts.push_back(timedSearch(s, word, &hit));
    if (hit.found != expectHit || (expectHit && hit.page != kPages - 1)) {
      state.SkipWithError("the search gave the wrong result");
      break;
    }
    repeats.push_back(timedSearch(s, word, &hit));
    if (hit.found != expectHit || (expectHit && hit.page != kPages - 1)) {
      state.SkipWithError("the repeated search gave the wrong result");
      break;
    }
    viewerDone(s);
    state.SetIterationTime(repeats.back());
  }
  const double first = median(firsts), repeated = median(repeats);
  state.counters["first_ms"] = first * 1e3;
  state.counters["repeated_ms"] = repeated * 1e3;
  state.counters["grep_ms"] = grep * 1e3;
  state.counters["first_x_grep"] = grep > 0 ? first / grep : 0;
  state.counters["repeated_x_grep"] = grep > 0 ? repeated / grep : 0;
}

void BM_FindNothing(benchmark::State& state) { searchBench(state, kMissing, false); }
BENCHMARK(BM_FindNothing)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

void BM_FindOnTheLastPage(benchmark::State& state) { searchBench(state, kLastOnly, true); }
BENCHMARK(BM_FindOnTheLastPage)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

// The program on a pseudo-terminal of 80 x 25 (peer_drive): F4, the word,
// Enter, to the frame that ends the search ("Text not found", or the last
// page's title for the hit); then F4 and Enter again for the word the dialog
// proposes. Milliseconds of the first and the repeated search; false when
// the run failed.
bool terminalSearch(const char* word, bool expectHit, double& first, double& repeated) {
  const std::string cfg = dir() + "cfg/";
  std::filesystem::create_directories(cfg);
  const std::string mark = expectHit ? "Page " + std::to_string(kPages - 1) + " of" : "Text not found";
  // After a hit, Esc leaves the page; after a miss, Enter closes the box.
  const std::string close = expectHit ? "\\e" : "\\r";
  const std::string cmd = std::string("cd '") + dir() + "' && TERM=xterm-256color TAMBOINIT='" + cfg + "' '" +
                          TAMBO_PEER_DRIVE + "' --rows 25 --cols 80 --quiet 150 --step '_f4=\\eOS' --step '_type=" +
                          word + "' --step 'first=\\r' --mark 'first=" + mark + "' --step '_close=" + close +
                          "' --step '_f4again=\\eOS' --step 'repeated=\\r' --mark 'repeated=" + mark +
                          "' --quit '\\e\\e\\e' -- '" + TAMBO_PROGRAM + "' /M=find.tmb 2>/dev/null";
  std::FILE* out = ::popen(cmd.c_str(), "r");
  if (!out) return false;
  char line[256];
  first = repeated = -1;
  while (std::fgets(line, sizeof line, out)) {
    const char* at = std::strstr(line, " mark=");
    if (!at) continue;
    const double ms = std::atof(at + 6);
    if (std::strncmp(line, "STEP first ", 11) == 0) first = ms;
    if (std::strncmp(line, "STEP repeated ", 14) == 0) repeated = ms;
  }
  ::pclose(out);
  return first >= 0 && repeated >= 0;
}

void terminalBench(benchmark::State& state, const char* word, bool expectHit) {
  ensureFiles();
  const double grep = grepSeconds(word);
  std::vector<double> firsts, repeats;
  for (auto _ : state) {
    double first = 0, repeated = 0;
    if (!terminalSearch(word, expectHit, first, repeated)) {
      state.SkipWithError("the search through the terminal did not end as expected");
      break;
    }
    firsts.push_back(first / 1e3);
    repeats.push_back(repeated / 1e3);
    state.SetIterationTime(repeats.back());
  }
  const double first = median(firsts), repeated = median(repeats);
  state.counters["first_ms"] = first * 1e3;
  state.counters["repeated_ms"] = repeated * 1e3;
  state.counters["grep_ms"] = grep * 1e3;
  state.counters["first_x_grep"] = grep > 0 ? first / grep : 0;
  state.counters["repeated_x_grep"] = grep > 0 ? repeated / grep : 0;
}

void BM_FindThroughTheTerminal(benchmark::State& state) {
  if (state.range(0) == 0)
    terminalBench(state, kMissing, false);
  else
    terminalBench(state, kLastOnly, true);
}
BENCHMARK(BM_FindThroughTheTerminal)->Arg(0)->Arg(1)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Where the time of a full scan goes: loading (reading and decoding) every
// page alone, and loading every page with each line expanded.
void BM_LoadOnly(benchmark::State& state) {
  ensureFiles();
  const auto session = std::make_unique<Session>();
  Session& s = *session;
  startViewer(s);
  const bool expand = state.range(0) != 0;
  char line[dbLineMax];
  for (auto _ : state) {
    for (int p = 0; p < kPages; ++p) {
      dbLoadPage(s.kernel, p);
      if (!expand) continue;
      PageInfo info{};
      dbGetPageInfo(s.kernel, &info);
      for (int i = 0; i < info.lineCount; ++i) dbGetLine(s.kernel, i, sizeof line, line);
    }
  }
  viewerDone(s);
}
BENCHMARK(BM_LoadOnly)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

// The size of the text searched.
void BM_TextSize(benchmark::State& state) {
  ensureFiles();
  for (auto _ : state) benchmark::DoNotOptimize(std::filesystem::file_size(textPath()));
  state.counters["text_bytes"] = static_cast<double>(std::filesystem::file_size(textPath()));
}
BENCHMARK(BM_TextSize)->Iterations(1);

// The peak resident memory of a process that opens the database and runs
// both searches, in a child process of its own.
void BM_PeakMemory(benchmark::State& state) {
  ensureFiles();
  long peakKb = 0;
  for (auto _ : state) {
    if (!bench::childPeakKb(kChildVar, dir(), "find_bench", dir() + "peak", peakKb)) {
      state.SkipWithError("the child run failed");
      break;
    }
  }
  state.counters["peak_rss_kb"] = static_cast<double>(peakKb);
}
BENCHMARK(BM_PeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

void childRun(benchmark::State& state) {
  for (auto _ : state) {
    const auto session = std::make_unique<Session>();
    Session& s = *session;
    startViewer(s);
    SearchHit hit;
    timedSearch(s, kMissing, &hit);
    timedSearch(s, kLastOnly, &hit);
    const int rc = hit.found ? 0 : 4;
    viewerDone(s);
    bench::writePeak(dir() + "peak");
    std::_Exit(rc);
  }
}

struct ChildRegistration {
  ChildRegistration() {
    if (std::getenv(kChildVar)) benchmark::RegisterBenchmark("child", childRun)->Iterations(1);
  }
} childRegistration;

struct Cleanup {
  ~Cleanup() {
    if (std::getenv(kChildVar)) return;
    std::error_code ec;
    std::filesystem::remove_all(dir(), ec);
  }
} cleanup;

}  // namespace
