// Any bytes as a database file: probe, open (in a full heap and in a heap of
// exactly the probed need), load every page, expand every line as text and
// as cells, search its lines, and run every link query and movement rule. Nothing may read
// outside a buffer or loop without end; failures are result codes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "kernel/db.h"
#include "kernel/kheap.h"

namespace {

// Bounds that keep one input fast; the kernel itself has none of them.
constexpr int maxPages = 200;
constexpr int maxLines = 400;
constexpr int maxLinks = 48;

// The input as a file, removed when the fuzzer ends.
struct InputFile {
  std::string path = "/tmp/tambo-fuzz-db-" + std::to_string(getpid()) + ".tmb";
  ~InputFile() { dosDelete(path.c_str()); }
};

const std::string& filePath() {
  static const InputFile file;
  return file.path;
}

bool writeFile(const std::uint8_t* data, std::size_t size) {
  const int h = dosCreate(filePath().c_str());
  if (h < 0) return false;
  const bool ok = dosWrite(h, data, size) == 0;
  return dosClose(h) == 0 && ok;
}

void queryLinks(Kernel& kernel, int linkCount) {
  char text[dbLinkTextRoom];
  LinkRec rec;
  const int shown = linkCount < maxLinks ? linkCount : maxLinks;
  for (int k = -1; k < shown; ++k) {
    char letter = 'a';
    if (k >= 0) {
      dbGetLink(kernel, k, &rec);
      dbGetLink(kernel, k, &rec);  // the cached record
      dbGetLinkText(kernel, k, text);
      if (text[0]) letter = text[0];
      int found = -1;
      dbFindLinkByName(kernel, text, &found);
    }
    for (int type = 0; type <= 9; ++type) {
      int n = k;
      dbMoveLink(kernel, &n, type, letter);
    }
  }
  // Walk the whole chain forward once.
  int n = -1, steps = 0;
  while (dbMoveLink(kernel, &n, dbMoveNext, 0) == dbOk && ++steps <= linkCount) {
  }
  int last = linkCount - 1;
  dbMoveLink(kernel, &last, dbMovePrev, 0);
  dbMoveLink(kernel, &last, dbMoveNearestUp, 0);
}

void queryPage(Kernel& kernel, bool starveIndex) {
  PageInfo info;
  if (dbGetPageInfo(kernel, &info) != dbOk) return;
  (void)std::strlen(info.title);
  for (int i = 0; i <= info.pictureCount; ++i) {
    PictureInfo pic;
    if (dbGetPicture(kernel, i, &pic) == dbOk && pic.dataSize > 0) {
      volatile std::uint8_t sink = pic.data[pic.dataSize - 1];
      (void)sink;
    }
  }
  // Without room for the line index, lines are found by walking.
  KHeapState& heap = dbHeap(kernel);
  if (starveIndex && kheapAvail(heap) > 0) kheapAlloc(heap, kheapAvail(heap) - 1);
  static const std::uint8_t colours[8] = {0x07, 0x1F, 0x2E, 0x3D, 0x4C, 0x5B, 0x6A, 0x79};
  char line[dbLineMax];
  std::uint16_t cells[140];
  const int lines = info.lineCount < maxLines ? info.lineCount : maxLines;
  for (int i = lines; i >= -1; i -= (i > 8 ? 7 : 1)) {  // some lines backwards first
    dbGetLine(kernel, i, sizeof line, line);
  }
  for (int i = 0; i <= lines; ++i) {
    dbGetLine(kernel, i, sizeof line, line);
    dbGetLine(kernel, i, 5, line);
    int width = 132;
    dbGetLineCells(kernel, i, &width, cells, colours);
    width = 10;
    dbGetLineCells(kernel, i, &width, cells, colours);
    if (const std::uint8_t* src = kheapPtr(dbHeap(kernel), lineOffset(kernel, i)))
      expandLine(kernel, reinterpret_cast<const char*>(src), line, sizeof line);
  }
  // The search from the first line and from a later one: a space (which
  // word codes give), a letter and a byte of a code.
  for (const char* text : {"E ", "\x01a", "T"}) {
    char lower[4] = {};
    for (int j = 0; text[j] && j < 3; ++j)
      lower[j] = text[j] >= 'A' && text[j] <= 'Z' ? static_cast<char>(text[j] + 0x20) : text[j];
    DbFindText t;
    dbFindPrepare(kernel, text, lower, &t);
    int column = 0;
    dbFindInPage(kernel, t, 0, &column);
    dbFindInPage(kernel, t, lines / 2, &column);
  }
  queryLinks(kernel, info.linkCount);
  char value[64];
  dbGetPageValue(kernel, value, "Fill", sizeof value);
  dbGetPageValue(kernel, value, "_rA", 4);
}

void run(Kernel& kernel, std::size_t heapSize, bool starveIndex) {
  static std::vector<std::uint8_t> heap(65535);
  if (dbOpen(kernel, filePath().c_str(), heap.data(), heapSize) != dbOk) return;
  DbInfo info;
  if (dbGetInfo(kernel, &info) != dbOk) return;
  (void)std::strlen(info.name);
  char value[256];
  for (const char* key : {"Colors", "Window", "ShortName", "_bA", "(c)"}) dbGetFileValue(kernel, value, key, sizeof value);
  dbGetFileValue(kernel, value, "Colors", 3);
  int page = 0;
  for (int topic = -13; topic <= 3; ++topic) dbMapTopic(kernel, topic, &page);
  const int pages = info.pageCount < maxPages ? info.pageCount : maxPages;
  for (int n = 0; n <= pages; ++n) {
    if (dbLoadPage(kernel, n) == dbOk) queryPage(kernel, starveIndex && n % 2 == 0);
  }
  int target = 0;
  dbIndexLookup(kernel, "a", &target);
  if (dbLoadPage(kernel, 0) == dbOk) {
    // A built page on top of the loaded database.
    const LinkRec links[] = {{0, 0, 3, 1, -4}};
    if (dbBuildPage(kernel, 0, "built", 1, links, 0, nullptr, 2, "ab\x02\x01\0\x01\x05-") == dbOk) {
      dbAppendText(kernel, 1, "more", 5);
      char line[dbLineMax];
      dbGetLine(kernel, 2, sizeof line, line);
      queryLinks(kernel, 1);
    }
  }
  dbClose(kernel);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!writeFile(data, size)) return 0;
  Kernel kernel;
  std::uint16_t need = 0;
  char name[dbNameRoom];
  dbProbe(filePath().c_str(), &need, name);
  run(kernel, 65535, false);
  if (need > 0) run(kernel, need, true);
  return 0;
}
