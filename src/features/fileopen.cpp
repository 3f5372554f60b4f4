// Opening file-list entries: databases through the kernel, text files as the
// current file; their settings, their bookmarks and the screen after the
// change.
#include "features/fileopen.h"

#include <cstring>
#include <utility>

#include "features/bookmark.h"
#include "features/features.h"
#include "kernel/db.h"
#include "text/str.h"
#include "ui/vid.h"
#include "ui/win.h"
#include "ui/winlayout.h"

namespace {

FileOpenHooks g_hooks;

std::uint8_t screenRows() { return static_cast<std::uint8_t>(vidRows()); }
std::uint8_t screenCols() { return static_cast<std::uint8_t>(vidCols()); }

// What every change of the current file resets: the bookmarks of the old
// file go, those of the new one come, then the viewer's own state.
void resetPerFileState(Features& f) {
  bookmarksClear(f.bookmarks);
  bookmarksLoad(f.bookmarks, f.current);
  if (g_hooks.fileChanged) g_hooks.fileChanged();
}

// Steps after a file became current: the layout for its settings, the
// foreground screen behind a window that leaves part of the screen free,
// and its colours.
void showNewFile() {
  if (g_hooks.layout) g_hooks.layout();
  const VidRect w = winLayout().window;
  const bool fullScreen = w.left == 0 && w.top == 0 && w.right + 1 >= vidCols() &&
                          w.bottom + 1 >= vidRows();
  if (!fullScreen) vidRestoreScreen(0);
  Settings& live = *g_hooks.live;
  if (live.flags & cfgFlagBlackWhite) std::memcpy(live.colors, cfgMonoDefaults, kColorCount);
  winApplyColors(live.colors, 1);
}

}  // namespace

void fileSetHooks(FileOpenHooks hooks) { g_hooks = std::move(hooks); }

void fileOpenReset(CurrentFile& cf) {
  cf = CurrentFile{};
  g_hooks = FileOpenHooks{};
}

CfgDatabase fileCurrentCfg(const CurrentFile& cf) {
  CfgDatabase db;
  db.name = cf.name;
  db.path = cf.path;
  db.screenRows = screenRows();
  db.screenCols = screenCols();
  if (cf.kind != fileKindDatabase) db.lookup = nullptr;
  return db;
}

int fileCurrentIndex(const CurrentFile& cf, FileList& fl) {
  if (!cf.open || cf.name[0] == '\0') return -1;
  return fileListAdd(fl, cf.name, cf.path, cf.need, cf.kind);
}

int databaseOpen(Features& f, const char* path) {
  CurrentFile& current = f.current;
  if (g_hooks.live == nullptr) return dbNoMemory;
  Settings& live = *g_hooks.live;
  int r = dbOpen(path, live.kernelMem, live.kernelMem != nullptr ? live.kernelMemSize : 0);
  if (r == dbOk) {
    DbInfo info{};
    r = dbGetInfo(&info);
    if (r == dbOk) {
      current.open = true;
      strCopyMax(current.name, info.name != nullptr ? info.name : "", kFileTitleRoom);
      strCopyMax(current.path, info.path != nullptr ? info.path : path, kDosPathMax - 1);
      current.kind = fileKindDatabase;
      current.need = info.heapNeed;
      current.pageCount = info.pageCount;
    }
  }
  if (r != dbOk) {
    // Nothing is open now; the record must not name the old file.
    current = CurrentFile{};
    return r;
  }
  cfgApplyDatabase(live, fileCurrentCfg(current));
  if (live.flags & cfgFlagBlackWhite) std::memcpy(live.colors, cfgMonoDefaults, kColorCount);
  resetPerFileState(f);
  return dbOk;
}

int textFileOpen(Features& f, int index) {
  CurrentFile& current = f.current;
  const char* title = fileListTitle(f.fileList, index);
  if (title == nullptr) return dbNotFound;
  current.open = true;
  strCopyMax(current.name, title, kFileTitleRoom);
  strCopyMax(current.path, fileListPath(f.fileList, index), kDosPathMax - 1);
  current.need = fileListNeed(f.fileList, index);
  current.kind = fileKindText;
  current.pageCount = 1;
  if (g_hooks.live != nullptr) cfgApplyDatabaseSection(*g_hooks.live, fileCurrentCfg(current));
  resetPerFileState(f);
  if (g_hooks.live != nullptr) showNewFile();
  return 0;
}

int fileOpenEntry(Features& f, int index) {
  const char* path = fileListPath(f.fileList, index);
  if (path == nullptr) return dbNotFound;
  if (fileListKind(f.fileList, index) == fileKindText) return textFileOpen(f, index);
  if (g_hooks.live == nullptr) return dbNoMemory;
  const Settings& live = *g_hooks.live;
  const std::uint32_t block = live.kernelMem != nullptr ? live.kernelMemSize : 0;
  if (fileListNeed(f.fileList, index) > block) return fileTooLarge;
  // The kernel keeps its own copy of the path; ours must outlive dbClose.
  char copy[kDosPathMax];
  strCopyMax(copy, path, sizeof copy - 1);
  dbClose();
  const int r = databaseOpen(f, copy);
  if (r != dbOk) return r;
  showNewFile();
  return 0;
}
