// The page F1 shows for a database that has no help page of its own and
// reads with a reader key set (viewer/loop/keymap.h): the keys of the set,
// one a line, built in memory under the help topic's code.
#pragma once

struct Session;

// True when F1 on the open database shows the keys page: it reads with a
// reader key set and maps no page to the help topic.
bool keyHelpWanted(Session& s);

// Builds and shows the keys page; the next code (-4 when it cannot be
// built).
int keyHelpPage(Session& s);
