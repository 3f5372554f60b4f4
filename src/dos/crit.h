// Critical errors: a device failure during a file or printer operation.
//
// While a handler is installed, a device error (EIO, ENOSPC, EROFS, ENXIO,
// EPIPE) met by one of the "crit" operations of dos.h asks the callback:
// 1 retry (the system call is repeated), 0 cancel (the critical-error code is
// set and the operation fails). Installed with a null callback, every device
// error is a cancel. Without an installed handler the operation simply fails
// and the code stays 0.
//
// Every crit operation clears the code before its call and fails when it is
// set afterwards. The code stays set until the next crit operation clears it.
//
// The handler is a record its owner keeps (one per session, as the working
// heap's reporter is). The DOS services are handed no session, so installing
// a handler makes it the one that answers the crit operations of the calling
// thread; a session on another thread installs its own beside it. The code
// is per thread too, as errno is: it describes the calling thread's last crit
// operation.
#pragma once

#include <cstdint>

#include "dos/fault.h"

// Callback of the disk-error dialog. ax: high byte the error's flags (bit 7
// set for a character device such as the printer, bit 0 set for a write), low
// byte the drive number (2 = C for files). di: the DOS critical-error code
// (0 write-protected, 2 drive not ready, 9 printer out of paper, 0Ah write
// fault, 0Bh read fault, 0Ch general failure). context is the one given to
// critInstall. Returns 1 retry, 0 cancel.
using CritCallback = int (*)(std::uint16_t ax, std::uint16_t di, void* context);

// One owner's critical-error handler. Its fields are the crit operations'
// own: set them through critInstall and critRestore. A handler that ends
// while installed takes itself out (on the thread it was installed on).
struct CritHandler {
  CritHandler() = default;
  CritHandler(const CritHandler&) = delete;
  CritHandler& operator=(const CritHandler&) = delete;
  ~CritHandler();

  CritCallback callback = nullptr;
  void* context = nullptr;
  bool installed = false;
  // The handler that answered the thread before this one was installed.
  CritHandler* outer = nullptr;
};

// Gives h the callback and its context and makes it the calling thread's
// handler; the one that answered before comes back with critRestore(h).
// Installing h again while it is installed only changes its callback.
void critInstall(CritHandler& h, CritCallback callback, void* context = nullptr);
// Takes h out: the thread's handler is again the one from before h was
// installed. Nothing when h is not installed.
void critRestore(CritHandler& h);
// Whether the calling thread has a handler installed.
bool critInstalled();

// The critical-error code: 0 when no cancelled critical error is pending;
// otherwise the DOS extended error of the cancelled error (critical-error code
// + 19: 19 write-protected, 21 not ready, 28 out of paper, 29 write fault,
// 30 read fault, 31 general failure), which is never 0.
std::uint16_t critCode();
void critClear();

// Device errors are the errno values that count as critical errors.
bool critIsDeviceError(int err);
// The DOS critical-error code (DI) for a device errno met by op.
std::uint16_t critDosCode(int err, DosOp op);

// Used by the DOS services after a failed system call with errno err: returns
// true when the call is to be repeated (callback answered retry). Otherwise
// sets the code as described above and returns false.
bool critHandleFailure(DosOp op, int err, bool characterDevice);
