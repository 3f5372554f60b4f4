// Showing a page and the in-page loop: keys, mouse actions, buttons and menu
// shortcuts become the next command code.
#include <algorithm>
#include <string>
#include <string_view>
#include <cstdlib>
#include <utility>

#include "config/settings.h"
#include "features/bookmark.h"
#include "features/fileopen.h"
#include "features/visited.h"
#include "kernel/db.h"
#include "text/str.h"
#include "ui/errbox.h"
#include "ui/kbd.h"
#include "ui/kbdkeys.h"
#include "ui/mou.h"
#include "ui/win.h"
#include "ui/menu.h"
#include "ui/vid.h"
#include "platform/pc.h"
#include "viewer/window/pagewin.h"
#include "viewer/window/scroll.h"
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
  std::string typed{};  // the letters typed on the index page so far

  // The index page: the page the index topic maps to.
  bool onIndexPage() const {
    int index = 0;
    return code == dbTopicIndex ||
           (dbMapTopic(s.kernel, dbTopicIndex, &index) == dbOk && index == vs.page.pageNumber);
  }

  // The first link whose text begins with prefix (letter case ignored), -1
  // when none does.
  int linkWithPrefix(const std::string& prefix) const {
    for (int n = 0; n < vs.page.linkCount; ++n) {
      char text[dbLinkTextRoom] = "";
      if (dbGetLinkText(s.kernel, n, text, sizeof text) != dbOk) continue;
      const std::string_view t(text);
      if (t.size() >= prefix.size() && strEqualNoCase(t.substr(0, prefix.size()), prefix)) return n;
    }
    return -1;
  }

  // A letter typed on the index page: the letters typed so far narrow the
  // entries by prefix; one that no entry goes on with starts a new prefix.
  int narrow(int key) {
    typed += static_cast<char>(key);
    int n = linkWithPrefix(typed);
    if (n < 0 && typed.size() > 1) {
      typed.assign(1, static_cast<char>(key));
      n = linkWithPrefix(typed);
    }
    if (n < 0) {
      typed.clear();
      sndErrorBeep(s.ui);
      return kGoOn;
    }
    if (const int shown = linkBringIntoView(s, n); shown >= 0) vs.cursor = shown;
    return kGoOn;
  }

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

  // A page on (dir -1) or back (1) while the page scrolls that way; at its
  // end the command that runs on into the next or previous page.
  int pageOn(int cmd) {
    const WinLayout& lay = s.winLayout;
    const bool forward = cmd == viewCmdBrowseNext;
    const bool scrolls = (vs.page.flags & dbPageScrollable) != 0;
    if (scrolls && (forward ? lay.topLine < lay.lastTopLine : lay.topLine > 0)) {
      vs.cursor = moveCursor(s, forward ? keyPgDn : keyPgUp, vs.cursor);
      return kGoOn;
    }
    return command(cmd);
  }

  int bound(const KeyBind& bind) {
    switch (bind.act) {
      case KeyAct::command:
      case KeyAct::topic:
        return command(bind.cmd);
      case KeyAct::followLink:
        return followLink();
      case KeyAct::leave:
        return viewCmdLeave;
      case KeyAct::moveAs:
        vs.cursor = moveCursor(s, bind.cmd, vs.cursor);
        return kGoOn;
      case KeyAct::line:
        for (int i = 0; i < std::abs(bind.cmd); ++i) scrollOneLine(s, bind.cmd > 0 ? 1 : -1);
        if (!linkVisible(s, vs.cursor)) vs.cursor = -1;
        return kGoOn;
      case KeyAct::pageOn:
        return pageOn(bind.cmd);
      case KeyAct::suspend:
        // A resident copy popped up over another program stays where it is.
        if (!vs.poppedUp) pcSuspendProcess(s.pc);
        return kGoOn;
    }
    return kGoOn;
  }

  int act(int key) {
    const bool letter = (key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z');
    if (letter && keymapMap(vs.keySet).letterJump && !keymapFind(vs.keySet, key) && onIndexPage())
      return narrow(key);
    typed.clear();
    if (zoneIsCode(key)) return zone(key);
    if (const KeyBind* bind = keymapFind(vs.keySet, key)) return bound(*bind);
    if (const int cmd = btnLookup(s, key); cmd != btnNone) return command(cmd);
    // Shortcut keys follow the disabled state of their items.
    if (isShortcut(s.ui, key)) menuUpdateState(s);
    if (const int id = menuFindKey(s.ui, key); id >= 0) return menuItem(id);
    if (const int title = menuFindHot(s.ui, -1, key); title >= 0) return runMenu(title);
    if (!keymapMap(vs.keySet).letterJump && ((key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z'))) {
      // The reader keys' letters are commands: one they do not bind jumps
      // nowhere.
      sndErrorBeep(s.ui);
      return kGoOn;
    }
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
  // The terminal reports bare motion only while the cursor follows the
  // pointer; the wheel scrolls while the page waits.
  mouSetMotion(s.ui, viewTracksLinks(s) ? 1 : 0);
  int key = 0;
  {
    KbdWheelKeys wheel(s.ui);
    key = zoneWaitInput(s, viewPageView(s), vs.cursor);
  }
  drawLinkCursor(s, was, 0);
  if (vs.cursor != was) drawLinkCursor(s, vs.cursor, 0);
  viewCheckResize(s);
  return key;
}

}  // namespace

bool viewTracksLinks(Session& s) {
  return (winFlags(s.ui) & cfgFlagTrackOff) == 0 && keymapMap(s.view.keySet).letterJump;
}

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
  const int land = std::exchange(vs.landLine, -1);
  int top = 0;
  if (vs.restore)
    top = viewRestoredTopLine(s);
  else if (land > 0)
    top = std::clamp(land - 1, 0, static_cast<int>(lay.lastTopLine));
  lay.topLine = static_cast<uint16_t>(top);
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
  vs.keySet = keymapForConfig(s.config.strings.keys);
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
