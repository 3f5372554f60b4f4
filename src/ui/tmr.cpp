// Timer ticks and short delays that end when a key is pressed.
#include <algorithm>

#include "platform/pc.h"
#include "ui/kbd.h"
#include "ui/tmr.h"
#include "ui/ui.h"

namespace {

// Units timed to measure one.
constexpr int kUnitSamples = 4;

// One unit of tmrDelay is `calibration` keyboard looks (about a
// millisecond). Their time on the clock is measured once, so that a delay
// then waits for its deadline instead of looking all the while.
uint64_t delayUnitNs(Ui& ui) {
  if (ui.tmr.unitNs == 0) {
    const uint64_t start = pcNowNs(ui.pc);
    for (int i = 0; i < ui.tmr.calibration * kUnitSamples; ++i) kbdWaiting(ui);
    ui.tmr.unitNs = std::max<uint64_t>((pcNowNs(ui.pc) - start) / kUnitSamples, 1);
  }
  return ui.tmr.unitNs;
}

}  // namespace

uint32_t tmrTicks(Ui& ui) { return pcTicks(ui.pc); }

int tmrMeasure(Ui& ui) {
  uint32_t t = tmrTicks(ui);
  while (tmrTicks(ui) == t) {
  }
  t = tmrTicks(ui);
  long count = 0;
  while (tmrTicks(ui) == t) {
    kbdWaiting(ui);
    ++count;
  }
  return static_cast<int>(count / 55);
}

void tmrCalibrate(Ui& ui) {
  if (ui.tmr.calibration != 0) return;
  int best = 1000;
  for (int i = 0; i < 5; ++i) {
    int m = tmrMeasure(ui);
    if (m < best) best = m;
  }
  ui.tmr.calibration = best > 0 ? best : 1;  // a count of 0 would make every delay empty
}

void tmrDelay(Ui& ui, int ms) {
  tmrCalibrate(ui);
  if (ms <= 0) return;
  const uint64_t deadline = pcNowNs(ui.pc) + static_cast<uint64_t>(ms) * delayUnitNs(ui);
  // Sleeps until the deadline; any input wakes the wait, a key ends it.
  while (!kbdWaiting(ui))
    if (!pcWaitInputUntil(ui.pc, deadline)) return;
}

int tmrPollsPerMs(Ui& ui) {
  if (ui.tmr.calibration == 0) ui.tmr.calibration = tmrMeasure(ui);
  return ui.tmr.calibration;
}

void tmrResetModule(Ui& ui) { ui.tmr = TmrModule{}; }
