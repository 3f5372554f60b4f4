// The library index: its store, how it is brought up to date, and the
// look-up over it.
//
// Store (SQLite, schema version in meta):
//   meta(key PRIMARY KEY, value)
//   folder(path PRIMARY KEY, mtime)            every folder looked through
//   manual(id, kind, name, section, path UNIQUE, mtime, description)
//   item(id, manual, term, node, line, text)   Info index entries (term,
//                                              node, line) and man page
//                                              names (term, text = the
//                                              description)
//   item_fts(term, text)  trigram full-text table, rowid = item.id
#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <unordered_map>

#include "dos/dos.h"
#include "features/library.h"
#include "features/library_parse.h"
#include "text/str.h"

namespace {

constexpr const char* kSchemaVersion = "1";
// The most text read of one Info manual (its parts together), and of one
// man page (its NAME section is at the top).
constexpr std::size_t kInfoTextMax = std::size_t{64} << 20;
constexpr std::size_t kManTextMax = 64 * 1024;
constexpr std::size_t kFileMax = std::size_t{64} << 20;

constexpr const char* kSchema =
    "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT);"
    "CREATE TABLE folder(path TEXT PRIMARY KEY, mtime INTEGER);"
    "CREATE TABLE manual(id INTEGER PRIMARY KEY, kind INTEGER, name TEXT, section TEXT,"
    " path TEXT UNIQUE, mtime INTEGER, description TEXT);"
    "CREATE INDEX manual_name ON manual(name);"
    "CREATE TABLE item(id INTEGER PRIMARY KEY, manual INTEGER, term TEXT, node TEXT,"
    " line INTEGER, text TEXT);"
    "CREATE INDEX item_manual ON item(manual);"
    "CREATE VIRTUAL TABLE item_fts USING fts5(term, text, tokenize='trigram');";

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::int64_t timeOf(const std::string& path) {
  std::int64_t t = 0;
  return dosFileTime(path.c_str(), &t) == 0 ? t : -1;
}

// The bytes of a regular file (at most kFileMax); false when it cannot be
// read.
bool readFile(const std::string& path, std::string& out) {
  out.clear();
  if (dosIsSpecialFile(path.c_str())) return false;
  const int h = dosOpen(path.c_str(), 0);
  if (h < 0) return false;
  char buffer[65536];
  int rc = 0;
  for (;;) {
    std::size_t got = 0;
    rc = dosRead(h, buffer, sizeof buffer, &got);
    if (rc != 0) break;
    out.append(buffer, got);
    if (out.size() > kFileMax) break;
  }
  dosClose(h);
  return rc == -2 && out.size() <= kFileMax;
}

// A file's text, inflated when it is gzip data.
bool readText(const std::string& path, std::size_t limit, std::string& out) {
  std::string bytes;
  return readFile(path, bytes) && libInflate(bytes, out, limit);
}

// The regular files of a folder, in name order.
std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> names;
  DosDta dta;
  DosDta* const saved = dosGetDta();
  dosSetDta(&dta);
  for (int rc = dosFindFirst((dir + "*.*").c_str()); rc == 0; rc = dosFindNext()) names.emplace_back(dta.name);
  dosSetDta(saved);
  return names;
}

// A manual found on the machine.
struct Source {
  LibKind kind = LibKind::info;
  std::string name, section, path;
  std::int64_t mtime = 0;
};

// The Info manuals of the folders: FILE.info and FILE.info.gz (not the
// parts FILE.info-N); the first folder that has a manual's name wins.
void findInfoManuals(const LibPaths& paths, std::vector<Source>& out, std::set<std::string>& folders) {
  std::set<std::string> seen;
  for (const std::string& dir : paths.infoDirs) {
    if (!dosDirExists(dir.c_str())) continue;
    folders.insert(dir);
    for (const std::string& file : filesIn(dir)) {
      std::string stem = file;
      if (endsWith(stem, ".gz")) stem.resize(stem.size() - 3);
      if (!endsWith(stem, ".info") || stem.size() <= 5) continue;
      stem.resize(stem.size() - 5);
      if (!seen.insert(stem).second) continue;
      out.push_back({LibKind::info, stem, "", dir + file, 0});
    }
  }
}

// The man pages of the roots' section folders: NAME.SECTION[.gz]; the
// first root that has a name in a section wins.
void findManPages(const LibPaths& paths, std::vector<Source>& out, std::set<std::string>& folders) {
  std::set<std::string> seen;
  for (const std::string& root : paths.manRoots) {
    for (const std::string& section : libManSections()) {
      const std::string dir = root + "man" + section + "/";
      if (!dosDirExists(dir.c_str())) continue;
      folders.insert(dir);
      for (const std::string& file : filesIn(dir)) {
        std::string stem = file;
        if (endsWith(stem, ".gz")) stem.resize(stem.size() - 3);
        const std::size_t dot = stem.rfind('.');
        if (dot == std::string::npos || dot == 0) continue;
        const std::string sec = stem.substr(dot + 1);
        if (sec.empty() || sec[0] != section[0]) continue;
        const std::string name = stem.substr(0, dot);
        if (!seen.insert(name + "\n" + sec).second) continue;
        out.push_back({LibKind::man, name, sec, dir + file, 0});
      }
    }
  }
}

// The descriptions and headings of the Info directories' dir files.
std::map<std::string, LibDirEntry> dirEntries(const LibPaths& paths) {
  std::map<std::string, LibDirEntry> all;
  for (const std::string& dir : paths.infoDirs) {
    std::string text;
    if (!readText(dir + "dir", kInfoTextMax, text) && !readText(dir + "dir.gz", kInfoTextMax, text))
      continue;
    for (auto& [file, entry] : libParseDirFile(text)) all.emplace(file, entry);
  }
  return all;
}

// The index entries of one Info manual, its parts read beside it.
bool readInfoEntries(const std::string& path, std::vector<LibIndexEntry>& entries) {
  std::string main;
  if (!readText(path, kInfoTextMax, main)) return false;
  entries = libParseInfoIndex(main);
  const std::vector<std::string> parts = libParseIndirect(main);
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::size_t used = main.size();
  for (const std::string& part : parts) {
    // A part is a file beside the manual, never a path elsewhere.
    if (part.find('/') != std::string::npos || part == "." || part == "..") continue;
    std::string text;
    if (!readText(dir + part, kInfoTextMax - std::min(used, kInfoTextMax), text) &&
        !readText(dir + part + ".gz", kInfoTextMax - std::min(used, kInfoTextMax), text))
      continue;
    used += text.size();
    for (LibIndexEntry& e : libParseInfoIndex(text)) entries.push_back(std::move(e));
  }
  return true;
}

// What a man page's NAME section says; a page that includes another
// (".so man1/other.1") has that one's description (and no names of its
// own: the page is listed under its file's name).
LibManName readManName(const Source& page, const std::string& root) {
  std::string text;
  if (!readText(page.path, kManTextMax, text)) return {};
  LibManName name = libParseManName(text);
  if (name.include.empty()) return name;
  const std::string target = name.include;
  if (target.find("..") != std::string::npos || target[0] == '/') return {};
  if (!readText(root + target, kManTextMax, text) && !readText(root + target + ".gz", kManTextMax, text))
    return {};
  name = libParseManName(text);
  // The page stands under its own name only, with the included page's
  // description: the names listed there are that page's.
  name.names.clear();
  name.include = target;
  return name;
}

// The root a man page's folder lies in ("/usr/share/man/" for
// "/usr/share/man/man1/ls.1.gz").
std::string manRootOf(const std::string& path) {
  const std::size_t file = path.rfind('/');
  if (file == std::string::npos || file == 0) return {};
  const std::size_t folder = path.rfind('/', file - 1);
  return folder == std::string::npos ? std::string() : path.substr(0, folder + 1);
}

class Writer {
 public:
  explicit Writer(DosStore& store)
      : manual_(store,
                "INSERT INTO manual(kind, name, section, path, mtime, description) VALUES(?,?,?,?,?,?)"),
        item_(store, "INSERT INTO item(manual, term, node, line, text) VALUES(?,?,?,?,?)"),
        fts_(store, "INSERT INTO item_fts(rowid, term, text) VALUES(?,?,?)"),
        store_(store) {}
  bool ok() const { return manual_.ok() && item_.ok() && fts_.ok(); }

  std::int64_t addManual(const Source& s, const std::string& description) {
    manual_.reset();
    manual_.bind(1, static_cast<std::int64_t>(s.kind)).bind(2, s.name).bind(3, s.section).bind(4, s.path);
    manual_.bind(5, s.mtime).bind(6, description);
    if (manual_.step() != 0) return -1;
    return dosStoreLastRow(store_);
  }
  bool addItem(std::int64_t manual, const std::string& term, const std::string& node, int line,
               const std::string& text) {
    item_.reset();
    item_.bind(1, manual).bind(2, term).bind(3, node).bind(4, std::int64_t{line}).bind(5, text);
    if (item_.step() != 0) return false;
    const std::int64_t id = dosStoreLastRow(store_);
    fts_.reset();
    fts_.bind(1, id).bind(2, term).bind(3, text);
    return fts_.step() == 0;
  }

 private:
  DosStoreQuery manual_, item_, fts_;
  DosStore& store_;
};

// Removes a manual and its entries.
bool dropManual(DosStore& store, std::int64_t id) {
  DosStoreQuery fts(store, "DELETE FROM item_fts WHERE rowid IN (SELECT id FROM item WHERE manual = ?)");
  DosStoreQuery items(store, "DELETE FROM item WHERE manual = ?");
  DosStoreQuery manual(store, "DELETE FROM manual WHERE id = ?");
  fts.bind(1, id);
  items.bind(1, id);
  manual.bind(1, id);
  return fts.step() == 0 && items.step() == 0 && manual.step() == 0;
}

// Brings the store up to date with what the machine holds now, in one
// transaction: manuals gone or changed are dropped, new and changed ones
// read. *read counts the manuals read.
int update(DosStore& store, const LibPaths& paths, int* read, std::string* error,
           const std::function<void(const std::string&)>& progress) {
  std::vector<Source> sources;
  std::set<std::string> folders;
  findInfoManuals(paths, sources, folders);
  findManPages(paths, sources, folders);
  for (Source& s : sources) s.mtime = timeOf(s.path);
  std::unordered_map<std::string, std::pair<std::int64_t, std::int64_t>> stored;  // path -> id, mtime
  {
    DosStoreQuery q(store, "SELECT id, path, mtime FROM manual");
    int rc = 0;
    while ((rc = q.step()) == 1) stored[q.text(1)] = {q.integer(0), q.integer(2)};
    if (rc != 0) {
      *error = q.error();
      return -1;
    }
  }
  if (dosStoreExec(store, "BEGIN IMMEDIATE", error) != 0) return -1;
  auto fail = [&](const std::string& why) {
    *error = why;
    dosStoreExec(store, "ROLLBACK");
    return -1;
  };
  std::set<std::string> current;
  std::vector<const Source*> toRead;
  for (const Source& s : sources) {
    current.insert(s.path);
    const auto it = stored.find(s.path);
    if (it != stored.end() && it->second.second == s.mtime) continue;
    if (it != stored.end() && !dropManual(store, it->second.first)) return fail("cannot drop '" + s.path + "'");
    toRead.push_back(&s);
  }
  for (const auto& [path, idTime] : stored)
    if (!current.count(path) && !dropManual(store, idTime.first)) return fail("cannot drop '" + path + "'");
  if (progress && toRead.size() > 50)
    progress("indexing " + std::to_string(toRead.size()) + " manuals and man pages ...");
  const std::map<std::string, LibDirEntry> dir = dirEntries(paths);
  Writer w(store);
  if (!w.ok()) return fail("the store's tables do not fit");
  for (const Source* s : toRead) {
    if (s->kind == LibKind::info) {
      const auto d = dir.find(lower(s->name));
      Source with = *s;
      if (d != dir.end()) with.section = d->second.section;
      const std::int64_t id = w.addManual(with, d != dir.end() ? d->second.description : std::string());
      if (id < 0) return fail("cannot add '" + s->path + "'");
      std::vector<LibIndexEntry> entries;
      readInfoEntries(s->path, entries);  // an unreadable manual is listed with no entries
      for (const LibIndexEntry& e : entries)
        if (!w.addItem(id, e.term, e.node, e.line, "")) return fail("cannot add an entry of '" + s->path + "'");
    } else {
      const LibManName name = readManName(*s, manRootOf(s->path));
      const std::int64_t id = w.addManual(*s, name.description);
      if (id < 0) return fail("cannot add '" + s->path + "'");
      std::vector<std::string> names = name.names;
      if (std::find(names.begin(), names.end(), s->name) == names.end()) names.insert(names.begin(), s->name);
      for (const std::string& n : names)
        if (!w.addItem(id, n, "", 0, name.description)) return fail("cannot add '" + s->path + "'");
    }
  }
  // The Info directories' descriptions may have changed without a manual.
  {
    DosStoreQuery set(store, "UPDATE manual SET description = ?, section = ? WHERE kind = 0 AND name = ?");
    for (const Source& s : sources) {
      if (s.kind != LibKind::info) continue;
      const auto d = dir.find(lower(s.name));
      if (d == dir.end()) continue;
      set.reset();
      set.bind(1, d->second.description).bind(2, d->second.section).bind(3, s.name);
      if (set.step() != 0) return fail(set.error());
    }
  }
  DosStoreQuery clear(store, "DELETE FROM folder");
  if (clear.step() != 0) return fail(clear.error());
  DosStoreQuery addFolder(store, "INSERT INTO folder(path, mtime) VALUES(?, ?)");
  for (const std::string& f : folders) {
    addFolder.reset();
    addFolder.bind(1, f).bind(2, timeOf(f));
    if (addFolder.step() != 0) return fail(addFolder.error());
  }
  if (dosStoreExec(store, "COMMIT", error) != 0) return fail(*error);
  *read = static_cast<int>(toRead.size());
  return 0;
}

// Whether a folder the index was made from changed, one was added, or one
// went: the folders of the search paths against those stored.
bool foldersChanged(DosStore& store, const LibPaths& paths, bool* damaged) {
  std::map<std::string, std::int64_t> stored;
  DosStoreQuery q(store, "SELECT path, mtime FROM folder");
  int rc = 0;
  while ((rc = q.step()) == 1) stored[q.text(0)] = q.integer(1);
  if (rc != 0) {
    *damaged = true;
    return true;
  }
  std::map<std::string, std::int64_t> now;
  for (const std::string& dir : paths.infoDirs)
    if (dosDirExists(dir.c_str())) now[dir] = timeOf(dir);
  for (const std::string& root : paths.manRoots)
    for (const std::string& section : libManSections()) {
      const std::string dir = root + "man" + section + "/";
      if (dosDirExists(dir.c_str())) now[dir] = timeOf(dir);
    }
  return now != stored;
}

// The store's schema version; "" when it has none or cannot be read.
std::string schemaOf(DosStore& store) {
  DosStoreQuery q(store, "SELECT value FROM meta WHERE key = 'schema'");
  return q.step() == 1 ? q.text(0) : std::string();
}

// Builds a new store at path: into a file beside it, renamed into place
// when complete.
int buildNew(LibIndex& lib, const std::string& path, const LibPaths& paths, std::string* error,
             const std::function<void(const std::string&)>& progress) {
  const std::string temp = path + "." + std::to_string(dosProcessId()) + ".tmp";
  dosDelete(temp.c_str());
  dosDelete((temp + "-journal").c_str());
  std::string why;
  DosStorePtr store = dosStoreOpen(temp.c_str(), true, &why);
  if (!store) {
    *error = "cannot make '" + temp + "': " + why;
    return -1;
  }
  // A file no one else reads until it is renamed: no journal is needed.
  int read = 0;
  const bool built = dosStoreExec(*store, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;", &why) == 0 &&
                     dosStoreExec(*store, kSchema, &why) == 0 &&
                     dosStoreExec(*store, "INSERT INTO meta VALUES('schema', '1')", &why) == 0 &&
                     update(*store, paths, &read, &why, progress) == 0;
  store.reset();
  lib.lastRead = read;
  if (!built || dosRename(temp.c_str(), path.c_str()) != 0) {
    dosDelete(temp.c_str());
    *error = built ? "cannot write '" + path + "'" : "cannot build '" + path + "': " + why;
    return -1;
  }
  lib.store = dosStoreOpen(path.c_str(), false, &why);
  if (!lib.store) {
    *error = "cannot open '" + path + "': " + why;
    return -1;
  }
  return 0;
}

int tierOf(const std::string& term, const std::string& text, const std::string& word) {
  const std::string t = lower(term);
  if (t == word) return 0;
  if (t.compare(0, word.size(), word) == 0) return 1;
  if (t.find(word) != std::string::npos) return 2;
  if (lower(text).find(word) != std::string::npos) return 3;
  return -1;
}

// The word as one quoted full-text phrase: no operator of the query
// language in it is taken as one.
std::string phrase(const std::string& word) {
  std::string out = "\"";
  for (const char c : word) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

// "%word%" for LIKE, its own '%', '_' and '\\' taken as themselves.
std::string likePattern(const std::string& word) {
  std::string out = "%";
  for (const char c : word) {
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out + "%";
}

}  // namespace

int libOpen(LibIndex& lib, const std::string& storePath, const LibPaths& paths, LibFreshness fresh,
            std::string* note, std::string* error,
            const std::function<void(const std::string&)>& progress) {
  lib.store.reset();
  lib.lastRead = 0;
  lib.path = storePath;
  lib.paths = paths;
  const std::size_t slash = storePath.rfind('/');
  if (slash != std::string::npos) {
    std::string why;
    const std::string dir = storePath.substr(0, slash + 1);
    if (dosCheckOwnDir(dir.c_str(), &why) != 0) {
      *error = "the cache directory '" + dir + "' " + why;
      return -1;
    }
  }
  std::string damage;
  if (timeOf(storePath) >= 0) {
    std::string why;
    lib.store = dosStoreOpen(storePath.c_str(), false, &why);
    if (!lib.store)
      damage = why;
    else if (schemaOf(*lib.store) != kSchemaVersion)
      damage = "not an index of this version";
    else if (fresh == LibFreshness::files && dosStoreCheck(*lib.store, &why) != 0)
      damage = why;
    if (!damage.empty()) {
      lib.store.reset();
      if (note) *note = "the library index '" + storePath + "' is damaged (" + damage + "); building it again";
      dosDelete(storePath.c_str());
    }
  }
  if (!lib.store) return buildNew(lib, storePath, paths, error, progress);
  bool damaged = false;
  if (fresh == LibFreshness::folders && !foldersChanged(*lib.store, paths, &damaged)) return 0;
  int read = 0;
  std::string why;
  if (!damaged && update(*lib.store, paths, &read, &why, progress) == 0) {
    lib.lastRead = read;
    return 0;
  }
  // The update failed on the store itself: built again.
  lib.store.reset();
  if (note) *note = "the library index '" + storePath + "' is damaged (" + (damaged ? "unreadable" : why) +
                    "); building it again";
  dosDelete(storePath.c_str());
  return buildNew(lib, storePath, paths, error, progress);
}

int libOpenUser(LibIndex& lib, LibFreshness fresh, std::string* note, std::string* error,
                const std::function<void(const std::string&)>& progress) {
  std::string xdg, home;
  envGet("XDG_CACHE_HOME", xdg);
  envGet("HOME", home);
  const std::string cache = libCacheDir(xdg, home);
  if (cache.empty()) {
    *error = "no cache directory for the library index (HOME is not set)";
    return -1;
  }
  return libOpen(lib, libStorePath(cache), libPathsFromEnv(), fresh, note, error, progress);
}

int libRebuild(LibIndex& lib, const std::string& why, std::string* note, std::string* error) {
  lib.store.reset();
  if (note) *note = "the library index '" + lib.path + "' is damaged (" + why + "); building it again";
  dosDelete(lib.path.c_str());
  return buildNew(lib, lib.path, lib.paths, error, nullptr);
}

std::optional<std::vector<LibHit>> libSearch(LibIndex& lib, const std::string& word, int max) {
  std::vector<LibHit> hits;
  if (!lib.store) return std::nullopt;
  if (word.empty() || max <= 0) return hits;
  const std::string want = lower(word);
  static constexpr const char* kColumns =
      "SELECT i.term, i.node, i.line, i.text, m.kind, m.name, m.section, m.path FROM ";
  // The trigram table finds words of three characters and more; shorter
  // ones are looked for in every entry.
  const std::string sql =
      word.size() >= 3
          ? std::string(kColumns) +
                "item_fts f JOIN item i ON i.id = f.rowid JOIN manual m ON m.id = i.manual WHERE item_fts MATCH ?"
          : std::string(kColumns) +
                "item i JOIN manual m ON m.id = i.manual WHERE i.term LIKE ? ESCAPE '\\' OR i.text LIKE ? ESCAPE '\\'";
  DosStoreQuery q(*lib.store, sql.c_str());
  if (word.size() >= 3)
    q.bind(1, phrase(word));
  else
    q.bind(1, likePattern(word)).bind(2, likePattern(word));
  int rc = 0;
  while ((rc = q.step()) == 1) {
    LibHit h;
    h.term = q.text(0);
    h.text = q.text(3);
    h.tier = tierOf(h.term, h.text, want);
    if (h.tier < 0) continue;
    h.node = q.text(1);
    h.line = static_cast<int>(q.integer(2));
    h.kind = q.integer(4) == 1 ? LibKind::man : LibKind::info;
    h.manual = q.text(5);
    h.section = q.text(6);
    h.path = q.text(7);
    hits.push_back(std::move(h));
  }
  if (rc != 0) return std::nullopt;
  std::stable_sort(hits.begin(), hits.end(), [](const LibHit& a, const LibHit& b) {
    if (a.tier != b.tier) return a.tier < b.tier;
    if (a.term.size() != b.term.size()) return a.term.size() < b.term.size();
    if (a.term != b.term) return a.term < b.term;
    if (a.kind != b.kind) return a.kind < b.kind;
    if (a.manual != b.manual) return a.manual < b.manual;
    return a.section < b.section;
  });
  if (hits.size() > static_cast<std::size_t>(max)) hits.resize(static_cast<std::size_t>(max));
  return hits;
}

std::optional<LibManual> libFindManual(LibIndex& lib, const std::string& name) {
  if (!lib.store || name.empty()) return std::nullopt;
  std::string page;
  const std::string section = libManSectionOf(name, &page);
  DosStoreQuery q(*lib.store,
                  "SELECT kind, name, section, path, description FROM manual WHERE name = ?"
                  " AND (? = '' OR (kind = 1 AND section = ?)) ORDER BY kind, id LIMIT 1");
  q.bind(1, page).bind(2, section).bind(3, section);
  if (q.step() != 1) return std::nullopt;
  LibManual m;
  m.kind = q.integer(0) == 1 ? LibKind::man : LibKind::info;
  m.name = q.text(1);
  m.section = q.text(2);
  m.path = q.text(3);
  m.description = q.text(4);
  return m;
}

std::vector<LibManual> libListManuals(LibIndex& lib, LibKind kind) {
  std::vector<LibManual> out;
  if (!lib.store) return out;
  DosStoreQuery q(*lib.store,
                  "SELECT name, section, path, description FROM manual WHERE kind = ?"
                  " ORDER BY CASE WHEN kind = 1 THEN section ELSE '' END, name, id");
  q.bind(1, static_cast<std::int64_t>(kind));
  while (q.step() == 1) {
    LibManual m;
    m.kind = kind;
    m.name = q.text(0);
    m.section = q.text(1);
    m.path = q.text(2);
    m.description = q.text(3);
    out.push_back(std::move(m));
  }
  return out;
}

LibCounts libCount(LibIndex& lib) {
  LibCounts c;
  if (!lib.store) return c;
  DosStoreQuery m(*lib.store, "SELECT kind, count(*) FROM manual GROUP BY kind");
  while (m.step() == 1) (m.integer(0) == 1 ? c.manPages : c.infoManuals) = static_cast<int>(m.integer(1));
  DosStoreQuery e(*lib.store,
                  "SELECT count(*) FROM item JOIN manual ON manual.id = item.manual WHERE manual.kind = 0");
  if (e.step() == 1) c.indexEntries = static_cast<int>(e.integer(0));
  return c;
}

std::string libHitLine(const LibHit& hit) {
  if (hit.kind == LibKind::info)
    return "\"(" + strShowable(hit.manual) + ")" + strShowable(hit.node) + "\" -- " + strShowable(hit.term);
  std::string head = strShowable(hit.term) + " (" + strShowable(hit.section) + ")";
  if (head.size() < 20) head.resize(20, ' ');
  return head + " - " + strShowable(hit.text);
}
