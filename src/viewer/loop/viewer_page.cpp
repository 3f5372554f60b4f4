// Showing a page and the in-page loop: keys, mouse actions, buttons and menu
// shortcuts become the next command code.
#include <algorithm>
#include <utility>

#include "config/settings.h"
#include "features/bookmark.h"
#include "features/fileopen.h"
#include "features/visited.h"
#include "kernel/db.h"
#include "ui/errbox.h"
#include "ui/kbdkeys.h"
#include "ui/menu.h"
#include "ui/vid.h"
#include "viewer/window/pagewin.h"
#include "viewer/window/zone_page.h"
#include "viewer/window/buttons.h"
#include "viewer/loop/cmd.h"
#include "viewer/loop/cmd_table.h"
#include "viewer/loop/keymap.h"
#include "viewer/loop/parts.h"
#include "viewer/window/layout.h"
#include "viewer/window/linkcursor.h"
#include "viewer/commands/menu_settings.h"
#include "viewer/window/pageview_viewer.h"
#include "viewer/pages/picture.h"
#include "viewer/pages/popup.h"
#include "viewer/commands/run_cmds.h"
#include "viewer/loop/session.h"
#include "viewer/loop/viewer.h"
#include "viewer/loop/viewstate.h"

namespace {

// An input that leaves the in-page loop where it is.
constexpr int kGoOn = 0x10000;

// 1 when key is the shortcut key of a menu item, disabled or not.
bool isShortcut(Ui& ui, int key) {
  if (key == 0) return false;
  for (const MenuItem& m : menuTable(ui)) {
    if (menuIdOf(m) == menuEndId) break;
    if (m.key == key) return true;
  }
  return false;
}

// The in-page loop's state for one page. The link cursor is the viewer's
// (vs.cursor, -1 none): the pointer zones and a redraw after a resize move
// it there too.
struct PageLoop {
  Session& s;
  ViewState& vs;  // s.view
  int code;  // the code the page is shown under

  // A history entry for the place shown now.
  void push(int kind, const VidRect* rect = nullptr) const {
    viewPush(s, code, vs.cursor, s.winLayout.topLine, kind, rect);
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
    if (dbGetLink(s.kernel, cursor, &link) != dbOk) return kGoOn;
    const int target = link.target;
    if (target == code) return kGoOn;
    // On the history list page a link's target is a list position.
    if (code == viewCmdHistoryList) return target;
    if (target == viewCmdBrowsePrev || target == viewCmdBrowseNext) return command(target);
    if (target == viewCmdBack) return viewCmdBack;
    VidRect r{};
    linkRect(s, cursor, &r);
    const VidRect grown = viewGrowRect(s, r);
    push(viewKindZoom, &grown);
    return target;
  }

  // A settings item, carried out over the page shown now.
  int settingItem(int id) const {
    menuSettingCommand(s, id);
    return kGoOn;
  }

  // The menu loop over the page; a chosen item is carried out like its
  // shortcut key.
  int runMenu(int start) const {
    menuUpdateState(s);
    const int id = menuRun(s.ui, s.winLayout.menuBar, [this](int sel) { menuDrawBar(s, sel); }, start);
    return id >= 0 ? menuItem(id) : kGoOn;
  }

  int menuItem(int id) const {
    if (menuIsSetting(s.ui, id)) return settingItem(id);
    if (const int slot = bookmarkOfItem(id); slot > 0) {
      // Into the bookmark by going back, so that going back from there
      // returns here.
      push(viewKindPlain);
      viewPush(s, bookmarkCode(s.features.bookmarks, slot), -1,
               bookmarkLine(s.features.bookmarks, slot), viewKindPlain);
      return viewCmdBack;
    }
    return command(menuItemCmd(s.ui, id));
  }

  // A press on one of the page window's zones that yields a code of its own.
  int zone(int code) {
    switch (code) {
      case zoneCodeMenuBar:
        // The press on the bar is still held: the title under it opens.
        return runMenu(-1);
      case zoneCodeShortName:
        return command(viewCmdFileList);
      case zoneCodeRight:
        return command(viewCmdBack);
      default:
        // zoneCodeNothing, a click that hit nothing useful: the cursor stays
        // while its link is visible.
        if (!linkVisible(s, vs.cursor)) vs.cursor = -1;
        return kGoOn;
    }
  }

  int bound(const KeyBind& bind) {
    switch (bind.act) {
      case KeyAct::command:
        return command(bind.cmd);
      case KeyAct::followLink:
        return followLink();
      case KeyAct::leave:
        return viewCmdLeave;
    }
    return kGoOn;
  }

  int act(int key) {
    if (zoneIsCode(key)) return zone(key);
    if (const KeyBind* bind = keymapFind(vs.keySet, key)) return bound(*bind);
    if (const int cmd = btnLookup(s, key); cmd != btnNone) return command(cmd);
    // Shortcut keys follow the disabled state of their items.
    if (isShortcut(s.ui, key)) menuUpdateState(s);
    if (const int id = menuFindKey(s.ui, key); id >= 0) return menuItem(id);
    if (const int title = menuFindHot(s.ui, -1, key); title >= 0) return runMenu(title);
    const uint16_t top = s.winLayout.topLine;
    const int was = vs.cursor;
    vs.cursor = moveCursor(s, key, vs.cursor);
    // A scrolling key with nothing left to do at the end of a part runs on
    // into the part next to it: a page key when the page did not move, a
    // line key when the cursor did not move either.
    if (const int dir = partDirection(key);
        dir != 0 && s.winLayout.topLine == top && (partPageKey(key) || vs.cursor == was))
      if (const int part = partRunOn(s, dir); part >= 0) return part;
    return kGoOn;
  }
};

// The link cursor a page starts with: after going back, the history
// entry's link when it is visible (with the entry's top line), else the
// first visible link; -1 when no link is visible.
void startCursor(Session& s, ViewState& vs) {
  LinkRec rec{};
  if (vs.restore) {
    vs.restore = false;
    s.winLayout.topLine = static_cast<uint16_t>(viewRestoredTopLine(s));
    vs.cursor = linkVisible(s, vs.newest.link) ? vs.newest.link : linkFirstVisible(s, &rec);
  } else {
    vs.cursor = linkFirstVisible(s, &rec);
  }
}

// The viewer's own panel pages, and the text file page with its lines cut
// at the text width, are laid out for the window's width: after a resize
// they are built again.
bool panelPage(int code) {
  return code == viewCmdFileList || code == viewCmdHistoryList || code == viewCmdAbout ||
         code == viewCmdTextFile || code == viewCmdDirectory;
}

// The code that builds the page again, with its top line and the cursor's
// link kept and no page effect.
int buildAgain(Session& s, ViewState& vs, int code) {
  vs.newest.link = vs.cursor;
  vs.newest.topLine = s.winLayout.topLine;
  vs.restore = true;
  vs.relayout = true;
  return code;
}

// One input on the drawn page: the zones, the scroll bar and the cursor are
// brought up to date, the pointer zones wait for the input (and may move the
// cursor), and the cursor bar is taken off again. A resize meanwhile draws
// the window at the new size.
int pageInput(Session& s, ViewState& vs) {
  LinkRec rec{};
  zoneBuild(s);
  if (vs.cursor < 0) vs.cursor = linkFirstVisible(s, &rec);
  winDrawScrollBar(s);
  drawLinkCursor(s, vs.cursor, 1);
  const int was = vs.cursor;
  const int key = zoneWaitInput(s, viewPageView(s), vs.cursor);
  drawLinkCursor(s, was, 0);
  if (vs.cursor != was) drawLinkCursor(s, vs.cursor, 0);
  viewCheckResize(s);
  return key;
}

}  // namespace

VidRect viewGrowRect(Session& s, const VidRect& r) {
  VidRect g = r;
  if (g.left > 0) --g.left;
  if (g.top > 0) --g.top;
  if (g.right < vidCols(s.ui) - 1) ++g.right;
  if (g.bottom < vidRows(s.ui) - 1) ++g.bottom;
  return g;
}

int showPage(Session& s, int code) {
  ViewState& vs = s.view;
  vs.code = code;
  const bool relayout = std::exchange(vs.relayout, false);
  PageInfo info{};
  dbGetPageInfo(s.kernel, &info);
  pageLayout(s);

  // On a window too small to show a page nothing is drawn; the in-page loop
  // shows the short line instead.
  const bool fits = viewWindowFits(s);
  if (info.flags & dbPageCommand) return runPageCommands(s);
  if (info.flags & dbPagePopup) {
    if (fits) popupPage(s);
    const int back = viewPop(s);
    vs.restore = true;
    vs.newest.kind = viewKindNone;
    return back;
  }
  if (code != viewCmdHistoryList)
    visitedAdd(s.features, s.heap, code, info.title ? info.title : "");
  if ((info.flags & dbPagePicture) || info.pictureCount > 0) {
    // Shown in graphics; afterwards the text screen is back as it was, and
    // the window is drawn again (a picture page shown first had none).
    const int next = pictureShow(s, code, false);
    pageLayout(s);
    if (viewWindowFits(s)) winDrawFrame(s, viewPageView(s));
    return next;
  }

  WinLayout& lay = s.winLayout;
  lay.topLine = static_cast<uint16_t>(vs.restore ? viewRestoredTopLine(s) : 0);
  lay.leftColumn = 0;
  if (fits) {
    winPageEffect(s, viewPageView(s), relayout ? static_cast<int>(viewKindPlain) : vs.newest.kind,
                  vs.newest.rect, vs.restore ? 1 : 0);
    winDrawPage(s, viewPageView(s));
  }
  return pageKeyLoop(s, code);
}

int pageKeyLoop(Session& s, int code) {
  ViewState& vs = s.view;
  startCursor(s, vs);
  PageLoop loop{s, vs, code};
  for (;;) {
    const bool resized = viewCheckResize(s);
    if (resized && viewWindowFits(s) && panelPage(code)) return buildAgain(s, vs, code);
    int key = 0;
    if (viewWindowFits(s)) {
      key = pageInput(s, vs);
      if (key == keyResize) {
        // The window was drawn at the new size; a panel page is laid out
        // for it again.
        if (panelPage(code)) return buildAgain(s, vs, code);
        continue;
      }
    } else {
      // Only the short line until the window is large enough again; the
      // keys that leave or go back still act.
      key = viewTooSmallWait(s);
      if (key == 0) {
        if (panelPage(code)) return buildAgain(s, vs, code);
        continue;
      }
    }
    if (const int next = loop.act(key); next != kGoOn) return next;
  }
}
