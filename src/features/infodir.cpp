// Reading the dir files of the Info directories.
#include "features/infodir.h"

#include <algorithm>

#include "dos/dos.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string trim(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && isBlank(s[a])) ++a;
  while (b > a && (isBlank(s[b - 1]) || s[b - 1] == '\r')) --b;
  return std::string(s.substr(a, b - a));
}

// Whether the line holds a control character other than a tab (a CR before
// the line's end is taken as part of the end).
bool hasControl(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto b = static_cast<unsigned char>(line[i]);
    if (b == '\t' || (b == '\r' && i + 1 == line.size())) continue;
    if (b < 0x20 || b == 0x7F) return true;
  }
  return false;
}

InfoDirSection& sectionNamed(InfoDirectory& dir, const std::string& name) {
  for (InfoDirSection& s : dir.sections)
    if (s.name == name) return s;
  dir.sections.push_back({name, {}});
  return dir.sections.back();
}

// "* Title: (manual)Node.   Description" into an entry; false when the line
// is no entry of that form.
bool readEntry(std::string_view line, InfoDirEntry& e) {
  std::size_t at = 2;  // after "* "
  const std::size_t colon = line.find(':', at);
  if (colon == std::string_view::npos) return false;
  e.title = trim(line.substr(at, colon - at));
  at = colon + 1;
  std::string target;
  if (at < line.size() && line[at] == ':') {
    // "* Title::" names a node of the dir file itself: no manual.
    return false;
  }
  while (at < line.size() && isBlank(line[at])) ++at;
  if (at >= line.size() || line[at] != '(') return false;
  const std::size_t close = line.find(')', at);
  if (close == std::string_view::npos) return false;
  e.manual = trim(line.substr(at + 1, close - at - 1));
  at = close + 1;
  // The node runs to a period followed by white space or the end.
  std::size_t end = at;
  while (end < line.size() && !(line[end] == '.' && (end + 1 == line.size() || isBlank(line[end + 1]))))
    ++end;
  e.node = trim(line.substr(at, end - at));
  if (e.node.empty()) e.node = "Top";
  e.description = end < line.size() ? trim(line.substr(end + 1)) : std::string();
  return !e.title.empty() && !e.manual.empty();
}

bool sameEntry(const InfoDirEntry& a, const InfoDirEntry& b) {
  return a.title == b.title && a.manual == b.manual && a.node == b.node;
}

}  // namespace

void infoDirParse(std::string_view text, const std::string& where, InfoDirectory& dir) {
  // The menu starts after the line "* Menu:".
  std::size_t at = 0;
  bool inMenu = false;
  std::string section;
  InfoDirEntry* last = nullptr;  // the entry a continuation line goes on
  int lineNo = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++lineNo;
    if (!inMenu) {
      inMenu = line.rfind("* Menu:", 0) == 0 || line.rfind("* menu:", 0) == 0;
      continue;
    }
    if (line.size() > kInfoDirLineMax) {
      dir.problems.push_back({where, "line " + std::to_string(lineNo) + " is longer than " +
                                         std::to_string(kInfoDirLineMax) + " characters, skipped"});
      last = nullptr;
      continue;
    }
    if (line.size() == 1 && line[0] == '\x1f') break;  // another node of the file: the menu ended
    if (hasControl(line)) {
      dir.problems.push_back({where, "line " + std::to_string(lineNo) + " holds control characters, skipped"});
      last = nullptr;
      continue;
    }
    const std::string t = trim(line);
    if (t.empty()) {
      last = nullptr;
      continue;
    }
    if (line.rfind("* ", 0) == 0) {
      InfoDirEntry e;
      last = nullptr;
      if (!readEntry(line, e)) continue;
      InfoDirSection& s = sectionNamed(dir, section);
      const auto same = std::find_if(s.entries.begin(), s.entries.end(),
                                     [&e](const InfoDirEntry& o) { return sameEntry(o, e); });
      if (same != s.entries.end()) continue;
      s.entries.push_back(std::move(e));
      last = &s.entries.back();
      continue;
    }
    if (isBlank(line[0])) {
      // A description that goes on under its entry.
      if (last != nullptr) last->description += (last->description.empty() ? "" : " ") + t;
      continue;
    }
    section = t;
    last = nullptr;
  }
}

InfoDirectory infoDirRead(const std::vector<std::string>& dirs) {
  InfoDirectory dir;
  for (const std::string& d : dirs) {
    const std::string path = d + "dir";
    if (dosFileExists(path.c_str()) == 0) continue;
    const int h = dosOpen(path.c_str(), 0);
    if (h < 0) continue;
    const std::uint32_t size = dosFileSize(h);
    if (size > kInfoDirFileMax) {
      dosClose(h);
      dir.problems.push_back({path, "larger than " + std::to_string(kInfoDirFileMax / 1024) + " KB, skipped"});
      continue;
    }
    std::string text(size, '\0');
    std::size_t done = 0;
    while (done < size) {
      std::size_t got = 0;
      if (dosRead(h, text.data() + done, size - done, &got) != 0 || got == 0) break;
      done += got;
    }
    dosClose(h);
    text.resize(done);
    infoDirParse(text, path, dir);
  }
  // Sections without an entry (every line of one was skipped) are left out.
  dir.sections.erase(std::remove_if(dir.sections.begin(), dir.sections.end(),
                                    [](const InfoDirSection& s) { return s.entries.empty(); }),
                     dir.sections.end());
  return dir;
}

std::size_t infoDirCount(const InfoDirectory& dir) {
  std::size_t n = 0;
  for (const InfoDirSection& s : dir.sections) n += s.entries.size();
  return n;
}
