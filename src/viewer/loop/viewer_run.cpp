// One run of the viewer: from the first code to the leave command.
#include <string>
#include <utility>

#include "dos/dos.h"
#include "features/fileopen.h"
#include "kernel/db.h"
#include "text/str.h"
#include "ui/errbox.h"
#include "ui/kbd.h"
#include "ui/mou.h"
#include "ui/vid.h"
#include "viewer/pages/announce.h"
#include "viewer/window/buttons.h"
#include "viewer/loop/cmd.h"
#include "viewer/window/layout.h"
#include "viewer/pages/ownpages.h"
#include "viewer/window/pageview_viewer.h"
#include "viewer/window/pagewin.h"
#include "viewer/pages/popup.h"
#include "viewer/commands/search.h"
#include "viewer/loop/session.h"
#include "viewer/loop/viewer.h"
#include "viewer/loop/viewstate.h"

namespace {

bool windowCoversScreen(Session& s) {
  const VidRect& w = s.winLayout.window;
  return w.left == 0 && w.top == 0 && w.right + 1 >= vidCols(s.ui) && w.bottom + 1 >= vidRows(s.ui);
}

// Steps 4 to 10 of a run, with the critical-error handling installed.
int runFrom(Session& s, int code) {
  ViewState& vs = s.view;

  // No file stays open between runs.
  char path[kStartupFileRoom + 1];
  strCopy(path, vs.live.manStartupFile);
  dbClose(s.kernel);
  if (const int rc =
          databaseOpen(viewPageView(s), s.features, s.kernel, s.config, s.heap, s.ui, path);
      rc != dbOk)
    return rc;

  // A command-line look-up word: the walk from the start database over
  // every database of the file list. The database that has the topic stays
  // open (its page number is the code); when none has it, the start
  // database is open again and the code is that of the "not found" page.
  if (code == viewCmdLookupTopic) code = topicLookupAll(s, vs.topicText, true);

  // A text file named on the command line: its page comes first, with the
  // start database open behind it, to whose home page going back leads.
  // The name is used by this run only.
  const std::string startText = std::exchange(vs.startText, std::string());
  const bool textFirst = code == viewCmdTextFile && !startText.empty() &&
                         viewOpenTextFile(s, startText.c_str());

  if (code == viewCmdBack) {
    code = viewPop(s);
    vs.restore = true;
  }
  PageInfo info{};
  if (!textFirst) {
    if (cmdLoadCode(s, code) != dbOk) {
      // A start code without a page: a title page the database does not
      // have (quietly), or a topic that was not found or a text file that
      // can no longer be read (with the error beep) gives the home page,
      // as in the command loop.
      if (code != dbTopicTitle1 && code != dbTopicTitle2) sndErrorBeep(s.ui);
      code = dbTopicHome;
      if (const int rc = cmdLoadCode(s, code); rc != dbOk) return rc;
    }
    dbGetPageInfo(s.kernel, &info);
  }
  // The screen may have changed size since the last run (or since start-up
  // looked at it).
  viewTakeResize(s);

  if (info.flags & dbPageAnnounce) {
    announcePage(s, vs.installing);
    if (vs.installing) return viewOk;
    // A resize while the announcement was up.
    viewTakeResize(s);
    pageLayout(s);
    if (!windowCoversScreen(s)) vidRestoreScreen(s.ui, 0);
    if (viewWindowFits(s)) winDrawFrame(s, viewPageView(s));
    code = dbTopicHome;
    if (const int rc = cmdLoadCode(s, code); rc != dbOk) return rc;
    dbGetPageInfo(s.kernel, &info);
  }

  vs.startPage = code;
  winApplyColors(s.ui, vs.live.colors, 0);
  pageLayout(s);
  const bool fits = viewWindowFits(s);
  if ((info.flags & dbPagePicture) == 0 && fits) winDrawFrame(s, viewPageView(s));
  if (info.flags & dbPagePopup) {
    // A pop-up page first: shown over the empty window, then back.
    if (fits) popupPage(s);
    code = viewCmdBack;
  }
  return cmdLoop(s, code);
}

}  // namespace

int viewerRun(Session& s, int code) {
  ViewState& vs = s.view;
  if (!vs.initialised) return viewNotStarted;
  dlgInstallReports(s.ui, s.config);
  pageLayout(s);
  btnBuild(s);
  viewSetZoneButtons(s);
  if (mouPresent(s.ui)) {
    const VidRect& w = s.winLayout.window;
    mouSetPos(s.ui, w.left + 1, w.top);
    mouShow(s.ui);
  }
  if (code == 0) code = vs.startPage;
  // A terminal resize arrives as a key, so that a page waiting for input is
  // drawn again at once.
  kbdSetResizeKey(s.ui, 1);
  const int rc = runFrom(s, code);
  kbdSetResizeKey(s.ui, 0);
  dlgRemoveReports(s.ui, s.config);
  return rc;
}
