// Opening file-list entries: databases through the kernel, text files as the
// current file; their settings, their bookmarks and the screen after the
// change.
#include "features/fileopen.h"

#include <cstring>
#include <string>


#include "dos/dos.h"
#include "features/bookmark.h"
#include "features/features.h"
#include "kernel/db.h"
#include "text/str.h"
#include "ui/menu.h"
#include "ui/vid.h"
#include "ui/win.h"

namespace {

std::uint8_t screenRows(Ui& ui) { return static_cast<std::uint8_t>(vidRows(ui)); }
std::uint8_t screenCols(Ui& ui) { return static_cast<std::uint8_t>(vidCols(ui)); }

// What every change of the current file resets: the bookmarks of the old
// file go, those of the new one come, then the viewer's own state.
void resetPerFileState(PageView& view, Features& f, Config& config, Heap& heap, Ui& ui) {
  bookmarksClear(f.bookmarks, heap, ui);
  bookmarksLoad(f.bookmarks, f.current, config, heap, ui);
  view.fileChanged();
}

// Steps after a file became current: the layout for its settings, the
// foreground screen behind a window that leaves part of the screen free,
// and its colours.
void showNewFile(PageView& view, Ui& ui) {
  view.pageLayout();
  const VidRect w = view.pageWindow();
  const bool fullScreen = w.left == 0 && w.top == 0 && w.right + 1 >= vidCols(ui) &&
                          w.bottom + 1 >= vidRows(ui);
  if (!fullScreen) vidRestoreScreen(ui, 0);
  Settings& live = *view.liveSettings();
  if (live.flags & cfgFlagBlackWhite) std::memcpy(live.colors, cfgMonoDefaults, kColorCount);
  winApplyColors(ui, live.colors, &view);
}

// The file's name as the current file keeps it: in full, so that what is
// recorded from it (Startup with this file) still names it when the viewer
// is started from another directory. A name that is full already, or
// whose full form does not fit, stays as it is.
void keepFullName(char* out, const char* path) {
  const std::string full = pathFull(path);
  strCopyMax(out, full.size() <= kDosPathMax - 1 ? full.c_str() : path, kDosPathMax - 1);
}

}  // namespace

void fileOpenReset(CurrentFile& cf) {
  cf = CurrentFile{};
}

CfgDatabase fileCurrentCfg(const CurrentFile& cf, Kernel& kernel, Ui& ui) {
  CfgDatabase db;
  db.name = cf.name;
  db.path = cf.path;
  db.screenRows = screenRows(ui);
  db.screenCols = screenCols(ui);
  db.lookupCtx = &kernel;
  if (cf.kind != fileKindDatabase) db.lookup = nullptr;
  return db;
}

int fileCurrentIndex(const CurrentFile& cf, FileList& fl, Heap& heap) {
  if (!cf.open || cf.name[0] == '\0') return -1;
  return fileListAdd(fl, heap, cf.name, cf.path, cf.need, cf.kind);
}

int databaseOpen(PageView& view, Features& f, Kernel& kernel, Config& config, Heap& heap, Ui& ui,
                 const char* path) {
  CurrentFile& current = f.current;
  if (view.liveSettings() == nullptr) return dbNoMemory;
  Settings& live = *view.liveSettings();
  int r = dbOpen(kernel, path, live.kernelMem, live.kernelMem != nullptr ? live.kernelMemSize : 0);
  if (r == dbOk) {
    DbInfo info{};
    r = dbGetInfo(kernel, &info);
    if (r == dbOk) {
      current.open = true;
      strCopyMax(current.name, info.name != nullptr ? info.name : "", kFileTitleRoom);
      keepFullName(current.path, info.path != nullptr ? info.path : path);
      current.kind = fileKindDatabase;
      current.need = info.heapNeed;
      current.pageCount = info.pageCount;
    }
  }
  if (r != dbOk) {
    // Nothing is open now; the record must not name the old file.
    current = CurrentFile{};
    menuClearDbMenu(ui);
    return r;
  }
  // The database's own menu on the bar (none when it defines none).
  menuLoadDbMenu(ui, kernel);
  cfgApplyDatabase(config, heap, live, fileCurrentCfg(current, kernel, ui));
  if (live.flags & cfgFlagBlackWhite) std::memcpy(live.colors, cfgMonoDefaults, kColorCount);
  resetPerFileState(view, f, config, heap, ui);
  return dbOk;
}

int textFileOpen(PageView& view, Features& f, Kernel& kernel, Config& config, Heap& heap, Ui& ui,
                 int index) {
  CurrentFile& current = f.current;
  const char* title = fileListTitle(f.fileList, index);
  if (title == nullptr) return dbNotFound;
  current.open = true;
  strCopyMax(current.name, title, kFileTitleRoom);
  strCopyMax(current.path, fileListPath(f.fileList, index), kDosPathMax - 1);
  current.need = fileListNeed(f.fileList, index);
  current.kind = fileKindText;
  current.pageCount = 1;
  // The database's own menu belongs to the database: a text file has none,
  // and its items would act on a file that is no longer current.
  menuClearDbMenu(ui);
  Settings* live = view.liveSettings();
  // A text file has no values of its own: the user's key set or the
  // viewer's own.
  CfgDatabase none = fileCurrentCfg(current, kernel, ui);
  none.lookup = nullptr;
  cfgChooseKeys(config, none);
  if (live != nullptr)
    cfgApplyDatabaseSection(config, heap, *live, fileCurrentCfg(current, kernel, ui));
  resetPerFileState(view, f, config, heap, ui);
  if (live != nullptr) showNewFile(view, ui);
  return 0;
}

int fileOpenEntry(PageView& view, Features& f, Kernel& kernel, Config& config, Heap& heap, Ui& ui,
                  int index) {
  const char* path = fileListPath(f.fileList, index);
  if (path == nullptr) return dbNotFound;
  if (fileListKind(f.fileList, index) == fileKindText)
    return textFileOpen(view, f, kernel, config, heap, ui, index);
  if (view.liveSettings() == nullptr) return dbNoMemory;
  const Settings& live = *view.liveSettings();
  const std::uint32_t block = live.kernelMem != nullptr ? live.kernelMemSize : 0;
  if (fileListNeed(f.fileList, index) > block) return fileTooLarge;
  // The kernel keeps its own copy of the path; ours must outlive dbClose.
  char copy[kDosPathMax];
  strCopyMax(copy, path, sizeof copy - 1);
  dbClose(kernel);
  const int r = databaseOpen(view, f, kernel, config, heap, ui, copy);
  if (r != dbOk) return r;
  showNewFile(view, ui);
  return 0;
}
