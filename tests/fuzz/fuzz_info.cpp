// Any bytes as an Info manual: inflated when they are gzip data, then read
// with the parts of an indirect table taken from the input itself (the
// pieces after each "\x1e\x1e" are the parts, in the table's order), made
// into a database, built, and opened in a heap of exactly the heap need the
// writer computed; every page must load. A manual that cannot be read is an
// error with a message, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_tempdir.h"
#include "info_convert.h"
#include "info_read.h"
#include "kernel/db.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail = "") {
  std::fprintf(stderr, "fuzz_info: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
  std::abort();
}

void check(bool ok, const char* what, const std::string& detail = "") {
  if (!ok) fail(what, detail);
}

const std::string& dir() {
  static const std::string path = [] {
    std::string p = fuzzTempDir("tambo-fuzz-info");
    if (p.empty()) fail("cannot make a temporary directory");
    return p;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string text, error;
  if (!tb::infoInflate(input, text, error)) {
    check(!error.empty() && text.empty(), "gzip refusal without a message");
    return 0;
  }
  std::vector<std::string> pieces;
  for (std::size_t at = 0;;) {
    const std::size_t next = text.find("\x1e\x1e", at);
    pieces.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
    if (next == std::string::npos) break;
    at = next + 2;
  }
  std::size_t nextPart = 1;
  auto readPart = [&](const std::string&, std::string& partText, std::string& why) {
    if (nextPart >= pieces.size()) {
      why = "no such part";
      return false;
    }
    partText = pieces[nextPart++];
    return true;
  };
  tb::InfoManual manual;
  manual.file = "fuzz";
  if (!tb::infoParse(pieces[0], "fuzz.info", readPart, manual, error)) {
    check(!error.empty(), "parse refusal without a message");
    return 0;
  }
  check(!manual.nodes.empty(), "a manual without nodes was accepted");
  std::vector<std::uint8_t> bytes;
  tb::InfoStats stats;
  if (!tb::infoBuild(manual, true, bytes, &stats, error)) {
    check(!error.empty(), "build refusal without a message");
    return 0;
  }
  const std::string path = dir() + "/fuzz.tmb";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    check(static_cast<bool>(out), "cannot write the database");
  }
  std::uint16_t need = 0;
  check(dbProbe(path.c_str(), &need, nullptr) == dbOk && need > 0, "probe refuses a built database");
  std::vector<std::uint8_t> heap(need);
  Kernel kernel;
  check(dbOpen(kernel, path.c_str(), heap.data(), heap.size()) == dbOk, "built database does not open");
  DbInfo info{};
  dbGetInfo(kernel, &info);
  check(info.pageCount >= manual.nodes.size(), "fewer pages than nodes");
  for (int p = 0; p < info.pageCount; ++p)
    check(dbLoadPage(kernel, p) == dbOk, "page does not load in the heap need", std::to_string(p));
  int home = -1, target = -1;
  check(dbMapTopic(kernel, dbTopicHome, &home) == dbOk && home >= 0 && home < info.pageCount, "no home page");
  dbIndexLookup(kernel, "a", &target);
  dbClose(kernel);
  return 0;
}
