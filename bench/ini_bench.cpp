// The configuration file engine scans its buffer linearly for every read and
// write; a settings load makes some twenty reads and a save some twenty
// writes. This measures one load-sized round of reads and one save-sized
// round of writes on a hand-sized file of about 4 KiB (eight database
// sections with bookmarks ahead of "Viewer Global").
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "config/ini.h"
#include "dos/heap.h"

namespace {

std::string makeFile() {
  std::string text = "; settings\r\n";
  for (int db = 0; db < 8; ++db) {
    text += "[Manual " + std::to_string(db) + "]\r\n";
    for (int b = 1; b <= 9; ++b)
      text += "bkmk" + std::to_string(b) + "=" + std::to_string(100 * db + b) + ",0,3\r\n";
    text += "colors=1f,1e,7f,1d,1c,10,3e,30,3f,1f,1f,1f,1f,70,71,71,70,71,71,78,0f,08,,,\r\n";
    text += "window=0,0,12,80\r\n\r\n";
  }
  text += "[Viewer Global]\r\nprnLines=66\r\nprnName=PRN\r\nmanExtensions=Tmb K! Hlp TXT\r\n";
  return text;
}

const char* const kKeys[] = {"vidCtlCgaSnow", "vidZoomDisable",    "vidBlackAndWhite",
                             "vidNoBlinkClrs", "sndBeepDisable",    "prnFilterBoxChars",
                             "mouIgnore",      "mouAutoTrackLinks", "mouUsePtrChrs",
                             "prnLines",       "prnName",           "prnSetup",
                             "manPasteFile",   "manStartupFile",    "manExtensions",
                             "colors",         "window"};

struct Fixture {
  Fixture() {
    heapInitDefault(heap);
    char tmpl[] = "/tmp/tambo-ini-bench-XXXXXX";
    int fd = mkstemp(tmpl);
    path = tmpl;
    std::string text = makeFile();
    if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) path.clear();
    close(fd);
  }
  ~Fixture() { unlink(path.c_str()); }
  Heap heap;
  std::string path;
};

void BM_LoadSizedReads(benchmark::State& state) {
  Fixture f;
  IniFile ini;
  if (iniOpen(ini, f.path.c_str()) != 0) {
    state.SkipWithError("cannot open");
    return;
  }
  char out[256];
  for (auto _ : state) {
    for (const char* key : kKeys) {
      benchmark::DoNotOptimize(iniGetString(ini, "Viewer Global", key, "", out, 255));
    }
  }
  iniClose(ini);
}
BENCHMARK(BM_LoadSizedReads);

void BM_SaveSizedWrites(benchmark::State& state) {
  Fixture f;
  IniFile ini;
  if (iniOpen(ini, f.path.c_str()) != 0) {
    state.SkipWithError("cannot open");
    return;
  }
  for (auto _ : state) {
    for (const char* key : kKeys) {
      if (iniPutString(ini, "Viewer Global", key, "1") != 0) state.SkipWithError("no room");
    }
  }
  iniClose(ini);
}
BENCHMARK(BM_SaveSizedWrites);

}  // namespace
