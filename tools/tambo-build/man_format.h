// Finding manual pages and formatting them with the system's own formatter:
// `man` when it is installed, else `groff -man -Tutf8`. Programs run with an
// argument vector, never through a shell.
#pragma once

#include <string>
#include <vector>

namespace tb {

// What a program run gave back.
struct ManRun {
  bool started = false;  // false when the program could not be run at all
  int status = -1;       // exit status, -1 when killed by a signal
  std::string out, err;
};

// Runs argv[0] (looked up in PATH) with argv, the environment with `env`
// ("NAME=value" strings) put over it, and no standard input.
ManRun manRun(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});

// Whether a program of that name is in PATH.
bool manHasProgram(const std::string& name);

// The page's name and section from its file name: "grep.1.gz" gives "grep"
// and "1", "CA.pl.1ssl" gives "CA.pl" and "1ssl". false when the name has no
// section.
bool manNameOfFile(const std::string& path, std::string& name, std::string& section);

// The file of a page named NAME, NAME.SECTION or NAME(SECTION), as `man -w`
// finds it. false with a reason.
bool manLocate(const std::string& page, std::string& path, std::string& error);

// The page of `path` formatted `width` columns wide: the formatter's output
// as it is (UTF-8 with overstrikes or SGR escapes). false with a reason.
bool manFormat(const std::string& path, int width, std::string& out, std::string& error);

}  // namespace tb
