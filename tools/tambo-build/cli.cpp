/*
 * Matches one command line word against the spellings of the output option, moving the caller's
 * index only when the file name is a separate word.
 */
#include "cli.h"

namespace tb {

CliOutput cliOutputOption(int argc, char** argv, int& i, std::string& output) {
  const std::string a = argv[i];
  if (a == "-o" || a == "--output") {
    if (i + 1 >= argc) return CliOutput::missing;
    output = argv[++i];
  } else if (a.rfind("--output=", 0) == 0) {
    output = a.substr(9);
  } else if (a.size() > 2 && a.rfind("-o", 0) == 0 && a[2] != '-') {
    output = a.substr(2);
  } else {
    return CliOutput::other;
  }
  return CliOutput::taken;
}

}  // namespace tb
