// Error boxes and the disk-error question: the visible half of the
// critical-error and internal-error reports.
#pragma once

#include <cstdint>

// The internal-error box: the text centred, a rule, "Press any key...";
// black on light grey; waits for a key or a click (dlgWaitKeyOrClick: a
// screen resize does not close it).
void errorBox(const char* text);

// The box for a command without an implementation. Opens once the mouse
// buttons are up (a command given by a press arrives while it is held), then
// waits for a key or click (dlgWaitKeyOrClick).
void unimplementedBox();

// The same boxes drawn and left open, without the wait, for callers that wait
// (and close with dlgClose) themselves. Return what dlgStandard returns; the
// dialog colour is back to its own value when errorBoxOpen returns.
int errorBoxOpen(const char* text);
int unimplementedBoxOpen();
int dlgDiskErrorOpen();

// The disk-error question ("Retry or Cancel?  (press R or C)"): asked when a
// device fails during a file or printer operation. `ax` and `di` are the
// failing call's error word and code as the critical-error core passes them.
// Returns 1 for retry, 0 for cancel. Keys other than R and C (either case)
// beep and are ignored.
int dlgDiskError(uint16_t ax, uint16_t di);

// Installs the reports of the lower layers into these boxes: the disk-error
// question as the critical-error callback, the working heap's internal-error
// report and the configuration's save messages.
void dlgInstallReports();

// Takes the hooks out again (the critical-error callback back to none).
void dlgRemoveReports();
