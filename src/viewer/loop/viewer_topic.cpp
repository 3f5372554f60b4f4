// Looking a topic text up in the index of the open database.
#include <algorithm>

#include "kernel/db.h"
#include "viewer/loop/cmd.h"
#include "viewer/window/layout.h"
#include "viewer/window/linkcursor.h"
#include "viewer/loop/session.h"
#include "viewer/window/winlayout.h"

int viewTopicLookup(Session& s, const char* text, bool zoom) {
  if (!text || !*text) return dbTopicNotFound;
  int index = 0;
  dbMapTopic(s.kernel, dbTopicIndex, &index);
  if (dbLoadPage(s.kernel, index) != dbOk) return dbTopicNotFound;
  int n = -1;
  LinkRec link{};
  if (dbFindLinkByName(s.kernel, text, &n) != dbOk || dbGetLink(s.kernel, n, &link) != dbOk) return dbTopicNotFound;
  if (zoom) {
    // The index page as it would stand with the entry on its first line:
    // the page change zooms out of the entry.
    pageLayout(s);
    WinLayout& lay = s.winLayout;
    lay.topLine = static_cast<uint16_t>(std::min<int>(std::max<int>(link.line, 0), lay.lastTopLine));
    VidRect r{};
    linkRect(s, n, &r);
    const VidRect grown = viewGrowRect(s, r);
    viewPush(s, dbTopicIndex, n, link.line, 3, &grown);
  }
  return link.target;
}
