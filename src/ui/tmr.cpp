// Timer ticks and short delays that end when a key is pressed.
#include <algorithm>

#include "platform/pc.h"
#include "platform/pc_default.h"
#include "ui/kbd.h"
#include "ui/tmr.h"

namespace {

int calibration = 0;  // keyboard looks per millisecond; 0 until calibrated
// The clock time of one unit of tmrDelay; 0 until measured.
uint64_t unitNs = 0;
// Units timed to measure one.
constexpr int kUnitSamples = 4;

// One unit of tmrDelay is `calibration` keyboard looks (about a
// millisecond). Their time on the clock is measured once, so that a delay
// then waits for its deadline instead of looking all the while.
uint64_t delayUnitNs() {
  if (unitNs == 0) {
    const uint64_t start = pcNowNs(pcDefault());
    for (int i = 0; i < calibration * kUnitSamples; ++i) kbdWaiting();
    unitNs = std::max<uint64_t>((pcNowNs(pcDefault()) - start) / kUnitSamples, 1);
  }
  return unitNs;
}

}  // namespace

uint32_t tmrTicks() { return pcTicks(pcDefault()); }

int tmrMeasure() {
  uint32_t t = tmrTicks();
  while (tmrTicks() == t) {
  }
  t = tmrTicks();
  long count = 0;
  while (tmrTicks() == t) {
    kbdWaiting();
    ++count;
  }
  return static_cast<int>(count / 55);
}

void tmrCalibrate() {
  if (calibration != 0) return;
  int best = 1000;
  for (int i = 0; i < 5; ++i) {
    int m = tmrMeasure();
    if (m < best) best = m;
  }
  calibration = best > 0 ? best : 1;  // a count of 0 would make every delay empty
}

void tmrDelay(int ms) {
  tmrCalibrate();
  if (ms <= 0) return;
  const uint64_t deadline = pcNowNs(pcDefault()) + static_cast<uint64_t>(ms) * delayUnitNs();
  // Sleeps until the deadline; any input wakes the wait, a key ends it.
  while (!kbdWaiting())
    if (!pcWaitInputUntil(pcDefault(), deadline)) return;
}

int tmrPollsPerMs() {
  if (calibration == 0) calibration = tmrMeasure();
  return calibration;
}

void tmrResetModule() {
  calibration = 0;
  unitNs = 0;
}
