// The library: every Info manual and man page of the machine, found along
// the Info and man search paths, and an index of them kept in the cache
// folder (the manuals' names, files, times and descriptions, every Info
// index entry, every man page's names and one-line description), so that a
// look-up over all of them reads no manual. The start-up, the viewer and
// the resident copy all ask this module.
//
// The index is an SQLite store with a full-text (trigram) table for the
// substring search. It is brought up to date for a manual whose file
// changed, written atomically (a new store is built beside and renamed into
// place; a change is one transaction), and a damaged store is built again
// with a one-line note.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dos/dos_store.h"

// ---- finding manuals: the search path rules ----

using LibFileTest = std::function<bool(const std::string& name)>;

// The Info directories in search order: the entries of infoPath (the value
// of INFOPATH, entries separated by ':'), then /usr/share/info. Each ends
// in '/'; none is listed twice.
std::vector<std::string> libInfoDirs(const std::string& infoPath);

// The Info manual a word names: the word itself when it names an existing
// file, else (for a word without '/') the first of the word, its stem (the
// word without ".gz" and ".info") with ".info", and the bare stem, each also
// with ".gz", found along dirs: folder by folder, names in that order. For
// a path, the compressed file beside it when the path itself is missing.
// "" when none.
std::string libFindInfo(const std::string& word, const std::vector<std::string>& dirs,
                        const LibFileTest& isFile);

// The man page roots in search order: the entries of manPath (MANPATH),
// then /usr/share/man; each ends in '/', none twice.
std::vector<std::string> libManRoots(const std::string& manPath);

// The man sections in the order a name without one is looked for.
const std::vector<std::string>& libManSections();

// The man page file that name ("passwd", "passwd(5)") stands for: the first
// NAME.<section>[.gz] under the man<section> folders of the roots of
// manPath. "" when none is found.
std::string libFindManFile(const std::string& name, const std::string& manPath,
                           const LibFileTest& isFile);

// The cache folder with a final '/': $XDG_CACHE_HOME/tambo/ when the
// variable holds an absolute path, else $HOME/.cache/tambo/; "" when
// neither is set.
std::string libCacheDir(const std::string& xdgCacheHome, const std::string& home);

// Where the library looks: Info folders and man roots.
struct LibPaths {
  std::vector<std::string> infoDirs;
  std::vector<std::string> manRoots;
};
// From INFOPATH and MANPATH of this process.
LibPaths libPathsFromEnv();

// ---- the index ----

enum class LibKind { info = 0, man = 1 };

// One match of a look-up, best first. For an Info index entry: the manual,
// the node and the line in it the entry points at (0 when the index gives
// none) and the entry's text; for a man page: its name, section and
// one-line description.
struct LibHit {
  LibKind kind = LibKind::info;
  std::string manual;    // Info manual name, or the man page's name
  std::string section;   // man section ("1", "3p"); "" for Info
  std::string node;      // Info node ("" for a man page)
  int line = 0;          // the "(line N)" the Info index gives for the entry
                         // (counted in the node as texinfo counts); 0 when none
  std::string term;      // the index entry, or the page name
  std::string text;      // the man page's description ("" for Info)
  std::string path;      // the manual's file
  int tier = 0;          // 0 exact entry/name, 1 prefix, 2 substring, 3 description only
};

// One manual the index holds.
struct LibManual {
  LibKind kind = LibKind::info;
  std::string name;
  std::string section;      // man section, or the Info directory's heading
  std::string path;
  std::string description;  // from the Info directory, or the man page's NAME
};

struct LibCounts {
  int infoManuals = 0;
  int indexEntries = 0;
  int manPages = 0;
};

// An open index.
struct LibIndex {
  DosStorePtr store;
  std::string path;  // the store file
  LibPaths paths;
  int lastRead = 0;  // manuals (re)read when it was opened
};

// The store file in a cache folder.
std::string libStorePath(const std::string& cacheDir);

// What to do on open.
enum class LibFreshness {
  folders,  // bring up to date when a manual folder changed (a look-up)
  files,    // look at every manual's file time (--index)
};

// Opens the index at storePath for paths, building it when it is missing
// or damaged (a one-line note in *note then) and bringing it up to date as
// fresh says. 0, or -1 with *error. Progress lines of a long build go to
// progress when given.
int libOpen(LibIndex& lib, const std::string& storePath, const LibPaths& paths, LibFreshness fresh,
            std::string* note, std::string* error,
            const std::function<void(const std::string&)>& progress = nullptr);

// The same for this user's index: the store in the cache folder
// ($XDG_CACHE_HOME/tambo/, else ~/.cache/tambo/) for the search paths of
// INFOPATH and MANPATH. -1 with *error also when there is no cache folder.
int libOpenUser(LibIndex& lib, LibFreshness fresh, std::string* note, std::string* error,
                const std::function<void(const std::string&)>& progress = nullptr);

// Builds the open index anew (after a look-up found its store damaged),
// with the note that says so in *note. 0, or -1 with *error.
int libRebuild(LibIndex& lib, const std::string& why, std::string* note, std::string* error);

// The matches of word (substring, letter case ignored) in the index
// entries of every Info manual and in the names and descriptions of every
// man page, best first: exact entry or name, then prefix, then substring,
// then a man page whose description only has it. At most max. An empty
// list for an empty word; nullopt when the store cannot be read.
std::optional<std::vector<LibHit>> libSearch(LibIndex& lib, const std::string& word, int max);

// The manual of that name: an Info manual first, else a man page (a
// "name(section)" picks the section).
std::optional<LibManual> libFindManual(LibIndex& lib, const std::string& name);

// Every manual of a kind the index holds: Info manuals by name, man pages
// by section, then name. Empty when the store cannot be read.
std::vector<LibManual> libListManuals(LibIndex& lib, LibKind kind);

// What the index holds.
LibCounts libCount(LibIndex& lib);

// A hit as a line of the apropos listing: "\"(grep)Node\" -- term" for an
// Info entry, "name (section)        - description" for a man page. Control
// characters shown, never sent.
std::string libHitLine(const LibHit& hit);

// ---- man page names ----

// Whether a word reads as a man section: a digit and at most three letters
// or digits after it ("5", "3p", "1ssl"), or "n" or "l" alone.
bool libIsManSection(const std::string& word);

// The section of a page written NAME(SECTION), and the name alone; the
// section is "" for a plain name.
std::string libManSectionOf(const std::string& page, std::string* name);
