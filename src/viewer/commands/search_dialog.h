// The input dialog of Find Text and Topic Search.
#pragma once

#include "ui/edit.h"

struct Session;

// Asks for a text in a 37 x 5 box titled title, with prompt before a field of
// searchFieldWidth cells that proposes text. True when a text was entered
// (it is in text then, which has room for searchTextRoom + 1 bytes); false
// when the dialog was cancelled or left empty (text unchanged).
// The field scrolls and takes up to searchInputRoom characters; with
// complete, Tab completes the text typed (ui/edit.h).
bool searchDialog(Session& s, const char* title, const char* prompt, char* text,
                  const EditCompleter& complete = {});
