// Fault injection for tests: make the next calls of one DOS service fail with
// a chosen errno, without a broken disk or printer. The service does not make
// its system call for an injected failure; the failure then goes through the
// same path as a real one (critical-error handling for device errors).
// Any module's tests may use this; production code never calls it.
#pragma once

enum class DosOp : int {
  Open,
  Create,
  Read,
  Write,
  Close,
  Seek,
  Commit,  // flush a file to the disk (dosCommit)
  Rename,
  Delete,
  IsDevice,
  OutputReady,
  FindFirst,
  FindNext,
  Alloc,
  Exec,
  SetMode,  // change a file's permission bits (dosSetFileMode)
  MakeDir,  // create a directory (dosMakeDirs)
  Count_
};

// After `skip` further successful calls of op, the following `count` calls
// fail with errno `err`. A new injection for op replaces the old one.
void dosFaultInject(DosOp op, int err, int count = 1, int skip = 0);
// Removes every pending injection.
void dosFaultClear();
// How many calls of op have been made since the last dosFaultClear (injected
// failures and retries included).
int dosFaultCalls(DosOp op);

// Used by the DOS services: counts the call and returns true with *err set
// when this call of op is to fail.
bool dosFaultTake(DosOp op, int* err);

// RAII helper for tests: clears injections when it goes out of scope.
struct DosFaultScope {
  DosFaultScope() { dosFaultClear(); }
  ~DosFaultScope() { dosFaultClear(); }
  DosFaultScope(const DosFaultScope&) = delete;
  DosFaultScope& operator=(const DosFaultScope&) = delete;
};
