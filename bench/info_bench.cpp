// Importing a real Info manual: reading and inflating its files, making the
// database model and building the database file. The manual is the bash
// manual when the machine has it, else the largest Info manual there.
// Decompiling that database against compiling its decompiled source again
// (parsing, resolving and building the file), each in-process.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "compile.h"
#include "decompile.h"
#include "info_convert.h"
#include "info_read.h"
#include "parse.h"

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

// The manual's database and its decompiled source in a folder of this
// process, made once.
struct DecompileFiles {
  std::string dir, db, source, error;
  DecompileFiles() {
    dir = "/tmp/tambo-info-bench-" + std::to_string(::getpid()) + "/";
    std::filesystem::create_directories(dir);
    db = dir + "manual.tmb";
    source = dir + "manual.src";
    const std::string path = largestManual();
    tb::InfoManual manual;
    std::vector<std::uint8_t> out;
    if (path.empty() || !tb::infoReadFile(path, manual, error) || !tb::infoBuild(manual, true, out, nullptr, error)) {
      if (error.empty()) error = "no Info manual in /usr/share/info";
      return;
    }
    std::ofstream(db, std::ios::binary).write(reinterpret_cast<const char*>(out.data()),
                                              static_cast<std::streamsize>(out.size()));
    std::string text, warnings;
    tb::DecompileOptions opt;
    opt.pictureDir = dir;
    if (!tb::decompileDatabase(db, opt, text, warnings, error)) return;
    std::ofstream(source, std::ios::binary) << text;
  }
  ~DecompileFiles() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

const DecompileFiles& decompileFiles() {
  static const DecompileFiles files;
  return files;
}

// Compiling the decompiled source; seconds of the best of three.
double compileSeconds(const std::string& source) {
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    tb::Source src;
    tb::Parser parser(src);
    tb::Diag err;
    if (!parser.parseFile(source, err)) return 0;
    std::vector<tb::Finding> findings;
    DbwDatabase db;
    if (!tb::resolveSource(src, db, findings)) return 0;
    tb::checkSource(src, db, findings);
    db.options.compress = true;
    std::vector<std::uint8_t> bytes;
    DbwError werr;
    if (dbwBuild(db, bytes, werr, nullptr) != dbwOk) return 0;
    benchmark::DoNotOptimize(bytes.data());
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

// Decompiling the manual's database, with the compile of its source as the
// counter to compare with.
void BM_Decompile(benchmark::State& state) {
  const DecompileFiles& f = decompileFiles();
  if (!f.error.empty()) {
    state.SkipWithError(f.error.c_str());
    return;
  }
  const double compile = compileSeconds(f.source);
  if (compile == 0) {
    state.SkipWithError("the decompiled source does not compile");
    return;
  }
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    std::string text, warnings, error;
    tb::DecompileOptions opt;
    opt.pictureDir = f.dir;
    if (!tb::decompileDatabase(f.db, opt, text, warnings, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    benchmark::DoNotOptimize(text.data());
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(seconds);
  }
  state.counters["compile_ms"] = compile * 1e3;
  state.counters["decompile_x_compile"] = seconds / compile;
}
BENCHMARK(BM_Decompile)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
