// Any bytes as the library index's store file: a store of a tiny library
// (one Info manual, one man page) is built once; each input becomes the
// store file, either whole or as bytes written over the good store at the
// offsets it names. Opening it as a look-up does, looking words up, and
// opening it as --index does must never crash, never fail (a damaged store
// is built again), and after a rebuild (forced when a look-up fails) the
// library's own words are found again.
//
// Input: a first byte; even: the rest is the whole file; odd: the rest is
// groups of (offset high, offset low, byte) written over the good store.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "features/library.h"
#include "fuzz_tempdir.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail = "") {
  std::fprintf(stderr, "fuzz_library: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
  std::abort();
}

struct World {
  std::string dir, store, good;
  LibPaths paths;
};

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

World& world() {
  static World w = [] {
    World w;
    w.dir = fuzzTempDir("fuzz-library");
    if (w.dir.empty()) fail("no temporary directory");
    mkdir((w.dir + "/info").c_str(), 0700);
    mkdir((w.dir + "/man").c_str(), 0700);
    mkdir((w.dir + "/man/man1").c_str(), 0700);
    mkdir((w.dir + "/cache").c_str(), 0700);
    writeFile(w.dir + "/info/fz.info",
              std::string("\x1f\nFile: fz.info,  Node: Index,  Up: (dir)\n\nIndex\n*****\n\n") +
                  std::string("\0\b[index\0\b]\n", 12) + "* Menu:\n\n* --fzword:   Index.   (line 3)\n");
    writeFile(w.dir + "/man/man1/fzpage.1", ".SH NAME\nfzpage \\- a page of the fuzzer\n");
    w.paths.infoDirs = {w.dir + "/info/"};
    w.paths.manRoots = {w.dir + "/man/"};
    w.store = libStorePath(w.dir + "/cache/");
    LibIndex lib;
    std::string note, error;
    if (libOpen(lib, w.store, w.paths, LibFreshness::files, &note, &error) != 0) fail("first build", error);
    lib = LibIndex();
    w.good = readFile(w.store);
    return w;
  }();
  return w;
}

bool findsOwnWords(LibIndex& lib) {
  const auto a = libSearch(lib, "fzword", 10);
  const auto b = libSearch(lib, "fzpage", 10);
  return a && b && a->size() == 1 && b->size() == 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  World& w = world();
  if (size == 0 || size > 65536) return 0;
  std::string bytes;
  if (data[0] % 2 == 0) {
    bytes.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  } else {
    bytes = w.good;
    for (std::size_t i = 1; i + 2 < size; i += 3) {
      const std::size_t at = (std::size_t{data[i]} << 8 | data[i + 1]) % bytes.size();
      bytes[at] = static_cast<char>(data[i + 2]);
    }
  }
  writeFile(w.store, bytes);
  for (const LibFreshness fresh : {LibFreshness::folders, LibFreshness::files}) {
    LibIndex lib;
    std::string note, error;
    if (libOpen(lib, w.store, w.paths, fresh, &note, &error) != 0) fail("open", error);
    for (const char* word : {"fzword", "fz", "page", "--fzword", "\"", "%"}) (void)libSearch(lib, word, 100);
    (void)libFindManual(lib, "fzpage");
    (void)libCount(lib);
    if (!findsOwnWords(lib)) {
      if (libRebuild(lib, "a look-up failed", &note, &error) != 0) fail("rebuild", error);
      if (!findsOwnWords(lib)) fail("the words of the library are not found after a rebuild");
    }
  }
  return 0;
}
