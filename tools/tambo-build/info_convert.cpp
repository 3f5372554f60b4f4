#include "info_convert.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include "info_refs.h"
#include "info_text.h"
#include "kernel/dbformat.h"

namespace tb {
namespace {

constexpr std::size_t kLineWidth = 132;     // what the viewer shows of a line
constexpr std::size_t kPageLinesMax = 4000; // lines of one page at most
constexpr std::size_t kMaxPages = 16000;    // the page table's and link targets' room
constexpr std::size_t kLinkCost = 6;        // a link entry in the page record
// The heap need a database may have: the viewer's kernel block is 65,280
// bytes, below the 65,500 the writer allows.
constexpr std::uint32_t kHeapTarget = 65280;

// Where a link leads before the page numbers are known.
struct Target {
  enum Kind { node, other, page } kind = page;
  int value = 0;
};

struct PendingLink {
  int line = 0, column = 0, length = 0;
  Target target;
  int at = 0;    // an index entry's line on the target's page ...
  int part = 0;  // ... that many pages after the target (a later part)
};

struct Line {
  std::string text;  // code page 437
  std::vector<PendingLink> links;  // line fields unused here
  int src = -1;  // the node text's line this line begins (-1: none)
};

struct Builder {
  const InfoManual& manual;
  const InfoLayout& layout;
  std::map<std::string, int> exact;     // node name -> node
  std::map<std::string, int> folded;    // lower-cased node name -> node
  std::map<std::string, int> otherKeys; // "(file)node" -> page among the others
  struct OtherPage {
    std::string title;
    std::vector<std::string> lines;
  };
  std::vector<OtherPage> others;
  std::vector<DbwPage> pages;
  std::vector<std::vector<PendingLink>> links;  // per page
  std::vector<int> firstPage;                   // per node
  std::vector<std::vector<int>> pageSrc;        // per page: each line's Line::src
  struct IndexTerm {
    std::string term;  // code page 437
    std::string key;   // lower case, for the order
    Target target;
    std::string nodeName;
    int line = 0;  // the entry's "(line N)", 0 without
    int at = 0;    // that line's line on the target's page ...
    int part = 0;  // ... that many pages after the node's first
  };
  std::vector<IndexTerm> terms;
  // The node pointers every page of a node carries as its values Next,
  // Prev and Up (page numbers, known at the end).
  struct NavValue {
    std::size_t page;
    const char* key;
    Target target;
  };
  std::vector<NavValue> navValues;
  InfoStats stats;

  std::string cp(std::string_view s) const { return infoLineToCp437(s, manual.latin1); }

  static std::string fold(std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c | 0x20);
    return s;
  }

  bool sameManual(const std::string& file) const {
    std::string f = fold(file);
    if (f.size() > 5 && f.compare(f.size() - 5, 5, ".info") == 0) f.resize(f.size() - 5);
    return f == fold(manual.file);
  }

  Target otherPage(const std::string& file, const std::string& node) {
    const std::string key = "(" + file + ")" + node;
    auto it = otherKeys.find(key);
    if (it != otherKeys.end()) return {Target::other, it->second};
    OtherPage p;
    if (file.empty()) {
      p.title = cp(node).substr(0, kLineWidth);
      p.lines = {"", "This manual has no node named", "", "  " + cp(node),
                 "", "The reference to it leads nowhere."};
    } else {
      p.title = cp(key).substr(0, kLineWidth);
      p.lines = {"", "This node is in another manual:", "", "  Manual: " + cp(file),
                 "  Node:   " + cp(node), "", "Open that manual to read it."};
    }
    for (std::string& l : p.lines) l = l.substr(0, kLineWidth);
    const int n = static_cast<int>(others.size());
    others.push_back(std::move(p));
    otherKeys.emplace(key, n);
    return {Target::other, n};
  }

  Target resolve(const std::string& target) {
    std::string file, node;
    infoSplitTarget(target, file, node);
    if (!file.empty() && !sameManual(file)) return otherPage(file, node.empty() ? "Top" : node);
    if (node.empty()) node = "Top";
    if (auto it = exact.find(node); it != exact.end()) return {Target::node, it->second};
    if (auto a = manual.anchors.find(node); a != manual.anchors.end())
      if (auto it = exact.find(infoCollapse(a->second)); it != exact.end()) return {Target::node, it->second};
    if (auto it = folded.find(fold(node)); it != folded.end()) return {Target::node, it->second};
    return otherPage("", node);
  }

  // The line of pointers at the top of each of a node's pages.
  Line navLine(const InfoNode& n) {
    Line l;
    const std::pair<const char*, const std::string*> ptrs[] = {{"Next: ", &n.next}, {"Prev: ", &n.prev}, {"Up: ", &n.up}};
    for (const auto& [label, value] : ptrs) {
      if (value->empty()) continue;
      std::string name = cp(infoCollapse(*value));
      if (!l.text.empty()) l.text += "   ";
      l.text += label;
      const std::size_t col = l.text.size();
      if (col >= kLineWidth) break;
      name = name.substr(0, std::min<std::size_t>(kLineWidth - col, 255));
      l.text += name;
      if (!name.empty())
        l.links.push_back({0, static_cast<int>(col), static_cast<int>(name.size()), resolve(infoCollapse(*value))});
    }
    if (l.text.empty()) l.text = "(no next, previous or up node)";
    return l;
  }

  // The node's text as lines of at most 132 characters with their links.
  std::vector<Line> bodyLines(const InfoNode& n, bool& isIndex) {
    InfoCleanText clean = infoCleanText(n.body);
    stats.pictures += clean.pictures;
    const std::string& t = clean.text;
    std::vector<InfoRef> refs = infoFindRefs(t);
    const bool named = fold(n.name).find("index") != std::string::npos;
    isIndex = clean.indexMarker ||
              (named && std::any_of(refs.begin(), refs.end(), [](const InfoRef& r) { return r.indexEntry; }));

    std::vector<Line> out;
    std::size_t r = 0;
    std::vector<int> col;
    int srcLine = 0;
    for (std::size_t ls = 0; ls <= t.size(); ++srcLine) {
      std::size_t le = t.find('\n', ls);
      if (le == std::string::npos) le = t.size();
      const std::string_view raw = std::string_view(t).substr(ls, le - ls);
      std::string text = infoLineToCp437(raw, manual.latin1, &col);
      const std::size_t first = out.size();
      const std::size_t segments = std::max<std::size_t>(1, (text.size() + kLineWidth - 1) / kLineWidth);
      for (std::size_t s = 0; s < segments; ++s) out.push_back({text.substr(s * kLineWidth, kLineWidth), {}});
      out[first].src = srcLine;
      for (; r < refs.size() && refs[r].labelStart <= le; ++r) {
        const InfoRef& ref = refs[r];
        if (ref.labelStart < ls) continue;
        const Target target = resolve(ref.target);
        if (isIndex && ref.menu) {
          std::string term = cp(ref.label).substr(0, 100);
          terms.push_back({term, fold(term), target, ref.target, ref.line});
        }
        const int c0 = col[ref.labelStart - ls];
        const int c1 = col[std::min(ref.labelEnd, le) - ls];
        const std::size_t seg = static_cast<std::size_t>(c0) / kLineWidth;
        if (seg >= segments) continue;
        const int column = c0 - static_cast<int>(seg * kLineWidth);
        const int length = std::min(c1 - c0, static_cast<int>(kLineWidth) - column);
        if (length > 0) out[first + seg].links.push_back({0, column, length, target});
      }
      if (le == t.size()) break;
      ls = le + 1;
    }
    while (!out.empty() && out.back().text.empty() && out.back().links.empty()) out.pop_back();
    return out;
  }

  static std::size_t cost(const Line& l) { return l.text.size() + 1 + 2 + kLinkCost * l.links.size(); }

  void addPage(std::string title, std::vector<Line> lines) {
    DbwPage p;
    p.title = title.substr(0, kLineWidth);
    std::vector<PendingLink> pending;
    std::vector<int> src;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      src.push_back(lines[i].src);
      p.lines.push_back(std::move(lines[i].text));
      for (PendingLink l : lines[i].links) {
        l.line = static_cast<int>(i);
        pending.push_back(l);
      }
    }
    pages.push_back(std::move(p));
    links.push_back(std::move(pending));
    pageSrc.push_back(std::move(src));
  }

  // An index entry that names a line of a node: the page of the node that
  // holds that line (or the last line before it that begins a line here),
  // counted from the node's first page, and its line there. The entry's
  // link still leads to the node.
  void placeTerm(IndexTerm& t, std::size_t nodePages) const {
    if (t.line <= 0 || t.target.kind != Target::node) return;
    const auto node = static_cast<std::size_t>(t.target.value);
    const std::size_t from = static_cast<std::size_t>(firstPage[node]);
    const std::size_t to = node + 1 < firstPage.size() ? static_cast<std::size_t>(firstPage[node + 1]) : nodePages;
    // Line 1 is the header line; the node's text starts on line 2.
    const int want = t.line - 2;
    int bestSrc = -1;
    for (std::size_t p = from; p < to && p < pageSrc.size(); ++p)
      for (std::size_t j = 0; j < pageSrc[p].size(); ++j) {
        const int src = pageSrc[p][j];
        if (src < 0 || src > want || src <= bestSrc) continue;
        bestSrc = src;
        t.part = static_cast<int>(p - from);
        t.at = static_cast<int>(j);
      }
  }

  // Lays the lines out on consecutive pages of at most `budget` bytes, each
  // starting with `head`; the parts are joined by links at their ends.
  void addParts(const std::string& title, const Line& head, std::vector<Line> body, std::size_t budget,
                const std::string& moreText) {
    std::vector<std::vector<Line>> parts(1);
    std::size_t used = cost(head) + 64;
    for (Line& l : body) {
      if (!parts.back().empty() && (used + cost(l) > budget || parts.back().size() + 3 > kPageLinesMax)) {
        parts.emplace_back();
        used = cost(head) + 64;
      }
      used += cost(l);
      parts.back().push_back(std::move(l));
    }
    const int base = static_cast<int>(pages.size());
    const std::size_t count = parts.size();
    for (std::size_t i = 0; i < count; ++i) {
      std::vector<Line> lines;
      lines.push_back(head);
      if (i > 0) {
        const std::string back = "<< Continued from the previous page";
        lines.push_back({back, {{0, 0, static_cast<int>(back.size()), {Target::page, base + static_cast<int>(i) - 1}}}});
      }
      for (Line& l : parts[i]) lines.push_back(std::move(l));
      if (i + 1 < count) {
        lines.push_back({"", {}});
        lines.push_back({moreText, {{0, 0, static_cast<int>(moreText.size()), {Target::page, base + static_cast<int>(i) + 1}}}});
      }
      std::string t = title;
      if (i > 0) t = title.substr(0, kLineWidth - 24) + " (part " + std::to_string(i + 1) + " of " + std::to_string(count) + ")";
      addPage(t, std::move(lines));
    }
  }

  int number(const Target& t, std::size_t otherBase) const {
    switch (t.kind) {
      case Target::node: return firstPage[static_cast<std::size_t>(t.value)];
      case Target::other: return static_cast<int>(otherBase) + t.value;
      case Target::page: return t.value;
    }
    return 0;
  }
};

}  // namespace

bool infoToDatabase(const InfoManual& manual, const InfoLayout& layout, DbwDatabase& db, InfoStats* stats,
                    std::string& error) {
  Builder b{manual, layout, {}, {}, {}, {}, {}, {}, {}, {}, {}};
  for (std::size_t i = 0; i < manual.nodes.size(); ++i) {
    const std::string name = infoCollapse(manual.nodes[i].name);
    b.exact.emplace(name, static_cast<int>(i));
    b.folded.emplace(Builder::fold(name), static_cast<int>(i));
  }
  b.firstPage.assign(manual.nodes.size(), 0);
  for (std::size_t i = 0; i < manual.nodes.size(); ++i) {
    const InfoNode& n = manual.nodes[i];
    b.firstPage[i] = static_cast<int>(b.pages.size());
    bool isIndex = false;
    std::vector<Line> body = b.bodyLines(n, isIndex);
    b.addParts(b.cp(infoCollapse(n.name)), b.navLine(n), std::move(body), layout.pageBytes,
               "Continued on the next page >>");
    const std::pair<const char*, const std::string*> ptrs[] = {{"Next", &n.next}, {"Prev", &n.prev}, {"Up", &n.up}};
    for (const auto& [key, value] : ptrs) {
      if (value->empty()) continue;
      const Target t = b.resolve(infoCollapse(*value));
      for (std::size_t p = static_cast<std::size_t>(b.firstPage[i]); p < b.pages.size(); ++p)
        b.navValues.push_back({p, key, t});
    }
    if (b.pages.size() > kMaxPages) {
      error = "the manual needs more than " + std::to_string(kMaxPages) + " pages";
      return false;
    }
  }
  b.stats.nodes = manual.nodes.size();
  b.stats.nodePages = b.pages.size();

  // The index: the index nodes' terms in alphabetical order (a look-up finds
  // the first term a word begins), or every node's name when the manual has
  // no index.
  if (b.terms.empty())
    for (std::size_t i = 0; i < manual.nodes.size(); ++i) {
      std::string term = b.cp(infoCollapse(manual.nodes[i].name)).substr(0, 100);
      b.terms.push_back({term, Builder::fold(term), {Target::node, static_cast<int>(i)}, manual.nodes[i].name});
    }
  std::stable_sort(b.terms.begin(), b.terms.end(),
                   [](const Builder::IndexTerm& x, const Builder::IndexTerm& y) { return x.key < y.key; });
  bool termLines = false;
  for (Builder::IndexTerm& t : b.terms) {
    b.placeTerm(t, b.pages.size());
    termLines = termLines || t.at > 0 || t.part > 0;
  }
  const int indexPage = static_cast<int>(b.pages.size());
  {
    std::vector<Line> lines;
    for (const Builder::IndexTerm& t : b.terms)
      lines.push_back({t.term, {{0, 0, static_cast<int>(t.term.size()), t.target, t.at, t.part}}});
    Line head{"Index of " + b.cp(manual.file).substr(0, 80), {}};
    b.addParts(head.text, head, std::move(lines), layout.indexBytes, "More index terms >>");
  }
  b.stats.indexTerms = b.terms.size();
  b.stats.indexPages = b.pages.size() - static_cast<std::size_t>(indexPage);
  // Each index page's value Lines: for each of its links, in their order,
  // the line the entry points at: "LINE" on the target page, or
  // "PAGES:LINE" on the page that many after it.
  for (std::size_t p = static_cast<std::size_t>(indexPage); termLines && p < b.pages.size(); ++p) {
    std::vector<PendingLink> order = b.links[p];
    std::stable_sort(order.begin(), order.end(), [](const PendingLink& x, const PendingLink& y) {
      return x.line != y.line ? x.line < y.line : x.column < y.column;
    });
    std::string value;
    for (const PendingLink& l : order) {
      if (!value.empty()) value += ",";
      if (l.part > 0) value += std::to_string(l.part) + ":";
      value += std::to_string(l.at);
    }
    b.pages[p].values.push_back({"Lines", value});
  }

  const std::size_t otherBase = b.pages.size();
  for (Builder::OtherPage& o : b.others) {
    std::vector<Line> lines;
    for (std::string& l : o.lines) lines.push_back({std::move(l), {}});
    b.addPage(o.title, std::move(lines));
  }
  b.stats.otherPages = b.others.size();
  if (b.pages.size() > kMaxPages) {
    error = "the manual needs more than " + std::to_string(kMaxPages) + " pages";
    return false;
  }

  db = DbwDatabase{};
  db.name = b.cp(manual.file).substr(0, dbfmt::nameMax);
  // The menu bar shows the manual's name, not the file name it is kept
  // under (an imported manual lives in the cache under a made-up name).
  db.settings.push_back({"ShortName", b.cp(manual.file).substr(0, 50)});
  // An Info reader's keys, and nodes that change at once.
  db.settings.push_back({"Keys", "info"});
  db.settings.push_back({"DisableZoom", "1"});
  for (const Builder::NavValue& v : b.navValues)
    b.pages[v.page].values.push_back({v.key, std::to_string(b.number(v.target, otherBase))});
  for (std::size_t p = 0; p < b.pages.size(); ++p)
    for (const PendingLink& l : b.links[p])
      b.pages[p].links.push_back(DbwLink{l.line, l.column, l.length, b.number(l.target, otherBase), 0});
  db.pages = std::move(b.pages);
  int home = 0;
  if (auto it = b.exact.find("Top"); it != b.exact.end()) home = b.firstPage[static_cast<std::size_t>(it->second)];
  db.topics = {DbwTopic{dbTopicHome, home}, DbwTopic{dbTopicIndex, indexPage}};
  b.stats.layout = layout;
  if (stats) *stats = b.stats;
  return true;
}

bool infoBuild(const InfoManual& manual, bool compress, std::vector<std::uint8_t>& bytes, InfoStats* stats,
               std::string& error) {
  InfoLayout layout;
  for (;;) {
    DbwDatabase db;
    InfoStats st;
    if (!infoToDatabase(manual, layout, db, &st, error)) return false;
    db.options.compress = compress;
    DbwError werr;
    DbwStats built;
    int rc = dbwBuild(db, bytes, werr, &built);
    if (rc == dbwOk && built.heapNeed <= kHeapTarget) {
      if (stats) *stats = st;
      return true;
    }
    if (rc == dbwOk) {
      // Opens in the writer's limit but not in the viewer's kernel block:
      // the page stored largest is the one to make smaller.
      std::size_t largest = 0, largestSize = 0;
      for (std::size_t i = 0; i < built.pageOffsets.size(); ++i) {
        const std::size_t end = i + 1 < built.pageOffsets.size() ? built.pageOffsets[i + 1] : bytes.size();
        if (end - built.pageOffsets[i] > largestSize) largestSize = end - built.pageOffsets[i], largest = i;
      }
      rc = dbwHeapTooLarge;
      werr.message = "the heap need of " + std::to_string(built.heapNeed) + " bytes passes " +
                     std::to_string(kHeapTarget) + " (largest page: " + std::to_string(largest) + ")";
      bytes.clear();
    }
    if (rc != dbwHeapTooLarge && rc != dbwTooLarge) {
      error = werr.message;
      return false;
    }
    // The page the writer names is a node page or an index page: lay out
    // that kind smaller and build again.
    long page = -1;
    for (const char* key : {"largest page: ", "page "}) {
      const std::size_t at = werr.message.find(key);
      if (at == std::string::npos) continue;
      page = std::strtol(werr.message.c_str() + at + std::strlen(key), nullptr, 10);
      break;
    }
    const bool index = page >= static_cast<long>(st.nodePages) &&
                       page < static_cast<long>(st.nodePages + st.indexPages);
    std::size_t& budget = index ? layout.indexBytes : layout.pageBytes;
    if (budget <= 2000) {
      error = werr.message;
      return false;
    }
    // The index page is the one a topic look-up reads: it shrinks in finer
    // steps, so that it keeps as many terms as fit.
    budget = index ? budget * 15 / 16 : budget * 3 / 4;
  }
}

}  // namespace tb
