// Timer ticks and short delays that end when a key is pressed.
#include <algorithm>

#include "platform/pc.h"
#include "ui/kbd.h"
#include "ui/tmr.h"
#include "ui/ui.h"

namespace {

// The BIOS tick on the machine's clock (about 18.2 ticks a second).
constexpr uint64_t kTickNs = 54925439;
// Looks timed to measure what one costs.
constexpr int kSampleLooks = 32;

// One unit of tmrDelay is `calibration` keyboard looks (about a
// millisecond); their time on the clock comes from the measurement (the
// cost of one look), so that a delay waits for its deadline instead of
// looking all the while.
uint64_t delayUnitNs(Ui& ui) {
  if (ui.tmr.unitNs == 0) {
    if (ui.tmr.lookNs == 0) tmrMeasure(ui);
    ui.tmr.unitNs = std::max<uint64_t>(ui.tmr.lookNs * static_cast<uint64_t>(ui.tmr.calibration), 1);
  }
  return ui.tmr.unitNs;
}

// The clock time of `looks` calls of look, at least 1 ns.
template <typename Look>
uint64_t timeLooks(Ui& ui, int looks, Look look) {
  const uint64_t start = pcNowNs(ui.pc);
  for (int i = 0; i < looks; ++i) look();
  return std::max<uint64_t>(pcNowNs(ui.pc) - start, 1);
}

}  // namespace

uint32_t tmrTicks(Ui& ui) { return pcTicks(ui.pc); }

// The count is that of a loop that checks the keyboard and reads the timer
// until one tick has passed, divided by 55; instead of running that loop for
// a whole tick (and waiting for a tick to begin first), a few keyboard
// checks and timer reads are timed on the machine's monotonic clock and the
// tick's count worked out from their cost.
int tmrMeasure(Ui& ui) {
  const uint64_t keyNs = timeLooks(ui, kSampleLooks, [&] { kbdWaiting(ui); });
  const uint64_t timerNs = timeLooks(ui, kSampleLooks, [&] { tmrTicks(ui); });
  ui.tmr.lookNs = std::max<uint64_t>(keyNs / kSampleLooks, 1);
  const uint64_t perTick = kTickNs * kSampleLooks / (keyNs + timerNs);
  return static_cast<int>(std::min<uint64_t>(perTick / 55, 1u << 30));
}

void tmrCalibrate(Ui& ui) {
  if (ui.tmr.calibration != 0) return;
  int best = 1000;
  uint64_t lookNs = 0;
  for (int i = 0; i < 5; ++i) {
    int m = tmrMeasure(ui);
    if (m < best || lookNs == 0) lookNs = ui.tmr.lookNs;
    if (m < best) best = m;
  }
  ui.tmr.lookNs = lookNs;
  ui.tmr.unitNs = 0;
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
