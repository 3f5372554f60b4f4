// Inside the window module: the pieces of its state that its drawing files
// share.
#pragma once

const char* winShortNameText();
bool winShortNameIsFile();
