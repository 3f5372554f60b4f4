// The keyboard: the keyboard and the mouse as one stream of integer key
// codes. The mouse calls are in ui/mou.h, the timer and delays in ui/tmr.h.
//
// Key codes (16-bit signed): 1..255 the code page 437 character of the key
// (8 Backspace, 13 Enter, 27 Esc), negative the negated PC scan code of an
// extended key (F1 -59, Up -72; constants in ui/kbdkeys.h), 0 no key (peek)
// or a mouse click (kbdWaitKeyOrClick).
#pragma once

#include <cstdint>

struct Ui;

// ---- Keyboard -------------------------------------------------------------
// Waits for a key: the character, or the negated scan code when the
// character byte is 00h or E0h.
int kbdRead(Ui& ui);
// Non-zero while a key waits (it stays in the buffer): the negated scan code
// of an extended key, 3 for Ctrl+Break, else the BIOS key word; 0 no key.
int kbdPeek(Ui& ui);
// 1 when the keyboard buffer's head and tail differ.
int kbdWaiting(Ui& ui);
// Between two units of work (a search between its pages): 1 when a key
// waits or, with the mouse present, a button is down (the mouse state read
// into the module as mouPoll reads it), else 0. A check, never a wait: it
// does not sleep, and it shows the screen at most every few tens of
// milliseconds, so that the work runs at full speed.
int kbdCheckInput(Ui& ui);
// Waits for a key (returns kbdRead) or a mouse press (waits until all
// buttons are up and returns 0).
int kbdWaitKeyOrClick(Ui& ui);
// Screen resize (a terminal window changed size): vidTakeResize (ui/vid.h)
// says so once; the rows and columns that vidQueryState reports follow at
// once, the module's own state after vidInit. With kbdSetResizeKey (1) a
// resize also arrives as the key code keyResize (-255, ui/kbdkeys.h), so
// that a loop waiting in kbdRead can redraw at once. Off at start.
void kbdSetResizeKey(Ui& ui, int on);
