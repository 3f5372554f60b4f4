// The mouse calls (mou*): the mouse driver with the pointer in text cells.
#pragma once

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
