// Where Info manuals and man pages are looked for, and the cache folder.
#include <algorithm>

#include "dos/dos.h"
#include "features/library.h"

namespace {

// Builds ordered lists of folders and probes them for an Info manual or a man page, returning the
// first path that the caller's file test accepts. The environment's folders come first and the
// system folder last. The lookups join folder and name by plain concatenation, so they rely on
// each folder ending in '/'. An empty string means nothing was found.
constexpr const char* kSystemInfoDir = "/usr/share/info/";
constexpr const char* kSystemManDir = "/usr/share/man/";

// The size test comes first because the subtraction would wrap around for a tail longer than s.
bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// An empty string stays empty instead of turning into the root folder.
std::string withSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

// Empty entries are dropped: ":/a::/b" gives "/a" and "/b".
std::vector<std::string> splitList(const std::string& list) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t colon = list.find(':', start);
    const std::size_t end = colon == std::string::npos ? list.size() : colon;
    if (end > start) out.push_back(list.substr(start, end - start));
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return out;
}

// The entries of list with a final '/', then last; none twice.
std::vector<std::string> searchDirs(const std::string& list, const char* last) {
  std::vector<std::string> dirs;
  auto add = [&dirs](const std::string& dir) {
    const std::string d = withSlash(dir);
    // Compared after the slash is added, so "/a" and "/a/" count as one; the earlier position
    // wins, even for the system folder.
    if (std::find(dirs.begin(), dirs.end(), d) == dirs.end()) dirs.push_back(d);
  };
  for (const std::string& entry : splitList(list)) add(entry);
  add(last);
  return dirs;
}

bool isLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A failed lookup reads as empty, so callers treat both cases alike.
std::string envValue(const char* name) {
  std::string value;
  return envGet(name, value) ? value : std::string();
}

}  // namespace

std::vector<std::string> libInfoDirs(const std::string& infoPath) {
  return searchDirs(infoPath, kSystemInfoDir);
}

std::vector<std::string> libManRoots(const std::string& manPath) {
  return searchDirs(manPath, kSystemManDir);
}

// The order is a preference: a page present in sections 1 and 3 is found in 1 when no section is
// named.
const std::vector<std::string>& libManSections() {
  static const std::vector<std::string> sections = {"1", "8", "6", "2", "3", "4",
                                                    "5", "7", "9", "n", "l"};
  return sections;
}

std::string libFindInfo(const std::string& word, const std::vector<std::string>& dirs,
                        const LibFileTest& isFile) {
  if (word.empty()) return {};
  if (isFile(word)) return word;
  // A path: the file itself, or (as the Info reader does) the compressed
  // one beside it.
  if (word.find('/') != std::string::npos)
    return !endsWith(word, ".gz") && isFile(word + ".gz") ? word + ".gz" : std::string();
  // The names tried in each folder, in order: the word as written, then
  // with and without ".info", each also compressed.
  std::string stem = endsWith(word, ".gz") ? word.substr(0, word.size() - 3) : word;
  // The size test keeps a word that is just ".info" from leaving an empty stem.
  if (endsWith(stem, ".info") && stem.size() > 5) stem.resize(stem.size() - 5);
  std::vector<std::string> names;
  // "grep.info.gz" has the stem "grep" and gives grep.info.gz, grep.info, grep and grep.gz, the
  // repeat being dropped.
  for (const std::string& name : {word, stem + ".info", stem + ".info.gz", stem, stem + ".gz"})
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  // Folders form the outer loop, so any of the names in an earlier folder beats a preferred name
  // in a later one.
  for (const std::string& dir : dirs)
    for (const std::string& name : names)
      if (isFile(dir + name)) return dir + name;
  return {};
}

bool libIsManSection(const std::string& word) {
  if (word == "n" || word == "l") return true;
  if (word.empty() || word.size() > 4) return false;
  if (!(word[0] >= '0' && word[0] <= '9')) return false;
  for (char c : word)
    if (!isLetterOrDigit(c)) return false;
  return true;
}

std::string libManSectionOf(const std::string& page, std::string* name) {
  const std::size_t open = page.find('(');
  if (open != std::string::npos && open > 0 && endsWith(page, ")")) {
    // For "printf(3p)" open is 6 and the size 10, so 2 characters, "3p", are taken.
    const std::string section = page.substr(open + 1, page.size() - open - 2);
    if (libIsManSection(section)) {
      *name = page.substr(0, open);
      return section;
    }
  }
  *name = page;
  // Without a valid section the whole text is the name, brackets included.
  return std::string();
}

std::string libFindManFile(const std::string& name, const std::string& manPath,
                           const LibFileTest& isFile) {
  if (name.empty() || name.find('/') != std::string::npos) return {};
  // NAME(SECTION): that section's folder only (its page file may carry a
  // suffix after the section, as in "printf.3p").
  std::string page;
  const std::string wanted = libManSectionOf(name, &page);
  for (const std::string& root : libManRoots(manPath)) {
    if (!wanted.empty()) {
      // The folder uses only the section's first character: "printf(3p)" leads to man3/printf.3p.
      const std::string base = root + "man" + wanted.substr(0, 1) + "/" + page + "." + wanted;
      if (isFile(base)) return base;
      if (isFile(base + ".gz")) return base + ".gz";
      // A named section never falls back to other sections, only to the next root.
      continue;
    }
    for (const std::string& section : libManSections()) {
      const std::string base = root + "man" + section + "/" + page + "." + section;
      if (isFile(base)) return base;
      if (isFile(base + ".gz")) return base + ".gz";
    }
  }
  return {};
}

std::string libCacheDir(const std::string& xdgCacheHome, const std::string& home) {
  // A relative value is ignored and the home folder used instead.
  if (!xdgCacheHome.empty() && xdgCacheHome[0] == '/') return withSlash(xdgCacheHome) + "tambo/";
  if (!home.empty()) return withSlash(home) + ".cache/tambo/";
  return {};
}

LibPaths libPathsFromEnv() {
  LibPaths paths;
  paths.infoDirs = libInfoDirs(envValue("INFOPATH"));
  paths.manRoots = libManRoots(envValue("MANPATH"));
  return paths;
}

// cacheDir needs its final '/', as libCacheDir gives it; an empty one would yield a name relative
// to the current folder.
std::string libStorePath(const std::string& cacheDir) { return cacheDir + "library.sqlite"; }
