// The input dialog of Find Text and Topic Search.
#pragma once

struct Session;

// Asks for a text in a 37 x 5 box titled title, with prompt before a field of
// searchFieldWidth cells that proposes text. True when a text was entered
// (it is in text then, which has room for searchTextRoom + 1 bytes); false
// when the dialog was cancelled or left empty (text unchanged).
bool searchDialog(Session& s, const char* title, const char* prompt, char* text);
