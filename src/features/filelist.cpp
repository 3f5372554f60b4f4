// The file list's entries: adding with unique titles, look-ups and release.
#include <cstring>

#include "dos/heap.h"
#include "features/filelist.h"
#include "text/str.h"

namespace {

// Shared bounds check of the field getters below; the pointer goes into the record itself, so
// fileListClear blanks what it points at.
const FileListEntry* entryAt(const FileList& fl, int index) {
  return index >= 0 && index < fl.count ? &fl.entries[index] : nullptr;
}

int findTitle(const FileList& fl, const char* title) {
  for (int i = 0; i < fl.count; ++i)
    if (strCompareNoCase(fl.entries[i].title, title) == 0) return i;
  return -1;
}

}  // namespace

bool fileListSearched(const FileList& fl) { return fl.searched; }

int fileListAdd(FileList& fl, Heap& heap, const char* title, const char* path,
                std::uint16_t memoryNeed,
                std::uint16_t kind) {
  if (title == nullptr || path == nullptr) return -1;
  // Looked up before the room check, so a full list still gives the index of a title it holds. The
  // entry found first keeps its path, need and kind, which makes the search order decide between
  // equal titles.
  const int existing = findTitle(fl, title);
  if (existing >= 0) return existing;
  if (fl.count >= kFileListMax) return -1;
  const std::size_t titleLen = std::strlen(title);
  const std::size_t pathLen = std::strlen(path);
  // One block holds the path, its NUL, the title and its NUL: a path of 8 and a title of 4
  // characters take 22 bytes, with the title at offset 9.
  auto* block = static_cast<char*>(heapAlloc(heap, pathLen + titleLen + 10));
  if (block == nullptr) return -1;
  std::memcpy(block, path, pathLen + 1);
  std::memcpy(block + pathLen + 1, title, titleLen + 1);
  FileListEntry& e = fl.entries[fl.count];
  e.path = block;
  e.title = block + pathLen + 1;
  e.need = memoryNeed;
  e.kind = kind;
  e.block = block;
  // The count rises only here, so a failed allocation leaves the list unchanged.
  return fl.count++;
}

int fileListIndexOf(FileList& fl, Config& config, Heap& heap, Ui& ui, const char* title) {
  if (title == nullptr) return -1;
  // Spares the directory search when the sole entry, perhaps added by fileCurrentIndex, is the one
  // wanted.
  if (fl.count == 1 && strCompareNoCase(fl.entries[0].title, title) == 0) return 0;
  fileListBuild(fl, config, heap, ui, true);
  return findTitle(fl, title);
}

int fileListCount(const FileList& fl) { return fl.count; }

const char* fileListTitle(const FileList& fl, int index) {
  const FileListEntry* e = entryAt(fl, index);
  return e != nullptr ? e->title : nullptr;
}

const char* fileListPath(const FileList& fl, int index) {
  const FileListEntry* e = entryAt(fl, index);
  return e != nullptr ? e->path : nullptr;
}

std::uint16_t fileListNeed(const FileList& fl, int index) {
  const FileListEntry* e = entryAt(fl, index);
  return e != nullptr ? e->need : 0;
}

std::uint16_t fileListKind(const FileList& fl, int index) {
  const FileListEntry* e = entryAt(fl, index);
  return e != nullptr ? e->kind : 0;
}

// An empty list gives 0.
std::uint16_t fileListMaxNeed(FileList& fl, Config& config, Heap& heap, Ui& ui) {
  fileListBuild(fl, config, heap, ui, false);
  std::uint16_t most = 0;
  for (int i = 0; i < fl.count; ++i)
    if (fl.entries[i].need > most) most = fl.entries[i].need;
  return most;
}

void fileListClear(FileList& fl, Heap& heap) {
  // Released newest first, the opposite of their acquisition.
  for (int i = fl.count - 1; i >= 0; --i) {
    // Frees path and title together, as both point into this block.
    heapFree(heap, fl.entries[i].block);
    fl.entries[i] = FileListEntry{};
  }
  fl.count = 0;
  // Lets the next fileListBuild search again; searchList is kept for it.
  fl.searched = false;
}
