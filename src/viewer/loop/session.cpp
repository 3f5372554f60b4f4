// The session's construction and reset.
#include "viewer/loop/session.h"

#include "config/settings.h"
#include "dos/heap.h"
#include "features/features.h"
#include "kernel/db.h"
#include "ui/dlg.h"
#include "ui/menu.h"

Session::Session() { sessionReset(*this); }

void sessionReset(Session& s) {
  s.view = ViewState{};
  s.winLayout = WinLayout{};
  s.winPage = WinPage{};
  s.shortName[0] = '\0';
  s.shortNameIsFile = false;
  s.zonePage = ZonePage{};
  s.search = SearchState{};
  s.progName = "TAMBO";
  // The feature records give their blocks back before the heap starts
  // afresh.
  fileOpenReset(s.features.current);
  fileListClear(s.features.fileList, s.heap);
  histFree(s.features.history, s.heap);
  visitedClear(s.features.visited, s.heap);
  bookmarksClear(s.features.bookmarks, s.heap, s.ui);
  dbReset(s.kernel);
  heapInitDefault(s.heap);
  cfgInitStrings(s.config);
  dlgResetModule(s.ui);
  menuTableReset(s.ui);
}
