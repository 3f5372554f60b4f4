// Any bytes as a database source: parse, resolve and check it as the
// compiler does; when it compiles, build the database (stored plainly and
// compressed) and open it with the kernel in a heap of exactly the heap
// need the writer computed, load every page and compare what the kernel
// reads with what was compiled. Then decompile it, compile that source
// again and compare the two compiled models. Nothing may read outside a
// buffer or loop without end; a source that does not compile is an error
// with a message, never a crash.
//
// Pictures are read only from a private folder holding a two-colour, a
// sixteen-colour and a damaged PNG file (one.png, four.png, broken.png);
// a source naming any other file gets a missing file in their place.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "compile.h"
#include "dbread.h"
#include "decompile.h"
#include "fuzz_tempdir.h"
#include "kernel/db.h"
#include "kernel/dbwrite.h"
#include "parse.h"
#include "picture.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail = "") {
  std::fprintf(stderr, "fuzz_source: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
  std::abort();
}

void check(bool ok, const char* what, const std::string& detail = "") {
  if (!ok) fail(what, detail);
}

// A private folder with the picture files, made once and removed at exit.
const std::string& dir() {
  static const std::string path = [] {
    std::string p = fuzzTempDir("tambo-fuzz-source");
    if (p.empty()) fail("cannot make a temporary directory");
    std::filesystem::create_directory(p + "/dec");
    std::string error;
    tb::Pixels one{16, 8, 1, std::vector<std::uint8_t>(16 * 8)};
    for (std::size_t i = 0; i < one.index.size(); ++i) one.index[i] = (i / 3 + i / 16) % 2;
    tb::Pixels four{24, 10, 4, std::vector<std::uint8_t>(24 * 10)};
    for (std::size_t i = 0; i < four.index.size(); ++i) four.index[i] = (i * 7 + i / 24) % 16;
    if (!tb::pngWrite(p + "/one.png", one, error) || !tb::pngWrite(p + "/four.png", four, error))
      fail("cannot write the pictures", error);
    std::ifstream in(p + "/four.png", std::ios::binary);
    std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(p + "/broken.png", std::ios::binary) << whole.substr(0, whole.size() / 2);
    return p;
  }();
  return path;
}

// Only plain file names in the private folder are read.
void keepPicturesInFolder(tb::Source& src, const std::string& folder) {
  for (tb::SrcPage& page : src.pages)
    for (tb::SrcPicture& pic : page.pictures) {
      const std::string& p = pic.path;
      const bool plain = !p.empty() && p[0] != '.' &&
                         p.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                             "0123456789._-") == std::string::npos;
      pic.resolved = folder + "/" + (plain ? p : "absent.png");
    }
}

struct Compiled {
  bool ok = false;
  DbwDatabase db;
};

Compiled compile(const std::string& fileName, std::string_view text) {
  Compiled c;
  tb::Source src;
  tb::Parser parser(src);
  tb::Diag err;
  if (!parser.parse(fileName, text, err)) {
    check(!err.message.empty(), "parse error without a message");
    check(!err.text().empty(), "parse error without a text");
    return c;
  }
  keepPicturesInFolder(src, fileName.substr(0, fileName.rfind('/')));
  std::vector<tb::Finding> findings;
  const bool resolved = tb::resolveSource(src, c.db, findings);
  tb::checkSource(src, c.db, findings);
  for (const tb::Finding& f : findings) check(!f.diag.message.empty(), "finding without a message");
  c.ok = resolved && !tb::hasError(findings);
  if (!resolved) check(tb::hasError(findings), "not resolved, but no error found");
  return c;
}

using Entry = std::tuple<int, int, int, int, int>;

std::vector<Entry> sortedLinks(const std::vector<DbwLink>& links) {
  std::vector<Entry> out;
  for (const DbwLink& l : links) out.emplace_back(l.line, l.column, l.length, l.kind, l.target);
  std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
    return std::make_pair(std::get<0>(a), std::get<1>(a)) < std::make_pair(std::get<0>(b), std::get<1>(b));
  });
  return out;
}

std::vector<Entry> sortedHighlights(const std::vector<DbwHighlight>& hs) {
  std::vector<Entry> out;
  for (const DbwHighlight& h : hs) out.emplace_back(h.line, h.column, h.length, h.kind, 0);
  std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
    return std::make_pair(std::get<0>(a), std::get<1>(a)) < std::make_pair(std::get<0>(b), std::get<1>(b));
  });
  return out;
}

std::vector<std::string> joined(const std::vector<DbwKeyValue>& kvs) {
  std::vector<std::string> out;
  for (const DbwKeyValue& kv : kvs) out.push_back(kv.key + "=" + kv.value);
  return out;
}

// What the kernel reads from the open database equals the model.
void compareWithKernel(Kernel& kernel, const DbwDatabase& db) {
  DbInfo info{};
  check(dbGetInfo(kernel, &info) == dbOk, "no information on the open database");
  check(info.pageCount == db.pages.size(), "page count");
  check(info.name != nullptr && db.name == info.name, "name", db.name);
  tb::DbTables tables = tb::dbrTables(kernel);
  check(tables.settings == joined(db.settings), "settings block");
  std::vector<std::pair<int, int>> topics;
  for (const DbwTopic& t : db.topics) topics.emplace_back(t.topic, t.page);
  check(tables.topics == topics, "topic map");
  for (std::size_t n = 0; n < db.pages.size(); ++n) {
    const DbwPage& p = db.pages[n];
    const std::string at = "page " + std::to_string(n);
    check(dbLoadPage(kernel, static_cast<int>(n)) == dbOk, "page does not load in the heap need", at);
    PageInfo pi{};
    check(dbGetPageInfo(kernel, &pi) == dbOk, "no page information", at);
    check(pi.pageNumber == n, "page number", at);
    check(pi.title != nullptr && p.title == pi.title, "title", at);
    check(pi.flags == p.flags, "flags", at);
    check(pi.w0 == p.w0, "page information word", at);
    check(pi.lineCount == p.lines.size(), "line count", at);
    for (int i = 0; i < pi.lineCount; ++i)
      check(tb::dbrLine(kernel, i) == p.lines[static_cast<std::size_t>(i)], "line", at + " line " + std::to_string(i));
    std::vector<Entry> links;
    for (int i = 0; i < pi.linkCount; ++i) {
      LinkRec l{};
      check(dbGetLink(kernel, i, &l) == dbOk, "link", at);
      links.emplace_back(l.line, l.column, l.length, l.style - 1, l.target);
    }
    check(links == sortedLinks(p.links), "links", at);
    std::vector<Entry> highlights;
    for (const LinkRec& h : tb::dbrHighlights(kernel)) highlights.emplace_back(h.line, h.column, h.length, h.style, 0);
    check(highlights == sortedHighlights(p.highlights), "highlights", at);
    check(tb::dbrPageValues(kernel) == joined(p.values), "page values", at);
    check(pi.pictureCount == p.pictures.size(), "picture count", at);
    for (int i = 0; i < pi.pictureCount; ++i) {
      PictureInfo pic{};
      check(dbGetPicture(kernel, i, &pic) == dbOk, "picture", at);
      std::vector<std::uint8_t> record;
      for (std::uint16_t w : pic.header) {
        record.push_back(static_cast<std::uint8_t>(w & 0xFF));
        record.push_back(static_cast<std::uint8_t>(w >> 8));
      }
      record.insert(record.end(), pic.data, pic.data + pic.dataSize);
      check(record == p.pictures[static_cast<std::size_t>(i)], "picture record", at);
    }
  }
}

// Two compiled models say the same (links and highlights in reading order).
void compareModels(const DbwDatabase& a, const DbwDatabase& b) {
  check(a.name == b.name, "decompiled name", b.name);
  check(joined(a.settings) == joined(b.settings), "decompiled settings");
  check(a.topics.size() == b.topics.size(), "decompiled topic count");
  for (std::size_t i = 0; i < a.topics.size(); ++i)
    check(a.topics[i].topic == b.topics[i].topic && a.topics[i].page == b.topics[i].page, "decompiled topic");
  check(a.pages.size() == b.pages.size(), "decompiled page count");
  for (std::size_t n = 0; n < a.pages.size(); ++n) {
    const DbwPage& p = a.pages[n];
    const DbwPage& q = b.pages[n];
    const std::string at = "page " + std::to_string(n);
    check(p.title == q.title, "decompiled title", at);
    check(p.flags == q.flags, "decompiled flags", at);
    check(p.w0 == q.w0, "decompiled information word", at);
    check(p.lines == q.lines, "decompiled lines", at);
    check(sortedLinks(p.links) == sortedLinks(q.links), "decompiled links", at);
    check(sortedHighlights(p.highlights) == sortedHighlights(q.highlights), "decompiled highlights", at);
    check(joined(p.values) == joined(q.values), "decompiled values", at);
    check(p.pictures == q.pictures, "decompiled pictures", at);
  }
}

// Builds, opens in exactly the heap need, reads back; true when built.
bool buildAndRead(const DbwDatabase& model, bool compress, const std::string& path) {
  DbwDatabase db = model;
  db.options.compress = compress;
  std::vector<std::uint8_t> bytes;
  DbwError err;
  DbwStats stats;
  const int rc = dbwBuild(db, bytes, err, &stats);
  if (rc != dbwOk) {
    check(!err.message.empty() && bytes.empty(), "writer refusal without a message");
    return false;
  }
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    check(static_cast<bool>(out), "cannot write the database");
  }
  std::uint16_t need = 0;
  char name[dbNameRoom];
  check(dbProbe(path.c_str(), &need, name) == dbOk, "probe refuses a built database");
  check(need == stats.heapNeed && need > 0, "probed heap need differs from the writer's",
        std::to_string(need) + " / " + std::to_string(stats.heapNeed));
  std::vector<std::uint8_t> heap(need);
  Kernel kernel;
  const int open = dbOpen(kernel, path.c_str(), heap.data(), heap.size());
  check(open == dbOk, "built database does not open in its heap need", std::to_string(open));
  compareWithKernel(kernel, model);
  dbClose(kernel);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string folder = dir();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Compiled c = compile(folder + "/fuzz.tbs", text);
  if (!c.ok) return 0;
  const std::string path = folder + "/fuzz.tmb";
  bool built = buildAndRead(c.db, true, path);
  built = buildAndRead(c.db, false, path) || built;
  if (!built) return 0;

  // The plain database as it stands in the file: decompile, compile again.
  std::string source, warnings, error;
  tb::DecompileOptions opt{folder + "/dec", "pic"};
  check(tb::decompileDatabase(path, opt, source, warnings, error), "decompile failed", error);
  if (!warnings.empty()) return 0;  // what the source cannot say was reported
  Compiled again = compile(folder + "/dec/src.tbs", source);
  check(again.ok, "decompiled source does not compile", source);
  compareModels(c.db, again.db);
  return 0;
}
