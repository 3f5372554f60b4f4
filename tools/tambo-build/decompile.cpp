#include "decompile.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include "cp437.h"
#include "dbread.h"
#include "kernel/db.h"
#include "parse.h"
#include "picture.h"
#include "source.h"
#include "text/str.h"
#include "values.h"

namespace tb {
namespace {

// The kernel keeps pointers into this region while the database is open.
const char* kernelReason(int code) {
  switch (code) {
    case dbBadHeader: return "malformed file header";
    case dbNoMemory: return "the database needs more memory than a kernel heap holds";
    case dbFileError: return "cannot read it, or it is not a hypertext database";
    case dbBadVersion: return "wrong version";
    case dbNotFound: return "a page is out of range";
    default: return "kernel error";
  }
}

struct Named {
  int code;
  const char* name;
};
// Topic codes that give their page a fixed name. pageNames hands these out before it looks at
// titles.
constexpr Named kTopicNames[] = {{-8, "home"},  {-7, "index"},         {-11, "help"},
                                 {-9, "title"}, {-10, "title-picture"}, {-13, "not-found"},
                                 {-14, "no-graphics"}};

// Makes a page name from a title: "What's New?" becomes "what-s-new". Each run of other
// characters, including bytes above 127, turns into one hyphen, with none at the start or end. A
// title without ASCII letters or digits gives an empty string, which the caller has to replace.
std::string slug(const std::string& title) {
  std::string s;
  for (char ch : title) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + 32);
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) s += static_cast<char>(c);
    else if (!s.empty() && s.back() != '-') s += '-';
    if (s.size() >= 40) break;
  }
  while (!s.empty() && s.back() == '-') s.pop_back();
  // A target may be a name or a number, so a name must not begin like a number: "2nd Edition"
  // becomes "p-2nd-edition".
  if (!s.empty() && s[0] >= '0' && s[0] <= '9') s = "p-" + s;
  return s;
}

// Names every page: the special topic codes first, then a name made from
// the title, then page-N; each name is unique.
std::vector<std::string> pageNames(Kernel& k, int count,
                                   const std::vector<std::pair<int, int>>& topics) {
  std::vector<std::string> names(count);
  std::set<std::string> used;
  // Records a name and makes it unique by counting from 2: a second "notes" becomes "notes-2", a
  // third "notes-3". The number is always added to the base, never to an earlier try.
  auto take = [&](int page, std::string name) {
    std::string base = name;
    for (int k = 2; used.count(name); ++k) name = base + "-" + std::to_string(k);
    used.insert(name);
    names[page] = name;
  };
  // Goes by the order of the topic map: a page mapped to several of the codes keeps the name of
  // the first, since names[page] is then no longer empty.
  for (const auto& [topic, page] : topics)
    for (const Named& n : kTopicNames)
      if (n.code == topic && page < count && names[page].empty()) take(page, n.name);
  for (int p = 0; p < count; ++p) {
    // From here the kernel's current page changes with each load, so callers have to load the page
    // they want afterwards. A page that fails to load is still named, as page-N.
    if (!names[p].empty()) continue;
    PageInfo info{};
    std::string s;
    if (dbLoadPage(k, p) == dbOk && dbGetPageInfo(k, &info) == dbOk && info.title)
      s = slug(info.title);
    take(p, s.empty() || !isPageName(s) ? "page-" + std::to_string(p) : s);
  }
  return names;
}

// Text outside markup: braces doubled.
void appendEscaped(std::string& out, const std::string& cp437) {
  // A single brace belongs to markup, so "a{b}" is written "a{{b}}".
  for (char ch : cp437) {
    if (ch == '{') out += "{{";
    else if (ch == '}') out += "}}";
    else utf8Append(out, cp437ToUnicode(static_cast<std::uint8_t>(ch)));
  }
}

// A link or a highlight in one form, so that both can be sorted and written together. `kind`
// counts from 0 for both, and `target` has a meaning only for links.
struct Entry {
  int line, column, length, kind, target;
  bool link;
};

// Holds what is needed to write targets and settings. It keeps state: setting() has to see the
// strings once each and in block order, because its counters say which key letter comes next.
class Writer {
 public:
  Writer(const DbTables& t, std::vector<std::string> names) : names_(std::move(names)) {
    for (const auto& tp : t.topics) codes_.insert(tp.first);
  }

  // Gives the name only if it leads to the same place. A page number that is also a topic code
  // stays a number, as do command codes and numbers past the last page.
  std::string target(int t) const {
    if (t >= 0 && t < static_cast<int>(names_.size()) && !codes_.count(t)) return names_[t];
    return std::to_string(t);
  }

  // A settings string as a directive: the helper form when it gives back
  // exactly this string under exactly this key, else @set.
  std::string setting(const std::string& s) {
    // Only the first '=' separates, so a value may contain more of them.
    std::size_t eq = s.find('=');
    std::string key = eq == std::string::npos ? s : s.substr(0, eq);
    std::string value = eq == std::string::npos ? std::string() : s.substr(eq + 1);
    FixedFields f;
    std::string text;
    // Builds the key expected next: "_b" and 3 give "_bD".
    auto letter = [&](const char* prefix, int n) { return std::string(prefix) + static_cast<char>('A' + n); };
    // The value is taken apart, built again with the compiler's own buttonValue and compared. Any
    // difference, such as unusual field contents, rules out the helper form, so compiling the
    // directive gives the same bytes. The limit of 20 ends the keys at _bT.
    if (key == letter("_b", buttons_) && buttons_ < 20 && readButtonValue(value, f) &&
        hotMarkup(f, text) && buttonValue(f.command, f.key, f.hot, f.mark, f.text) == value &&
        !text.empty()) {
      ++buttons_;
      return "@button " + target(f.command) + " " + keyName(f.key) + " " + cp437ToUtf8(text);
    }
    // A menu title must have command and key 0, because the @menu directive has no place for them.
    // Setting menu_ to 1 makes _mB the first item expected.
    if (key == "_mA" && menu_ == 0 && readMenuValue(value, f) && f.command == 0 && f.key == 0 &&
        hotMarkup(f, text) && menuValue(0, 0, f.hot, f.mark, f.text) == value && !text.empty()) {
      menu_ = 1;
      return "@menu " + cp437ToUtf8(text);
    }
    if (menu_ > 0 && menu_ < 20 && key == letter("_m", menu_)) {
      // Tested before the item form, which refuses texts that begin with '-'.
      if (value == menuValue(0, 0, 0, 0, "-")) {
        ++menu_;
        return "@separator";
      }
      if (readMenuValue(value, f) && hotMarkup(f, text) && !text.empty() && text[0] != '-' &&
          menuValue(f.command, f.key, f.hot, f.mark, f.text) == value) {
        ++menu_;
        return "@item " + target(f.command) + " " + keyName(f.key) + " " + cp437ToUtf8(text);
      }
    }
    if (about_ < 9 && key == letter("_c", about_)) {
      ++about_;
      return "@about " + cp437ToUtf8(value);
    }
    // Writes the string whole and moves no counter. If _bB ends up here, _bC no longer matches the
    // expected letter, so it and the later buttons are written with @set as well.
    return "@set " + cp437ToUtf8(s);
  }

 private:
  std::vector<std::string> names_;
  std::set<int> codes_;
  // The number of directives written so far in each family, and so the letter due next. For the
  // menu the title counts as the first.
  int buttons_ = 0, menu_ = 0, about_ = 0;
};

// Tells whether a text would read as a kind prefix, as "3:" does at the start of markup.
bool startsWithKind(const std::string& s) {
  return s.size() >= 2 && s[0] >= '0' && s[0] <= '7' && s[1] == ':';
}

// Whether every entry of the page can be written as markup in its line.
bool markupFits(const std::vector<std::string>& lines, std::vector<Entry>& entries) {
  // Sorts the caller's list into reading order, which the writing loop relies on. The order
  // changes even when the answer is false, so the caller keeps a copy in file order.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
  });
  int lastLine = -1, lastEnd = 0;
  for (const Entry& e : entries) {
    // Has to come before substr, which throws when the column lies past the end of the line.
    if (e.line >= static_cast<int>(lines.size()) || e.length < 1 ||
        e.column + e.length > static_cast<int>(lines[e.line].size()))
      return false;
    std::string text = lines[e.line].substr(e.column, e.length);
    // A '}' in the text would end the markup early, and a '|' would make a highlight look like a
    // link with a target.
    if (text.find('}') != std::string::npos) return false;
    if (!e.link && text.find('|') != std::string::npos) return false;
    // Entries may touch but not overlap: after column 3 with length 5 the next one may start at 8,
    // not at 7.
    if (e.line == lastLine && e.column < lastEnd) return false;
    lastLine = e.line;
    lastEnd = e.column + e.length;
  }
  return true;
}

}  // namespace

bool openDatabase(Database& db, const std::string& path, std::string& error) {
  std::uint16_t need = 0;
  // The probe comes first, so a file that is no database gets its own message before dbOpen is
  // tried with db's heap.
  if (dbProbe(path.c_str(), &need, nullptr) != dbOk) {
    error = "'" + strShowable(path) + "' cannot be read or is not a hypertext database";
    return false;
  }
  int rc = dbOpen(db.kernel, path.c_str(), db.heap);
  if (rc != dbOk) {
    error = "'" + strShowable(path) + "': " + kernelReason(rc);
    return false;
  }
  return true;
}

// Replaces `out` but appends to `warnings`. When a page cannot be read it returns false with the
// text written up to then still in `out`, so the result counts only when true comes back.
bool decompileDatabase(const std::string& path, const DecompileOptions& opt, std::string& out,
                       std::string& warnings, std::string& error) {
  Database db;
  if (!openDatabase(db, path, error)) return false;
  Kernel& k = db.kernel;
  DbInfo info{};
  dbGetInfo(k, &info);
  DbTables tables = dbrTables(k);
  const int count = info.pageCount;
  std::vector<std::string> names = pageNames(k, count, tables.topics);
  Writer w(tables, names);

  out = "@# Source of " + strShowable(path) + ", written by tambo-build --decompile.\n";
  if (info.name && *info.name) out += "@name " + cp437ToUtf8(info.name) + "\n";
  for (const std::string& s : tables.settings) {
    // The string is written all the same; the warning tells that it lacks a key or a '='.
    if (s.find('=') == std::string::npos || s[0] == '=')
      warnings += "setting '" + cp437ToUtf8(s) + "' is not KEY=VALUE\n";
    out += w.setting(s) + "\n";
  }
  if (!tables.topics.empty()) out += "\n";
  for (const auto& [topic, page] : tables.topics)
    out += "@topic " + std::to_string(topic) + " " +
           (page < count ? names[page] : std::to_string(page)) + "\n";

  for (int p = 0; p < count; ++p) {
    int rc = dbLoadPage(k, p);
    PageInfo pi{};
    if (rc == dbOk) rc = dbGetPageInfo(k, &pi);
    if (rc != dbOk) {
      dbClose(k);
      error = "'" + strShowable(path) + "': page " + std::to_string(p) + ": " + kernelReason(rc);
      return false;
    }
    out += "\n@page " + names[p] + "\n";
    if (pi.title && *pi.title) out += "@title " + cp437ToUtf8(pi.title) + "\n";
    if (pi.flags) {
      out += "@flags";
      // Bits with a name are struck off one by one, and what remains is written as one hexadecimal
      // number, so no flag gets lost.
      std::uint32_t rest = pi.flags;
      for (const FlagName& f : kFlagNames)
        if (pi.flags & f.bit) {
          out += std::string(" ") + f.name;
          rest &= ~f.bit;
        }
      if (rest) {
        char hex[16];
        std::snprintf(hex, sizeof hex, " 0x%X", static_cast<unsigned>(rest));
        out += hex;
      }
      out += "\n";
    }
    if (pi.w0) out += "@tag " + std::to_string(pi.w0) + "\n";
    for (const std::string& v : dbrPageValues(k)) {
      if (v.find('=') == std::string::npos || v[0] == '=')
        warnings += "page " + names[p] + ": value '" + cp437ToUtf8(v) + "' is not KEY=VALUE\n";
      out += "@value " + cp437ToUtf8(v) + "\n";
    }
    for (int i = 0; i < pi.pictureCount; ++i) {
      PictureInfo pic{};
      if (dbGetPicture(k, i, &pic) != dbOk) continue;
      Pixels px;
      Placement where;
      std::string why;
      // Page names are unique and pictures count from 1, so no two files of a run share a name:
      // stem "demo", page "home" and the second picture give demo-home-2.png.
      std::string file = opt.pictureStem + "-" + names[p] + "-" + std::to_string(i + 1) + ".png";
      if (!pictureWritePng(pic, opt.pictureDir + "/" + file, px, where, why)) {
        warnings += "page " + names[p] + ": picture " + std::to_string(i + 1) + ": " + why + "\n";
        out += "@# picture " + std::to_string(i + 1) + " left out: " + why + "\n";
        continue;
      }
      std::string code;
      // The code must stay one printable word in the directive, so spaces, control bytes and bytes
      // from 127 up become '?'.
      for (char c : where.code) code += (c > 32 && c < 127) ? c : '?';
      out += "@picture " + file + " " + code;
      // Row and column follow only when the code is NN or one of them is not 0; otherwise the code
      // alone is enough.
      if (code == "NN" || where.row || where.column)
        out += " " + std::to_string(where.row) + " " + std::to_string(where.column);
      out += "\n";
    }

    const std::vector<std::string> lines = dbrLines(k);
    std::vector<Entry> entries;
    // Link styles from the kernel count from 1 and kinds in the source from 0, hence the minus one
    // below. Highlights already count from 0.
    for (const LinkRec& l : dbrLinks(k))
      entries.push_back(Entry{l.line, l.column, l.length, l.style - 1, l.target, true});
    for (const LinkRec& h : dbrHighlights(k))
      entries.push_back(Entry{h.line, h.column, h.length, h.style, 0, false});
    // Copied before markupFits sorts `entries`. The order check and the @link and @highlight
    // directives need the order of the file.
    std::vector<Entry> fileOrder = entries;
    // Links and highlights are checked apart, since each list has an order of its own, and each
    // gets at most one warning a page.
    for (bool links : {true, false}) {
      const Entry* prev = nullptr;
      for (const Entry& e : fileOrder) {
        if (e.link != links) continue;
        if (prev && (e.line < prev->line || (e.line == prev->line && e.column < prev->column))) {
          warnings += "page " + names[p] + ": the " + (links ? "links" : "highlights") +
                      " are not in reading order; compiled again they will be\n";
          break;
        }
        prev = &e;
      }
    }
    bool inlineMarks = markupFits(lines, entries);

    // Runs on across the lines: with the entries sorted, each line takes up where the one before
    // stopped.
    std::size_t next = 0;
    for (int n = 0; n < static_cast<int>(lines.size()); ++n) {
      const std::string& line = lines[n];
      std::string text;
      int col = 0;
      // Alternates plain text and markup. In "See Index now" a link at column 4, length 5, to the
      // page index gives "See {Index|index} now", and col ends at 9 for the rest of the line.
      while (inlineMarks && next < entries.size() && entries[next].line == n) {
        const Entry& e = entries[next++];
        appendEscaped(text, line.substr(col, e.column - col));
        std::string body = line.substr(e.column, e.length);
        text += '{';
        // Highlights always carry their kind. A link of kind 0 leaves it out, unless its text
        // begins like a kind prefix or with '{', which together with the opening brace would read
        // as an escaped one. body[0] exists because markupFits refuses lengths below 1.
        if (!e.link || e.kind != 0 || startsWithKind(body) || body[0] == '{')
          text += std::to_string(e.kind) + ":";
        text += cp437ToUtf8(body);
        if (e.link) text += "|" + w.target(e.target);
        text += '}';
        col = e.column + e.length;
      }
      appendEscaped(text, line.substr(col));
      // A line starting with '@' would be taken for a directive, so the sign is doubled.
      if (!text.empty() && text[0] == '@') text = "@" + text;
      out += text + "\n";
    }
    // One entry that does not fit puts all entries of the page here, so markup and directives are
    // never mixed on a page.
    if (!inlineMarks)
      for (const Entry& e : fileOrder) {
        if (e.link)
          out += "@link " + std::to_string(e.line) + " " + std::to_string(e.column) + " " +
                 std::to_string(e.length) + " " + w.target(e.target) + " " + std::to_string(e.kind) + "\n";
        else
          out += "@highlight " + std::to_string(e.line) + " " + std::to_string(e.column) + " " +
                 std::to_string(e.length) + " " + std::to_string(e.kind) + "\n";
      }
    // Marks the end after a last line that is empty or all spaces, so that this line still counts
    // as part of the page.
    if (!lines.empty() && lines.back().find_first_not_of(' ') == std::string::npos) out += "@end\n";
  }
  dbClose(k);
  return true;
}

bool infoDatabase(const std::string& path, std::string& out, std::string& error) {
  Database db;
  if (!openDatabase(db, path, error)) return false;
  Kernel& k = db.kernel;
  DbInfo info{};
  dbGetInfo(k, &info);
  DbTables t = dbrTables(k);
  char buf[512];
  out.clear();
  std::snprintf(buf, sizeof buf,
                "File:        %s\nName:        %s\nVersion:     %c%c\nPages:       %u\n"
                "Heap need:   %u bytes (size A %u, size B %u)\nCompressed:  %s\n"
                "Dictionary:  %u words\nSettings:    %zu\n",
                strShowable(path).c_str(), cp437ToUtf8(info.name ? info.name : "").c_str(), info.version & 0xFF,
                info.version >> 8, info.pageCount, info.heapNeed, t.sizeA, t.sizeB,
                t.compressed ? "yes" : "no", t.dictionaryWords, t.settings.size());
  out += buf;
  std::vector<std::string> titles(info.pageCount);
  // Collected apart from `out`, because the topic map is printed above the page table but shows
  // titles known only after all pages were loaded.
  std::string pages;
  int unloadable = 0;
  std::snprintf(buf, sizeof buf, "%5s %5s %5s %5s %5s %5s  %-24s %s\n", "Page", "Lines", "Links",
                "High", "Vals", "Pics", "Flags", "Title");
  pages += buf;
  for (int p = 0; p < info.pageCount; ++p) {
    PageInfo pi{};
    int rc = dbLoadPage(k, p);
    if (rc == dbOk) rc = dbGetPageInfo(k, &pi);
    if (rc != dbOk) {
      std::snprintf(buf, sizeof buf, "%5d  cannot be loaded: %s\n", p, kernelReason(rc));
      pages += buf;
      // A bad page gets a row with the reason and the loop goes on. The report is complete even
      // when the function returns false at the end.
      ++unloadable;
      continue;
    }
    titles[p] = cp437ToUtf8(pi.title ? pi.title : "");
    std::string flags;
    std::uint32_t rest = pi.flags;
    for (const FlagName& f : kFlagNames)
      if (pi.flags & f.bit) {
        flags += (flags.empty() ? "" : ",") + std::string(f.name);
        rest &= ~f.bit;
      }
    if (rest) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(rest));
      flags += (flags.empty() ? "" : ",") + std::string(hex);
    }
    if (flags.empty()) flags = "-";
    std::snprintf(buf, sizeof buf, "%5d %5u %5u %5zu %5u %5u  %-24s %s\n", p, pi.lineCount, pi.linkCount,
                  dbrHighlights(k).size(), pi.valueCount, pi.pictureCount, flags.c_str(),
                  titles[p].c_str());
    pages += buf;
  }
  out += "Topic map:   " + std::to_string(t.topics.size()) + " entries\n";
  for (const auto& [topic, page] : t.topics) {
    // A topic may name a page the database does not have, so the index is checked before titles is
    // read. A page that failed to load shows an empty title.
    bool known = page >= 0 && page < static_cast<int>(titles.size());
    std::snprintf(buf, sizeof buf, "  %6d -> page %d  %s\n", topic, page,
                  known ? titles[page].c_str() : "(no such page)");
    out += buf;
  }
  out += pages;
  dbClose(k);
  if (unloadable > 0) {
    error = std::to_string(unloadable) + (unloadable == 1 ? " page" : " pages") + " of '" + strShowable(path) +
            "' cannot be loaded";
    return false;
  }
  return true;
}

}  // namespace tb
