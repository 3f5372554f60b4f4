// The directory of the machine's Info manuals: the "dir" file of each Info
// directory (INFOPATH, then /usr/share/info) read into sections of entries,
// each entry a manual (and node) with its description, as the Info reader's
// own directory node shows them. Sections of the same name in several dir
// files become one; an entry met twice is listed once.
//
// A dir file is outside input: a line that holds control characters (an
// escape sequence meant for the terminal), a line longer than
// kInfoDirLineMax bytes or a file larger than kInfoDirFileMax bytes is not
// taken; what was skipped is named in the directory's problems, in plain
// characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t kInfoDirLineMax = 400;
inline constexpr std::size_t kInfoDirFileMax = 1024 * 1024;

struct InfoDirEntry {
  std::string title;        // "Grep"
  std::string manual;       // "grep"
  std::string node;         // "Top" unless the entry names another
  std::string description;  // its lines joined by spaces
};

struct InfoDirSection {
  std::string name;  // "" for entries before any section line
  std::vector<InfoDirEntry> entries;
};

// What was left out of a dir file.
struct InfoDirProblem {
  std::string where;  // the dir file
  std::string what;   // "line 12 holds control characters, skipped"
};

struct InfoDirectory {
  std::vector<InfoDirSection> sections;
  std::vector<InfoDirProblem> problems;
};

// Adds the menu of one dir file's text to dir; where names the file in the
// problems.
void infoDirParse(std::string_view text, const std::string& where, InfoDirectory& dir);

// Reads the dir file of every Info directory of dirs into a directory.
InfoDirectory infoDirRead(const std::vector<std::string>& dirs);

// The number of entries of all sections.
std::size_t infoDirCount(const InfoDirectory& dir);
