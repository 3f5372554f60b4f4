// The library commands of the command line: "--apropos WORD" lists the
// matches of WORD in the index entries of every Info manual and the names
// and descriptions of every man page, as apropos and info --apropos list
// them (exit 1 when there is none); "--index" builds the library index
// ahead, or brings it up to date, and says what it holds.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct Session;

// The exit code when words start with a library command; nullopt when they
// do not.
std::optional<int> startLibraryCommand(Session& s, const std::vector<std::string>& words);
