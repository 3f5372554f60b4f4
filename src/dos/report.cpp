#include "dos/report.h"

#include "dos/dos.h"

namespace {

void reportToStderr(const char* text, void*) {
  conWriteErr(text);
  conWriteErr("\n");
}

ReportHook g_hook = reportToStderr;
void* g_context = nullptr;

}  // namespace

void reportSetHook(ReportHook hook, void* context, ReportHook* previous, void** previousContext) {
  if (previous) *previous = g_hook == reportToStderr ? nullptr : g_hook;
  if (previousContext) *previousContext = g_context;
  g_hook = hook ? hook : reportToStderr;
  g_context = hook ? context : nullptr;
}

void reportInternalError(const char* text) { g_hook(text ? text : "", g_context); }
