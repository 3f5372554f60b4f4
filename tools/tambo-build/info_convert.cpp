#include "info_convert.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include "info_refs.h"
#include "info_text.h"
#include "info_wrap.h"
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
  // The value is an index into the manual's nodes, an index into the Builder's others, or a final
  // page number, depending on the kind.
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
    std::vector<DbwKeyValue> values;  // where a page of another manual leads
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

  // Changes ASCII letters only, by setting bit 20h ('T' 54h becomes 't' 74h); other bytes stay as
  // they are.
  static std::string fold(std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c | 0x20);
    return s;
  }

  bool sameManual(const std::string& file) const {
    std::string f = fold(file);
    // "Foo.info" matches a manual kept as "foo". A name that is nothing but ".info" is not
    // shortened to an empty one.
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
      // The viewer opens the other manual at that node in this page's place.
      p.values = {{"OtherManual", file.substr(0, 200)}, {"OtherNode", cp(node).substr(0, 200)}};
    }
    for (std::string& l : p.lines) l = l.substr(0, kLineWidth);
    const int n = static_cast<int>(others.size());
    others.push_back(std::move(p));
    otherKeys.emplace(key, n);
    return {Target::other, n};
  }

  // Tries the exact name, then an anchor's node, then the name without regard to case, so nodes
  // that differ only in case stay apart. What is still not found gets a page saying so; a
  // reference is never dropped.
  Target resolve(const std::string& target) {
    std::string file, node;
    infoSplitTarget(target, file, node);
    if (!file.empty() && !sameManual(file)) return otherPage(file, node.empty() ? "Top" : node);
    // A reference to a manual without a node means its Top node.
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
      // The width minus the column is unsigned and would wrap round for a column beyond the width,
      // so this test must come before it.
      if (col >= kLineWidth) break;
      name = name.substr(0, std::min<std::size_t>(kLineWidth - col, 255));
      l.text += name;
      // A name may be cut on the line, but its link is resolved from the full name.
      if (!name.empty())
        l.links.push_back({0, static_cast<int>(col), static_cast<int>(name.size()), resolve(infoCollapse(*value))});
    }
    if (l.text.empty()) l.text = "(no next, previous or up node)";
    return l;
  }

  // The line of pointers at the top of each of a node's pages. Fitted to a
  // width, the pointers that do not fit beside the ones before them go on
  // a line of their own, so that each of them is on screen.
  std::vector<Line> navLines(const InfoNode& n) {
    if (layout.width == 0) return {navLine(n)};
    const std::size_t width = std::min(layout.width, kLineWidth);
    std::vector<Line> out(1);
    const std::pair<const char*, const std::string*> ptrs[] = {{"Next: ", &n.next}, {"Prev: ", &n.prev}, {"Up: ", &n.up}};
    for (const auto& [label, value] : ptrs) {
      if (value->empty()) continue;
      const std::string label0 = label;
      std::string name = cp(infoCollapse(*value));
      const std::size_t item = label0.size() + name.size();
      if (!out.back().text.empty() && out.back().text.size() + 3 + item > width) out.emplace_back();
      Line& l = out.back();
      if (!l.text.empty()) l.text += "   ";
      l.text += label0;
      const std::size_t col = l.text.size();
      name = name.substr(0, std::min<std::size_t>(col < width ? width - col : 1, 255));
      l.text += name;
      if (!name.empty())
        l.links.push_back({0, static_cast<int>(col), static_cast<int>(name.size()), resolve(infoCollapse(*value))});
    }
    if (out.back().text.empty()) out.back().text = "(no next, previous or up node)";
    return out;
  }

  // The node's text as lines of at most 132 characters with their links,
  // fitted to the layout's width when it has one.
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
    struct LineRef {
      int c0, c1;
      Target target;
    };
    std::vector<LineRef> lineRefs;
    std::vector<std::pair<int, int>> keep;
    int srcLine = 0;
    for (std::size_t ls = 0; ls <= t.size(); ++srcLine) {
      std::size_t le = t.find('\n', ls);
      if (le == std::string::npos) le = t.size();
      const std::string_view raw = std::string_view(t).substr(ls, le - ls);
      std::string text = infoLineToCp437(raw, manual.latin1, &col);
      lineRefs.clear();
      keep.clear();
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
        lineRefs.push_back({c0, c1, target});
        keep.emplace_back(c0, c1);
      }
      // A menu entry's description goes on under itself.
      std::size_t hang = 0;
      if (text.rfind("* ", 0) == 0 && !lineRefs.empty()) {
        const std::size_t gap = text.find("  ", static_cast<std::size_t>(lineRefs.front().c1));
        if (gap != std::string::npos) {
          const std::size_t desc = text.find_first_not_of(' ', gap);
          if (desc != std::string::npos) hang = desc;
        }
      }
      const std::vector<InfoPiece> pieces = infoWrapLine(text, layout.width, keep, hang);
      const std::size_t first = out.size();
      for (const InfoPiece& p : pieces) out.push_back({infoPieceText(text, p), {}});
      if (out.size() > first) out[first].src = srcLine;
      for (const LineRef& ref : lineRefs) {
        for (std::size_t i = 0; i < pieces.size(); ++i) {
          const InfoPiece& p = pieces[i];
          const int from = static_cast<int>(p.from), to = static_cast<int>(p.to);
          if (layout.width == 0) {
            // Unwrapped, a link lives in the piece it begins in.
            if (ref.c0 < from || ref.c0 >= from + static_cast<int>(kLineWidth)) continue;
          } else if (ref.c1 <= from || ref.c0 >= to) {
            continue;
          }
          const int a = std::max(ref.c0, from);
          const int column = static_cast<int>(p.indent) + a - from;
          const int end = layout.width == 0 ? ref.c1 : std::min(ref.c1, to);
          const int length = std::min({end - a, static_cast<int>(kLineWidth) - column, 255});
          if (length > 0) out[first + i].links.push_back({0, column, length, ref.target});
        }
      }
      if (le == t.size()) break;
      ls = le + 1;
    }
    while (!out.empty() && out.back().text.empty() && out.back().links.empty()) out.pop_back();
    return out;
  }

  // The bytes a line is counted as on its page: 80 characters with one link come to 80 + 1 + 2 + 6
  // = 89.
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
  // Fitted to a width, a part that is full ends at its last blank line (a
  // paragraph's end) where it has one, and names its neighbours in the page
  // values PrevPart and NextPart.
  void addParts(const std::string& title, const std::vector<Line>& head, std::vector<Line> body,
                std::size_t budget, const std::string& moreText) {
    std::vector<std::vector<Line>> parts(1);
    std::size_t headCost = 64;
    for (const Line& h : head) headCost += cost(h);
    std::size_t used = headCost;
    for (Line& l : body) {
      if (!parts.back().empty() && (used + cost(l) > budget || parts.back().size() + 2 + head.size() > kPageLinesMax)) {
        std::vector<Line>& full = parts.back();
        std::vector<Line> carried;
        if (layout.width != 0) {
          // The lines after the part's last blank line go on to the next
          // part, when they leave room there for the line that did not fit.
          std::size_t blank = full.size();
          while (blank > 1 && !(full[blank - 1].text.empty() && full[blank - 1].links.empty())) --blank;
          std::size_t moved = headCost + cost(l);
          for (std::size_t i = blank; i < full.size(); ++i) moved += cost(full[i]);
          if (blank > 1 && moved <= budget) {
            carried.assign(std::make_move_iterator(full.begin() + static_cast<std::ptrdiff_t>(blank)),
                           std::make_move_iterator(full.end()));
            full.resize(blank);
            while (!full.empty() && full.back().text.empty() && full.back().links.empty()) full.pop_back();
          }
        }
        parts.emplace_back(std::move(carried));
        used = headCost;
        for (const Line& c : parts.back()) used += cost(c);
      }
      if (layout.width != 0 && parts.back().empty() && parts.size() > 1 && l.text.empty() && l.links.empty())
        continue;  // a part does not open with a blank line
      used += cost(l);
      parts.back().push_back(std::move(l));
    }
    const int base = static_cast<int>(pages.size());
    const std::size_t count = parts.size();
    for (std::size_t i = 0; i < count; ++i) {
      std::vector<Line> lines(head.begin(), head.end());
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
      if (layout.width != 0 && count > 1) {
        std::vector<DbwKeyValue>& values = pages.back().values;
        if (i > 0) values.push_back({"PrevPart", std::to_string(base + static_cast<int>(i) - 1)});
        if (i + 1 < count) values.push_back({"NextPart", std::to_string(base + static_cast<int>(i) + 1)});
      }
    }
  }

  // Usable only when all nodes are laid out and the start of the last run is known. A link to a
  // node leads to the first of its pages.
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
    b.addParts(b.cp(infoCollapse(n.name)), b.navLines(n), std::move(body), layout.pageBytes,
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
    b.addParts(head.text, {head}, std::move(lines), layout.indexBytes, "More index terms >>");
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
    b.pages.back().values = std::move(o.values);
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
  // Lines fitted to a width: those that stay wider (no space to break at)
  // carry the viewer's mark at the window's edge.
  if (layout.width != 0) db.settings.push_back({"MarkWideLines", "1"});
  // An Info reader's keys, and nodes that change at once.
  db.settings.push_back({"Keys", "info"});
  db.settings.push_back({"DisableZoom", "1"});
  for (const Builder::NavValue& v : b.navValues)
    b.pages[v.page].values.push_back({v.key, std::to_string(b.number(v.target, otherBase))});
  // The manual has no help of its own: F1 shows the viewer's.
  db.settings.push_back({"ViewerHelp", "1"});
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
               std::string& error, std::size_t width) {
  InfoLayout layout;
  layout.width = width;
  std::size_t builds = 0;
  for (;;) {
    DbwDatabase db;
    InfoStats st;
    if (!infoToDatabase(manual, layout, db, &st, error)) return false;
    db.options.compress = compress;
    DbwError werr;
    DbwStats built;
    int rc = dbwBuild(db, bytes, werr, &built);
    ++builds;
    if (rc == dbwOk && built.heapNeed <= kHeapTarget) {
      st.builds = builds;
      if (stats) *stats = st;
      return true;
    }
    // By how much the largest page record must shrink, when known.
    std::size_t record = 0, excess = 0;
    if (rc == dbwHeapTooLarge && built.heapNeed > kHeapTarget) {
      record = built.largestRecord;
      excess = built.heapNeed - kHeapTarget;
    }
    if (rc == dbwOk) {
      // Opens in the writer's limit but not in the viewer's kernel block:
      // the page whose record is largest is the one to make smaller.
      rc = dbwHeapTooLarge;
      record = built.largestRecord;
      excess = built.heapNeed - kHeapTarget;
      werr.message = "the heap need of " + std::to_string(built.heapNeed) + " bytes passes " +
                     std::to_string(kHeapTarget) + " (largest page: " + std::to_string(built.largestPage) + ")";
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
    std::size_t smaller = index ? budget * 15 / 16 : budget * 3 / 4;
    if (record > excess && excess > 0) {
      // A page's record follows its text nearly in proportion: the budget
      // at which the largest record loses the excess, and a little more for
      // the pages the smaller layout adds (their table entries and
      // descriptors). Never less of a step than 1/64, so that the builds
      // come to an end.
      const std::size_t keep = record - excess - std::min(record / 64 + 64, record - excess);
      smaller = std::min(budget * keep / record, budget - budget / 64 - 1);
    }
    budget = smaller;
  }
}

}  // namespace tb
