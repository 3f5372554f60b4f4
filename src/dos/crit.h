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
// The handler is process-wide, as the critical-error vector of DOS is: every
// DOS service consults it without being handed any state, and the one
// installed (with its context) answers for them all. The code is per thread,
// as errno is: it describes the calling thread's last crit operation.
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

// Keeps the callback and its context and takes over device-error handling;
// the previous handler state is saved for critRestore.
void critInstall(CritCallback callback, void* context = nullptr);
// Puts the handler state from before critInstall back.
void critRestore();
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
