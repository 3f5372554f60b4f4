// Finding manual pages and formatting them with the system's own formatter:
// `man` when it is installed, else `groff -man -Tutf8`. Programs run with an
// argument vector, never through a shell.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tb {

// What a formatter may take. A page that loops for ever (a `.while` that
// never ends) is stopped by one of these rather than left to run.
struct ManLimits {
  int seconds = 30;                                 // its time, its helpers' with it
  std::size_t outputMax = std::size_t{8} << 20;     // the bytes of its output
  std::size_t memoryMax = std::size_t{192} << 20;   // the data of each of its processes
};

// What a program run gave back.
struct ManRun {
  bool started = false;   // false when the program could not be run at all
  int status = -1;        // exit status, -1 when killed by a signal
  bool timedOut = false;  // stopped when its time ran out ...
  bool tooMuch = false;   // ... or when its output passed the limit
  std::string out, err;   // err: its first 64 KiB
};

// Runs argv[0] (looked up in PATH) with argv, the environment with `env`
// ("NAME=value" strings) put over it, and no standard input, in a process
// group of its own that is killed whole when a limit is reached.
ManRun manRun(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
              const ManLimits& limits = {});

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
// as it is (UTF-8 with overstrikes or SGR escapes). false with a reason,
// also when the formatter reached a limit.
bool manFormat(const std::string& path, int width, std::string& out, std::string& error,
               const ManLimits& limits = {});

}  // namespace tb
