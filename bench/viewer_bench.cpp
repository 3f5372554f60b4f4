// The viewer on a generated 5,000-page database, on the headless machine:
// start-up to the first complete frame, following a link and scrolling one
// line (time, and the bytes a diffing terminal writer sends for the change),
// and the peak resident memory of a whole start-up and run.
//
// Times are measured around the viewer's own loop with scripted keys; the
// zoom effect is off so that no transition delay is counted. Bytes come
// from the terminal writer diffing the screen before and after the change.
// The peak memory is measured in a child process (this program started
// again) that runs the ordinary start-up on the database and exits.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_viewer.h"
#include "config/settings.h"
#include "dos/heap.h"
#include "features/filelist.h"
#include "features/fileopen.h"
#include "features/history.h"
#include "features/visited.h"
#include "kernel/db.h"
#include "kernel/dbwrite.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "platform/termout.h"
#include "startup/startup.h"
#include "text/str.h"
#include "ui/dlg.h"
#include "ui/kbd.h"
#include "ui/kbdkeys.h"
#include "ui/menu.h"
#include "ui/mou.h"
#include "ui/tmr.h"
#include "ui/vid.h"
#include "viewer/loop/session.h"
#include "viewer/loop/viewer.h"
#include "viewer/loop/viewstate.h"
#include "viewer/window/zone_page.h"

namespace {

constexpr int kPages = 5000;
constexpr int kLinesPerPage = 60;  // every page scrolls in a 25-row window
constexpr const char* kChildVar = "TAMBO_VIEWER_BENCH_CHILD";

const std::string& dbDir() {
  static const std::string dir = "/tmp/tvb-" + std::to_string(::getpid()) + "/";
  return dir;
}
std::string dbPath() { return dbDir() + "big.tmb"; }

// Page p: a title, a link to the next page on line 1, one to home, and
// lines of text with a highlighted word now and then.
// A line of words from a small vocabulary, different on every page.
std::string textLine(std::mt19937& rng) {
  static const char* const words[] = {"the", "viewer", "page", "link", "topic", "database",
                                      "shows", "index", "of", "a", "window", "and", "text",
                                      "cursor", "history", "manual", "key", "to", "line"};
  std::string line = " ";
  const std::size_t target = 30 + rng() % 45;
  while (line.size() < target) {
    line += words[rng() % std::size(words)];
    line += ' ';
  }
  return line;
}

void writeDatabase() {
  std::filesystem::create_directories(dbDir());
  std::mt19937 rng(7);
  DbwDatabase db;
  db.name = "Viewer bench";
  for (int p = 0; p < kPages; ++p) {
    DbwPage page;
    page.title = "Page " + std::to_string(p) + " of the generated manual";
    page.lines.push_back("  This page is number " + std::to_string(p) + ".");
    page.lines.push_back("  Next page    Home page");
    page.links.push_back({1, 2, 9, (p + 1) % kPages, 0});
    page.links.push_back({1, 15, 9, dbTopicHome, 0});
    for (int i = 2; i < kLinesPerPage; ++i) page.lines.push_back(textLine(rng));
    db.pages.push_back(std::move(page));
  }
  bench::writeDatabase(db, dbPath());
}

void ensureDatabase() {
  static const bool written = (writeDatabase(), true);
  (void)written;
}

// What start-up does from the file list to the first frame, then the keys.
// Returns the seconds spent in the viewer run (keys included).
double runViewer(Session& s, int startCode, const std::vector<int>& keys, bool withFileList,
                 double* startSeconds = nullptr) {
  bench::freshWorld(s, dbDir() + "TAMBO.INI");
  for (int k : keys) headlessPushKey(s.pc, k);
  headlessPushKey(s.pc, keyF10);
  const auto t0 = std::chrono::steady_clock::now();
  if (withFileList) {
    fileSearchListSet(s.features.fileList, dbDir().c_str());
    fileListBuild(s.features.fileList, s.config, s.heap, s.ui, false);
    (void)fileListMaxNeed(s.features.fileList, s.config, s.heap, s.ui);
    fileListClear(s.features.fileList, s.heap);
  }
  bench::openViewer(s, bench::startRecord(dbPath(), cfgFlagZoomOff));
  const auto t1 = std::chrono::steady_clock::now();
  if (viewerRun(s, startCode) != 0) std::exit(3);
  const auto t2 = std::chrono::steady_clock::now();
  viewerDone(s);
  if (startSeconds) *startSeconds = std::chrono::duration<double>(t1 - t0).count();
  return std::chrono::duration<double>(t2 - t1).count();
}

std::vector<std::uint16_t> screenCells(Session& s) {
  const auto cells = pcVideoMemory(s.pc);
  return {cells.begin(), cells.end()};
}

// Bytes the terminal writer sends to go from screen a to screen b.
std::size_t diffBytes(const std::vector<std::uint16_t>& a, const std::vector<std::uint16_t>& b) {
  TermWriter w;
  w.resize(25, 80);
  std::string out;
  w.update(a, 0, false, false, out);
  out.clear();
  w.update(b, 0, false, false, out);
  return out.size();
}

std::vector<std::uint16_t> screenAfter(Session& s, int startCode, const std::vector<int>& keys) {
  runViewer(s, startCode, keys, false);
  return screenCells(s);
}

// Start-up (file list, viewer start, database and home page) to the first
// complete frame; the F10 that ends the run is one key look more.
void BM_StartupToFirstFrame(benchmark::State& state) {
  ensureDatabase();
  const auto session = std::make_unique<Session>();
  Session& s = *session;
  for (auto _ : state) {
    double start = 0;
    const double run = runViewer(s, dbTopicHome, {}, true, &start);
    state.SetIterationTime(start + run);
  }
  // The first frame as the terminal receives it on an unknown screen.
  runViewer(s, dbTopicHome, {}, false);
  TermWriter w;
  w.resize(25, 80);
  std::string out;
  w.update(screenCells(s), 0, false, false, out);
  state.counters["frame_bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_StartupToFirstFrame)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

// Following a link (Enter on "Next page"): the run with n links followed
// less the run with none, per link.
void BM_FollowLink(benchmark::State& state) {
  ensureDatabase();
  const auto session = std::make_unique<Session>();
  Session& s = *session;
  constexpr int n = 200;
  const std::vector<int> enters(n, keyEnter);
  for (auto _ : state) {
    const double base = runViewer(s, dbTopicHome, {}, false);
    const double follow = runViewer(s, dbTopicHome, enters, false);
    state.SetIterationTime(std::max(follow - base, 0.0) / n);
  }
  state.counters["bytes"] =
      static_cast<double>(diffBytes(screenAfter(s, dbTopicHome, {}),
                                    screenAfter(s, dbTopicHome, {keyEnter})));
}
BENCHMARK(BM_FollowLink)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);

// Scrolling by one line: the page's links stand on one line, so every Down
// finds no link below and scrolls the text by one line. Per line; bytes
// against those of writing the text area's rows in full.
void BM_ScrollOneLine(benchmark::State& state) {
  ensureDatabase();
  const auto session = std::make_unique<Session>();
  Session& s = *session;
  constexpr int n = 30;  // the page has 60 lines, 21 visible
  const std::vector<int> downs(n, keyDown);
  for (auto _ : state) {
    const double base = runViewer(s, 7, {}, false);
    const double scroll = runViewer(s, 7, downs, false);
    state.SetIterationTime(std::max(scroll - base, 0.0) / n);
  }
  // The screens around the third scroll.
  const auto before = screenAfter(s, 7, {keyDown, keyDown});
  const auto after = screenAfter(s, 7, {keyDown, keyDown, keyDown});
  state.counters["bytes"] = static_cast<double>(diffBytes(before, after));
  // The text area's rows (rows 2..22) written in full from an unknown state.
  std::vector<std::uint16_t> blank(after.size(), 0);
  std::vector<std::uint16_t> rows = blank;
  for (int r = 2; r <= 22; ++r)
    for (int c = 0; c < 80; ++c) rows[r * 80 + c] = after[r * 80 + c];
  state.counters["text_rows_bytes"] = static_cast<double>(diffBytes(blank, rows));
}
BENCHMARK(BM_ScrollOneLine)->UseManualTime()->Iterations(50)->Unit(benchmark::kMicrosecond);

// The peak resident memory of an ordinary start-up and run (following 50
// links, scrolling, leaving), in a child process of its own.
void BM_PeakMemory(benchmark::State& state) {
  ensureDatabase();
  long peakKb = 0;
  for (auto _ : state) {
    if (!bench::childPeakKb(kChildVar, dbPath(), "viewer_bench", dbDir() + "peak", peakKb)) {
      state.SkipWithError("the child run failed");
      break;
    }
  }
  state.counters["peak_rss_kb"] = static_cast<double>(peakKb);
}
BENCHMARK(BM_PeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// The child of BM_PeakMemory: an ordinary start-up and run, then the exit.
// Registered only in the child, which runs nothing else.
void childRun(benchmark::State& state, const char* path) {
  for (auto _ : state) {
    const auto session = std::make_unique<Session>();
    Session& s = *session;
    headlessStart(s.pc);
    for (int i = 0; i < 50; ++i) headlessPushKey(s.pc, keyEnter);
    for (int i = 0; i < 30; ++i) headlessPushKey(s.pc, keyDown);
    headlessPushKey(s.pc, keyF10);
    StartEnv env;
    env.terminal = false;
    env.words = {"/Q", path};
    const std::string dir = std::filesystem::path(path).parent_path().string() + "/";
    ::setenv("TAMBOINIT", dir.c_str(), 1);
    ::setenv("TAMBOPATH", dir.c_str(), 1);
    const int rc = startMain(s, env);
    bench::writePeak(dir + "peak");
    std::_Exit(rc);
  }
}

struct ChildRegistration {
  ChildRegistration() {
    if (const char* path = std::getenv(kChildVar))
      benchmark::RegisterBenchmark("child", childRun, path)->Iterations(1);
  }
} childRegistration;

struct Cleanup {
  ~Cleanup() {
    if (std::getenv(kChildVar)) return;
    std::error_code ec;
    std::filesystem::remove_all(dbDir(), ec);
  }
} cleanup;

}  // namespace
