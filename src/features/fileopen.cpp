// Opening file-list entries: databases through the kernel, text files as the
// current file; their settings, their bookmarks and the screen after the
// change.
#include "features/fileopen.h"

#include <cstring>

#include "features/bookmark.h"
#include "kernel/db.h"
#include "text/str.h"
#include "ui/ui_default.h"
#include "ui/vid.h"
#include "ui/win.h"

namespace {

CurrentFile g_current;

std::uint8_t screenRows() { return static_cast<std::uint8_t>(vidRows(uiDefault())); }
std::uint8_t screenCols() { return static_cast<std::uint8_t>(vidCols(uiDefault())); }

// What every change of the current file resets: the bookmarks of the old
// file go, those of the new one come, then the viewer's own state.
void resetPerFileState(PageView& view) {
  bookmarksClear();
  bookmarksLoad();
  view.fileChanged();
}

// Steps after a file became current: the layout for its settings, the
// foreground screen behind a window that leaves part of the screen free,
// and its colours.
void showNewFile(PageView& view) {
  view.pageLayout();
  const VidRect w = view.pageWindow();
  const bool fullScreen = w.left == 0 && w.top == 0 && w.right + 1 >= vidCols(uiDefault()) &&
                          w.bottom + 1 >= vidRows(uiDefault());
  if (!fullScreen) vidRestoreScreen(uiDefault(), 0);
  Settings& live = *view.liveSettings();
  if (live.flags & cfgFlagBlackWhite) std::memcpy(live.colors, cfgMonoDefaults, kColorCount);
  winApplyColors(uiDefault(), live.colors, &view);
}

}  // namespace

const CurrentFile& fileCurrent() { return g_current; }

void fileOpenReset() {
  g_current = CurrentFile{};
}

CfgDatabase fileCurrentCfg() {
  CfgDatabase db;
  db.name = g_current.name;
  db.path = g_current.path;
  db.screenRows = screenRows();
  db.screenCols = screenCols();
  if (g_current.kind != fileKindDatabase) db.lookup = nullptr;
  return db;
}

int fileCurrentIndex() {
  if (!g_current.open || g_current.name[0] == '\0') return -1;
  return fileListAdd(g_current.name, g_current.path, g_current.need, g_current.kind);
}

int databaseOpen(PageView& view, const char* path) {
  if (view.liveSettings() == nullptr) return dbNoMemory;
  Settings& live = *view.liveSettings();
  int r = dbOpen(path, live.kernelMem, live.kernelMem != nullptr ? live.kernelMemSize : 0);
  if (r == dbOk) {
    DbInfo info{};
    r = dbGetInfo(&info);
    if (r == dbOk) {
      g_current.open = true;
      strCopyMax(g_current.name, info.name != nullptr ? info.name : "", kFileTitleRoom);
      strCopyMax(g_current.path, info.path != nullptr ? info.path : path, kDosPathMax - 1);
      g_current.kind = fileKindDatabase;
      g_current.need = info.heapNeed;
      g_current.pageCount = info.pageCount;
    }
  }
  if (r != dbOk) {
    // Nothing is open now; the record must not name the old file.
    g_current = CurrentFile{};
    return r;
  }
  cfgApplyDatabase(live, fileCurrentCfg());
  if (live.flags & cfgFlagBlackWhite) std::memcpy(live.colors, cfgMonoDefaults, kColorCount);
  resetPerFileState(view);
  return dbOk;
}

int textFileOpen(PageView& view, int index) {
  const char* title = fileListTitle(index);
  if (title == nullptr) return dbNotFound;
  g_current.open = true;
  strCopyMax(g_current.name, title, kFileTitleRoom);
  strCopyMax(g_current.path, fileListPath(index), kDosPathMax - 1);
  g_current.need = fileListNeed(index);
  g_current.kind = fileKindText;
  g_current.pageCount = 1;
  Settings* live = view.liveSettings();
  if (live != nullptr) cfgApplyDatabaseSection(*live, fileCurrentCfg());
  resetPerFileState(view);
  if (live != nullptr) showNewFile(view);
  return 0;
}

int fileOpenEntry(PageView& view, int index) {
  const char* path = fileListPath(index);
  if (path == nullptr) return dbNotFound;
  if (fileListKind(index) == fileKindText) return textFileOpen(view, index);
  if (view.liveSettings() == nullptr) return dbNoMemory;
  const Settings& live = *view.liveSettings();
  const std::uint32_t block = live.kernelMem != nullptr ? live.kernelMemSize : 0;
  if (fileListNeed(index) > block) return fileTooLarge;
  // The kernel keeps its own copy of the path; ours must outlive dbClose.
  char copy[kDosPathMax];
  strCopyMax(copy, path, sizeof copy - 1);
  dbClose();
  const int r = databaseOpen(view, copy);
  if (r != dbOk) return r;
  showNewFile(view);
  return 0;
}
