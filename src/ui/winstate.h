// Inside the window module: the pieces of its state that its drawing files
// share, and the calls that go through the installed hooks.
#pragma once

#include <cstdint>

#include "ui/vid.h"

const char* winShortNameText();
bool winShortNameIsFile();

void winRefreshLayout();  // the layout hook, when installed
void winDrawButtonBar();  // the button-bar hook, when installed
// The zoom hook; false when none is installed.
bool winZoom(int kind, VidRect from, VidRect to, uint8_t attr);
// A page line as cells with the line colours; non-zero: no such line.
int winLineCells(int n, int& width, uint16_t* cells);
// A named value of the current page; 0 when found.
int winPageValue(char* out, const char* key, int room);
