// Looking a topic text up in the index of the open database.
#include <algorithm>
#include <vector>

#include "kernel/db.h"
#include "viewer/loop/cmd.h"
#include "viewer/window/layout.h"
#include "viewer/window/linkcursor.h"
#include "viewer/loop/session.h"
#include "viewer/window/winlayout.h"

// Turns a topic text into the page its entry in the database's index leads to, or dbTopicNotFound
// for an empty text or a failed step. The index page is loaded first, because the link search, the
// zoom rectangle and the line table all work on the current page. The entry's number picks both
// its link and its row in the table parsed by viewIndexLines; that row moves the target on by some
// pages and leaves the landing line in s.view.landLine.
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
  const std::vector<ViewIndexLine> lines = viewIndexLines(s);
  if (n < static_cast<int>(lines.size()) && link.target >= 0) {
    const ViewIndexLine& at = lines[static_cast<std::size_t>(n)];
    s.view.landLine = at.line;
    return std::min(link.target + at.pages, 0x7FFF);
  }
  return link.target;
}

std::vector<ViewIndexLine> viewIndexLines(Session& s) {
  std::vector<ViewIndexLine> lines;
  std::vector<char> value(0x10000);
  if (dbGetPageValue(s.kernel, value.data(), "Lines", value.size()) != dbOk) return lines;
  ViewIndexLine at;
  for (const char* p = value.data();; ++p) {
    if (*p >= '0' && *p <= '9') {
      if (at.line < 0x7FFF) at.line = at.line * 10 + (*p - '0');
      continue;
    }
    if (*p == ':') {
      at.pages = at.line;
      at.line = 0;
      continue;
    }
    lines.push_back(at);
    at = ViewIndexLine{};
    if (*p == '\0') break;
  }
  return lines;
}
