// Timer ticks and short delays that end when a key is pressed.
#include "platform/pc.h"
#include "ui/kbd.h"
#include "ui/tmr.h"

namespace {

int calibration = 0;  // keyboard looks per millisecond; 0 until calibrated

}  // namespace

uint32_t tmrTicks() { return pcTicks(); }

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
  for (int i = 0; i < ms; ++i)
    for (int k = 0; k < calibration; ++k)
      if (kbdWaiting()) return;
}

int tmrPollsPerMs() {
  if (calibration == 0) calibration = tmrMeasure();
  return calibration;
}

void tmrResetModule() { calibration = 0; }
