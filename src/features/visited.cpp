// The visited list: distinct titles, newest last, at most 20.
#include "features/visited.h"

#include <cstring>

#include "dos/heap.h"
#include "dos/heap_default.h"
#include "features/filelist.h"
#include "features/fileopen.h"

namespace {

struct Visit {
  int database = -1;
  int code = 0;
  char* title = nullptr;  // working-heap copy
};

Visit g_visits[kVisitedMax];
int g_count = 0;

const Visit* visitAt(int i) { return i >= 0 && i < g_count ? &g_visits[i] : nullptr; }

// Takes entry i out, the later ones closing up; its title is handed back.
Visit removeAt(int i) {
  const Visit v = g_visits[i];
  for (int k = i; k + 1 < g_count; ++k) g_visits[k] = g_visits[k + 1];
  g_visits[--g_count] = Visit{};
  return v;
}

}  // namespace

void visitedAdd(int code, const char* title) {
  if (title == nullptr) title = "";
  for (int i = 0; i < g_count; ++i) {
    if (std::strcmp(g_visits[i].title, title) == 0) {
      const Visit v = removeAt(i);
      g_visits[g_count++] = v;
      return;
    }
  }
  if (g_count == kVisitedMax) heapFree(heapDefault(), removeAt(0).title);
  const std::size_t len = std::strlen(title);
  auto* copy = static_cast<char*>(heapAlloc(heapDefault(), len + 1));
  if (copy == nullptr) return;
  std::memcpy(copy, title, len + 1);
  g_visits[g_count++] = Visit{fileCurrentIndex(), code, copy};
}

int visitedCount() { return g_count; }

int visitedDatabase(int i) {
  const Visit* v = visitAt(i);
  return v != nullptr ? v->database : -1;
}

int visitedCode(int i) {
  const Visit* v = visitAt(i);
  return v != nullptr ? v->code : -1;
}

const char* visitedTitle(int i) {
  const Visit* v = visitAt(i);
  return v != nullptr ? v->title : nullptr;
}

const char* visitedDatabaseName(int i) {
  const Visit* v = visitAt(i);
  return v != nullptr ? fileListTitle(v->database) : nullptr;
}

void visitedClear() {
  while (g_count > 0) heapFree(heapDefault(), removeAt(g_count - 1).title);
}
