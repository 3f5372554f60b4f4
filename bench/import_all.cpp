// Imports every Info manual of the machine and the whole man1 section with
// tambo-build, one process each, and prints for each one the wall time, the
// peak memory of the import (from the child's resource usage) and the size
// of the databases written against gzip -9 of the same text (the text
// export of those databases, deflated at level 9 in the gzip wrapper).
//
//   import_all [--tool PATH] [--info DIR] [--man DIR] [--no-man] [--work DIR]
//
// The tool defaults to the tambo-build of the same build tree. What is
// missing (the tool, the folders, a formatter for man pages) is skipped with
// a message; an import that fails is reported and left out of the totals.
#include "bench_child.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Run {
  bool ok = false;
  double seconds = 0;
  long peakKb = 0;  // ru_maxrss of the child
};

// Runs the argument vector as a child process (its standard output and
// error to /dev/null when quiet).
Run runChild(const std::vector<std::string>& args, bool quiet = true) {
  const BenchChild c = benchRunChild(args, {}, quiet);
  return Run{c.ended && c.exitCode == 0, c.seconds, c.peakKb};
}

bool readFile(const fs::path& p, std::string& out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Size of `text` compressed as gzip -9 does: deflate at level 9, window 32 KiB,
// in the gzip wrapper (header and trailer included).
std::size_t gzipSize(const std::string& text) {
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return 0;
  std::vector<unsigned char> out(deflateBound(&z, text.size()) + 64);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  const std::size_t size = z.total_out;
  deflateEnd(&z);
  return rc == Z_STREAM_END ? size : 0;
}

struct Row {
  std::string name;
  Run run;
  std::size_t databases = 0;
  std::uintmax_t bytes = 0;  // databases written
  std::size_t gzip = 0;      // gzip -9 of their text
};

void printHeader() {
  std::printf("%-24s %8s %9s %4s %11s %11s %6s\n", "manual", "time s", "peak MB", "dbs", "db bytes",
              "gzip -9", "ratio");
}

void printRow(const Row& r) {
  std::printf("%-24s %8.3f %9.1f %4zu %11ju %11zu %6.2f\n", r.name.c_str(), r.run.seconds,
              static_cast<double>(r.run.peakKb) / 1024.0, r.databases, r.bytes, r.gzip,
              r.gzip ? static_cast<double>(r.bytes) / static_cast<double>(r.gzip) : 0.0);
  std::fflush(stdout);
}

// The databases an import wrote to `out` (OUT.tmb, and OUT-2.tmb, ... when a
// man section needs several), their bytes and gzip -9 of their text.
bool measure(const std::string& tool, const fs::path& out, const fs::path& work, Row& row) {
  std::vector<fs::path> dbs;
  const std::string stem = out.stem().string();
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(out.parent_path(), ec)) {
    const std::string n = e.path().filename().string();
    if (e.path().extension() != ".tmb") continue;
    if (n == stem + ".tmb" || n.rfind(stem + "-", 0) == 0) dbs.push_back(e.path());
  }
  if (dbs.empty()) return false;
  for (const fs::path& db : dbs) {
    const fs::path txt = work / (db.stem().string() + ".txt");
    if (!runChild({tool, "--text", db.string(), "-o", txt.string()}).ok) return false;
    std::string text;
    if (!readFile(txt, text)) return false;
    row.bytes += fs::file_size(db, ec);
    row.gzip += gzipSize(text);
    fs::remove(txt, ec);
  }
  row.databases = dbs.size();
  return true;
}

// Info manuals of `dir`: NAME.info or NAME.info.gz, not the parts of a split
// manual (NAME.info-N), which the importer reads through the main file.
std::vector<fs::path> infoManuals(const fs::path& dir) {
  std::vector<fs::path> list;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string n = e.path().filename().string();
    const bool plain = n.size() > 5 && n.compare(n.size() - 5, 5, ".info") == 0;
    const bool packed = n.size() > 8 && n.compare(n.size() - 8, 8, ".info.gz") == 0;
    if ((plain || packed) && e.is_regular_file(ec)) list.push_back(e.path());
  }
  std::sort(list.begin(), list.end());
  return list;
}

bool haveProgram(const char* name) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string all = path;
  std::size_t at = 0;
  while (at <= all.size()) {
    const std::size_t end = std::min(all.find(':', at), all.size());
    const fs::path p = fs::path(all.substr(at, end - at)) / name;
    if (access(p.c_str(), X_OK) == 0) return true;
    at = end + 1;
  }
  return false;
}

void addTo(Row& total, const Row& r) {
  total.run.seconds += r.run.seconds;
  total.run.peakKb = std::max(total.run.peakKb, r.run.peakKb);
  total.databases += r.databases;
  total.bytes += r.bytes;
  total.gzip += r.gzip;
}

}  // namespace

int main(int argc, char** argv) {
  std::string tool;
  fs::path infoDir = "/usr/share/info", manDir = "/usr/share/man/man1", work;
  bool man = true;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](const char* what) -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "import_all: %s needs a value\n", what);
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--tool") tool = value("--tool");
    else if (a == "--info") infoDir = value("--info");
    else if (a == "--man") manDir = value("--man");
    else if (a == "--no-man") man = false;
    else if (a == "--work") work = value("--work");
    else {
      std::fprintf(stderr, "usage: import_all [--tool PATH] [--info DIR] [--man DIR] [--no-man] [--work DIR]\n");
      return 2;
    }
  }
  std::error_code ec;
  if (tool.empty()) {
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    tool = (self.parent_path().parent_path() / "tools" / "tambo-build" / "tambo-build").string();
  }
  if (access(tool.c_str(), X_OK) != 0) {
    std::printf("skipped: no tambo-build at %s (give it with --tool)\n", tool.c_str());
    return 0;
  }
  const bool ownWork = work.empty();
  if (ownWork) work = fs::temp_directory_path() / ("tambo-import-all-" + std::to_string(getpid()));
  fs::create_directories(work, ec);

  Row infoTotal, all;
  infoTotal.name = "Info total";
  all.name = "all";
  const std::vector<fs::path> manuals = infoManuals(infoDir);
  if (manuals.empty()) {
    std::printf("skipped: no Info manuals in %s\n", infoDir.c_str());
  } else {
    printHeader();
    std::size_t failed = 0;
    for (const fs::path& m : manuals) {
      Row row;
      row.name = m.filename().string();
      const fs::path out = work / (m.filename().string() + ".tmb");
      row.run = runChild({tool, "--from-info", m.string(), "-o", out.string()});
      if (!row.run.ok || !measure(tool, out, work, row)) {
        std::printf("%-24s import failed, left out\n", row.name.c_str());
        ++failed;
        continue;
      }
      printRow(row);
      addTo(infoTotal, row);
      fs::remove(out, ec);
    }
    infoTotal.name = "Info total (" + std::to_string(manuals.size() - failed) + ")";
    printRow(infoTotal);
    addTo(all, infoTotal);
  }

  if (!man) {
    std::printf("man1: skipped (--no-man)\n");
  } else if (!fs::is_directory(manDir, ec)) {
    std::printf("man1: skipped, no folder %s\n", manDir.c_str());
  } else if (!haveProgram("man") && !haveProgram("groff")) {
    std::printf("man1: skipped, neither man nor groff is installed\n");
  } else {
    std::size_t pages = 0;
    for (const auto& e : fs::directory_iterator(manDir, ec)) pages += e.is_regular_file(ec) || e.is_symlink(ec);
    Row row;
    row.name = manDir.filename().string() + " (" + std::to_string(pages) + " files)";
    const fs::path out = work / "man-section.tmb";
    std::printf("importing %s (progress on standard error) ...\n", manDir.c_str());
    std::fflush(stdout);
    row.run = runChild({tool, "--from-man", manDir.string(), "-o", out.string()}, false);
    if (!row.run.ok || !measure(tool, out, work, row)) {
      std::printf("%s: import failed\n", manDir.c_str());
    } else {
      printHeader();
      printRow(row);
      addTo(all, row);
    }
  }
  if (all.databases) printRow(all);
  if (ownWork) fs::remove_all(work, ec);
  return 0;
}
