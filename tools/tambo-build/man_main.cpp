#include "man_main.h"
#include "text/str.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "cli.h"
#include "man_format.h"

namespace tb {
namespace {

std::string clip(std::string s, std::size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}

int manUsage(const std::string& message) {
  std::fprintf(stderr,
               "tambo-build: %s\nUsage: tambo-build --from-man [--width N] [--no-compress] "
               "[--per-database N] PAGE|FILE|FOLDER... -o FILE\n",
               strShowable(message).c_str());
  return 2;
}

// A man page to format: its file and the names it goes by.
struct Wanted {
  std::string path;
  std::string name, section;
  std::vector<std::string> aliases;
};

// Writes the bytes beside `path` first and renames them over it.
bool writeFileWhole(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error) {
  const std::string tmp = path + ".part";
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (f && std::fclose(f) != 0) ok = false;
  if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) {
    std::remove(tmp.c_str());
    error = "cannot write '" + path + "': " + std::strerror(errno);
  }
  return ok;
}

}  // namespace

std::string manVolumeFile(const std::string& output, std::size_t volume) {
  if (volume == 0) return output;
  std::filesystem::path p(output);
  std::string stem = p.stem().string(), ext = p.extension().string();
  if (stem.empty()) std::swap(stem, ext);
  return (p.parent_path() / (stem + "-" + std::to_string(volume + 1) + ext)).string();
}

bool manBuildVolumes(const std::vector<ManPage>& pages, const ManOptions& opt, bool compress,
                     std::size_t perDatabase, std::vector<ManVolume>& out, std::string& error) {
  out.clear();
  if (pages.empty()) {
    error = "no man pages";
    return false;
  }
  // Builds pages [from, to) as one database, or, when they do not fit,
  // each half of them.
  std::function<bool(std::size_t, std::size_t)> make = [&](std::size_t from, std::size_t to) {
    std::vector<ManPage> slice(pages.begin() + static_cast<std::ptrdiff_t>(from),
                               pages.begin() + static_cast<std::ptrdiff_t>(to));
    ManVolume v;
    v.db = manBuildDatabase(slice, opt);
    v.db.options.compress = compress;
    v.manPages = to - from;
    DbwError err;
    if (dbwBuild(v.db, v.bytes, err) == dbwOk) {
      out.push_back(std::move(v));
      return true;
    }
    if (to - from > 1 && (err.code == dbwHeapTooLarge || err.code == dbwTooLarge)) {
      const std::size_t mid = from + (to - from) / 2;
      return make(from, mid) && make(mid, to);
    }
    error = manKey(pages[from].name, pages[from].section) +
            (to - from > 1 ? " to " + manKey(pages[to - 1].name, pages[to - 1].section) : "") +
            " do not make a database: " + err.message;
    return false;
  };
  const std::size_t per = perDatabase ? perDatabase : pages.size();
  for (std::size_t from = 0; from < pages.size(); from += per)
    if (!make(from, std::min(pages.size(), from + per))) return false;
  if (out.size() > 1) {
    std::size_t at = 0;
    for (ManVolume& v : out) {
      const std::string first = manKey(pages[at].name, pages[at].section);
      const std::string last = manKey(pages[at + v.manPages - 1].name, pages[at + v.manPages - 1].section);
      v.db.name = clip("Manual pages " + first + " to " + last, 40);
      at += v.manPages;
      // The name is part of the file: build it again with its own name.
      DbwError err;
      v.bytes.clear();
      if (dbwBuild(v.db, v.bytes, err) != dbwOk) {
        error = v.db.name + ": " + err.message;
        return false;
      }
    }
  }
  return true;
}

int manMain(int argc, char** argv) {
  ManOptions opt;
  std::string output;
  bool compress = true;
  std::size_t perDatabase = 0;
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--from-man") {
    } else if (const CliOutput o = cliOutputOption(argc, argv, i, output); o != CliOutput::other) {
      if (o == CliOutput::missing) return manUsage("option '" + a + "' needs a file name");
    } else if (a == "--width" || a.rfind("--width=", 0) == 0) {
      std::string v = a.size() > 7 ? a.substr(8) : (i + 1 < argc ? argv[++i] : "");
      char* end = nullptr;
      long w = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || *end || w < 20 || w > 132) return manUsage("--width needs a number from 20 to 132");
      opt.width = static_cast<int>(w);
    } else if (a == "--no-compress") {
      compress = false;
    } else if (a == "--per-database" || a.rfind("--per-database=", 0) == 0) {
      std::string v = a.size() > 14 ? a.substr(15) : (i + 1 < argc ? argv[++i] : "");
      char* end = nullptr;
      long n = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || *end || n < 1) return manUsage("--per-database needs a number of man pages");
      perDatabase = static_cast<std::size_t>(n);
    } else if (a == "--") {
      for (++i; i < argc; ++i) inputs.push_back(argv[i]);
    } else if (a.size() > 1 && a[0] == '-') {
      return manUsage("unknown option '" + a + "'");
    } else {
      inputs.push_back(a);
    }
  }
  if (inputs.empty()) return manUsage("name a man page, a man page file or a folder of them");
  if (output.empty()) return manUsage("no output file (-o FILE)");

  // The files: a folder gives every man page in it (links to a page already
  // taken become more names of it), a file itself, anything else is a page
  // name for man -w.
  std::vector<Wanted> wanted;
  std::map<std::string, std::size_t> byFile;
  auto addFile = [&](const std::string& path, bool fromFolder) {
    std::string name, section;
    if (!manNameOfFile(path, name, section)) {
      if (fromFolder) return;
      name = std::filesystem::path(path).filename().string();
      section.clear();
    }
    std::error_code ec;
    std::string real = std::filesystem::canonical(path, ec).string();
    if (ec) real = path;
    if (auto it = byFile.find(real); it != byFile.end()) {
      Wanted& w = wanted[it->second];
      std::string key = manKey(name, section);
      if (key != manKey(w.name, w.section) &&
          std::find(w.aliases.begin(), w.aliases.end(), key) == w.aliases.end())
        w.aliases.push_back(key);
      return;
    }
    byFile.emplace(real, wanted.size());
    wanted.push_back(Wanted{path, name, section, {}});
  };
  for (const std::string& in : inputs) {
    std::error_code ec;
    if (std::filesystem::is_directory(in, ec)) {
      std::vector<std::string> files;
      for (const auto& e : std::filesystem::directory_iterator(in, ec))
        if (std::filesystem::is_regular_file(e.path(), ec)) files.push_back(e.path().string());
      std::sort(files.begin(), files.end());
      // Real files first, so that links become aliases of them.
      std::stable_partition(files.begin(), files.end(),
                            [](const std::string& f) { return !std::filesystem::is_symlink(f); });
      std::size_t before = wanted.size();
      for (const std::string& f : files) addFile(f, true);
      if (wanted.size() == before)
        std::fprintf(stderr, "tambo-build: warning: no man pages in '%s'\n", strShowable(in).c_str());
    } else if (std::filesystem::is_regular_file(in, ec)) {
      addFile(in, false);
    } else {
      std::string path, error;
      if (!manLocate(in, path, error)) {
        std::fprintf(stderr, "tambo-build: %s\n", strShowable(error).c_str());
        return 1;
      }
      addFile(path, false);
    }
  }
  if (wanted.empty()) {
    std::fprintf(stderr, "tambo-build: no man pages to convert\n");
    return 1;
  }

  // Formatting takes most of the time: several formatters at once.
  std::vector<ManPage> formatted(wanted.size());
  std::vector<std::string> failures(wanted.size());
  std::atomic<std::size_t> nextJob{0}, done{0};
  std::mutex progress;
  const bool many = wanted.size() > 1;
  auto work = [&]() {
    for (std::size_t i; (i = nextJob++) < wanted.size();) {
      std::string out, error;
      if (manFormat(wanted[i].path, opt.width, out, error)) {
        formatted[i].lines = manParseOutput(out);
      } else {
        failures[i] = error;
      }
      formatted[i].name = wanted[i].name;
      formatted[i].section = wanted[i].section;
      formatted[i].aliases = wanted[i].aliases;
      std::size_t n = ++done;
      if (many && (n % 50 == 0 || n == wanted.size())) {
        std::lock_guard<std::mutex> lock(progress);
        std::fprintf(stderr, "tambo-build: formatted %zu of %zu man pages\n", n, wanted.size());
      }
    }
  };
  unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, wanted.size()));
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();

  std::vector<ManPage> pages;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    if (!failures[i].empty()) {
      std::fprintf(stderr, "tambo-build: %s%s\n", many ? "warning: left out: " : "",
                   strShowable(failures[i]).c_str());
      if (!many) return 1;
      continue;
    }
    pages.push_back(std::move(formatted[i]));
  }
  if (pages.empty()) {
    std::fprintf(stderr, "tambo-build: no man page could be formatted\n");
    return 1;
  }
  std::vector<ManVolume> volumes;
  std::string error;
  if (!manBuildVolumes(pages, opt, compress, perDatabase, volumes, error)) {
    std::fprintf(stderr, "tambo-build: %s\n", strShowable(error).c_str());
    return 1;
  }
  std::vector<std::string> names;
  for (std::size_t v = 0; v < volumes.size(); ++v) {
    names.push_back(manVolumeFile(output, v));
    if (!writeFileWhole(names.back(), volumes[v].bytes, error)) {
      std::fprintf(stderr, "tambo-build: %s\n", strShowable(error).c_str());
      for (const std::string& n : names) std::remove(n.c_str());
      return 1;
    }
  }
  if (volumes.size() > 1)
    std::fprintf(stderr, "tambo-build: %zu man pages do not fit one database; wrote %zu databases, %s to %s\n",
                 pages.size(), volumes.size(), names.front().c_str(), names.back().c_str());
  for (std::size_t v = 0; v < volumes.size(); ++v)
    if (many)
      std::fprintf(stderr, "tambo-build: %s: %zu man pages, %zu database pages, %zu bytes\n",
                   names[v].c_str(), volumes[v].manPages, volumes[v].db.pages.size(),
                   volumes[v].bytes.size());
  return 0;
}

}  // namespace tb
