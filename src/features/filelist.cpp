// The file list's entries: adding with unique titles, look-ups and release.
#include <cstring>

#include "dos/heap.h"
#include "dos/heap_default.h"
#include "features/filelist.h"
#include "text/str.h"

namespace {

struct FileEntry {
  const char* title = nullptr;  // both strings inside block
  const char* path = nullptr;
  std::uint16_t need = 0;
  std::uint16_t kind = 0;
  void* block = nullptr;  // working-heap block holding path and title
};

FileEntry g_entries[kFileListMax];
int g_count = 0;
bool g_searched = false;

const FileEntry* entryAt(int index) {
  return index >= 0 && index < g_count ? &g_entries[index] : nullptr;
}

int findTitle(const char* title) {
  for (int i = 0; i < g_count; ++i)
    if (strCompareNoCase(g_entries[i].title, title) == 0) return i;
  return -1;
}

}  // namespace

// Marks the list built; used by the build code (filelist_build.cpp).
void fileListMarkSearched() { g_searched = true; }

bool fileListSearched() { return g_searched; }

int fileListAdd(const char* title, const char* path, std::uint16_t memoryNeed,
                std::uint16_t kind) {
  if (title == nullptr || path == nullptr) return -1;
  const int existing = findTitle(title);
  if (existing >= 0) return existing;
  if (g_count >= kFileListMax) return -1;
  const std::size_t titleLen = std::strlen(title);
  const std::size_t pathLen = std::strlen(path);
  auto* block = static_cast<char*>(heapAlloc(heapDefault(), pathLen + titleLen + 10));
  if (block == nullptr) return -1;
  std::memcpy(block, path, pathLen + 1);
  std::memcpy(block + pathLen + 1, title, titleLen + 1);
  FileEntry& e = g_entries[g_count];
  e.path = block;
  e.title = block + pathLen + 1;
  e.need = memoryNeed;
  e.kind = kind;
  e.block = block;
  return g_count++;
}

int fileListIndexOf(const char* title) {
  if (title == nullptr) return -1;
  if (g_count == 1 && strCompareNoCase(g_entries[0].title, title) == 0) return 0;
  fileListBuild(true);
  return findTitle(title);
}

int fileListCount() { return g_count; }

const char* fileListTitle(int index) {
  const FileEntry* e = entryAt(index);
  return e != nullptr ? e->title : nullptr;
}

const char* fileListPath(int index) {
  const FileEntry* e = entryAt(index);
  return e != nullptr ? e->path : nullptr;
}

std::uint16_t fileListNeed(int index) {
  const FileEntry* e = entryAt(index);
  return e != nullptr ? e->need : 0;
}

std::uint16_t fileListKind(int index) {
  const FileEntry* e = entryAt(index);
  return e != nullptr ? e->kind : 0;
}

std::uint16_t fileListMaxNeed() {
  fileListBuild(false);
  std::uint16_t most = 0;
  for (int i = 0; i < g_count; ++i)
    if (g_entries[i].need > most) most = g_entries[i].need;
  return most;
}

void fileListClear() {
  // Released newest first, the opposite of their acquisition.
  for (int i = g_count - 1; i >= 0; --i) {
    heapFree(heapDefault(), g_entries[i].block);
    g_entries[i] = FileEntry{};
  }
  g_count = 0;
  g_searched = false;
}
