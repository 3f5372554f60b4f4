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

#include "features/manimport.h"
#include "startup/cmdline.h"

struct Session;

// The man page file that name stands for, for its time and identity: the
// first NAME.<section>[.gz] under the man<section> folders of manPath
// (entries separated by ':'), then of /usr/share/man. "" when none is found
// (the compiler still looks the name up itself).
std::string startFindManFile(const std::string& name, const std::string& manPath,
                             const StartFileTest& isFile);

// The start-up step: turns every Info manual word and every "--man NAME"
// (or "--man=NAME") of words into the name of its database in the cache,
// importing where needed; man pages are formatted manWidth columns wide,
// Info manuals fitted to infoWidth columns, each width a database of its
// own. An exit code (after a message on standard error) when something
// failed; no change is made to other words.
std::optional<int> startImportWords(Session& s, std::vector<std::string>& words,
                                    int manWidth = startManWidth(80),
                                    int infoWidth = startInfoWidth(80));
