// The mouse calls (mou*): the mouse driver with the pointer in text cells.
#pragma once

struct Ui;
struct PcMouState;

// The mouse module's state (Ui::mou).
struct MouModule {
  int present = 0;
  int col = 0;
  int row = 0;
  int buttons = 0;
  int ptrChr = 0;
  int limLeft = -1, limRight = -1, limTop = -1, limBottom = -1;
};

// Every call except mouDetect and mouInit does nothing while the present
// flag is 0.
int mouDetect(Ui& ui);
void mouInit(Ui& ui);
// Reads position (cells) and buttons (bits 0-2) into the module state.
void mouPoll(Ui& ui);
// Puts a state the driver gave (pcMouGetState, pcCheckInput) into the
// module state, as mouPoll does.
void mouTake(Ui& ui, const PcMouState& s);
void mouHide(Ui& ui);
void mouShow(Ui& ui);
void mouReset(Ui& ui);
void mouSetPtrChr(Ui& ui, int ch);  // 0: the normal (inverting) pointer
void mouSetLimits(Ui& ui, int left, int right, int top, int bottom);
void mouSetPos(Ui& ui, int col, int row);
void mouWaitRelease(Ui& ui);  // until the buttons are up, or a key waits

// Module state.
int mouPresent(Ui& ui);
void mouSetPresent(Ui& ui, int present);  // from the mouIgnore setting
int mouCol(Ui& ui);
int mouRow(Ui& ui);
int mouButtons(Ui& ui);
int mouPtrChr(Ui& ui);
// Forgets all module state (present 0, pointer character 0, limits -1), as
// at program start. For tests that start a fresh machine.
void mouResetModule(Ui& ui);
