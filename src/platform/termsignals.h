// The process-wide side of the terminals in use. Signal dispositions and the
// exit handlers belong to the process, not to one terminal, so one small
// registry of the terminals in raw mode serves them all: a fatal or ending
// signal and the exit put every registered terminal back, SIGWINCH and
// SIGCONT are passed to each of them, and a stop signal (SIGTSTP) puts each
// back and takes each over again on continuing. The ending signals are all
// those whose default action ends the process; one the process was started
// with ignored stays ignored. Everything a handler touches
// is plain storage or lock-free atomics, and handlers only call
// async-signal-safe functions (write, tcsetattr, sigaction, raise).
#pragma once

#include <termios.h>

#include <string_view>

// At most this many terminals are in use at once in a process.
inline constexpr int kTermSignalSlots = 8;

// Registers a terminal and takes it over: sets the raw modes on inFd and
// writes `enter` to outFd; `saved` and `leave` put it back. Installs the
// handlers with the first terminal. Returns the slot, or -1 when every slot
// is in use or no wake-up pipe could be made (then nothing was changed).
int termSignalsAdd(int inFd, int outFd, const struct termios& saved, const struct termios& raw,
                   std::string_view enter, std::string_view leave);
// Puts the terminal back (leave string, saved modes), unless a signal or the
// exit already did, then frees the slot; the handlers go with the last one.
void termSignalsRemove(int slot);
// Puts the terminal back as termSignalsRemove does but keeps the slot: it is
// handed to a program in the foreground. Stops and exits then leave it alone.
void termSignalsSuspend(int slot);
// Takes a suspended terminal over again (raw modes, the enter string).
void termSignalsResume(int slot);
// 1 while the terminal is taken over (not yet put back by a signal or exit).
bool termSignalsActive(int slot);
// 1 once after a SIGWINCH / a continue after a stop reached the process.
bool termSignalsTakeResized(int slot);
bool termSignalsTakeContinued(int slot);
// The read end of the slot's wake-up pipe: readable after a signal, so that
// a poll on the terminal's input ends. termSignalsDrainWake empties it.
int termSignalsWakeFd(int slot);
void termSignalsDrainWake(int slot);
// Stops the process as SIGTSTP from the terminal would (the registered
// terminals put back, taken over again on continuing).
void termSignalsStopProcess();
// Writes all of data to fd (async-signal-safe; waits briefly on a full
// non-blocking descriptor).
void termWriteAll(int fd, const char* data, size_t len);
