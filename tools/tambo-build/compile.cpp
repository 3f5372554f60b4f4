/*
 * Turns a parsed source into the model the database writer takes, and gathers every problem in a
 * list of findings that the caller owns. resolveSource has to run first, because checkSource reads
 * the topic map it filled; the other checks look at the source, which still knows the positions.
 * writerFinding brings a refusal by the writer into the same form. checkSource returns nothing, so
 * its outcome has to be read from the list, for instance with hasError.
 */
#include "compile.h"

#include <algorithm>
#include <set>

#include "values.h"

namespace tb {
namespace {

// Command codes that the viewer carries out itself; every other code goes
// through the topic map.
bool isCommandCode(int code) {
  // Codes -7 to -15 and -25 are not in the list, so a link to one of them needs an entry in the
  // topic map to pass checkSource.
  switch (code) {
    case -2: case -3: case -4: case -5: case -6:
    case -16: case -17: case -18: case -19: case -20: case -21: case -22: case -23:
    case -24: case -26: case -27: case -28: case -29:
      return true;
    default:
      return false;
  }
}

void add(std::vector<Finding>& f, const SrcLoc& at, std::string message, bool error) {
  f.push_back(Finding{Diag{at, std::move(message)}, error});
}

// Where findings about the whole source point: the start of its first page's file.
SrcLoc sourceStart(const Source& src) {
  // An empty source has no first page, so its firstFile is used. Line and column 0 stand for no
  // particular place.
  return SrcLoc{src.pages.empty() ? src.firstFile : src.pages[0].at.file, 0, 0};
}

// Turns a target into a number. Only names can fail here; a plain number passes even when no such
// page exists, and checkSource warns about it later. On failure `out` keeps its old value and the
// error is already recorded, so callers just skip the entry.
bool resolveTarget(const Source& src, const SrcTarget& t, int& out, std::vector<Finding>& f) {
  if (!t.isName) {
    out = t.number;
    return true;
  }
  auto it = src.pageIndex.find(t.name);
  if (it == src.pageIndex.end()) {
    add(f, t.at, "link to a missing page '" + t.name + "'", true);
    return false;
  }
  // 32767 is the largest signed 16-bit value: that page still passes, page 32768 is refused.
  if (it->second > 32767) {
    add(f, t.at, "page '" + t.name + "' is beyond page 32767 and cannot be a target", true);
    return false;
  }
  out = it->second;
  return true;
}

}  // namespace

bool resolveSource(const Source& src, DbwDatabase& out, std::vector<Finding>& findings) {
  // The list may already hold findings from earlier steps. Only those added from here on decide
  // the return value.
  std::size_t before = findings.size();
  out.name = src.name;
  if (src.name.empty()) add(findings, sourceStart(src), "the database has no @name", false);
  out.settings.clear();
  for (const SrcKeyValue& kv : src.settings) {
    DbwKeyValue v{kv.key, kv.value};
    int cmd = 0;
    switch (kv.helper) {
      case SrcHelper::none:
        break;
      case SrcHelper::button:
        // Skips just this setting. The recorded error makes the whole call fail at the end, but
        // going on lets one run report the remaining problems too.
        if (!resolveTarget(src, kv.target, cmd, findings)) continue;
        v.value = buttonValue(cmd, kv.keyCode, kv.hot, kv.mark, kv.value);
        break;
      case SrcHelper::menuTitle:
        v.value = menuValue(0, 0, kv.hot, kv.mark, kv.value);
        break;
      case SrcHelper::menuItem:
        if (!resolveTarget(src, kv.target, cmd, findings)) continue;
        v.value = menuValue(cmd, kv.keyCode, kv.hot, kv.mark, kv.value);
        break;
      case SrcHelper::separator:
        v.value = menuValue(0, 0, 0, 0, "-");
        break;
    }
    // Measured after the helpers have built their value text, so the fields they add count towards
    // the 255.
    if (v.value.size() > 255)
      add(findings, kv.at, "value of '" + kv.key + "' longer than 255 characters", false);
    out.settings.push_back(std::move(v));
  }
  out.topics.clear();
  for (const SrcTopic& t : src.topics) {
    int page = 0;
    if (!resolveTarget(src, t.target, page, findings)) continue;
    // Only a plain number can be negative here, as names resolve to page indexes. A number past
    // the last page passes and gets a warning from checkSource.
    if (page < 0) {
      add(findings, t.target.at, "a topic must open a page number, not " + std::to_string(page), true);
      continue;
    }
    out.topics.push_back(DbwTopic{t.code, page});
  }
  out.pages.clear();
  out.pages.reserve(src.pages.size());
  for (const SrcPage& sp : src.pages) {
    DbwPage p;
    p.title = sp.title;
    p.flags = sp.flags;
    p.w0 = sp.tag;
    p.lines = sp.lines;
    for (const SrcLink& l : sp.links) {
      int target = 0;
      if (!resolveTarget(src, l.target, target, findings)) continue;
      p.links.push_back(DbwLink{l.line, l.column, l.length, target, l.kind});
    }
    for (const SrcHighlight& h : sp.highlights)
      p.highlights.push_back(DbwHighlight{h.line, h.column, h.length, h.kind});
    for (const SrcKeyValue& kv : sp.values) p.values.push_back(DbwKeyValue{kv.key, kv.value});
    // Index 9 is the tenth picture, the first one too many, so the finding points there and not at
    // the page.
    if (sp.pictures.size() > 9)
      add(findings, sp.pictures[9].at,
          "page '" + sp.name + "' has " + std::to_string(sp.pictures.size()) +
              " pictures; at most 9 are shown",
          true);
    for (const SrcPicture& pic : sp.pictures) {
      Pixels px;
      std::string why;
      std::vector<std::uint8_t> record;
      // The picture is coded only if it could be read, so `why` comes from the step that failed.
      if (!pngRead(pic.resolved, px, why) || !pictureEncode(px, pic.where, record, why)) {
        add(findings, pic.at, why, true);
        continue;
      }
      p.pictures.push_back(std::move(record));
    }
    out.pages.push_back(std::move(p));
  }
  for (std::size_t i = before; i < findings.size(); ++i)
    if (findings[i].error) return false;
  return true;
}

void checkSource(const Source& src, const DbwDatabase& db, std::vector<Finding>& findings) {
  std::set<int> mapped;
  for (const DbwTopic& t : db.topics) mapped.insert(t.topic);
  const int pageCount = static_cast<int>(src.pages.size());
  // Warns when a target would not open what the source seems to say. The cases run from name to
  // existing page to mapped or command code; what is left leads nowhere.
  auto checkTarget = [&](const SrcTarget& t, const SrcLoc& at) {
    if (t.isName) {
      // A name that is not found is passed over in silence, since resolveSource has reported it as
      // an error.
      auto it = src.pageIndex.find(t.name);
      // A link stores only the page's number, and the topic map is keyed by number as well. With
      // "@topic 5 9" in the source, a link to the page numbered 5 would open page 9.
      if (it != src.pageIndex.end() && mapped.count(it->second))
        add(findings, at,
            "link to page '" + t.name + "' (number " + std::to_string(it->second) +
                ") goes elsewhere: the topic map redirects that number",
            false);
      return;
    }
    int n = t.number;
    if (n >= 0 && n < pageCount) return;
    if (mapped.count(n) || isCommandCode(n)) return;
    if (n >= 0)
      add(findings, at, "link to page number " + std::to_string(n) + ", which does not exist", false);
    else
      add(findings, at, "link to topic code " + std::to_string(n) + ", which the topic map does not hold",
          false);
  };

  if (!mapped.count(-8))
    add(findings, sourceStart(src),
        "no home page: nothing is mapped to topic -8 (@topic -8 PAGE)", false);
  for (const SrcTopic& t : src.topics)
    if (!t.target.isName && t.target.number >= pageCount)
      add(findings, t.target.at, "topic " + std::to_string(t.code) + " opens page number " +
                                     std::to_string(t.target.number) + ", which does not exist",
          false);

  std::set<std::string> keys;
  for (const SrcKeyValue& kv : src.settings) {
    std::string k = kv.key;
    // Folds ASCII capitals to small letters, 'A' (0x41) to 'a' (0x61), so keys differing only in
    // case count as the same. The changed copy serves the comparison alone; the message quotes the
    // key as written.
    for (char& c : k) c = static_cast<char>(c | 0x20);
    if (!keys.insert(k).second)
      add(findings, kv.at, "setting '" + kv.key + "' given twice; the first one counts", false);
    if (kv.helper == SrcHelper::button || kv.helper == SrcHelper::menuItem)
      checkTarget(kv.target, kv.target.at);
  }

  for (const SrcPage& p : src.pages) {
    for (std::size_t i = 0; i < p.lines.size(); ++i)
      if (p.lines[i].size() > 132) {
        SrcLoc at = p.lineAt[i];
        // Columns in positions count from 1, so 133 is the first character not shown.
        at.column = 133;
        add(findings, at,
            "line of " + std::to_string(p.lines[i].size()) + " characters; the viewer shows 132", false);
      }
    // Entry columns count from 0: on a line of 8 characters, column 5 with length 3 fits exactly,
    // while length 4 gives the warning. The line number is tested first because the second test
    // indexes p.lines with it.
    auto within = [&](int line, int column, int length, const SrcLoc& at, const char* what) {
      if (line >= static_cast<int>(p.lines.size())) {
        add(findings, at, std::string(what) + " on line " + std::to_string(line) + " of page '" + p.name +
                              "', which has " + std::to_string(p.lines.size()) + " lines",
            true);
      } else if (column + length > static_cast<int>(p.lines[line].size())) {
        add(findings, at, std::string(what) + " crosses the end of its line (column " +
                              std::to_string(column) + ", length " + std::to_string(length) +
                              ", line of " + std::to_string(p.lines[line].size()) + " characters)",
            false);
      }
    };
    for (const SrcLink& l : p.links) {
      within(l.line, l.column, l.length, l.at, "link");
      checkTarget(l.target, l.target.at);
    }
    for (const SrcHighlight& h : p.highlights) within(h.line, h.column, h.length, h.at, "highlight");
    if (!p.pictures.empty() && !(p.flags & 0x08))
      add(findings, p.pictures[0].at,
          "page '" + p.name + "' has pictures but not the flag 'picture' (browsing in graphics mode "
          "and the text search need it)",
          false);
    if ((p.flags & 0x10) && std::none_of(p.values.begin(), p.values.end(),
                                         [](const SrcKeyValue& v) { return v.key == "_rA"; }))
      add(findings, p.at, "command page '" + p.name + "' has no command record _rA", false);
  }
}

Finding writerFinding(const Source& src, const DbwError& err, const std::string& firstFile) {
  SrcLoc at{firstFile, 0, 0};
  // Reads the page number at `pos` and moves `at` to that page. Without digits, or with a number
  // that is no page of the source, `at` stays at the first file. The flag `digits` keeps a missing
  // number from passing as page 0.
  auto pageAt = [&](std::size_t pos) {
    int n = 0;
    bool digits = false;
    while (pos < err.message.size() && err.message[pos] >= '0' && err.message[pos] <= '9') {
      n = n * 10 + (err.message[pos++] - '0');
      digits = true;
      // Gives up long before n could overflow an int.
      if (n > 1000000) return;
    }
    if (digits && n < static_cast<int>(src.pages.size())) at = src.pages[n].at;
  };
  // 5 and 14 are the lengths of the two phrases, so reading starts at the first digit.
  if (err.message.rfind("page ", 0) == 0) pageAt(5);
  else if (std::size_t p = err.message.find("largest page: "); p != std::string::npos) pageAt(p + 14);
  return Finding{Diag{at, err.message}, true};
}

bool hasError(const std::vector<Finding>& findings) {
  return std::any_of(findings.begin(), findings.end(), [](const Finding& f) { return f.error; });
}

}  // namespace tb
