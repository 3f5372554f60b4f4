// Topic Search: a topic looked up in the index of the open database and,
// when that has no entry for it, in the other databases of the file list,
// keeping the first database that has it open.
#include "features/filelist.h"
#include "features/fileopen.h"
#include "kernel/db.h"
#include "text/str.h"
#include "ui/win.h"
#include "viewer/loop/cmd.h"
#include "viewer/window/pageview_viewer.h"
#include "ui/vid.h"
#include "viewer/commands/reader.h"
#include "viewer/commands/search.h"
#include "viewer/commands/search_dialog.h"
#include "viewer/loop/session.h"
#include "viewer/loop/viewer.h"

int topicLookupIn(Session& s, int index, const char* text, bool zoom) {
  if (index < 0 || index >= fileListCount(s.features.fileList)) return viewCmdBack;
  if (fileOpenEntry(viewPageView(s), s.features, s.kernel, s.config, s.heap, s.ui, index) != 0)
    return dbTopicNotFound;
  return viewTopicLookup(s, text, zoom);
}

int topicLookupOthers(Session& s, const char* text, bool zoom) {
  if (!text || !*text) return dbTopicNotFound;
  FileList& fl = s.features.fileList;
  fileListBuild(fl, s.config, s.heap, s.ui, true);
  const int start = fileCurrentIndex(s.features.current, fl, s.heap);
  for (int i = 0; i < fileListCount(fl); ++i) {
    if (i == start || fileListKind(fl, i) != fileKindDatabase) continue;
    // A database larger than the kernel memory block cannot be opened.
    if (fileListNeed(fl, i) > s.view.live.kernelMemSize) continue;
    const int page = topicLookupIn(s, i, text, zoom);
    if (page == dbTopicNotFound) continue;
    winApplyColors(s.ui, s.view.live.colors, nullptr);
    return page;
  }
  // None has it: the database the walk began in is the open one again.
  if (start >= 0 && fileCurrentIndex(s.features.current, fl, s.heap) != start)
    fileOpenEntry(viewPageView(s), s.features, s.kernel, s.config, s.heap, s.ui, start);
  return dbTopicNotFound;
}

int topicLookupAll(Session& s, const char* text, bool zoom) {
  if (!text || !*text) return dbTopicNotFound;
  if (const int page = viewTopicLookup(s, text, zoom); page != dbTopicNotFound) return page;
  // Going back from a topic found elsewhere leads to the home page of the
  // database the walk began in.
  if (zoom)
    viewPush(s, dbTopicHome, 0, -1, viewKindPlain);
  else
    viewPush(s, dbTopicHome, -1, 0, viewKindPlain);
  const int page = topicLookupOthers(s, text, zoom);
  if (page == dbTopicNotFound) viewPop(s);
  return page;
}

std::optional<int> cmdTopicSearch(Session& s) {
  char text[searchTextRoom + 1];
  strCopyMax(text, s.view.topicText, searchTextRoom);
  if (!searchDialog(s, "Search All Databases", "Indexed Topic: ", text)) return viewCmdBack;
  viewerSetTopicText(s, text);
  const int page = topicLookupAll(s, s.view.topicText, false);
  int own = 0;
  if (page != dbTopicNotFound || dbMapTopic(s.kernel, dbTopicNotFound, &own) == dbOk) return page;
  // No database has it and this one has no page of its own for that: say
  // so, and go back to the page the search was asked from.
  DbInfo db{};
  const std::string name = dbGetInfo(s.kernel, &db) == dbOk && db.name ? db.name : "";
  sndErrorBeep(s.ui);
  readerMessage(s, "Search All Databases", "'" + std::string(s.view.topicText) + "' is not in the index of " + name + ".");
  return viewCmdBack;
}
