// The visited list: distinct titles, newest last, at most 20.
#include "features/visited.h"

#include <cstring>

#include "dos/heap.h"
#include "features/features.h"
#include "features/filelist.h"
#include "features/fileopen.h"

namespace {

// Keeps page titles in an array ordered by last showing, each entry owning its title's heap copy.
// Adding looks for the same title first and moves that entry to the end; otherwise it makes room,
// copies the title and appends. The getters share one bounds check, and removal leaves the title
// for the caller to free or reuse.
const Visit* visitAt(const Visited& v, int i) {
  return i >= 0 && i < v.count ? &v.visits[i] : nullptr;
}

// Takes entry i out, the later ones closing up; its title is handed back.
Visit removeAt(Visited& vl, int i) {
  const Visit v = vl.visits[i];
  for (int k = i; k + 1 < vl.count; ++k) vl.visits[k] = vl.visits[k + 1];
  // The vacated last slot is reset so that no second pointer to a title stays behind.
  vl.visits[--vl.count] = Visit{};
  return v;
}

}  // namespace

void visitedAdd(Features& f, Heap& heap, int code, const char* title) {
  Visited& vl = f.visited;
  if (title == nullptr) title = "";
  for (int i = 0; i < vl.count; ++i) {
    if (std::strcmp(vl.visits[i].title, title) == 0) {
      // The entry goes back in with the same title pointer, so nothing is allocated or freed.
      const Visit v = removeAt(vl, i);
      vl.visits[vl.count++] = v;
      return;
    }
  }
  // removeAt only unlinks the entry, so its title is freed here; 20 entries become 19 and the last
  // slot is open.
  if (vl.count == kVisitedMax) heapFree(heap, removeAt(vl, 0).title);
  const std::size_t len = std::strlen(title);
  auto* copy = static_cast<char*>(heapAlloc(heap, len + 1));
  if (copy == nullptr) return;
  std::memcpy(copy, title, len + 1);
  vl.visits[vl.count++] = Visit{fileCurrentIndex(f.current, f.fileList, heap), code, copy};
}

int visitedCount(const Visited& v) { return v.count; }

int visitedDatabase(const Visited& vl, int i) {
  const Visit* v = visitAt(vl, i);
  return v != nullptr ? v->database : -1;
}

int visitedCode(const Visited& vl, int i) {
  const Visit* v = visitAt(vl, i);
  return v != nullptr ? v->code : -1;
}

const char* visitedTitle(const Visited& vl, int i) {
  const Visit* v = visitAt(vl, i);
  return v != nullptr ? v->title : nullptr;
}

const char* visitedDatabaseName(const Visited& vl, const FileList& fl, int i) {
  const Visit* v = visitAt(vl, i);
  return v != nullptr ? fileListTitle(fl, v->database) : nullptr;
}

void visitedClear(Visited& vl, Heap& heap) {
  while (vl.count > 0) heapFree(heap, removeAt(vl, vl.count - 1).title);
}
