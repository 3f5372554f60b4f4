// Importing a real Info manual: reading and inflating its files, making the
// database model and building the database file. The manual is the bash
// manual when the machine has it, else the largest Info manual there.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "info_convert.h"
#include "info_read.h"

namespace {

std::string largestManual() {
  const std::filesystem::path dir = "/usr/share/info";
  for (const char* name : {"bash.info.gz", "bash.info"})
    if (std::filesystem::exists(dir / name)) return (dir / name).string();
  std::string best;
  std::uintmax_t bestSize = 0;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (name.find(".info") == std::string::npos || name.find(".info-") != std::string::npos) continue;
    // A split manual counts with its parts.
    std::uintmax_t size = e.file_size(ec);
    const std::string stem = name.substr(0, name.find(".info"));
    for (const auto& p : std::filesystem::directory_iterator(dir, ec))
      if (p.path().filename().string().rfind(stem + ".info-", 0) == 0) size += p.file_size(ec);
    if (size > bestSize) bestSize = size, best = e.path().string();
  }
  return best;
}

void BM_InfoImport(benchmark::State& state) {
  const std::string path = largestManual();
  if (path.empty()) {
    state.SkipWithError("no Info manual in /usr/share/info");
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    tb::InfoManual manual;
    std::string error;
    std::vector<std::uint8_t> out;
    if (!tb::infoReadFile(path, manual, error) || !tb::infoBuild(manual, true, out, nullptr, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel(std::filesystem::path(path).filename().string() + ", " + std::to_string(bytes) + " bytes written");
}
BENCHMARK(BM_InfoImport)->Unit(benchmark::kMillisecond);

}  // namespace
