#include "dos/fault.h"

#include <array>

namespace {

struct Injection {
  int skip = 0;
  int count = 0;
  int err = 0;
  int calls = 0;
};

// Process-wide on purpose: a test injects a failure into whichever caller
// makes the next call of the service, without reaching into that caller.
std::array<Injection, static_cast<std::size_t>(DosOp::Count_)> g_faults;

Injection& slot(DosOp op) { return g_faults[static_cast<std::size_t>(op)]; }

}  // namespace

void dosFaultInject(DosOp op, int err, int count, int skip) {
  Injection& f = slot(op);
  f.err = err;
  f.count = count < 0 ? 0 : count;
  f.skip = skip < 0 ? 0 : skip;
}

void dosFaultClear() { g_faults = {}; }

int dosFaultCalls(DosOp op) { return slot(op).calls; }

bool dosFaultTake(DosOp op, int* err) {
  Injection& f = slot(op);
  ++f.calls;
  if (f.count == 0) return false;
  if (f.skip > 0) {
    --f.skip;
    return false;
  }
  --f.count;
  *err = f.err;
  return true;
}
