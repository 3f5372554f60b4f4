/*
 * Sends error text to a reporter's hook, or to standard error when it has none.
 */
#include "dos/report.h"

#include "dos/dos.h"

void reportSetHook(Reporter& r, ReportHook hook, void* context, ReportHook* previous,
                   void** previousContext) {
  // Old values are read before being overwritten, so callers can restore them.
  if (previous) *previous = r.hook;
  if (previousContext) *previousContext = r.context;
  r.hook = hook;
  r.context = hook ? context : nullptr;
}

void reportInternalError(const Reporter& r, const char* text) {
  if (r.hook == nullptr) {
    conWriteErr(text ? text : "");
    conWriteErr("\n");
    return;
  }
  r.hook(text ? text : "", r.context);
}
