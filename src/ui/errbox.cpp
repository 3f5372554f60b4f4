// The error boxes and the disk-error question, and the hooks through which
// the lower layers' reports reach them.
#include "ui/errbox.h"
#include "dos/heap_default.h"

#include "config/config_default.h"
#include "config/settings.h"
#include "dos/crit.h"
#include "dos/report.h"
#include "ui/dlg.h"
#include "ui/kbd.h"
#include "ui/kbdkeys.h"
#include "ui/mou.h"
#include "ui/vid.h"
#include "ui/win.h"

namespace {

constexpr uint8_t kErrorBoxColor = 0x70;  // black on light grey

// Set while an error box is up: a report raised while it opens (the heap
// cannot give the box its save block) must not open another box.
bool errorBoxShowing = false;

void reportToBox(const char* text, void* /*context*/) { errorBox(text); }

void saveMessageToBox(CfgSaveMsg /*msg*/, const char* text, int boxWidth) {
  if (!dlgStandard("", 4, boxWidth, dlgOkButton)) return;
  dlgLine(text, 1, dlgAlignCentre);
  dlgWait();
  dlgClose();
}

}  // namespace

int errorBoxOpen(const char* text) {
  uint8_t& dialogColor = winSettings().colors[clrCursor];
  const uint8_t saved = dialogColor;
  dialogColor = kErrorBoxColor;
  const int open = dlgStandard("* Internal Error *", 6, 60, dlgNoButton);
  if (open) {
    dlgLine(text ? text : "", 2, dlgAlignCentre);
    dlgLine("-", 3, dlgAlignCentre);
    dlgLine("Press any key...", 4, dlgAlignCentre);
  }
  winSettings().colors[clrCursor] = saved;
  return open;
}

void errorBox(const char* text) {
  if (errorBoxShowing) return;
  errorBoxShowing = true;
  if (errorBoxOpen(text)) {
    dlgWaitKeyOrClick();
    dlgClose();
  }
  errorBoxShowing = false;
}

int unimplementedBoxOpen() {
  const int open = dlgStandard("", 4, 40, dlgNoButton);
  if (open) {
    dlgLine("Unimplemented Feature", 1, dlgAlignCentre);
    dlgLine("-", 2, dlgAlignCentre);
    dlgLine("Press any key...", 3, dlgAlignCentre);
  }
  return open;
}

void unimplementedBox() {
  // A command given by a mouse press (on the menu bar) arrives while the
  // button is still down: the box opens once it is up, so that the release
  // does not close it again. The buttons are as the last look saw them.
  if (mouButtons() != 0) mouWaitRelease();
  if (!unimplementedBoxOpen()) return;
  dlgWaitKeyOrClick();
  dlgClose();
}

int dlgDiskErrorOpen() {
  // Without memory for the box nothing is drawn; the keys still decide.
  const int open = dlgStandard("Error", 6, 36, dlgNoButton);
  if (open) {
    dlgLine("* Problem with disk or printer *", 2, dlgAlignCentre);
    dlgLine("Retry or Cancel?  (press R or C)", 4, dlgAlignCentre);
  }
  return open;
}

int dlgDiskError(uint16_t /*ax*/, uint16_t /*di*/) {
  sndBeep();
  mouHide();
  const int open = dlgDiskErrorOpen();
  int answer = 0;
  for (;;) {
    const int key = kbdRead();
    if (key == keyResize) continue;  // no answer; the resize stays pending
    const int lower = key > 0 && key <= 255 ? (key | 0x20) : 0;
    if (lower == 'r') {
      answer = 1;
      break;
    }
    if (lower == 'c') {
      answer = 0;
      break;
    }
    sndErrorBeep();
  }
  if (open) dlgClose();
  mouShow();
  return answer;
}

void dlgInstallReports() {
  critInstall([](uint16_t ax, uint16_t di, void*) { return dlgDiskError(ax, di); });
  reportSetHook(heapDefault().reporter, reportToBox);
  cfgSetSaveReporter(configDefault(), saveMessageToBox);
}

void dlgRemoveReports() {
  if (critInstalled()) critRestore();
  reportSetHook(heapDefault().reporter, nullptr);
  cfgSetSaveReporter(configDefault(), nullptr);
}
