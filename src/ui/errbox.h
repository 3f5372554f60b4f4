// Error boxes and the disk-error question: the visible half of the
// critical-error and internal-error reports.
#pragma once

#include <cstdint>

#include "dos/crit.h"

struct Config;
struct Ui;

// The error boxes' state (Ui::errbox).
struct ErrBoxModule {
  // Set while an error box is up: a report raised while it opens (the heap
  // cannot give the box its save block) must not open another box.
  bool showing = false;
  // Set while the screen is the viewer's (dlgHoldScreenReports): internal
  // errors go to the box then even outside a run of the viewer, never raw
  // to standard error over the screen.
  bool screenHeld = false;
  // The critical-error handler of this toolkit's session: while the reports
  // are installed (dlgInstallReports) it asks the disk-error question on
  // this screen for the device failures met on the installing thread.
  CritHandler crit;
};

// The internal-error box: the text centred, a rule, "Press any key...";
// black on light grey; waits for a key or a click (dlgWaitKeyOrClick: a
// screen resize does not close it).
void errorBox(Ui& ui, const char* text);
// A box that says something that is no internal error (a pane too small
// for the viewer), as wide as its text allows, until a key or a click.
void messageBox(Ui& ui, const char* text);

// The box for a command without an implementation. Opens once the mouse
// buttons are up (a command given by a press arrives while it is held), then
// waits for a key or click (dlgWaitKeyOrClick).
void unimplementedBox(Ui& ui);

// The same boxes drawn and left open, without the wait, for callers that wait
// (and close with dlgClose) themselves. Return what dlgStandard returns; the
// dialog colour is back to its own value when errorBoxOpen returns.
int errorBoxOpen(Ui& ui, const char* text);
int unimplementedBoxOpen(Ui& ui);
int dlgDiskErrorOpen(Ui& ui);

// The disk-error question ("Retry or Cancel?  (press R or C)"): asked when a
// device fails during a file or printer operation. `ax` and `di` are the
// failing call's error word and code as the critical-error core passes them.
// Returns 1 for retry, 0 for cancel. Keys other than R and C (either case)
// beep and are ignored.
int dlgDiskError(Ui& ui, uint16_t ax, uint16_t di);

// Installs the reports of the lower layers into the boxes of ui: the
// disk-error question as ui's critical-error handler (ui.errbox.crit, for
// the calling thread's file and printer operations), the working heap's
// internal-error report (ui.heap's) and config's save messages. Each of the
// three is held by its session: another session's installation does not
// touch them.
void dlgInstallReports(Ui& ui, Config& config);

// Takes the hooks out again (the thread's critical-error handler back to the
// one from before). While the screen is held the internal-error report stays
// with the box.
void dlgRemoveReports(Ui& ui, Config& config);

// From the moment the terminal is taken until it is given back, the working
// heap's internal-error report goes to the box of ui (nothing else is
// installed: the disk-error question and the save messages belong to a run
// of the viewer).
void dlgHoldScreenReports(Ui& ui);
// The screen goes back: the report goes to standard error again.
void dlgReleaseScreenReports(Ui& ui);
