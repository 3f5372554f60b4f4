// Starting and closing the viewer: the live settings, the page view through
// which the toolkit, the file opening and the pointer zones reach the page
// viewer, and the start database with its home page.
#include <cstring>
#include <vector>

#include "dos/dos.h"
#include "features/features_default.h"
#include "features/fileopen.h"
#include "kernel/db.h"
#include "kernel/kernel_default.h"
#include "text/str.h"
#include "ui/kbd.h"
#include "ui/menu.h"
#include "ui/mou.h"
#include "ui/ui_default.h"
#include "ui/vid.h"
#include "viewer/buttons.h"
#include "viewer/cmd.h"
#include "viewer/layout.h"
#include "viewer/linkcursor.h"
#include "viewer/pageview_viewer.h"
#include "viewer/pagewin.h"
#include "viewer/scroll.h"
#include "viewer/viewer.h"
#include "viewer/viewstate.h"
#include "viewer/zone_page.h"
#include "viewer/zoom.h"

namespace {

// The short name on the menu bar: the database's ShortName value, else its
// file name.
void setShortName() {
  char name[winShortNameRoom + 1] = "";
  if (dbGetFileValue(kernelDefault(), name, "ShortName", sizeof name) == dbOk) {
    winSetShortName(name, 0);
    return;
  }
  char file[kDosPathMax] = "";
  pathFileName(file, featuresDefault().current.path, sizeof file - 1);
  winSetShortName(file, 1);
}

}  // namespace

// ---- the viewer's page view ------------------------------------------------

void ViewerPageView::pageLayout() { ::pageLayout(); }
void ViewerPageView::pageDrawButtons() { btnDraw(); }
bool ViewerPageView::pageZoom(int kind, VidRect from, VidRect to, uint8_t attr) {
  zoomEffect(kind, from, to, attr);
  return true;
}

int ViewerPageView::linkVisible(int n) { return ::linkVisible(n); }
int ViewerPageView::linkFirstVisible() {
  LinkRec r{};
  return ::linkFirstVisible(&r);
}
int ViewerPageView::linkLastVisible() {
  LinkRec r{};
  return ::linkLastVisible(&r);
}
VidRect ViewerPageView::linkRect(int n) {
  VidRect r{};
  ::linkRect(n, &r);
  return r;
}
void ViewerPageView::drawLinkCursor(int n, int on) { ::drawLinkCursor(n, on); }
void ViewerPageView::linkTaken(int n) { viewState().cursor = n; }
void ViewerPageView::scrollOneLine(int dir) { ::scrollOneLine(dir); }
void ViewerPageView::rebuildZones() { zoneBuild(); }

Settings* ViewerPageView::liveSettings() { return &viewState().live; }

// What a change of the current file resets in the viewer.
void ViewerPageView::fileChanged() {
  ViewState& vs = viewState();
  vs.page = PageInfo{};
  vs.page.title = "";
  vs.cursor = -1;
  ::pageLayout();
  btnBuild();
  viewSetZoneButtons();
  setShortName();
}

void ViewerPageView::historyDrop() { viewPop(); }

ViewerPageView& viewerPageView() {
  static ViewerPageView view;  // stateless: every call reaches the viewer's own state
  return view;
}

PageView& viewPageView() {
  static PlainPageView plain;  // stateless: the plain behaviour of every step
  PageView* view = viewState().view;
  return view ? *view : plain;
}

namespace {

// Opens the start database named in the live record and loads its home page.
int openStartDatabase() {
  ViewState& vs = viewState();
  winApplyColors(uiDefault(), vs.live.colors, 0);
  if (vs.live.manStartupFile[0] == '\0') return viewNoDatabase;
  std::uint16_t need = 0;
  if (const int rc = dbProbe(vs.live.manStartupFile, &need, nullptr); rc != dbOk) return rc;
  if (need > (vs.live.kernelMem ? vs.live.kernelMemSize : 0)) return viewNoMemory;
  char path[kStartupFileRoom + 1];
  strCopy(path, vs.live.manStartupFile);
  if (const int rc = databaseOpen(viewPageView(), featuresDefault(), path);
      rc != dbOk)
    return rc;
  pageLayout();
  const VidRect& w = winLayout().window;
  if (w.bottom - w.top + 1 < viewMinRows) return viewSmallWindow;
  int home = 0;
  if (dbMapTopic(kernelDefault(), dbTopicHome, &home) != dbOk) return viewNoHome;
  if (const int rc = dbLoadPage(kernelDefault(), home); rc != dbOk) return rc;
  return viewOk;
}

}  // namespace

void viewSetZoneButtons() {
  std::vector<ZoneButton> buttons;
  for (int i = 0; i < btnCount(); ++i) {
    ZoneButton b;
    b.rect = btnRect(i);
    b.key = static_cast<int16_t>(btnKey(i));
    buttons.push_back(b);
  }
  zonePageSetButtons(buttons);
}

int viewerInit(const Settings& start) {
  ViewState& vs = viewState();
  if (vs.initialised) return viewStartedTwice;
  vs.live = start;
  mouSetPresent(uiDefault(), (vs.live.flags & cfgFlagMouseIgnore) ? 0 : (mouDetect(uiDefault()) ? 1 : 0));
  vidSetSnow(uiDefault(), vs.live.flags & cfgFlagCgaSnow ? 1 : 0);
  vidInit(uiDefault());
  sndSetBeepDisable(uiDefault(), vs.live.flags & cfgFlagBeepOff ? 1 : 0);
  winSetSettings(uiDefault(), &vs.live);
  vs.view = &viewerPageView();
  const int rc = openStartDatabase();
  if (rc != viewOk) {
    dbClose(kernelDefault());
    return rc;
  }
  vs.initialised = true;
  return viewOk;
}

int viewerDone() {
  ViewState& vs = viewState();
  if (!vs.initialised) return viewNotStarted;
  dbClose(kernelDefault());
  vs.initialised = false;
  return viewOk;
}

// Picture display is not part of this viewer yet.
bool viewShowsPictures() { return false; }

// The picture title page (-10) needs a screen that shows pictures; while
// none does, the text title page (-9) is the one.

int viewerTitlePage() {
  int page = 0;
  const int adapter = vidAdapter(uiDefault());
  if (viewShowsPictures() && adapter != 1 && adapter != 3 &&
      dbMapTopic(kernelDefault(), dbTopicTitle2, &page) == dbOk)
    return page;
  if (dbMapTopic(kernelDefault(), dbTopicTitle1, &page) == dbOk) return page;
  return dbTopicTitle1;
}

void viewerSetTopicText(const char* text) {
  strCopyMax(viewState().topicText, text ? text : "", viewTopicRoom);
}
