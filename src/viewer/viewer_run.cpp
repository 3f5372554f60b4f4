// One run of the viewer: from the first code to the leave command.
#include "dos/dos.h"
#include "features/features_default.h"
#include "features/fileopen.h"
#include "kernel/db.h"
#include "kernel/kernel_default.h"
#include "text/str.h"
#include "ui/errbox.h"
#include "ui/kbd.h"
#include "ui/mou.h"
#include "ui/ui_default.h"
#include "ui/vid.h"
#include "viewer/announce.h"
#include "viewer/buttons.h"
#include "viewer/cmd.h"
#include "viewer/layout.h"
#include "viewer/pageview_viewer.h"
#include "viewer/pagewin.h"
#include "viewer/popup.h"
#include "viewer/viewer.h"
#include "viewer/viewstate.h"

namespace {

bool windowCoversScreen() {
  const VidRect& w = winLayout().window;
  return w.left == 0 && w.top == 0 && w.right + 1 >= vidCols(uiDefault()) && w.bottom + 1 >= vidRows(uiDefault());
}

// Steps 4 to 10 of a run, with the critical-error handling installed.
int runFrom(int code) {
  ViewState& vs = viewState();

  // A command-line look-up word: found in the open database, or the code
  // of the "not found" page.
  if (code == viewCmdLookupTopic) {
    code = viewTopicLookup(vs.topicText, true);
    if (code == dbTopicNotFound) {
      // The walk over the other databases starts from the home page and
      // goes back to it when it fails; this viewer searches only the open
      // database, so it fails at once.
      viewPush(dbTopicHome, 0, -1, 0);
      viewPop();
    }
  }

  // No file stays open between runs.
  char path[kStartupFileRoom + 1];
  strCopy(path, vs.live.manStartupFile);
  dbClose(kernelDefault());
  if (const int rc = databaseOpen(viewPageView(), featuresDefault(), path);
      rc != dbOk)
    return rc;

  if (code == viewCmdBack) {
    code = viewPop();
    vs.restore = true;
  }
  if (cmdLoadCode(code) != dbOk) {
    // A start code without a page: a title page the database does not have
    // (quietly), or a topic that was not found (with the error beep) gives
    // the home page, as in the command loop.
    if (code != dbTopicTitle1 && code != dbTopicTitle2) sndErrorBeep(uiDefault());
    code = dbTopicHome;
    if (const int rc = cmdLoadCode(code); rc != dbOk) return rc;
  }
  PageInfo info{};
  dbGetPageInfo(kernelDefault(), &info);
  // The screen may have changed size since the last run (or since start-up
  // looked at it).
  viewTakeResize();

  if (info.flags & dbPageAnnounce) {
    announcePage(vs.installing);
    if (vs.installing) return viewOk;
    // A resize while the announcement was up.
    viewTakeResize();
    pageLayout();
    if (!windowCoversScreen()) vidRestoreScreen(uiDefault(), 0);
    if (viewWindowFits()) winDrawFrame(viewPageView());
    code = dbTopicHome;
    if (const int rc = cmdLoadCode(code); rc != dbOk) return rc;
    dbGetPageInfo(kernelDefault(), &info);
  }

  vs.startPage = code;
  winApplyColors(uiDefault(), vs.live.colors, 0);
  pageLayout();
  const bool fits = viewWindowFits();
  if ((info.flags & dbPagePicture) == 0 && fits) winDrawFrame(viewPageView());
  if (info.flags & dbPagePopup) {
    // A pop-up page first: shown over the empty window, then back.
    if (fits) popupPage();
    code = viewCmdBack;
  }
  return cmdLoop(code);
}

}  // namespace

int viewerRun(int code) {
  ViewState& vs = viewState();
  if (!vs.initialised) return viewNotStarted;
  dlgInstallReports(uiDefault());
  pageLayout();
  btnBuild();
  viewSetZoneButtons();
  if (mouPresent(uiDefault())) {
    const VidRect& w = winLayout().window;
    mouSetPos(uiDefault(), w.left + 1, w.top);
    mouShow(uiDefault());
  }
  if (code == 0) code = vs.startPage;
  // A terminal resize arrives as a key, so that a page waiting for input is
  // drawn again at once.
  kbdSetResizeKey(uiDefault(), 1);
  const int rc = runFrom(code);
  kbdSetResizeKey(uiDefault(), 0);
  dlgRemoveReports(uiDefault());
  return rc;
}
