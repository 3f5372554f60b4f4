// The viewer-side features of one viewer: its file list, current file,
// history stack, visited list and bookmarks, one record of each, owned by
// the caller. The file list, history, visited list and bookmarks hold
// working-heap blocks (dos/heap.h); they are released with fileListClear,
// histFree, visitedClear and bookmarksClear before the heap goes.
#pragma once

#include "features/bookmark.h"
#include "features/filelist.h"
#include "features/fileopen.h"
#include "features/history.h"
#include "features/visited.h"

struct Features {
  FileList fileList;
  CurrentFile current;
  History history;
  Visited visited;
  Bookmarks bookmarks;
};
