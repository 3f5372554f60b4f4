// The history as the viewer uses it: every push and pop also updates the
// viewer's copy of the newest entry, which the page transition, the pop-up
// placement and the restore of link and top line read.
#include <algorithm>

#include "features/features_default.h"
#include "features/history.h"
#include "viewer/cmd.h"
#include "viewer/pageview_viewer.h"
#include "viewer/viewstate.h"
#include "viewer/winlayout.h"

namespace {

void syncNewest() { viewState().newest = histNewest(featuresDefault().history); }

}  // namespace

void viewPush(int code, int link, int topLine, int kind, const VidRect* rect) {
  histPush(featuresDefault(), code, link, topLine, kind, rect);
  syncNewest();
}

int viewPop() {
  histPop(viewPageView(), featuresDefault());
  syncNewest();
  return viewState().newest.code;
}

int viewRestoredTopLine() {
  const int last = winLayout().lastTopLine;
  return std::max(0, std::min<int>(viewState().newest.topLine, last));
}
