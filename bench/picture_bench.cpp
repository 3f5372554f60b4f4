// The picture presenter: the time to turn a full 16-colour graphics screen
// into what the terminal is sent, by protocol and terminal size.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/graphics.h"
#include "platform/picpresent.h"

namespace {

// Mode 12h with stripes of every colour and a text row of bars over them.
GfxAdapter screen() {
  GfxAdapter g;
  gfxSetMode(g, gfxModeVga16);
  std::vector<uint8_t> row(gfxBytesPerRow);
  for (int y = 0; y < g.height; ++y)
    for (int p = 0; p < 4; ++p) {
      for (int xb = 0; xb < gfxBytesPerRow; ++xb) row[xb] = (((xb + y / 8) & 15) >> p & 1) ? 0xF0 : 0x0F;
      gfxSetMapMask(g, static_cast<uint8_t>(1 << p));
      gfxWrite(g, static_cast<size_t>(y) * gfxBytesPerRow, row);
    }
  return g;
}

void present(benchmark::State& state, PicProtocol protocol, int rows, int cols, int cellW, int cellH) {
  const GfxAdapter g = screen();
  PicTarget t;
  t.protocol = protocol;
  t.termRows = rows;
  t.termCols = cols;
  t.cellWidth = cellW;
  t.cellHeight = cellH;
  size_t bytes = 0;
  for (auto _ : state) bytes = picPresent(g, t).size();
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_Symbols(benchmark::State& s) { present(s, PicProtocol::Symbols, 30, 80, 8, 16); }
void BM_Sixel640(benchmark::State& s) { present(s, PicProtocol::Sixel, 30, 80, 8, 16); }
void BM_Sixel1280(benchmark::State& s) { present(s, PicProtocol::Sixel, 60, 160, 8, 16); }
void BM_Kitty640(benchmark::State& s) { present(s, PicProtocol::Kitty, 30, 80, 8, 16); }
BENCHMARK(BM_Symbols)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sixel640)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sixel1280)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Kitty640)->Unit(benchmark::kMillisecond);

}  // namespace
