// The history as the viewer uses it: every push and pop also updates the
// viewer's copy of the newest entry, which the page transition, the pop-up
// placement and the restore of link and top line read.
#include <algorithm>

#include "features/history.h"
#include "viewer/loop/cmd.h"
#include "viewer/window/pageview_viewer.h"
#include "viewer/loop/session.h"
#include "viewer/loop/viewstate.h"
#include "viewer/window/winlayout.h"

namespace {

void syncNewest(Session& s) { s.view.newest = histNewest(s.features.history); }

}  // namespace

void viewPush(Session& s, int code, int link, int topLine, int kind, const VidRect* rect) {
  histPush(s.features, s.heap, code, link, topLine, kind, rect);
  syncNewest(s);
}

int viewPop(Session& s) {
  histPop(viewPageView(s), s.features, s.kernel, s.config, s.heap, s.ui);
  syncNewest(s);
  return s.view.newest.code;
}

int viewRestoredTopLine(Session& s) {
  const int last = s.winLayout.lastTopLine;
  return std::max(0, std::min<int>(s.view.newest.topLine, last));
}
