// The descriptors of a process, and those it would hand down to the
// programs it starts.
#pragma once

#include <vector>

namespace tsupport {

// The descriptors above 2 of process pid that are not closed when it starts
// another program (no close-on-exec), from /proc; empty when the process
// cannot be looked at.
std::vector<int> inheritedDescriptors(int pid);

// Every descriptor open in process pid, in order; empty when it cannot be
// looked at.
std::vector<int> openDescriptors(int pid);

// The first child of process pid (from /proc), or -1 when it has none.
int firstChild(int pid);

// Process pid and all its descendants.
std::vector<int> processTree(int pid);

}  // namespace tsupport
