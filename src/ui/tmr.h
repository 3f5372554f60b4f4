// Timer ticks and short delays that end early when a key is pressed.
#pragma once

#include <cstdint>

uint32_t tmrTicks();
int tmrMeasure();
void tmrCalibrate();
// Waits ms units of about a millisecond each; ends at once when a key is
// waiting (the key stays in the buffer). A unit is what the calibration
// counts (calibration-count keyboard looks); its time on the machine's
// clock is measured once after calibrating, and the delay then sleeps until
// its deadline on that clock (pcWaitInputUntil) instead of looking all the
// while.
void tmrDelay(int ms);
int tmrPollsPerMs();
// Forgets the calibration (and the measured unit). For tests that start a fresh machine.
void tmrResetModule();
