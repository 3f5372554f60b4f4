// The viewer side of a pop-up: the viewer started on the client's terminal
// over its foreground screen, run by the request code, and closed again.
#include <string>

#include "config/settings.h"
#include "dos/dos.h"
#include "dos/dos_proc.h"
#include "features/history.h"
#include "kernel/db.h"
#include "platform/pc.h"
#include "platform/screenimage.h"
#include "resident/lookup.h"
#include "resident/res_copy.h"
#include "text/str.h"
#include "ui/errbox.h"
#include "ui/mou.h"
#include "ui/snd.h"
#include "ui/vid.h"
#include "viewer/loop/cmd.h"
#include "viewer/loop/session.h"
#include "viewer/loop/viewer.h"

namespace {

// A look-up text keeps at most 62 characters.
constexpr std::size_t kLookupKeep = 62;

// "Err %1 initializing Viewer." and "Err %1 in hypertext Viewer.": the box,
// then the beep.
void reportError(Session& s, const char* tmpl, int rc) {
  char digits[8];
  numToDec(digits, static_cast<std::uint16_t>(rc));
  char text[100];
  strFormat(text, tmpl, digits, nullptr, nullptr, sizeof text - 1);
  errorBox(s.ui, text);
  sndBeep(s.ui);
}

// Runs the look-up of a text (-21), cut as a caller's text is.
int lookUp(Session& s, std::string text) {
  if (text.size() > kLookupKeep) text.resize(kLookupKeep);
  viewerSetTopicText(s, text.c_str());
  return viewerRun(s, viewCmdLookupTopic);
}

// The kernel block kept at installation holds the largest manual found
// then; a file opened by a request may need more: the block grows to its
// need (and stays so for the pop-ups after). A file that cannot be probed
// is left to the open to report.
void fitKernelBlock(Settings& start, const std::string& file) {
  std::uint16_t need = 0;
  if (dbProbe(file.c_str(), &need, nullptr) != dbOk || need <= start.kernelMemSize) return;
  void* block = dosAlloc(need);
  if (!block) return;
  dosFree(start.kernelMem);
  start.kernelMem = static_cast<std::uint8_t*>(block);
  start.kernelMemSize = need;
}

// Step 6: the run by request code.
int runRequest(Session& s, Settings& start, const ResRequest& job) {
  switch (job.requestCode) {
    case 0: {
      int rc = viewerRun(s, viewCmdBack);
      if (rc == viewNoHome) {
        histPush(s.features, s.heap, viewCmdLeave, 0, -1, 0, nullptr);
        histPush(s.features, s.heap, dbTopicHome, 0, -1, 0, nullptr);
        rc = viewerRun(s, viewCmdBack);
      }
      return rc;
    }
    case 1: {
      // The word at the cursor, when the client took it already; else read
      // from the foreground screen, each character taken shown inverted
      // before the viewer draws. Without either the viewer comes up as for
      // a plain pop-up.
      if (!job.text.empty()) return lookUp(s, job.text);
      if (!job.screen) return runRequest(s, start, ResRequest{});
      LookupDelims delims;
      if (s.view.delimitersGiven) delims = LookupDelims{s.view.delimLeft, s.view.delimRight};
      // The foreground program's cursor, wherever the viewer's start left it.
      vidSetCursor(s.ui, job.screen->cursorRow, job.screen->cursorCol);
      return lookUp(s, lookupAtCursor(s.ui, delims));
    }
    case 2:
      return lookUp(s, job.text);
    case 3: {
      if (job.file.size() > static_cast<std::size_t>(kStartupFileRoom)) return viewNoDatabase;
      char before[kStartupFileRoom + 1];
      strCopy(before, start.manStartupFile);
      strCopyMax(start.manStartupFile, job.file.c_str(), kStartupFileRoom);
      viewerDone(s);
      fitKernelBlock(start, job.file);
      if (const int rc = viewerInit(s, start); rc != viewOk) {
        // A file that does not open is not kept: the pop-ups after this one
        // start on the manual they had.
        strCopy(start.manStartupFile, before);
        return rc;
      }
      if (!job.hasText) return viewerRun(s, job.topicCode);
      return lookUp(s, job.text);
    }
    case 4:
      return viewerRun(s, job.topicCode);
    default:
      return resBusy;
  }
}

}  // namespace

std::uint16_t resPopUpRun(Session& s, Settings& start, const ResRequest& job, int tty) {
  // Step 1: the viewer knows it runs resident.
  s.view.residentPresent = true;
  s.view.poppedUp = true;
  s.view.installing = false;
  // The terminal is described by the client's environment, not the copy's.
  for (const char* name : resEnvNames) {
    std::string value;
    for (const auto& [n, v] : job.env)
      if (n == name) value = v;
    dosSetEnv(name, value);
  }
  // Step 3: the screen; the foreground screen in place before anything of
  // the viewer is drawn or saved.
  if (pcStartTerminal(s.pc, tty, tty) != 0) return resNotText;
  if (job.screen) pcLoadScreen(s.pc, *job.screen);
  vidInit(s.ui);
  dlgHoldScreenReports(s.ui);
  auto leave = [&](std::uint16_t result) {
    dlgReleaseScreenReports(s.ui);
    pcStop(s.pc);
    return result;
  };
  // Step 4.
  if (const int rc = viewerInit(s, start); rc != viewOk) {
    if (rc == viewSmallWindow && vidRows(s.ui) < viewMinRows) {
      // Not the viewer's fault: the screen it came up on is too low.
      const std::string text = std::string(job.task.empty() ? "The terminal" : "The pane") +
                               " is too small: the viewer needs " + std::to_string(viewMinRows) +
                               " rows, it has " + std::to_string(vidRows(s.ui)) + ".";
      sndBeep(s.ui);
      messageBox(s.ui, text.c_str());
    } else if (job.requestCode != 3) {
      reportError(s, "Err %1 initializing Viewer.", rc);
    }
    return leave(static_cast<std::uint16_t>(rc));
  }
  // Step 5.
  vidSaveScreen(s.ui);
  vidSetBlink(s.ui, 1);
  mouShow(s.ui);
  vidHideCursor(s.ui);
  // A history used up by the last pop-up (left by going back from its
  // first page) is seeded again as installation left it, so that going back
  // from whatever this one shows leads home and out of the viewer again.
  if (histCount(s.features.history) == 0) {
    histPush(s.features, s.heap, viewCmdLeave, 0, -1, 0, nullptr);
    histPush(s.features, s.heap, dbTopicHome, 0, -1, 0, nullptr);
  }
  // Steps 6 and 7.
  const int rc = runRequest(s, start, job);
  if (rc != 0) reportError(s, "Err %1 in hypertext Viewer.", rc);
  // Step 8, whatever the result.
  vidRestoreScreen(s.ui, 1);
  viewerDone(s);
  mouHide(s.ui);
  return leave(static_cast<std::uint16_t>(rc));
}
