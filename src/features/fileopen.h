// Opening an entry of the file list as the current file: a hypertext
// database through the kernel, or a plain text file; applying its settings
// and resetting what belongs to the previous file (bookmarks, and through the
// page view the viewer's own per-file state).
//
// The current file is the open database's (or text file's) name and path,
// its kind, memory need and page count. Its name is the section of
// TAMBO.INI that holds the file's settings and bookmarks. It is a
// CurrentFile record owned by the caller (Features::current).
#pragma once

#include <cstddef>
#include <cstdint>

#include "config/settings.h"
#include "dos/dos.h"
#include "features/filelist.h"
#include "ui/pageview.h"

// Result of fileOpenEntry for an entry whose memory need is larger than the
// kernel memory block.
inline constexpr int fileTooLarge = -4;

struct Heap;
class Kernel;
struct Ui;
struct Features;

struct CurrentFile {
  bool open = false;                  // a database or text file is current
  char name[kFileTitleRoom + 1] = "";  // database FN name, or text entry title
  char path[kDosPathMax] = "";
  std::uint16_t kind = 0;             // fileKindDatabase or fileKindText
  std::uint16_t need = 0;             // memory need
  std::uint16_t pageCount = 0;        // 1 for a text file
};

// What opening a file needs from the viewer comes from the page view passed
// in: the live settings record (view.liveSettings(): its kernel memory block
// is where databases are opened, its colours and flags receive the file's
// settings; null: nothing can be opened, fileOpenEntry and databaseOpen give
// 4), the viewer's per-file reset (view.fileChanged()), the page window
// layout for the new settings (view.pageLayout()), where the window then lies
// (view.pageWindow()) and its redraw in the file's colours.

// Opens entry index of f.fileList: a text file becomes f.current (0); a
// database is opened after closing the open one. 0; fileTooLarge (nothing
// closed) when its memory need exceeds the kernel block; the error of dbOpen;
// 7 for an index outside the list. After a successful open the layout is recomputed, the
// saved foreground screen repainted when the page window does not cover the
// whole screen, and the colour table put into use with a redraw.
int fileOpenEntry(PageView& view, Features& f, Kernel& kernel, Config& config, Heap& heap, Ui& ui,
                  int index);

// Opens the database at path in the kernel memory block and makes it the
// current file f.current; applies its settings, reloads its bookmarks
// (f.bookmarks) and runs the view's fileChanged. 0, or the error of dbOpen
// (the current file is then none).
int databaseOpen(PageView& view, Features& f, Kernel& kernel, Config& config, Heap& heap, Ui& ui,
                 const char* path);

// Makes entry index of f.fileList the current file as a text file (page
// count 1) and applies the settings of its section; the database's own menu
// leaves the menu bar. 0, or 7 for an index outside the list.
int textFileOpen(PageView& view, Features& f, Kernel& kernel, Config& config, Heap& heap, Ui& ui,
                 int index);

// The settings view of the current file cf for the configuration code (section
// name, path, screen size, the kernel's value lookup for a database).
CfgDatabase fileCurrentCfg(const CurrentFile& cf, Kernel& kernel, Ui& ui);

// Index in fl of the current file cf, adding it (by name, with its path,
// memory need and kind) when it is not listed yet; -1 when no file is
// current or it cannot be listed.
int fileCurrentIndex(const CurrentFile& cf, FileList& fl, Heap& heap);

// Forgets the current file cf (tests; a fresh start).
void fileOpenReset(CurrentFile& cf);
