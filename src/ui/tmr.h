// Timer ticks and short delays that end early when a key is pressed.
#pragma once

#include <cstdint>

uint32_t tmrTicks();
int tmrMeasure();
void tmrCalibrate();
// Waits about ms milliseconds; ends at once when a key is waiting (the key
// stays in the buffer).
void tmrDelay(int ms);
int tmrPollsPerMs();
// Forgets the calibration. For tests that start a fresh machine.
void tmrResetModule();
