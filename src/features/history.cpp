// The history stack in its working-heap table.
#include "features/history.h"

#include <memory>

#include "dos/heap.h"
#include "dos/heap_default.h"
#include "features/filelist.h"
#include "features/fileopen.h"

namespace {

HistRec* g_table = nullptr;  // kHistMax entries in the working heap
int g_count = 0;
HistRec g_newest;

constexpr int kLeaveCode = -2;

bool ensureTable() {
  if (g_table != nullptr) return true;
  void* block = heapAlloc(heapDefault(), sizeof(HistRec) * kHistMax);
  if (block == nullptr) return false;
  g_table = static_cast<HistRec*>(block);
  std::uninitialized_value_construct_n(g_table, kHistMax);
  for (int i = 0; i < kHistMax; ++i) g_table[i] = HistRec{0, 0, 0, 0, 0, {}};
  return true;
}

}  // namespace

void histPush(int code, int link, int topLine, int kind, const VidRect* rect) {
  if (!ensureTable()) return;
  if (g_count == kHistMax) {
    // Entries 0 and 1 are start-up's and stay; entry 2 goes.
    for (int i = 2; i + 1 < kHistMax; ++i) g_table[i] = g_table[i + 1];
    g_count = kHistMax - 1;
  }
  HistRec e;
  const int database = fileCurrentIndex();
  e.database = static_cast<std::int16_t>(database);
  e.code = static_cast<std::int16_t>(database < 0 ? kLeaveCode : code);
  e.link = static_cast<std::int16_t>(link);
  e.topLine = static_cast<std::int16_t>(topLine);
  e.kind = static_cast<std::uint16_t>(kind);
  e.rect = rect != nullptr ? *rect : VidRect{};
  g_table[g_count++] = e;
  g_newest = e;
}

int histPop(PageView& view) {
  if (g_table == nullptr) return 0;
  if (g_count > 0) --g_count;
  g_newest = g_table[g_count];
  // An entry without a database (-1) has the code -2: nothing to reopen.
  if (g_newest.database < 0) return 0;
  const CurrentFile& file = fileCurrent();
  const int open = file.open ? fileListIndexOf(file.name) : -1;
  if (g_newest.database != open) return fileOpenEntry(view, g_newest.database);
  return 0;
}

void histFree() {
  if (g_table != nullptr) {
    std::destroy_n(g_table, kHistMax);
    heapFree(heapDefault(), g_table);
  }
  g_table = nullptr;
  g_count = 0;
  g_newest = HistRec{};
}

HistRec& histNewest() { return g_newest; }

int histCount() { return g_count; }

const HistRec* histEntry(int i) {
  if (g_table == nullptr || i < 0 || i >= kHistMax) return nullptr;
  return &g_table[i];
}
