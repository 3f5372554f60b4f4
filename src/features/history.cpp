// The history stack in its working-heap table.
#include "features/history.h"

#include <memory>

#include "dos/heap.h"
#include "features/features.h"
#include "features/filelist.h"
#include "features/fileopen.h"

namespace {

// Keeps the back history as a fixed array with a count and a separate copy of the newest entry. A
// push allocates the array when needed, makes room and appends. A pop lowers the count, copies the
// entry found there and opens its database if that is not the open one. The array stays allocated
// until histFree.
constexpr int kLeaveCode = -2;

bool ensureTable(History& h, Heap& heap) {
  if (h.table != nullptr) return true;
  void* block = heapAlloc(heap, sizeof(HistRec) * kHistMax);
  if (block == nullptr) return false;
  h.table = static_cast<HistRec*>(block);
  std::uninitialized_value_construct_n(h.table, kHistMax);
  // Overrides the member default of -1 for link, so slots not yet pushed read as all zero through
  // histEntry.
  for (int i = 0; i < kHistMax; ++i) h.table[i] = HistRec{0, 0, 0, 0, 0, {}};
  return true;
}

}  // namespace

void histPush(Features& f, Heap& heap, int code, int link, int topLine, int kind,
              const VidRect* rect) {
  History& h = f.history;
  if (!ensureTable(h, heap)) return;
  // At 16 entries, 3 to 15 move down to 2 to 14 and the new entry takes slot 15.
  if (h.count == kHistMax) {
    // Entries 0 and 1 are start-up's and stay; entry 2 goes.
    for (int i = 2; i + 1 < kHistMax; ++i) h.table[i] = h.table[i + 1];
    h.count = kHistMax - 1;
  }
  HistRec e;
  const int database = fileCurrentIndex(f.current, f.fileList, heap);
  e.database = static_cast<std::int16_t>(database);
  e.code = static_cast<std::int16_t>(database < 0 ? kLeaveCode : code);
  e.link = static_cast<std::int16_t>(link);
  e.topLine = static_cast<std::int16_t>(topLine);
  e.kind = static_cast<std::uint16_t>(kind);
  e.rect = rect != nullptr ? *rect : VidRect{};
  h.table[h.count++] = e;
  h.newest = e;
}

int histPop(PageView& view, Features& f, Kernel& kernel, Config& config, Heap& heap, Ui& ui) {
  History& h = f.history;
  if (h.table == nullptr) return 0;
  // The lowered count is the index of the entry to return to: from 3 it becomes 2 and entry 2 is
  // read. At 0 it stays, and entry 0 is read again.
  if (h.count > 0) --h.count;
  h.newest = h.table[h.count];
  // An entry without a database (-1) has the code -2: nothing to reopen.
  if (h.newest.database < 0) return 0;
  const CurrentFile& file = f.current;
  const int open = file.open ? fileListIndexOf(f.fileList, config, heap, ui, file.name) : -1;
  if (h.newest.database != open)
    return fileOpenEntry(view, f, kernel, config, heap, ui, h.newest.database);
  return 0;
}

void histFree(History& h, Heap& heap) {
  if (h.table != nullptr) {
    std::destroy_n(h.table, kHistMax);
    heapFree(heap, h.table);
  }
  h.table = nullptr;
  h.count = 0;
  h.newest = HistRec{};
}

HistRec& histNewest(History& h) { return h.newest; }

int histCount(const History& h) { return h.count; }

const HistRec* histEntry(const History& h, int i) {
  if (h.table == nullptr || i < 0 || i >= kHistMax) return nullptr;
  return &h.table[i];
}
