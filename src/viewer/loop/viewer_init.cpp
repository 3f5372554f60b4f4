// Starting and closing the viewer: the live settings, the page view through
// which the toolkit, the file opening and the pointer zones reach the page
// viewer, and the start database with its home page.
#include <cstring>
#include <vector>

#include "dos/dos.h"
#include "features/fileopen.h"
#include "kernel/db.h"
#include "text/str.h"
#include "ui/kbd.h"
#include "ui/menu.h"
#include "ui/mou.h"
#include "ui/vid.h"
#include "viewer/window/buttons.h"
#include "viewer/loop/cmd.h"
#include "viewer/window/layout.h"
#include "viewer/window/linkcursor.h"
#include "viewer/window/pageview_viewer.h"
#include "viewer/pages/picture.h"
#include "viewer/window/pagewin.h"
#include "viewer/window/scroll.h"
#include "viewer/loop/session.h"
#include "viewer/loop/viewer.h"
#include "viewer/loop/viewstate.h"
#include "viewer/window/zone_page.h"
#include "viewer/pages/zoom.h"

namespace {

// The short name on the menu bar: the database's ShortName value, else its
// file name.
void setShortName(Session& s) {
  char name[winShortNameRoom + 1] = "";
  if (dbGetFileValue(s.kernel, name, "ShortName", sizeof name) == dbOk) {
    winSetShortName(s, name, 0);
    return;
  }
  char file[kDosPathMax] = "";
  pathFileName(file, s.features.current.path, sizeof file - 1);
  winSetShortName(s, file, 1);
}

}  // namespace

// ---- the viewer's page view ------------------------------------------------

void ViewerPageView::pageLayout() { ::pageLayout(s_); }
void ViewerPageView::pageDrawButtons() { btnDraw(s_); }
bool ViewerPageView::pageZoom(int kind, VidRect from, VidRect to, uint8_t attr) {
  zoomEffect(s_, kind, from, to, attr);
  return true;
}

int ViewerPageView::linkVisible(int n) { return ::linkVisible(s_, n); }
int ViewerPageView::linkFirstVisible() {
  LinkRec r{};
  return ::linkFirstVisible(s_, &r);
}
int ViewerPageView::linkLastVisible() {
  LinkRec r{};
  return ::linkLastVisible(s_, &r);
}
VidRect ViewerPageView::linkRect(int n) {
  VidRect r{};
  ::linkRect(s_, n, &r);
  return r;
}
void ViewerPageView::drawLinkCursor(int n, int on) { ::drawLinkCursor(s_, n, on); }
void ViewerPageView::linkTaken(int n) { s_.view.cursor = n; }
void ViewerPageView::scrollOneLine(int dir) { ::scrollOneLine(s_, dir); }
void ViewerPageView::rebuildZones() { zoneBuild(s_); }

Settings* ViewerPageView::liveSettings() { return &s_.view.live; }

// What a change of the current file resets in the viewer.
void ViewerPageView::fileChanged() {
  ViewState& vs = s_.view;
  vs.page = PageInfo{};
  vs.page.title = "";
  vs.cursor = -1;
  // A database's settings give the window anew.
  if (s_.features.current.kind == fileKindDatabase) viewWindowChosen(s_);
  ::pageLayout(s_);
  btnBuild(s_);
  viewSetZoneButtons(s_);
  setShortName(s_);
}

void ViewerPageView::historyDrop() { viewPop(s_); }

void ViewerPageView::announcePicture(bool timed) { pictureShow(s_, s_.view.code, timed, true); }

ViewerPageView& viewerPageView(Session& s) { return s.viewerView; }

PageWindowView& viewPageView(Session& s) {
  PageWindowView* view = s.view.view;
  return view ? *view : s.plainView;
}

namespace {

// Opens the start database named in the live record and loads its home page.
int openStartDatabase(Session& s) {
  ViewState& vs = s.view;
  winApplyColors(s.ui, vs.live.colors, 0);
  if (vs.live.manStartupFile[0] == '\0') return viewNoDatabase;
  std::uint16_t need = 0;
  if (const int rc = dbProbe(vs.live.manStartupFile, &need, nullptr); rc != dbOk) {
    vs.failureDetail = dbReasonText(rc);
    return rc;
  }
  const unsigned have = vs.live.kernelMem ? vs.live.kernelMemSize : 0;
  if (need > have) {
    vs.failureDetail = "The database needs " + std::to_string(need) + " bytes of memory; " +
                       std::to_string(have) + " are there.";
    return viewNoMemory;
  }
  char path[kStartupFileRoom + 1];
  strCopy(path, vs.live.manStartupFile);
  if (const int rc =
          databaseOpen(viewPageView(s), s.features, s.kernel, s.config, s.heap, s.ui, path);
      rc != dbOk) {
    vs.failureDetail = dbReasonText(rc);
    return rc;
  }
  pageLayout(s);
  const VidRect& w = s.winLayout.window;
  if (const int rows = w.bottom - w.top + 1; rows < viewMinRows) {
    vs.failureDetail = "The window needs " + std::to_string(viewMinRows) + " rows and has " +
                       std::to_string(rows) + ".";
    return viewSmallWindow;
  }
  int home = 0;
  if (dbMapTopic(s.kernel, dbTopicHome, &home) != dbOk) {
    vs.failureDetail = "The database has no contents page (topic -8).";
    return viewNoHome;
  }
  if (const int rc = dbLoadPage(s.kernel, home); rc != dbOk) {
    vs.failureDetail = std::string("Its contents page cannot be loaded. ") + dbReasonText(rc);
    return rc;
  }
  return viewOk;
}

}  // namespace

void viewSetZoneButtons(Session& s) {
  std::vector<ZoneButton> buttons;
  for (int i = 0; i < btnCount(s); ++i) {
    ZoneButton b;
    b.rect = btnRect(s, i);
    b.key = static_cast<int16_t>(btnKey(s, i));
    buttons.push_back(b);
  }
  zonePageSetButtons(s, buttons);
}

int viewerInit(Session& s, const Settings& start) {
  ViewState& vs = s.view;
  if (vs.initialised) return viewStartedTwice;
  vs.live = start;
  vs.failureDetail.clear();
  mouSetPresent(s.ui, (vs.live.flags & cfgFlagMouseIgnore) ? 0 : (mouDetect(s.ui) ? 1 : 0));
  vidSetSnow(s.ui, vs.live.flags & cfgFlagCgaSnow ? 1 : 0);
  vidInit(s.ui);
  sndSetBeepDisable(s.ui, vs.live.flags & cfgFlagBeepOff ? 1 : 0);
  winSetSettings(s.ui, &vs.live);
  vs.view = &viewerPageView(s);
  const int rc = openStartDatabase(s);
  if (rc != viewOk) {
    dbClose(s.kernel);
    return rc;
  }
  vs.initialised = true;
  return viewOk;
}

int viewerDone(Session& s) {
  ViewState& vs = s.view;
  if (!vs.initialised) return viewNotStarted;
  dbClose(s.kernel);
  vs.initialised = false;
  return viewOk;
}

// The picture title page (-10) needs an EGA or VGA; on a monochrome or CGA
// screen, and when the database has none, the text title page (-9) is the
// one.
int viewerTitlePage(Session& s) {
  int page = 0;
  const int adapter = vidAdapter(s.ui);
  if (adapter != 1 && adapter != 3 &&
      dbMapTopic(s.kernel, dbTopicTitle2, &page) == dbOk)
    return page;
  if (dbMapTopic(s.kernel, dbTopicTitle1, &page) == dbOk) return page;
  return dbTopicTitle1;
}

void viewerSetTopicText(Session& s, const char* text) {
  strCopyMax(s.view.topicText, text ? text : "", viewTopicRoom);
}

void viewerSetStartText(Session& s, const char* path) { s.view.startText = path ? path : ""; }
