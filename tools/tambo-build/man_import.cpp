#include "man_import.h"

#include <algorithm>
#include <map>
#include <set>
#include <span>

#include "kernel/db.h"

namespace tb {
namespace {

bool isBlank(const ManLine& l) { return l.text.find_first_not_of(' ') == std::string::npos; }

// A section heading: text from the first column.
bool isHeading(const ManLine& l) { return !l.text.empty() && l.text[0] != ' '; }

// The last word of a line ("LS(1)" of the header and footer lines).
std::string lastWord(const std::string& s) {
  std::size_t end = s.find_last_not_of(' ');
  if (end == std::string::npos) return {};
  std::size_t start = s.find_last_of(' ', end);
  start = start == std::string::npos ? 0 : start + 1;
  return s.substr(start, end + 1 - start);
}

// The page's lines without the header line ("LS(1)  User Commands  LS(1)"),
// the footer line that ends in the same word, and blank lines around them.
std::span<const ManLine> bodyLines(std::span<const ManLine> in) {
  std::size_t first = 0, last = in.size();
  while (first < last && isBlank(in[first])) ++first;
  while (last > first && isBlank(in[last - 1])) --last;
  if (first < last) {
    const std::string& head = in[first].text;
    std::string word = lastWord(head);
    bool header = word.size() > 2 && word.back() == ')' && word.find('(') != std::string::npos &&
                  head.compare(0, word.size(), word) == 0;
    if (header) {
      ++first;
      if (last > first && lastWord(in[last - 1].text) == word) --last;
    }
  }
  while (first < last && isBlank(in[first])) ++first;
  while (last > first && isBlank(in[last - 1])) --last;
  return in.subspan(first, last - first);
}

std::string trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  std::size_t b = s.find_last_not_of(' ');
  return s.substr(a, b + 1 - a);
}

// What the NAME section says after the dash: "list directory contents".
std::string description(std::span<const ManLine> lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!isHeading(lines[i]) || trim(lines[i].text) != "NAME") continue;
    std::string text;
    for (std::size_t j = i + 1; j < lines.size() && !isHeading(lines[j]); ++j) {
      if (isBlank(lines[j])) {
        if (text.empty()) continue;
        break;
      }
      text += (text.empty() ? "" : " ") + trim(lines[j].text);
    }
    std::size_t dash = text.find(" - ");
    if (dash != std::string::npos) return trim(text.substr(dash + 3));
    return text;
  }
  return {};
}

bool nameChar(char c);

// The names the NAME section gives before the dash: "grep, egrep, fgrep".
std::vector<std::string> namesOf(std::span<const ManLine> lines) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!isHeading(lines[i]) || trim(lines[i].text) != "NAME") continue;
    std::size_t j = i + 1;
    while (j < lines.size() && isBlank(lines[j])) ++j;
    if (j >= lines.size() || isHeading(lines[j])) break;
    std::string text = trim(lines[j].text);
    std::size_t dash = text.find(" - ");
    if (dash == std::string::npos) break;
    text = text.substr(0, dash);
    std::size_t at = 0;
    while (at < text.size()) {
      std::size_t comma = text.find(',', at);
      if (comma == std::string::npos) comma = text.size();
      std::string n = trim(text.substr(at, comma - at));
      bool ok = !n.empty() && n.size() <= 60;
      for (char c : n)
        if (!nameChar(c) && c != '[') ok = false;
      if (ok) out.push_back(n);
      at = comma + 1;
    }
    break;
  }
  return out;
}

// One database page of a man page being made: lines with their styles,
// seen in the man page's own lines.
struct Part {
  std::span<const ManLine> lines;
  std::string firstHeading;
};

std::size_t bytesOf(std::span<const ManLine> lines, std::size_t from, std::size_t to) {
  std::size_t n = 0;
  for (std::size_t i = from; i < to; ++i) n += lines[i].text.size() + 1;
  return n;
}

// The body split into parts of at most opt.pageLines lines and
// opt.pageBytes characters: whole sections where they fit, a section too
// large for one part at its paragraphs (blank lines), a paragraph too large
// where the part is full.
std::vector<Part> splitParts(std::span<const ManLine> body, const ManOptions& opt,
                             std::size_t reserve) {
  const std::size_t maxLines = std::max<std::size_t>(static_cast<std::size_t>(opt.pageLines) / 2,
                                                     static_cast<std::size_t>(opt.pageLines) - reserve);
  const std::size_t maxBytes = std::max(opt.pageBytes / 2, opt.pageBytes - std::min(opt.pageBytes, reserve * 80));
  std::vector<Part> parts;
  if (body.size() <= maxLines && bytesOf(body, 0, body.size()) <= maxBytes) {
    parts.push_back(Part{body, {}});
    return parts;
  }
  // Section starts.
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < body.size(); ++i)
    if (i == 0 || isHeading(body[i])) starts.push_back(i);
  starts.push_back(body.size());
  auto fits = [&](std::size_t from, std::size_t to) {
    return to - from <= maxLines && bytesOf(body, from, to) <= maxBytes;
  };
  std::size_t from = 0;
  while (from < body.size()) {
    // The most lines that fit; as many whole sections of them as fill at
    // least half of it, else a cut at the last paragraph end in the second
    // half, else the cut where the part is full.
    std::size_t end = from;
    while (end < body.size() && fits(from, end + 1)) ++end;
    end = std::max(end, from + 1);
    const std::size_t half = from + (end - from + 1) / 2;
    std::size_t to = from;
    for (std::size_t s : starts)
      if (s > from && s <= end) to = s;
    if (to < half) {
      to = end;
      if (end < body.size())
        for (std::size_t i = end; i > half; --i)
          if (isBlank(body[i - 1])) {
            to = i;
            break;
          }
    }
    Part p;
    p.lines = body.subspan(from, to - from);
    for (std::size_t i = from; i < to; ++i)
      if (isHeading(body[i])) {
        p.firstHeading = trim(body[i].text);
        break;
      }
    // A part that opens in the middle of a section names that section.
    if (!isHeading(body[from]))
      for (std::size_t i = from; i-- > 0;)
        if (isHeading(body[i])) {
          p.firstHeading = trim(body[i].text) + " (continued)";
          break;
        }
    while (!p.lines.empty() && isBlank(p.lines.back())) p.lines = p.lines.first(p.lines.size() - 1);
    parts.push_back(std::move(p));
    from = to;
    while (from < body.size() && isBlank(body[from])) ++from;
  }
  return parts;
}

unsigned char fold(char c) { return static_cast<unsigned char>(c) | 0x20; }

bool nameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.' || c == ':' || c == '+' || c == '@';
}

struct Ref {
  int column, length;
  std::string name, section;
};

// Every "name(section)" of a line: a section starts with a digit, or is
// "n" or "l", and holds letters and digits only.
std::vector<Ref> references(const std::string& s) {
  std::vector<Ref> out;
  for (std::size_t open = s.find('('); open != std::string::npos; open = s.find('(', open + 1)) {
    std::size_t start = open;
    while (start > 0 && nameChar(s[start - 1])) --start;
    while (start < open && !((s[start] >= 'a' && s[start] <= 'z') || (s[start] >= 'A' && s[start] <= 'Z') ||
                             (s[start] >= '0' && s[start] <= '9') || s[start] == '_'))
      ++start;
    std::size_t close = s.find(')', open);
    if (start == open || close == std::string::npos || close == open + 1 || close - open > 10) continue;
    std::string section = s.substr(open + 1, close - open - 1);
    char c = section[0];
    if (!((c >= '0' && c <= '9') || section == "n" || section == "l")) continue;
    bool ok = true;
    for (char ch : section)
      if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'))) ok = false;
    if (!ok) continue;
    out.push_back(Ref{static_cast<int>(start), static_cast<int>(close + 1 - start),
                      s.substr(start, open - start), section});
  }
  return out;
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

// Where references lead: the keys of every man page and alias -> its first
// database page.
class Targets {
 public:
  void add(const std::string& name, const std::string& section, int page) {
    exact_.emplace(manKey(name, section), page);
    exact_.emplace(manKey(lower(name), lower(section)), page);
    if (!section.empty()) byDigit_.emplace(lower(name) + "(" + section.substr(0, 1) + ")", page);
  }
  void addKey(const std::string& key, int page) {
    std::size_t open = key.rfind('(');
    if (open != std::string::npos && key.back() == ')')
      add(key.substr(0, open), key.substr(open + 1, key.size() - open - 2), page);
    else
      add(key, "", page);
  }
  // -1 when no page of the database has that name and section (the section
  // "7" also finds "7ssl" when nothing is called exactly so).
  int find(const Ref& r) const {
    if (auto it = exact_.find(manKey(r.name, r.section)); it != exact_.end()) return it->second;
    if (auto it = exact_.find(manKey(lower(r.name), lower(r.section))); it != exact_.end()) return it->second;
    if (r.section.size() == 1)
      if (auto it = byDigit_.find(lower(r.name) + "(" + r.section + ")"); it != byDigit_.end())
        return it->second;
    return -1;
  }

 private:
  std::map<std::string, int> exact_, byDigit_;
};

// Appends a styled line to the page: its text, a highlight for every run
// of bold or underlined characters outside the links, and a link for
// every reference to another man page of the database.
void addLine(DbwPage& page, const ManLine& l, const Targets& targets, int selfPage) {
  const int n = static_cast<int>(page.lines.size());
  page.lines.push_back(l.text);
  std::vector<std::uint8_t> style = l.style;
  style.resize(l.text.size(), manPlain);
  for (const Ref& r : references(l.text)) {
    int to = targets.find(r);
    if (to < 0 || to == selfPage || r.column + r.length > 255) continue;
    page.links.push_back(DbwLink{n, r.column, r.length, to, 0});
    for (int i = r.column; i < r.column + r.length; ++i) style[i] = manPlain;
  }
  const int size = std::min<int>(static_cast<int>(style.size()), 255);
  for (int i = 0; i < size;) {
    if (style[i] == manPlain) {
      ++i;
      continue;
    }
    const int kind = (style[i] & manBold) ? manBoldKind : manUnderlineKind;
    auto kindAt = [&](int at) {
      return style[at] == manPlain ? 0 : (style[at] & manBold) ? manBoldKind : manUnderlineKind;
    };
    // A run goes on over a single space between words of its kind ("SEE
    // ALSO"): the formatter cannot embolden a space.
    int j = i + 1;
    while (j < size && (kindAt(j) == kind ||
                        (l.text[j] == ' ' && j + 1 < size && kindAt(j + 1) == kind && l.text[j + 1] != ' ')))
      ++j;
    // Spaces at the end of a run are left plain.
    int end = j;
    while (end > i && l.text[end - 1] == ' ') --end;
    if (end > i) page.highlights.push_back(DbwHighlight{n, i, end - i, kind});
    i = j;
  }
}

ManLine plainLine(const std::string& text) {
  return ManLine{text, std::vector<std::uint8_t>(text.size(), manPlain)};
}

std::string clip(std::string s, std::size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}

}  // namespace

std::string manKey(const std::string& name, const std::string& section) {
  return section.empty() ? name : name + "(" + section + ")";
}

DbwDatabase manBuildDatabase(const std::vector<ManPage>& pages, const ManOptions& opt) {
  return manBuildDatabase(std::span<const ManPage>(pages), opt);
}

DbwDatabase manBuildDatabase(std::span<const ManPage> pages, const ManOptions& opt) {
  DbwDatabase db;
  const std::size_t width = static_cast<std::size_t>(std::max(opt.width, 20));

  // First the split of every man page, which gives each its page numbers.
  struct Laid {
    std::vector<Part> parts;
    std::string key, desc;
    std::vector<std::string> names;  // more names from the NAME section
    int first = 0;
  };
  std::vector<Laid> laid;
  Targets targets;
  int next = 0;
  for (const ManPage& m : pages) {
    Laid l;
    const std::span<const ManLine> body = bodyLines(m.lines);
    l.key = manKey(m.name, m.section);
    l.desc = description(body);
    // Room for the lines added to a part: the contents of the first part
    // (one line a section) or the part line, and the link to the next.
    std::size_t headings = 0;
    for (const ManLine& b : body) headings += isHeading(b);
    std::size_t reserve = std::min<std::size_t>(headings + 4, static_cast<std::size_t>(opt.pageLines) / 3);
    l.parts = splitParts(body, opt, reserve);
    l.first = next;
    next += static_cast<int>(l.parts.size());
    targets.add(m.name, m.section, l.first);
    for (const std::string& a : m.aliases) targets.addKey(a, l.first);
    for (const std::string& n : namesOf(body))
      if (n != m.name) {
        targets.add(n, m.section, l.first);
        l.names.push_back(manKey(n, m.section));
      }
    laid.push_back(std::move(l));
  }

  for (std::size_t i = 0; i < laid.size(); ++i) {
    const Laid& l = laid[i];
    const int count = static_cast<int>(l.parts.size());
    for (int p = 0; p < count; ++p) {
      DbwPage page;
      std::string title = l.key + (l.desc.empty() ? "" : " - " + l.desc);
      if (count > 1) {
        std::string part = " (" + std::to_string(p + 1) + "/" + std::to_string(count) + ")";
        title = clip(title, std::min<std::size_t>(width, 132) - part.size()) + part;
      }
      page.title = clip(title, std::min<std::size_t>(width, 132));
      const int self = l.first + p;
      if (count > 1 && p == 0) {
        // The contents of a man page of several parts: each section, a
        // link to the part it is in.
        addLine(page, plainLine(" Sections of " + l.key + ":"), targets, self);
        for (int q = 0; q < count; ++q)
          for (const ManLine& b : l.parts[q].lines)
            if (isHeading(b)) {
              const std::string name = clip(trim(b.text), width - 4);
              const int n = static_cast<int>(page.lines.size());
              page.lines.push_back("   " + name);
              if (q != 0) page.links.push_back(DbwLink{n, 3, static_cast<int>(name.size()), l.first + q, 0});
            }
        page.lines.push_back("");
      } else if (count > 1) {
        const std::string head = " " + l.key;
        page.lines.push_back(head + ", part " + std::to_string(p + 1) + " of " + std::to_string(count));
        page.links.push_back(DbwLink{0, 1, static_cast<int>(std::min<std::size_t>(l.key.size(), 254)), l.first, 0});
        page.lines.push_back("");
      }
      for (const ManLine& b : l.parts[p].lines) addLine(page, b, targets, l.first);
      if (p + 1 < count) {
        page.lines.push_back("");
        std::string what = l.parts[p + 1].firstHeading;
        std::string text = clip("Next part: " + (what.empty() ? l.key : what), width - 2);
        page.lines.push_back(" " + text);
        page.links.push_back(DbwLink{static_cast<int>(page.lines.size()) - 1, 1,
                                     static_cast<int>(text.size()), self + 1, 0});
      }
      // The parts name each other, so that scrolling runs on from one to
      // the next.
      if (p > 0) page.values.push_back({"PrevPart", std::to_string(self - 1)});
      if (p + 1 < count) page.values.push_back({"NextPart", std::to_string(self + 1)});
      db.pages.push_back(std::move(page));
    }
  }

  // The index: every name, sorted as the topic look-up compares them (bit
  // 5 set on every byte) so that a bare name finds its own page before a
  // longer name that begins the same way.
  struct Entry {
    std::string key, desc;
    int page;
  };
  std::vector<Entry> entries;
  std::set<std::string> seen;
  for (std::size_t i = 0; i < laid.size(); ++i) {
    if (seen.insert(laid[i].key).second) entries.push_back({laid[i].key, laid[i].desc, laid[i].first});
    for (const std::string& a : pages[i].aliases)
      if (seen.insert(a).second) entries.push_back({a, laid[i].desc, laid[i].first});
    for (const std::string& a : laid[i].names)
      if (seen.insert(a).second) entries.push_back({a, laid[i].desc, laid[i].first});
  }
  auto folded = [](const std::string& s) {
    std::string f = s;
    for (char& c : f) c = static_cast<char>(fold(c));
    return f;
  };
  std::stable_sort(entries.begin(), entries.end(),
                   [&](const Entry& a, const Entry& b) { return folded(a.key) < folded(b.key); });
  DbwPage index;
  index.title = "Index";
  index.lines = {" Every manual page of this database; type the first letters of a name.", ""};
  const bool described = entries.size() <= 200;
  constexpr std::size_t column = 26;
  std::string line;
  std::vector<DbwLink> pending;
  auto flush = [&]() {
    const int n = static_cast<int>(index.lines.size());
    for (DbwLink& l : pending) l.line = n;
    index.links.insert(index.links.end(), pending.begin(), pending.end());
    pending.clear();
    index.lines.push_back(line);
    line.clear();
  };
  for (const Entry& e : entries) {
    const std::string key = clip(e.key, std::min<std::size_t>(width - 2, 200));
    if (described) {
      line = "  " + key;
      line += std::string(line.size() < column ? column - line.size() : 1, ' ');
      line = clip(line + e.desc, width);
      pending.push_back(DbwLink{0, 2, static_cast<int>(key.size()), e.page, 0});
      flush();
      continue;
    }
    // Many names: as many a line as fit, two spaces apart, so that the
    // index page leaves room in the kernel heap for more of them.
    std::size_t at = line.empty() ? 2 : line.size() + 2;
    if (!line.empty() && (at + key.size() > width || at > 255)) {
      flush();
      at = 2;
    }
    line += std::string(at - line.size(), ' ') + key;
    pending.push_back(DbwLink{0, static_cast<int>(at), static_cast<int>(key.size()), e.page, 0});
  }
  if (!line.empty()) flush();
  const int indexPage = static_cast<int>(db.pages.size());
  db.pages.push_back(std::move(index));

  db.topics = {{dbTopicHome, 0}, {dbTopicIndex, indexPage}};
  // The menu bar shows the page's name for a single page, not the file name
  // it is kept under (an imported page lives in the cache).
  if (pages.size() == 1) db.settings.push_back({"ShortName", clip(laid[0].key, 50)});
  // Tables wider than the formatter's width carry the viewer's mark at the
  // window's edge.
  db.settings.push_back({"MarkWideLines", "1"});
  // A man page reader's keys, and pages that change at once.
  db.settings.push_back({"Keys", "man"});
  db.settings.push_back({"DisableZoom", "1"});
  // The page has no help of its own: F1 shows the viewer's.
  db.settings.push_back({"ViewerHelp", "1"});
  db.name = clip(pages.size() == 1 ? "Manual page " + laid[0].key
                                   : "Manual pages (" + std::to_string(pages.size()) + ")",
                 40);
  return db;
}

}  // namespace tb
