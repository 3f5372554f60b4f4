// Inside the window module: the pieces of its state that its drawing files
// share.
#pragma once

struct Session;

const char* winShortNameText(Session& s);
bool winShortNameIsFile(Session& s);
