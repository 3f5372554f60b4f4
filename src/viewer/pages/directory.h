// The directory of every manual (command -30): the Info manuals of the
// machine as the dir files of the Info directories list them, by section,
// each with its description. It is reached from the file list, from the
// (dir) references of imported manuals (the Up of every Top node) and by its
// command code viewCmdDirectory. Choosing an entry opens that manual at its
// node, importing it on first use; going back returns to the directory.
#pragma once

#include <optional>

struct Session;

std::optional<int> cmdDirectory(Session& s);
