// What the command lines of tambo-build's front ends share.
#pragma once

#include <string>

namespace tb {

enum class CliOutput {
  other,    // argv[i] is no output option
  taken,    // the file name is in output, i at the option's last word
  missing,  // the option is the last word: its file name is missing
};

// Reads the output option at argv[i]: "-o FILE", "--output FILE",
// "--output=FILE" or "-oFILE" (not "-o-...").
CliOutput cliOutputOption(int argc, char** argv, int& i, std::string& output);

}  // namespace tb
