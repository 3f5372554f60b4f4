// peer_decode: how fast the kernel turns the pages of a database into text.
// Loads every page (decompressing it) and expands every line of it, several
// times over, and prints the text bytes made per second of that work:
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
  long long bytes = 0, lines = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < rounds; ++r)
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
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("DECODE pages=%d lines=%lld bytes=%lld seconds=%.4f mbps=%.1f\n", info.pageCount * rounds, lines,
              bytes, seconds, bytes / seconds / 1e6);
  dbClose(k);
  return 0;
}
