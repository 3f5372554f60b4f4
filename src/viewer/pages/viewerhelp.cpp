// F1 in a database without help of its own.
#include "viewer/pages/viewerhelp.h"

#include <cstring>

#include "features/filelist.h"
#include "features/fileopen.h"
#include "kernel/db.h"
#include "viewer/loop/session.h"
#include "viewer/window/pageview_viewer.h"

// Runs a chain of checks, each giving nullopt on failure, and switches to the bundled manual only
// in the last step. The manual is probed and entered in the file list first, because fileOpenEntry
// takes a list index.
std::optional<int> viewHelpElsewhere(Session& s, int code) {
  if (code != dbTopicHelp) return std::nullopt;
  char value[4] = "";
  if (dbGetFileValue(s.kernel, value, "ViewerHelp", sizeof value) != dbOk || value[0] != '1')
    return std::nullopt;
  int page = 0;
  if (dbMapTopic(s.kernel, dbTopicHelp, &page) == dbOk) return std::nullopt;  // its own help
  char path[kDosPathMax];
  if (!fileBundledManual(path, sizeof path)) return std::nullopt;
  std::uint16_t need = 0;
  char name[dbNameRoom] = "";
  if (dbProbe(path, &need, name) != dbOk || need == 0) return std::nullopt;
  FileList& fl = s.features.fileList;
  const int index = fileListAdd(fl, s.heap, name, path, need, fileKindDatabase);
  // The path is compared as well as the index, so that an entry standing for a different file is
  // not opened instead.
  if (index < 0 || std::strcmp(fileListPath(fl, index), path) != 0) return std::nullopt;
  if (fileOpenEntry(viewPageView(s), s.features, s.kernel, s.config, s.heap, s.ui, index) != 0)
    return std::nullopt;
  return static_cast<int>(dbTopicHelp);
}
