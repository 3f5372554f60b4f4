// Building the file list: the extensions of manExtensions in order, each
// searched for along the search list and, while the list is still empty,
// along PATH; the kernel's database test and the text test on every file.
#include <cstring>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "config/settings.h"
#include "dos/dos.h"
#include "features/filelist.h"
#include "kernel/db.h"
#include "platform/pc.h"
#include "text/str.h"
#include "ui/dlg.h"
#include "ui/ui.h"

namespace {

constexpr std::size_t kExtensionMax = 4;
constexpr std::uint32_t kTextFileMax = 40000;
constexpr std::size_t kTextProbeBytes = 255;

bool isExtensionEnd(char c) { return c == ' ' || c == ',' || c == '\0'; }

// Copies the next extension of text into ext (at most four characters; a
// longer one is cut and its remainder is the next extension), then skips one
// comma and any spaces. Returns the characters consumed.
std::size_t nextExtension(const char* text, char* ext) {
  std::size_t i = 0;
  while (i < kExtensionMax && !isExtensionEnd(text[i])) {
    ext[i] = text[i];
    ++i;
  }
  ext[i] = '\0';
  if (text[i] == ',') ++i;
  while (text[i] == ' ') ++i;
  return i;
}

bool readProbe(int handle, std::uint8_t* buffer, std::size_t want) {
  std::size_t have = 0;
  while (have < want) {
    std::size_t got = 0;
    if (dosRead(handle, buffer + have, want - have, &got) != 0 || got == 0) break;
    have += got;
  }
  return have == want;
}

// The text test on a file's first bytes (want of them, size in all): a line
// end and no NUL there, at most 40,000 bytes. 0 and the memory need and
// title when it is a text file, else 5.
int textFromHead(const std::uint8_t* head, std::size_t want, std::uint32_t size, const char* path,
                 std::uint16_t* memoryNeed, char* title) {
  if (size < 1 || size > kTextFileMax) return 5;
  // A line end within the first bytes (LF, alone or after CR) and no NUL
  // there: a binary file, a database that could not be read among them, is
  // not text.
  bool lineEnd = false;
  for (std::size_t i = 0; i < want; ++i) {
    if (head[i] == 0) return 5;
    lineEnd = lineEnd || head[i] == '\n';
  }
  if (!lineEnd) return 5;
  if (memoryNeed != nullptr) *memoryNeed = static_cast<std::uint16_t>(size + size / 16);
  if (title != nullptr) {
    // The name is cut so that " (text)" always fits the title's room.
    // The file name is outside text: its control characters are made
    // visible before the cut.
    constexpr std::size_t kNameMax = kTextTitleRoom - (sizeof " (text)" - 1);
    char file[kDosPathMax];
    pathFileName(file, path, sizeof file - 1);
    char name[kNameMax + 1];
    strCopyMax(name, strShowable(file).c_str(), kNameMax);
    strFormat(title, "%1 (text)", name, nullptr, nullptr, kTextTitleRoom);
  }
  return 0;
}

// Tests one found file and adds it when it is a database or a text file.
// The file is opened once and its first bytes read: only a file that begins
// with a database's magic is probed as one (by the kernel, on the same
// open file); the text test needs no more than those bytes.
void considerFile(FileList& fl, Heap& heap, const char* path) {
  const int h = dosOpen(path, 0);
  if (h < 0) return;
  const std::uint32_t size = dosFileSize(h);
  std::uint8_t head[kTextProbeBytes];
  const std::size_t want = size < kTextProbeBytes ? size : kTextProbeBytes;
  const bool read = readProbe(h, head, want);
  std::uint16_t need = 0;
  char name[dbNameRoom] = "";
  const bool database =
      read && dbHasMagic(std::span<const std::uint8_t>(head, want)) && dbProbeOpen(h, &need, name) == dbOk;
  dosClose(h);
  if (!read) return;
  if (database) {
    fileListAdd(fl, heap, name, path, need, fileKindDatabase);
    return;
  }
  char title[kTextTitleRoom + 1];
  if (textFromHead(head, want, size, path, &need, title) == 0)
    fileListAdd(fl, heap, title, path, need, fileKindText);
}

// The names of the folders one build looks in, each read once however
// many extensions are looked for there.
struct FolderNames {
  std::vector<std::pair<std::string, std::vector<std::string>>> folders;
  const std::vector<std::string>* of(const std::string& dir) {
    for (const auto& [name, names] : folders)
      if (name == dir) return &names;
    std::vector<std::string> names;
    if (dosFolderNames(dir.c_str(), names) != 0) names.clear();
    folders.emplace_back(dir, std::move(names));
    return &folders.back().second;
  }
};

// fileSearchDir on the names of the folder as read once: the same files in
// the same order (the regular files whose names match "*." + extension).
void searchFolder(FileList& fl, Heap& heap, const char* directory, const char* extension, FolderNames& cache) {
  if (fileListCount(fl) >= kFileListMax) return;
  while (*directory != '\0' && static_cast<unsigned char>(*directory) <= ' ') ++directory;
  if (*directory == '\0' || *extension == '\0') return;
  const std::size_t dirLen = std::strlen(directory);
  const std::size_t extLen = std::strlen(extension);
  if (dirLen + 2 + extLen + 1 > kDosPathMax) return;
  const std::string namePattern = std::string("*.") + extension;
  char path[kDosPathMax];
  for (const std::string& name : *cache.of(directory)) {
    if (fileListCount(fl) >= kFileListMax) break;
    if (!dosWildMatch(namePattern.c_str(), name.c_str())) continue;
    if (dirLen + name.size() + 1 > sizeof path) continue;
    std::memcpy(path, directory, dirLen);
    std::memcpy(path + dirLen, name.c_str(), name.size() + 1);
    if (!dosFileNamed(path)) continue;  // a folder, a device: no normal file
    considerFile(fl, heap, path);
  }
}

void searchFolders(FileList& fl, Heap& heap, const char* list, const char* extension, FolderNames& cache) {
  char dir[kDosPathMax];
  for (const char* p = list; *p != '\0';) {
    p += pathListNext(dir, p, sizeof dir - 2);
    std::size_t n = std::strlen(dir);
    // An empty entry would otherwise become the root directory.
    if (n == 0) continue;
    if (dir[n - 1] != '/') {
      dir[n++] = '/';
      dir[n] = '\0';
    }
    searchFolder(fl, heap, dir, extension, cache);
  }
}

}  // namespace

int isTextFile(const char* path, std::uint16_t* memoryNeed, char* title) {
  const int h = dosOpen(path, 0);
  if (h < 0) return 5;
  const std::uint32_t size = dosFileSize(h);
  if (size < 1 || size > kTextFileMax) {
    dosClose(h);
    return 5;
  }
  std::uint8_t head[kTextProbeBytes];
  const std::size_t want = size < kTextProbeBytes ? size : kTextProbeBytes;
  const bool read = readProbe(h, head, want);
  dosClose(h);
  if (!read) return 5;
  return textFromHead(head, want, size, path, memoryNeed, title);
}

void fileSearchDir(FileList& fl, Heap& heap, const char* directory, const char* extension) {
  if (fileListCount(fl) >= kFileListMax) return;
  while (*directory != '\0' && static_cast<unsigned char>(*directory) <= ' ') ++directory;
  if (*directory == '\0' || *extension == '\0') return;
  const std::size_t dirLen = std::strlen(directory);
  const std::size_t extLen = std::strlen(extension);
  if (dirLen + 2 + extLen + 1 > kDosPathMax) return;

  char pattern[kDosPathMax];
  std::memcpy(pattern, directory, dirLen);
  std::memcpy(pattern + dirLen, "*.", 2);
  std::memcpy(pattern + dirLen + 2, extension, extLen + 1);

  DosDta* const previous = dosGetDta();
  DosDta dta;
  dosSetDta(&dta);
  char path[kDosPathMax];
  for (int r = dosFindFirst(pattern); r == 0 && fileListCount(fl) < kFileListMax;
       r = dosFindNext()) {
    const std::size_t nameLen = std::strlen(dta.name);
    if (dirLen + nameLen + 1 > sizeof path) continue;
    std::memcpy(path, directory, dirLen);
    std::memcpy(path + dirLen, dta.name, nameLen + 1);
    considerFile(fl, heap, path);
  }
  dosSetDta(previous);
}

void fileSearchDirs(FileList& fl, Heap& heap, const char* list, const char* extension) {
  FolderNames cache;
  searchFolders(fl, heap, list, extension, cache);
}

void fileListBuild(FileList& fl, Config& config, Heap& heap, Ui& ui, bool showMessage) {
  if (fileListSearched(fl)) return;
  fl.searched = true;

  bool boxOpen = false;
  if (showMessage) {
    const int width = static_cast<int>(sizeof kSearchingText - 1) + 4;
    boxOpen = dlgStandard(ui, "", 4, width, dlgNoButton) == 1;
    if (boxOpen) {
      dlgLine(ui, kSearchingText, 2, dlgAlignCentre);
      pcFlush(ui.pc);
    }
  }

  // Every folder is read once for all the extensions.
  FolderNames cache;
  const char* extensions = config.strings.manExtensions;
  char ext[kExtensionMax + 1];
  for (const char* p = extensions; *p != '\0';) {
    const std::size_t used = nextExtension(p, ext);
    p += used > 0 ? used : 1;
    if (ext[0] == '\0') continue;
    searchFolders(fl, heap, fileSearchList(fl), ext, cache);
    if (fileListCount(fl) == 0) {
      std::string pathVar;
      if (envGet("PATH", pathVar)) searchFolders(fl, heap, pathVar.c_str(), ext, cache);
    }
  }

  if (boxOpen) dlgClose(ui);
}
