// Importing Info manuals and man pages into databases of the cache
// directory: where the manuals are found (the Info directories, the man
// folders), the database each one is kept as, and running the database
// compiler (tambo-build, a program of its own) to make it. The start-up
// imports what the command line names; the viewer imports a manual that a
// reference of another manual leads into. A database is built again when
// its source changed after it was made.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Says whether a word names an existing file (not a directory).
using StartFileTest = std::function<bool(const std::string& word)>;

// What one import reads and writes.
struct StartImportJob {
  bool man = false;           // a man page (else an Info manual)
  std::string source;         // the Info file, or the man page's name
  std::string sourceFile;     // the file whose time decides a rebuild ("" none known)
  std::string database;       // the database in the cache directory
  int width = 0;              // the text width the lines are fitted to (0: the
                              // compiler's own for a man page, none for Info)
  bool quiet = false;         // the compiler's output is kept off the terminal
};

// The text width a man page is formatted for on a screen of cols columns:
// the page window's width inside its frame, 20 to 132 (78 on 80 columns).
int startManWidth(int cols);

// The width an Info manual's lines are fitted to on a screen of cols
// columns: the page window's text width beside a scroll bar, 20 to 132 (76
// on 80 columns).
int startInfoWidth(int cols);

// The Info directories in search order: the entries of infoPath (the value
// of INFOPATH, entries separated by ':'), then /usr/share/info. Each ends
// in '/'; none is listed twice.
std::vector<std::string> startInfoDirs(const std::string& infoPath);

// Whether a word is written as the name of an Info manual: it ends in
// ".info" or ".info.gz" (a part of a split manual, ".info-2", does not
// count).
bool startLooksLikeInfo(const std::string& word);

// The Info manual a word names: the word itself when it names an existing
// file, else (for a word without '/') the first of the word, its stem (the word
// without ".gz" and ".info") with ".info", and the bare stem, each also with
// ".gz", found along dirs: folder by folder, names in that order. "" when none.
std::string startFindInfo(const std::string& word, const std::vector<std::string>& dirs,
                          const StartFileTest& isFile);

// The cache directory with a final '/': $XDG_CACHE_HOME/tambo/ when the
// variable holds an absolute path, else $HOME/.cache/tambo/; "" when
// neither is set.
std::string startCacheDir(const std::string& xdgCacheHome, const std::string& home);

// The database name of a source in the cache directory: the source's base
// name (".gz" and ".info" taken off; "man-" before a man page's name) and a
// short hash of its full path, so two manuals of the same name in different
// folders get different databases.
std::string startCacheName(const std::string& cacheDir, const std::string& base,
                           const std::string& fullSource, bool man);

// The compiler beside the program file progFile: in the same folder (an
// installed tree), else where the build tree puts it
// (<build>/tools/tambo-build/tambo-build beside <build>/src/startup/tambo or
// <build>/tests/startup/...). "" when neither exists.
std::string startFindImporter(const std::string& progFile, const StartFileTest& isFile);

// Whether the job's database exists and is not older than its source.
bool startCacheFresh(const StartImportJob& job);

// Brings the job's database up to date: when it is not fresh, runs the
// compiler into a temporary name in the cache directory and renames the
// result into place, so that a failed or interrupted run leaves no partial
// database. On failure, *error says what failed (the compiler writes its own
// message on standard error first) and false is returned.
bool startImport(const std::string& importer, const StartImportJob& job, std::string* error);


// Names the job's database in the cache directory cacheDir (job.source,
// job.sourceFile, job.man and job.width set): the source's full path (the
// page's name for a man page whose file is not known) and the width make
// its identity, so that a manual fitted to another width is another
// database; so does the make-up of the databases the viewer relies on, so
// that one made by an earlier importer is not reused but made again.
void startNameDatabase(StartImportJob& job, const std::string& cacheDir);

// ---- a manual that a reference leads into ---------------------------------

// How bringing up the Info manual a reference names ended.
enum ManualResult : int {
  manualOk = 0,
  manualNotInstalled = 1,  // no Info directory holds it
  manualBadName = 2,       // not a manual's name: a path ("../../x"), control characters, too long
  manualFailed = 3,        // found, but it could not be imported (*error says why)
};

// Whether name can be the name of an Info manual a reference names: 1 to 100
// characters, no '/', no control characters, not "." or "..". Anything else
// could make the search leave the Info directories.
bool manualNameUsable(const std::string& name);

// The import job of the Info manual name: found along the Info directories
// (INFOPATH, then /usr/share/info) as a plain name is, its database named in
// the cache directory ($XDG_CACHE_HOME or $HOME), fitted to width columns.
// The result says whether it could be found; *job is filled on manualOk.
ManualResult manualInfoJob(const std::string& name, int width, StartImportJob* job,
                           std::string* error);

// Brings the job's database up to date, quietly: the cache directory must be
// this user's alone, the compiler must lie beside this program, and its
// output is kept off the terminal (the viewer's screen is there). True when
// the database is ready; else *error says why.
bool manualImport(StartImportJob job, std::string* error);

// The package a Debian user installs to get the Info manual name, when the
// manual's name does not say it (bash -> bash-doc); "" when the package is
// not known to be named otherwise than the manual.
const char* manualDebianPackage(const std::string& name);
