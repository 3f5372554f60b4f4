// A plain name on the command line, as info and man take one: "tambo grep"
// looks the word up in the index of every database found (as a look-up word
// always is); when none has it, the Info manual of that name is opened,
// else the man page of that name, each imported into the cache on first
// use. Only when neither exists does the word stay a look-up word, which
// the viewer then answers with its Topic Not Found page.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct Session;

// The look-up word as typed: the last word that is neither an option nor a
// file; "" when there is none, or when it is a phrase (a space in it).
std::string startPlainWord(const std::vector<std::string>& words);

// Whether the index of any database of the search list (TAMBOPATH, the
// current folder, the program's folder) has an entry of that text.
bool startTopicInFound(Session& s, const std::string& text);

// The cache database of the Info manual, else of the man page, that word
// names, imported when needed (with width for a man page); nullopt when the
// machine has neither. An import that fails ends the start with its message:
// *exitCode is set then.
std::optional<std::string> startOpenPlainName(Session& s, const std::string& word, int manWidth,
                                              std::optional<int>* exitCode);
