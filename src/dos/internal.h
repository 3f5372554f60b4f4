// Shared by the DOS service files only (not part of the public interface).
#pragma once

#include <spawn.h>

#include <cerrno>

#include "dos/crit.h"
#include "dos/fault.h"

namespace dosimpl {

void setLastErrno(int err);
// True when handle is a character device (terminal, NUL, CON, printer).
bool isCharDevice(int handle);

// Starts program with argv (ending in a null) and the spawn attributes attr
// (or null) and waits for it to end: 0, with its exit status in *exitStatus
// (128 + the signal's number when a signal ended it), or the DOS error code
// of load and execute when it could not be started (an injected Exec fault
// included).
int spawnWait(const char* program, char* const argv[], const posix_spawnattr_t* attr,
              int* exitStatus);

// Waits for the started process pid to end: 0, with its exit status in
// *exitStatus as spawnWait gives it.
int waitEnd(pid_t pid, int* exitStatus);

// Runs one system call of op under the critical-error rules: the code is
// cleared first; a failure (or an injected fault) that is a device error asks
// the handler, and retry repeats the call; the result is -1 when the call
// failed or the code is set afterwards. `call` returns a value >= 0 for
// success, or -1 with errno set. `handle` (or -1) tells whether the call goes
// to a character device.
template <class Call>
long critCall(DosOp op, int handle, Call&& call) {
  critClear();
  long result = -1;
  for (;;) {
    int err = 0;
    if (dosFaultTake(op, &err)) {
      result = -1;
    } else {
      result = call();
      err = result < 0 ? errno : 0;
    }
    if (result >= 0) break;
    if (err == EINTR) continue;
    setLastErrno(err);
    if (critHandleFailure(op, err, handle >= 0 && isCharDevice(handle))) continue;
    return -1;
  }
  if (critCode() != 0) return -1;
  setLastErrno(0);
  return result;
}

}  // namespace dosimpl
