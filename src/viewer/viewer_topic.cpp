// Looking a topic text up in the index of the open database.
#include <algorithm>

#include "kernel/db.h"
#include "kernel/kernel_default.h"
#include "viewer/cmd.h"
#include "viewer/layout.h"
#include "viewer/linkcursor.h"
#include "viewer/winlayout.h"

int viewTopicLookup(const char* text, bool zoom) {
  if (!text || !*text) return dbTopicNotFound;
  int index = 0;
  dbMapTopic(kernelDefault(), dbTopicIndex, &index);
  if (dbLoadPage(kernelDefault(), index) != dbOk) return dbTopicNotFound;
  int n = -1;
  LinkRec link{};
  if (dbFindLinkByName(kernelDefault(), text, &n) != dbOk || dbGetLink(kernelDefault(), n, &link) != dbOk) return dbTopicNotFound;
  if (zoom) {
    // The index page as it would stand with the entry on its first line:
    // the page change zooms out of the entry.
    pageLayout();
    WinLayout& lay = winLayout();
    lay.topLine = static_cast<uint16_t>(std::min<int>(std::max<int>(link.line, 0), lay.lastTopLine));
    VidRect r{};
    linkRect(n, &r);
    const VidRect grown = viewGrowRect(r);
    viewPush(dbTopicIndex, n, link.line, 3, &grown);
  }
  return link.target;
}
