// Copy text (-29): marking a block of whole lines of the current page with
// the keyboard or the mouse and appending their text to the paste file
// (manPasteFile); View paste file (-28): the paste file shown as a text file
// page.
//
// The paste file is the host's text: one line per LF, code page 437 turned
// into UTF-8, so that it pastes into any program; the byte 26 (shown as a
// right arrow) is written as '>'. The same lines go to the terminal's
// clipboard unless manPasteClipboard is off.
#pragma once

#include <optional>
#include <string>

struct Session;

// The whole command; -4 (the page is shown again). With copying disabled by
// the database (option bit 12) only a beep.
std::optional<int> copyTextCommand(Session& s);

// The first line of the block: 1 with it in first, 0 when cancelled
// (Backspace, Esc, -3). The cursor line starts at the first line shown.
int copyPickFirst(Session& s, int& first);
// The last line: 1 with it in last, 0 when cancelled. The block from first
// to the cursor stays marked; by the mouse (copyDragLast) when a button was
// held as the pointer was last seen.
int copyPickLast(Session& s, int first, int& last);
// While the button last seen stays down: the pointer, confined to the text
// area, moves the cursor line a line for each row; its release gives the
// line.
int copyDragLast(Session& s, int first, int& last);
// Applies a movement key (keypad 1, 2, 7, 8, Ctrl+End, Down, Ctrl+Home, Up)
// to line, scrolling the window where the table of the command says; 0 when
// key is not one.
int copyMoveKey(Session& s, int key, int& line);
// Draws page line `line` when it is visible: marked across the whole text
// width in the selection colour between the two triangles, or plain (the
// page renderer's cells in the line colours in use).
void copyPaintLine(Session& s, int line, bool marked);
// Appends lines a..b (either order) to the paste file; 1 when every line was
// written, 0 otherwise (what was written stays).
int copyWriteLines(Session& s, int a, int b);

// The paste file as one line of the host's text: the plain text of page
// line text (at most 130 characters), byte 26 as '>', code page 437 as
// UTF-8, then LF.
std::string copyHostLine(const char* text);

// -24 with the paste file opened as the current text file; -13 when it does
// not exist, is not a text file or cannot be listed; -4 when it cannot be
// opened.
std::optional<int> viewPasteCommand(Session& s);
