// Keyboard, mouse and timed waits: the keyboard and the mouse as one stream
// of integer key codes, the mouse pointer in text cells, and short delays
// that end early when a key is pressed.
//
// Key codes (16-bit signed): 1..255 the code page 437 character of the key
// (8 Backspace, 13 Enter, 27 Esc), negative the negated PC scan code of an
// extended key (F1 -59, Up -72; constants in ui/kbdkeys.h), 0 no key (peek)
// or a mouse click (kbdWaitKeyOrClick).
#pragma once

#include <cstdint>

// ---- Keyboard -------------------------------------------------------------
// Waits for a key: the character, or the negated scan code when the
// character byte is 00h or E0h.
int kbdRead();
// Non-zero while a key waits (it stays in the buffer): the negated scan code
// of an extended key, 3 for Ctrl+Break, else the BIOS key word; 0 no key.
int kbdPeek();
// 1 when the keyboard buffer's head and tail differ.
int kbdWaiting();
// Waits for a key (returns kbdRead) or a mouse press (waits until all
// buttons are up and returns 0).
int kbdWaitKeyOrClick();
// Screen resize (a terminal window changed size): vidTakeResize (ui/vid.h)
// says so once; the rows and columns that vidQueryState reports follow at
// once, the module's own state after vidInit. With kbdSetResizeKey (1) a
// resize also arrives as the key code keyResize (-255, ui/kbdkeys.h), so
// that a loop waiting in kbdRead can redraw at once. Off at start.
void kbdSetResizeKey(int on);

// ---- Mouse ----------------------------------------------------------------
// Every call except mouDetect and mouInit does nothing while the present
// flag is 0.
int mouDetect();
void mouInit();
// Reads position (cells) and buttons (bits 0-2) into the module state.
void mouPoll();
void mouHide();
void mouShow();
void mouReset();
void mouSetPtrChr(int ch);  // 0: the normal (inverting) pointer
void mouSetLimits(int left, int right, int top, int bottom);
void mouSetPos(int col, int row);
void mouWaitRelease();  // until the buttons are up, or a key waits

// Module state.
int mouPresent();
void mouSetPresent(int present);  // from the mouIgnore setting
int mouCol();
int mouRow();
int mouButtons();
int mouPtrChr();
// Forgets all module state (present 0, pointer character 0, limits -1), as
// at program start. For tests that start a fresh machine.
void mouResetModule();

// ---- Timed waits ----------------------------------------------------------
uint32_t tmrTicks();
int tmrMeasure();
void tmrCalibrate();
// Waits about ms milliseconds; ends at once when a key is waiting (the key
// stays in the buffer).
void tmrDelay(int ms);
int tmrPollsPerMs();
// Forgets the calibration. For tests that start a fresh machine.
void tmrResetModule();
