// Opening Info manuals and man pages directly: a word that names an Info
// manual ("grep.info", "/usr/share/info/grep.info.gz") and the option
// "--man NAME" are imported once by the database compiler (tambo-build, run
// as a program of its own) into a database in the cache directory, which is
// then opened like any database named on the command line. The database is
// built again when its source changed after it was made.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "startup/cmdline.h"

struct Session;

// What one import reads and writes.
struct StartImportJob {
  bool man = false;           // a man page (else an Info manual)
  std::string source;         // the Info file, or the man page's name
  std::string sourceFile;     // the file whose time decides a rebuild ("" none known)
  std::string database;       // the database in the cache directory
  int width = 0;              // the text width the lines are fitted to (0: the
                              // compiler's own for a man page, none for Info)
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

// The man page file that name stands for, for its time and identity: the
// first NAME.<section>[.gz] under the man<section> folders of manPath
// (entries separated by ':'), then of /usr/share/man. "" when none is found
// (the compiler still looks the name up itself).
std::string startFindManFile(const std::string& name, const std::string& manPath,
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

// The start-up step: turns every Info manual word and every "--man NAME"
// (or "--man=NAME") of words into the name of its database in the cache,
// importing where needed; man pages are formatted manWidth columns wide,
// Info manuals fitted to infoWidth columns, each width a database of its
// own. An exit code (after a message on standard error) when something
// failed; no change is made to other words.
std::optional<int> startImportWords(Session& s, std::vector<std::string>& words,
                                    int manWidth = startManWidth(80),
                                    int infoWidth = startInfoWidth(80));
