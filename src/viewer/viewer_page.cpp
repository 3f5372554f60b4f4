// Showing a page and the in-page loop: keys, mouse actions, buttons and menu
// shortcuts become the next command code.
#include <algorithm>

#include "features/bookmark.h"
#include "features/features_default.h"
#include "features/visited.h"
#include "kernel/db.h"
#include "kernel/kernel_default.h"
#include "ui/errbox.h"
#include "ui/kbdkeys.h"
#include "ui/menu.h"
#include "ui/ui_default.h"
#include "ui/vid.h"
#include "viewer/buttons.h"
#include "viewer/cmd.h"
#include "viewer/cmd_table.h"
#include "viewer/layout.h"
#include "viewer/linkcursor.h"
#include "viewer/pageview_viewer.h"
#include "viewer/pagewin.h"
#include "viewer/popup.h"
#include "viewer/viewer.h"
#include "viewer/viewstate.h"
#include "viewer/zone_page.h"

namespace {

// An input that leaves the in-page loop where it is.
constexpr int kGoOn = 0x10000;

// Commands of the Place bookmark items (Ctrl+F1 .. Ctrl+F9): 80 .. 88.
constexpr int kPlaceBookmarkFirst = 80;
constexpr int kPlaceBookmarkLast = 88;

// The in-page loop's state for one page. The link cursor is the viewer's
// (vs.cursor, -1 none): the pointer zones and a redraw after a resize move
// it there too.
struct PageLoop {
  ViewState& vs;
  int code;  // the code the page is shown under

  // A history entry for the place shown now.
  void push(int kind, const VidRect* rect = nullptr) const {
    viewPush(code, vs.cursor, winLayout().topLine, kind, rect);
  }

  // A code from a button, a menu item or a key: a command pushes the place
  // shown now as its table entry says; a page or topic code pushes it
  // plainly.
  int command(int cmd) const {
    const CmdEntry* entry = cmdFind(cmd);
    if (!entry)
      push(viewKindPlain);
    else if (entry->backtrack)
      push(entry->kind);
    return cmd;
  }

  int followLink() const {
    const int cursor = vs.cursor;
    if (cursor < 0) return kGoOn;
    LinkRec link{};
    if (dbGetLink(kernelDefault(), cursor, &link) != dbOk) return kGoOn;
    const int target = link.target;
    if (target == code) return kGoOn;
    // On the history list page a link's target is a list position.
    if (code == viewCmdHistoryList) return target;
    if (target == viewCmdBrowsePrev || target == viewCmdBrowseNext) return command(target);
    if (target == viewCmdBack) return viewCmdBack;
    VidRect r{};
    linkRect(cursor, &r);
    const VidRect grown = viewGrowRect(r);
    push(viewKindZoom, &grown);
    return target;
  }

  // A settings item: placing a bookmark is carried out here; the other
  // settings commands are not available.
  int settingItem(int id) const {
    const int cmd = menuItemCmd(uiDefault(), id);
    if (cmd >= kPlaceBookmarkFirst && cmd <= kPlaceBookmarkLast) {
      PageInfo info{};
      dbGetPageInfo(kernelDefault(), &info);
      bookmarkPlace(featuresDefault().bookmarks, featuresDefault().current,
                    cmd - kPlaceBookmarkFirst + 1, code, winLayout().topLine,
                    info.title ? info.title : "");
      return kGoOn;
    }
    viewUnimplemented();
    return kGoOn;
  }

  int menuItem(int id) const {
    if (menuIsSetting(uiDefault(), id)) return settingItem(id);
    if (const int slot = bookmarkOfItem(id); slot > 0) {
      // Into the bookmark by going back, so that going back from there
      // returns here.
      push(viewKindPlain);
      viewPush(bookmarkCode(featuresDefault().bookmarks, slot), -1,
               bookmarkLine(featuresDefault().bookmarks, slot), viewKindPlain);
      return viewCmdBack;
    }
    return command(menuItemCmd(uiDefault(), id));
  }

  int act(int key) {
    switch (key) {
      case zoneCodeMenuBar:
        // The pull-down menus are not available. The box opens once the
        // button that pressed the bar is up.
        viewUnimplemented();
        return kGoOn;
      case zoneCodeShortName:
        return command(viewCmdFileList);
      case zoneCodeRight:
      case keyBackspace:
      case keyEsc:
        return command(viewCmdBack);
      case viewCmdLeave:
        return viewCmdLeave;
      case keyEnter:
        return followLink();
      case '+':
      case '=':
        return command(viewCmdBrowseNext);
      case '-':
      case '_':
        return command(viewCmdBrowsePrev);
      default:
        break;
    }
    if (const int cmd = btnLookup(key); cmd != btnNone) return command(cmd);
    if (const int id = menuFindKey(uiDefault(), key); id >= 0) return menuItem(id);
    if (menuFindHot(uiDefault(), -1, key) >= 0) {
      // Alt plus a menu's letter would open that menu.
      viewUnimplemented();
      return kGoOn;
    }
    vs.cursor = moveCursor(key, vs.cursor);
    return kGoOn;
  }
};

// The link cursor a page starts with: after going back, the history
// entry's link when it is visible (with the entry's top line), else the
// first visible link; -1 when no link is visible.
void startCursor(ViewState& vs) {
  LinkRec rec{};
  if (vs.restore) {
    vs.restore = false;
    winLayout().topLine = static_cast<uint16_t>(viewRestoredTopLine());
    vs.cursor = linkVisible(vs.newest.link) ? vs.newest.link : linkFirstVisible(&rec);
  } else {
    vs.cursor = linkFirstVisible(&rec);
  }
}

// One input on the drawn page: the zones, the scroll bar and the cursor are
// brought up to date, the pointer zones wait for the input (and may move the
// cursor), and the cursor bar is taken off again. A resize meanwhile draws
// the window at the new size.
int pageInput(ViewState& vs) {
  LinkRec rec{};
  zoneBuild();
  if (vs.cursor < 0) vs.cursor = linkFirstVisible(&rec);
  winDrawScrollBar();
  drawLinkCursor(vs.cursor, 1);
  const int was = vs.cursor;
  const int key = zoneWaitInput(uiDefault(), viewPageView(), vs.cursor);
  drawLinkCursor(was, 0);
  if (vs.cursor != was) drawLinkCursor(vs.cursor, 0);
  viewCheckResize();
  return key;
}

}  // namespace

VidRect viewGrowRect(const VidRect& r) {
  VidRect g = r;
  if (g.left > 0) --g.left;
  if (g.top > 0) --g.top;
  if (g.right < vidCols(uiDefault()) - 1) ++g.right;
  if (g.bottom < vidRows(uiDefault()) - 1) ++g.bottom;
  return g;
}

int showPage(int code) {
  ViewState& vs = viewState();
  vs.code = code;
  PageInfo info{};
  dbGetPageInfo(kernelDefault(), &info);
  pageLayout();

  // On a window too small to show a page nothing is drawn; the in-page loop
  // shows the short line instead.
  const bool fits = viewWindowFits();
  if (info.flags & dbPageCommand) {
    // Running a command page's commands is not available.
    viewUnimplemented();
    return viewCmdBack;
  }
  if (info.flags & dbPagePopup) {
    if (fits) popupPage();
    const int back = viewPop();
    vs.restore = true;
    vs.newest.kind = viewKindNone;
    return back;
  }
  if (code != viewCmdHistoryList) visitedAdd(featuresDefault(), code, info.title ? info.title : "");
  if (!viewShowsPictures() && ((info.flags & dbPagePicture) || info.pictureCount > 0)) {
    // Pictures cannot be shown on this screen.
    viewUnimplemented();
    return viewCmdBack;
  }

  WinLayout& lay = winLayout();
  lay.topLine = static_cast<uint16_t>(vs.restore ? viewRestoredTopLine() : 0);
  if (fits) {
    winPageEffect(viewPageView(), vs.newest.kind, vs.newest.rect, vs.restore ? 1 : 0);
    winDrawPage(viewPageView());
  }
  return pageKeyLoop(code);
}

int pageKeyLoop(int code) {
  ViewState& vs = viewState();
  startCursor(vs);
  PageLoop loop{vs, code};
  for (;;) {
    viewCheckResize();
    int key = 0;
    if (viewWindowFits()) {
      key = pageInput(vs);
      if (key == keyResize) continue;  // the window was drawn at the new size
    } else {
      // Only the short line until the window is large enough again; the
      // keys that leave or go back still act.
      key = viewTooSmallWait();
      if (key == 0) continue;
    }
    if (const int next = loop.act(key); next != kGoOn) return next;
  }
}
