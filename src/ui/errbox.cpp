// The error boxes and the disk-error question, and the hooks through which
// the lower layers' reports reach them.
#include "ui/errbox.h"

#include "text/str.h"

#include "config/settings.h"
#include "dos/crit.h"
#include "dos/report.h"
#include "ui/dlg.h"
#include "ui/kbd.h"
#include "ui/kbdkeys.h"
#include "ui/mou.h"
#include "ui/ui.h"
#include "ui/vid.h"
#include "ui/win.h"

namespace {

constexpr uint8_t kErrorBoxColor = 0x70;  // black on light grey

void reportToBox(const char* text, void* context) {
  Ui& ui = *static_cast<Ui*>(context);
  errorBox(ui, text);
}

int diskErrorToBox(uint16_t ax, uint16_t di, void* context) {
  Ui& ui = *static_cast<Ui*>(context);
  return dlgDiskError(ui, ax, di);
}

void saveMessageToBox(void* context, CfgSaveMsg /*msg*/, const char* text, int boxWidth) {
  Ui& ui = *static_cast<Ui*>(context);
  if (!dlgStandard(ui, "", 4, boxWidth, dlgOkButton)) return;
  dlgLine(ui, text, 1, dlgAlignCentre);
  dlgWait(ui);
  dlgClose(ui);
}

}  // namespace

int errorBoxOpen(Ui& ui, const char* text) {
  uint8_t& dialogColor = winSettings(ui).colors[clrCursor];
  const uint8_t saved = dialogColor;
  dialogColor = kErrorBoxColor;
  const int open = dlgStandard(ui, "* Internal Error *", 6, 60, dlgNoButton);
  if (open) {
    dlgLine(ui, text ? text : "", 2, dlgAlignCentre);
    dlgLine(ui, "-", 3, dlgAlignCentre);
    dlgLine(ui, "Press any key...", 4, dlgAlignCentre);
  }
  winSettings(ui).colors[clrCursor] = saved;
  return open;
}

void errorBox(Ui& ui, const char* text) {
  if (ui.errbox.showing) return;
  ui.errbox.showing = true;
  if (errorBoxOpen(ui, text)) {
    dlgWaitKeyOrClick(ui);
    dlgClose(ui);
  }
  ui.errbox.showing = false;
}

void messageBox(Ui& ui, const char* text) {
  const int width = static_cast<int>(strLength(text ? text : "")) + 4;
  if (!dlgStandard(ui, "", 4, width, dlgNoButton)) return;
  dlgLine(ui, text ? text : "", 1, dlgAlignCentre);
  dlgLine(ui, "Press any key...", 2, dlgAlignCentre);
  dlgWaitKeyOrClick(ui);
  dlgClose(ui);
}

int unimplementedBoxOpen(Ui& ui) {
  const int open = dlgStandard(ui, "", 4, 40, dlgNoButton);
  if (open) {
    dlgLine(ui, "Unimplemented Feature", 1, dlgAlignCentre);
    dlgLine(ui, "-", 2, dlgAlignCentre);
    dlgLine(ui, "Press any key...", 3, dlgAlignCentre);
  }
  return open;
}

void unimplementedBox(Ui& ui) {
  // A command given by a mouse press (on the menu bar) arrives while the
  // button is still down: the box opens once it is up, so that the release
  // does not close it again. The buttons are as the last look saw them.
  if (mouButtons(ui) != 0) mouWaitRelease(ui);
  if (!unimplementedBoxOpen(ui)) return;
  dlgWaitKeyOrClick(ui);
  dlgClose(ui);
}

int dlgDiskErrorOpen(Ui& ui) {
  // Without memory for the box nothing is drawn; the keys still decide.
  const int open = dlgStandard(ui, "Error", 6, 36, dlgNoButton);
  if (open) {
    dlgLine(ui, "* Problem with disk or printer *", 2, dlgAlignCentre);
    dlgLine(ui, "Retry or Cancel?  (press R or C)", 4, dlgAlignCentre);
  }
  return open;
}

int dlgDiskError(Ui& ui, uint16_t /*ax*/, uint16_t /*di*/) {
  sndBeep(ui);
  mouHide(ui);
  const int open = dlgDiskErrorOpen(ui);
  int answer = 0;
  for (;;) {
    const int key = kbdRead(ui);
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
    sndErrorBeep(ui);
  }
  if (open) dlgClose(ui);
  mouShow(ui);
  return answer;
}

void dlgInstallReports(Ui& ui, Config& config) {
  critInstall(ui.errbox.crit, diskErrorToBox, &ui);
  reportSetHook(ui.heap.reporter, reportToBox, &ui);
  cfgSetSaveReporter(config, saveMessageToBox, &ui);
}

void dlgRemoveReports(Ui& ui, Config& config) {
  critRestore(ui.errbox.crit);
  reportSetHook(ui.heap.reporter, ui.errbox.screenHeld ? reportToBox : nullptr, &ui);
  cfgSetSaveReporter(config, nullptr);
}

void dlgHoldScreenReports(Ui& ui) {
  ui.errbox.screenHeld = true;
  reportSetHook(ui.heap.reporter, reportToBox, &ui);
}

void dlgReleaseScreenReports(Ui& ui) {
  if (!ui.errbox.screenHeld) return;
  ui.errbox.screenHeld = false;
  reportSetHook(ui.heap.reporter, nullptr);
}
