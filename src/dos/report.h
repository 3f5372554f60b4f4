// Internal error reports.
//
// Every internal error (a damaged or exhausted working heap, an unexpected
// result) goes through reportInternalError and the Reporter of the part it
// happened in (a Heap has one). Until the dialogs install the internal-error
// box as its hook, the text is written to the standard error handle followed
// by a line end. Tests install a hook to observe reports.
#pragma once

// The text the working heap reports for exhaustion and damage.
inline constexpr const char kHeapErrorText[] = "Internal memory error. Please exit and start again.";

// A report hook shows `text` and returns when the user has seen it.
using ReportHook = void (*)(const char* text, void* context);

// Where one part's internal errors go: a hook and its context (no hook:
// standard error).
struct Reporter {
  ReportHook hook = nullptr;
  void* context = nullptr;
};

// Installs the hook (null puts the standard-error default back); returns the
// previous hook and its context through the optional out-parameters.
void reportSetHook(Reporter& r, ReportHook hook, void* context = nullptr,
                   ReportHook* previous = nullptr, void** previousContext = nullptr);

// Shows text through r's hook (or on standard error).
void reportInternalError(const Reporter& r, const char* text);
