// The commands of the reader keys: the node pointers of the current page,
// browsing back onto a page's end, the index look-up with its next match, a
// link of the page and a page of the database chosen by name with Tab
// completing it.
#include "viewer/commands/reader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/db.h"
#include "text/str.h"
#include "ui/cmdcodes.h"
#include "ui/dlg.h"
#include "ui/vid.h"
#include "viewer/commands/search.h"
#include "viewer/commands/search_dialog.h"
#include "viewer/loop/cmd.h"
#include "viewer/loop/session.h"
#include "viewer/loop/viewer.h"
#include "viewer/loop/viewstate.h"

namespace {

constexpr int kBoxHeight = 7;
constexpr int kBoxMinWidth = 40;
constexpr const char kPartMark[] = " (part ";

std::string lower(std::string_view t) {
  std::string out(t);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c | 0x20);
  return out;
}

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The longest text every candidate that begins with typed begins with
// (letter case as the first of them); typed itself when none does.
std::string completeFrom(const std::vector<std::string>& names, const std::string& typed) {
  const std::string key = lower(typed);
  std::string common;
  bool any = false;
  for (const std::string& n : names) {
    if (!startsWith(lower(n), key)) continue;
    if (!any) {
      common = n;
      any = true;
      continue;
    }
    std::size_t k = 0;
    while (k < common.size() && k < n.size() && lower(common.substr(k, 1)) == lower(n.substr(k, 1))) ++k;
    common.resize(k);
  }
  return any && common.size() >= typed.size() ? common : typed;
}

}  // namespace

void readerMessage(Session& s, const char* title, const std::string& text) {
  const int width = std::clamp(static_cast<int>(text.size()) + 6, kBoxMinWidth, std::max(kBoxMinWidth, vidCols(s.ui) - 2));
  if (dlgStandard(s.ui, title, kBoxHeight, width, dlgOkButton) != 1) return;
  dlgLine(s.ui, text.c_str(), 3, dlgAlignCentre);
  dlgWait(s.ui);
  dlgClose(s.ui);
}

// ---- node pointers ----------------------------------------------------------

namespace {

// The page the current page's value key names, -1 when it names none.
int pointer(Session& s, const char* key) {
  char value[16] = "";
  if (dbGetPageValue(s.kernel, value, key, sizeof value) != dbOk || value[0] == '\0') return -1;
  char* end = nullptr;
  const long page = std::strtol(value, &end, 10);
  if (end == value || *end != '\0' || page < 0 || page > 0x7FFF) return -1;
  return static_cast<int>(page);
}

std::optional<int> followPointer(Session& s, const char* key, const char* name) {
  const int page = pointer(s, key);
  if (page >= 0) return page;
  sndErrorBeep(s.ui);
  readerMessage(s, "", std::string("No '") + name + "' pointer for this node.");
  return viewCmdBack;
}

}  // namespace

std::optional<int> cmdNodeNext(Session& s) { return followPointer(s, "Next", "Next"); }
std::optional<int> cmdNodePrev(Session& s) { return followPointer(s, "Prev", "Prev"); }
std::optional<int> cmdNodeUp(Session& s) { return followPointer(s, "Up", "Up"); }

std::optional<int> cmdBrowsePrevEnd(Session& s) {
  PageInfo info{};
  dbGetPageInfo(s.kernel, &info);
  const int was = static_cast<int16_t>(info.pageNumber);
  const int page = browsePrev(s);
  if (page != was) {
    // Shown as a page reached by going back to its last screen: the top
    // line is cut to the page's last one, the cursor on its first visible
    // link.
    s.view.newest.topLine = 0x7FFF;
    s.view.newest.link = -1;
    s.view.restore = true;
  }
  return page;
}

// ---- the index --------------------------------------------------------------

namespace {

struct IndexEntry {
  std::string text;
  int target = 0;
  int line = 0;  // the line of the target the entry points at
};

// The entries of the index: the links of the index page and of the pages
// that continue it (their titles are its title with a part number), without
// the links between those pages. Empty when the database has no index.
std::vector<IndexEntry> indexEntries(Session& s, std::string* name) {
  std::vector<IndexEntry> entries;
  int first = 0;
  if (dbMapTopic(s.kernel, dbTopicIndex, &first) != dbOk || dbLoadPage(s.kernel, first) != dbOk) return entries;
  PageInfo info{};
  dbGetPageInfo(s.kernel, &info);
  const std::string title = info.title ? info.title : "";
  if (name) *name = title;
  std::vector<int> pages{first};
  DbInfo db{};
  dbGetInfo(s.kernel, &db);
  for (int p = first + 1; p < db.pageCount; ++p) {
    if (dbLoadPage(s.kernel, p) != dbOk) break;
    dbGetPageInfo(s.kernel, &info);
    if (!startsWith(info.title ? info.title : "", title + kPartMark)) break;
    pages.push_back(p);
  }
  for (int p : pages) {
    dbLoadPage(s.kernel, p);
    dbGetPageInfo(s.kernel, &info);
    const std::vector<ViewIndexLine> lines = viewIndexLines(s);
    for (int n = 0; n < info.linkCount; ++n) {
      LinkRec link{};
      char text[dbLinkTextRoom] = "";
      if (dbGetLink(s.kernel, n, &link) != dbOk || dbGetLinkText(s.kernel, n, text, sizeof text) != dbOk) continue;
      if (std::find(pages.begin(), pages.end(), link.target) != pages.end()) continue;
      IndexEntry e{text, link.target, 0};
      if (n < static_cast<int>(lines.size()) && link.target >= 0) {
        e.target = std::min(link.target + lines[static_cast<std::size_t>(n)].pages, 0x7FFF);
        e.line = lines[static_cast<std::size_t>(n)].line;
      }
      entries.push_back(e);
    }
  }
  return entries;
}

// The n-th entry for text: the entries that begin with it, then those that
// hold it further on, each in index order. Null when there is none.
const IndexEntry* indexMatch(const std::vector<IndexEntry>& entries, const std::string& text, int n) {
  const std::string key = lower(text);
  std::vector<const IndexEntry*> hits;
  for (const IndexEntry& e : entries)
    if (startsWith(lower(e.text), key)) hits.push_back(&e);
  for (const IndexEntry& e : entries) {
    const std::string t = lower(e.text);
    if (!startsWith(t, key) && t.find(key) != std::string::npos) hits.push_back(&e);
  }
  return n >= 0 && n < static_cast<int>(hits.size()) ? hits[static_cast<std::size_t>(n)] : nullptr;
}

std::string databaseName(Session& s) {
  DbInfo db{};
  return dbGetInfo(s.kernel, &db) == dbOk && db.name ? db.name : "";
}

std::optional<int> indexGo(Session& s) {
  ViewState& vs = s.view;
  const std::vector<IndexEntry> entries = indexEntries(s, nullptr);
  if (const IndexEntry* e = indexMatch(entries, vs.indexText, vs.indexNext)) {
    vs.landLine = e->line;
    return e->target;
  }
  sndErrorBeep(s.ui);
  if (vs.indexNext == 0)
    readerMessage(s, "Index", "'" + vs.indexText + "' is not in the index of " + databaseName(s) + ".");
  else
    readerMessage(s, "Index", "No more index entries for '" + vs.indexText + "'.");
  return viewCmdBack;
}

}  // namespace

std::optional<int> cmdIndexLookup(Session& s) {
  ViewState& vs = s.view;
  char text[searchTextRoom + 1];
  strCopyMax(text, vs.indexText.c_str(), searchTextRoom);
  // Tab completes from the index's entries, read at the first Tab.
  std::vector<std::string> names;
  bool read = false;
  const bool entered = searchDialog(s, "Index", "Index entry: ", text, [&](const std::string& typed) {
    if (!read) {
      for (const IndexEntry& e : indexEntries(s, nullptr)) names.push_back(e.text);
      read = true;
    }
    return completeFrom(names, typed);
  });
  if (!entered) return viewCmdBack;
  vs.indexText = text;
  vs.indexNext = 0;
  return indexGo(s);
}

std::optional<int> cmdIndexNext(Session& s) {
  ViewState& vs = s.view;
  if (vs.indexText.empty()) {
    sndErrorBeep(s.ui);
    return viewCmdBack;
  }
  ++vs.indexNext;
  return indexGo(s);
}

// ---- a link or a page by name ----------------------------------------------

std::optional<int> cmdMenuItem(Session& s) {
  PageInfo info{};
  if (dbGetPageInfo(s.kernel, &info) != dbOk) return viewCmdBack;
  std::vector<IndexEntry> links;
  for (int n = 0; n < info.linkCount; ++n) {
    LinkRec link{};
    char text[dbLinkTextRoom] = "";
    if (dbGetLink(s.kernel, n, &link) == dbOk && dbGetLinkText(s.kernel, n, text, sizeof text) == dbOk && text[0])
      links.push_back({text, link.target});
  }
  std::vector<std::string> names;
  for (const IndexEntry& l : links) names.push_back(l.text);
  char text[searchTextRoom + 1] = "";
  if (!searchDialog(s, "Menu", "Menu item: ", text,
                    [&names](const std::string& typed) { return completeFrom(names, typed); }))
    return viewCmdBack;
  const std::string key = lower(text);
  for (const IndexEntry& l : links)
    if (lower(l.text) == key) return l.target;
  for (const IndexEntry& l : links)
    if (startsWith(lower(l.text), key)) return l.target;
  sndErrorBeep(s.ui);
  readerMessage(s, "Menu", std::string("No menu item '") + text + "' on this page.");
  return viewCmdBack;
}

namespace {

// Every page's title with its part number taken off, each name once, with
// the first page of that name.
std::vector<IndexEntry> pageNames(Session& s) {
  std::vector<IndexEntry> names;
  DbInfo db{};
  if (dbGetInfo(s.kernel, &db) != dbOk) return names;
  for (int p = 0; p < db.pageCount; ++p) {
    if (dbLoadPage(s.kernel, p) != dbOk) break;
    PageInfo info{};
    dbGetPageInfo(s.kernel, &info);
    std::string t = info.title ? info.title : "";
    if (const std::size_t at = t.find(kPartMark); at != std::string::npos && t.back() == ')') t.resize(at);
    if (t.empty()) continue;
    if (std::none_of(names.begin(), names.end(), [&](const IndexEntry& e) { return e.text == t; }))
      names.push_back({t, p});
  }
  return names;
}

}  // namespace

std::optional<int> cmdGoNode(Session& s) {
  std::vector<IndexEntry> pages;
  bool read = false;
  auto names = [&]() -> const std::vector<IndexEntry>& {
    if (!read) pages = pageNames(s), read = true;
    return pages;
  };
  char text[searchTextRoom + 1] = "";
  const bool entered = searchDialog(s, "Go to Node", "Node: ", text, [&](const std::string& typed) {
    std::vector<std::string> all;
    for (const IndexEntry& e : names()) all.push_back(e.text);
    return completeFrom(all, typed);
  });
  if (!entered) return viewCmdBack;
  const std::string key = lower(text);
  for (const IndexEntry& e : names())
    if (lower(e.text) == key) return e.target;
  for (const IndexEntry& e : names())
    if (startsWith(lower(e.text), key)) return e.target;
  sndErrorBeep(s.ui);
  readerMessage(s, "Go to Node", std::string("No node named '") + text + "'.");
  return viewCmdBack;
}
