// peer_decode: how fast the kernel turns the pages of a database into text.
// Loads every page (decompressing it), several times over, and then does the
// same expanding every line of it too; prints the text bytes per second of
// each (load_mbps: page decoding alone; mbps: with every line expanded):
//
//   peer_decode DATABASE [ROUNDS]
//   DECODE pages=N lines=N bytes=N seconds=F mbps=F
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kernel/db.h"
#include "kernel/kernel.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: peer_decode DATABASE [ROUNDS]\n");
    return 2;
  }
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  std::vector<std::uint8_t> heap(65535);
  Kernel k;
  if (dbOpen(k, argv[1], heap) != dbOk) {
    std::fprintf(stderr, "peer_decode: %s does not open\n", argv[1]);
    return 1;
  }
  DbInfo info{};
  dbGetInfo(k, &info);
  char line[1024];
  // The text the pages hold, counted once outside the timing.
  long long bytes = 0, lines = 0;
  for (int p = 0; p < info.pageCount; ++p) {
    if (dbLoadPage(k, p) != dbOk) continue;
    PageInfo pi{};
    dbGetPageInfo(k, &pi);
    for (int n = 0; n < pi.lineCount; ++n) {
      if (dbGetLine(k, n, sizeof line - 1, line) != dbOk) continue;
      bytes += static_cast<long long>(std::strlen(line)) + 1;  // and its line end
      ++lines;
    }
  }
  // Page decoding: every page loaded (read and decompressed).
  auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < rounds; ++r)
    for (int p = 0; p < info.pageCount; ++p) dbLoadPage(k, p);
  const double loadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // And with every line expanded to its text as well.
  long long sink = 0;
  start = std::chrono::steady_clock::now();
  for (int r = 0; r < rounds; ++r)
    for (int p = 0; p < info.pageCount; ++p) {
      if (dbLoadPage(k, p) != dbOk) continue;
      PageInfo pi{};
      dbGetPageInfo(k, &pi);
      for (int n = 0; n < pi.lineCount; ++n)
        if (dbGetLine(k, n, sizeof line - 1, line) == dbOk) sink += line[0];
    }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double total = static_cast<double>(bytes) * rounds;
  std::printf("DECODE pages=%d lines=%lld bytes=%lld seconds=%.4f mbps=%.1f load_seconds=%.4f load_mbps=%.1f sink=%lld\n",
              info.pageCount * rounds, lines * rounds, bytes * rounds, seconds, total / seconds / 1e6, loadSeconds,
              total / loadSeconds / 1e6, sink);
  dbClose(k);
  return 0;
}
