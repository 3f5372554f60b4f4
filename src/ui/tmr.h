// Timer ticks and short delays that end early when a key is pressed.
#pragma once

#include <cstdint>

struct Ui;

// The timer module's state (Ui::tmr).
struct TmrModule {
  int calibration = 0;  // keyboard looks per millisecond; 0 until calibrated
  uint64_t unitNs = 0;  // the clock time of one unit of tmrDelay; 0 until measured
  uint64_t lookNs = 0;  // the clock time of one keyboard look, as last measured
};

uint32_t tmrTicks(Ui& ui);
// Keyboard checks (each with a timer read) that fit in one timer tick,
// divided by 55: worked out on the machine's monotonic clock from the time
// of a few of them, so it returns at once instead of counting for a tick.
int tmrMeasure(Ui& ui);
void tmrCalibrate(Ui& ui);
// Waits ms units of about a millisecond each; ends at once when a key is
// waiting (the key stays in the buffer). A unit is what the calibration
// counts (calibration-count keyboard looks); its time on the machine's
// clock follows from the calibration's measurement, and the delay sleeps until
// its deadline on that clock (pcWaitInputUntil) instead of looking all the
// while.
void tmrDelay(Ui& ui, int ms);
int tmrPollsPerMs(Ui& ui);
// Forgets the calibration (and the measured unit). For tests that start a fresh machine.
void tmrResetModule(Ui& ui);
