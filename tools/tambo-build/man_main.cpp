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
#include <zlib.h>

#include "cli.h"
#include "man_format.h"
#include "outfile.h"

namespace tb {
namespace {

std::string clip(std::string s, std::size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}

int manUsage(const std::string& message) {
  std::fprintf(stderr,
               "tambo-build: %s\nUsage: tambo-build --from-man [--width N] [--no-compress] "
               "[--per-database N] [--time-limit S] PAGE|FILE|FOLDER... -o FILE\n",
               strShowable(message).c_str());
  return 2;
}

// A man page to format: its file and the names it goes by.
struct Wanted {
  std::string path;
  std::string name, section;
  std::vector<std::string> aliases;
};

// A formatter's output deflated (zlib), with its size.
class Packed {
 public:
  bool pack(const std::string& text) {
    uLongf room = compressBound(static_cast<uLong>(text.size()));
    data_.resize(room);
    if (compress2(data_.data(), &room, reinterpret_cast<const Bytef*>(text.data()),
                  static_cast<uLong>(text.size()), 1) != Z_OK) {
      data_.clear();
      return false;
    }
    data_.resize(room);
    data_.shrink_to_fit();
    size_ = text.size();
    return true;
  }
  bool unpack(std::string& text) const {
    if (size_ == 0) {
      text.clear();
      return true;
    }
    text.resize(size_);
    uLongf got = static_cast<uLongf>(size_);
    const int rc = uncompress(reinterpret_cast<Bytef*>(text.data()), &got, data_.data(),
                              static_cast<uLong>(data_.size()));
    if (rc != Z_OK || got != size_) {
      text.clear();
      return false;
    }
    return true;
  }

 private:
  std::vector<Bytef> data_;
  std::size_t size_ = 0;
};

}  // namespace

std::string manVolumeFile(const std::string& output, std::size_t volume) {
  if (volume == 0) return output;
  std::filesystem::path p(output);
  std::string stem = p.stem().string(), ext = p.extension().string();
  if (stem.empty()) std::swap(stem, ext);
  return (p.parent_path() / (stem + "-" + std::to_string(volume + 1) + ext)).string();
}

bool manBuildVolumesFrom(std::size_t count, const ManKeyOf& keyOf, const ManSliceOf& sliceOf,
                         const ManOptions& opt, bool compress, std::size_t perDatabase,
                         const ManVolumeSink& sink, std::string& error) {
  if (count == 0) {
    error = "no man pages";
    return false;
  }
  std::size_t volumes = 0;
  // Builds pages [from, to) as one database, or, when they do not fit,
  // each half of them. Nothing of a try that failed is kept while its
  // halves are built.
  std::function<bool(std::size_t, std::size_t)> make = [&](std::size_t from, std::size_t to) {
    // Every man page gives at least one database page, and the index one
    // more: past the page table's limit the writer refuses the set before
    // anything else, so the set is halved without building it.
    if (to - from > 1 && to - from + 1 > dbwMaxPages) {
      const std::size_t mid = from + (to - from) / 2;
      return make(from, mid) && make(mid, to);
    }
    ManVolume v;
    DbwError err;
    bool fits = false;
    {
      std::vector<ManPage> scratch;
      v.db = manBuildDatabase(sliceOf(from, to, scratch), opt);
    }
    v.db.options.compress = compress;
    v.manPages = to - from;
    fits = dbwBuild(v.db, v.bytes, err) == dbwOk;
    if (fits) {
      // Every volume but the whole set alone is one of several, named
      // after its first and last page. The name is part of the file:
      // build it again with its own name.
      if (from != 0 || to != count) {
        v.db.name = clip("Manual pages " + keyOf(from) + " to " + keyOf(to - 1), 40);
        v.bytes.clear();
        if (dbwBuild(v.db, v.bytes, err) != dbwOk) {
          error = v.db.name + ": " + err.message;
          return false;
        }
      }
      return sink(volumes++, std::move(v), error);
    }
    v = ManVolume{};
    if (to - from > 1 && (err.code == dbwHeapTooLarge || err.code == dbwTooLarge)) {
      const std::size_t mid = from + (to - from) / 2;
      return make(from, mid) && make(mid, to);
    }
    error = keyOf(from) + (to - from > 1 ? " to " + keyOf(to - 1) : "") +
            " do not make a database: " + err.message;
    return false;
  };
  const std::size_t per = perDatabase ? perDatabase : count;
  for (std::size_t from = 0; from < count; from += per)
    if (!make(from, std::min(count, from + per))) return false;
  return true;
}

bool manBuildVolumes(const std::vector<ManPage>& pages, const ManOptions& opt, bool compress,
                     std::size_t perDatabase, std::vector<ManVolume>& out, std::string& error) {
  out.clear();
  auto keyOf = [&](std::size_t i) { return manKey(pages[i].name, pages[i].section); };
  auto sliceOf = [&](std::size_t from, std::size_t to, std::vector<ManPage>&) {
    return std::span<const ManPage>(pages).subspan(from, to - from);
  };
  auto sink = [&](std::size_t, ManVolume&& v, std::string&) {
    out.push_back(std::move(v));
    return true;
  };
  return manBuildVolumesFrom(pages.size(), keyOf, sliceOf, opt, compress, perDatabase, sink, error);
}

int manMain(int argc, char** argv) {
  ManOptions opt;
  ManLimits limits;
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
    } else if (a == "--time-limit" || a.rfind("--time-limit=", 0) == 0) {
      std::string v = a.size() > 12 ? a.substr(13) : (i + 1 < argc ? argv[++i] : "");
      char* end = nullptr;
      long t = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || *end || t < 1 || t > 3600)
        return manUsage("--time-limit needs a number of seconds from 1 to 3600");
      limits.seconds = static_cast<int>(t);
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

  // Formatting takes most of the time: several formatters at once. Each
  // page's output is kept deflated until its database is built; a whole
  // section of pages would not fit in memory as lines.
  std::vector<Packed> formatted(wanted.size());
  std::vector<std::string> failures(wanted.size());
  std::atomic<std::size_t> nextJob{0}, done{0};
  std::mutex progress;
  const bool many = wanted.size() > 1;
  auto work = [&]() {
    for (std::size_t i; (i = nextJob++) < wanted.size();) {
      std::string out, error;
      if (manFormat(wanted[i].path, opt.width, out, error, limits)) {
        if (!formatted[i].pack(out)) failures[i] = "cannot pack the output of '" + wanted[i].path + "'";
      } else {
        failures[i] = error;
      }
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

  std::vector<std::size_t> kept;  // the man pages that were formatted
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    if (!failures[i].empty()) {
      std::fprintf(stderr, "tambo-build: %s%s\n", many ? "warning: left out: " : "",
                   strShowable(failures[i]).c_str());
      if (!many) return 1;
      continue;
    }
    kept.push_back(i);
  }
  if (kept.empty()) {
    std::fprintf(stderr, "tambo-build: no man page could be formatted\n");
    return 1;
  }
  auto keyOf = [&](std::size_t k) { return manKey(wanted[kept[k]].name, wanted[kept[k]].section); };
  auto sliceOf = [&](std::size_t from, std::size_t to, std::vector<ManPage>& scratch) {
    scratch.clear();
    scratch.reserve(to - from);
    std::string out;
    for (std::size_t k = from; k < to; ++k) {
      const Wanted& w = wanted[kept[k]];
      ManPage m;
      m.name = w.name;
      m.section = w.section;
      m.aliases = w.aliases;
      // The deflated text is the program's own: it inflates unless memory
      // runs out, which throws.
      if (formatted[kept[k]].unpack(out)) m.lines = manParseOutput(out);
      scratch.push_back(std::move(m));
    }
    return std::span<const ManPage>(scratch);
  };
  // Each database goes to its file (beside it until all are done) as soon
  // as it is made; only its figures stay for the summary.
  struct Written {
    std::string name;
    std::size_t manPages, dbPages, bytes;
  };
  std::vector<Written> written;
  std::vector<OutFile> files;
  auto sink = [&](std::size_t volume, ManVolume&& v, std::string& why) {
    written.push_back({manVolumeFile(output, volume), v.manPages, v.db.pages.size(), v.bytes.size()});
    v.db = DbwDatabase{};
    OutFile& f = files.emplace_back();
    if (!f.open(AT_FDCWD, written.back().name, why)) return false;
    f.write(std::string_view(reinterpret_cast<const char*>(v.bytes.data()), v.bytes.size()));
    return f.finish(why);
  };
  std::string error;
  if (!manBuildVolumesFrom(kept.size(), keyOf, sliceOf, opt, compress, perDatabase, sink, error)) {
    std::fprintf(stderr, "tambo-build: %s\n", strShowable(error).c_str());
    return 1;  // the files beside go with `files`
  }
  formatted.clear();
  for (std::size_t v = 0; v < files.size(); ++v) {
    if (!files[v].publish(error)) {
      std::fprintf(stderr, "tambo-build: %s\n", strShowable(error).c_str());
      for (std::size_t u = 0; u < v; ++u) std::remove(written[u].name.c_str());
      return 1;
    }
  }
  if (written.size() > 1)
    std::fprintf(stderr, "tambo-build: %zu man pages do not fit one database; wrote %zu databases, %s to %s\n",
                 kept.size(), written.size(), written.front().name.c_str(), written.back().name.c_str());
  for (const Written& w : written)
    if (many)
      std::fprintf(stderr, "tambo-build: %s: %zu man pages, %zu database pages, %zu bytes\n",
                   w.name.c_str(), w.manPages, w.dbPages, w.bytes);
  return 0;
}

}  // namespace tb
