// Find Text and Find Again: the search over the pages of the open database,
// the progress box, and the hit shown flashing and marked on its page.
#include <algorithm>
#include <cstring>

#include "features/visited.h"
#include "kernel/db.h"
#include "text/str.h"
#include "ui/dlg.h"
#include "ui/kbd.h"
#include "ui/menu.h"
#include "ui/mou.h"
#include "ui/tmr.h"
#include "ui/vid.h"
#include "ui/win.h"
#include "viewer/loop/cmd.h"
#include "viewer/window/layout.h"
#include "viewer/window/linkcursor.h"
#include "viewer/window/pagewin.h"
#include "viewer/window/pageview_viewer.h"
#include "viewer/commands/search.h"
#include "viewer/commands/search_dialog.h"
#include "viewer/loop/session.h"
#include "viewer/loop/viewer.h"

namespace {

constexpr const char kFindTitle[] = "Find Text";
constexpr const char kFindPrompt[] = "Text to Find: ";
// The Find Again item of the Goto menu.
// Pages never searched: pop-up, picture and announcement pages.
constexpr std::uint32_t kUnsearched = dbPagePopup | dbPagePicture | dbPageAnnounce;
// The flashing: three times the cursor colour, then the selection colour,
// each for about this many milliseconds.
constexpr int kFlashes = 3;
constexpr int kFlashMs = 100;
// The markers beside a hit that is not inside a link.
constexpr int kMarkLeft = 16;   // a right-pointing triangle
constexpr int kMarkRight = 17;  // a left-pointing triangle
// Rows of the progress box.
constexpr int kBoxHeight = 7;
constexpr int kBoxWidth = 40;

// The search text prepared for the open database: letters of either case
// match each other.
DbFindText prepareText(Session& s, const char* text) {
  char upper[searchTextRoom + 1];
  char lower[searchTextRoom + 1];
  strCopyMax(upper, text, searchTextRoom);
  strCopyMax(lower, text, searchTextRoom);
  strUpper(upper);
  strLower(lower);
  DbFindText prepared;
  dbFindPrepare(s.kernel, upper, lower, &prepared);
  return prepared;
}

// The search of the current page from line on, its progress line drawn.
int searchPage(Session& s, const DbFindText& text, int line, int* column) {
  PageInfo info{};
  if (dbGetPageInfo(s.kernel, &info) != dbOk) return -1;
  char progress[dbLineMax + 16];
  strCopy(progress, "...in Page: ");
  strCopyMax(progress + std::strlen(progress), info.title ? info.title : "", dbLineMax - 1);
  dlgLine(s.ui, progress, 4, dlgAlignLeft);
  return dbFindInPage(s.kernel, text, line, column);
}

// A key or a press waiting between pages: Esc or Enter (a right click and
// the [Cancel] button give these through the dialog's wait) stop the search.
bool userStops(Session& s) {
  // A check between pages, not a wait: it never sleeps.
  if (!kbdCheckInput(s.ui)) return false;
  const int key = dlgWait(s.ui);
  return key == dlgCodeCancel || key == dlgCodeOk;
}

// True while the text file page is the page shown and the kernel's current
// page: its lines are what Find Text searches then.
bool textPageShown(Session& s) {
  PageInfo info{};
  return s.view.code == viewCmdTextFile && dbGetPageInfo(s.kernel, &info) == dbOk &&
         info.pageNumber == static_cast<std::uint16_t>(viewCmdTextFile);
}

// The "Not found" / "Search canceled." box, waited on.
void reportFailure(Session& s, bool stopped) {
  if (dlgStandard(s.ui, kFindTitle, kBoxHeight, kBoxWidth, dlgOkButton) != 1) return;
  dlgLine(s.ui, stopped ? "Search canceled." : "Text not found.", 3, dlgAlignCentre);
  dlgWait(s.ui);
  dlgClose(s.ui);
}

}  // namespace

int findInPage(Session& s, const char* text, int line, int* column) {
  return searchPage(s, prepareText(s, text), line, column);
}

SearchHit findInPages(Session& s, const char* text, int page, int line) {
  SearchHit hit;
  int column = 0;
  if (page == viewCmdTextFile) {
    // A text file: only the lines of its page, which must still be shown.
    if (!textPageShown(s)) return hit;
    if (const int at = findInPage(s, text, line, &column); at >= 0)
      hit = SearchHit{page, at, column, true};
    return hit;
  }
  const DbFindText prepared = prepareText(s, text);
  if (line != 0) {
    // Resuming inside the page of the last hit.
    if (dbLoadPage(s.kernel, page) != dbOk) return hit;
    if (const int at = searchPage(s, prepared, line, &column); at >= 0) {
      hit = SearchHit{page, at, column, true};
      return hit;
    }
    ++page;
  }
  DbInfo db{};
  if (dbGetInfo(s.kernel, &db) != dbOk) return hit;
  for (int i = std::max(page, 0); i < db.pageCount; ++i) {
    if (dbLoadPage(s.kernel, i) != dbOk) return hit;
    PageInfo info{};
    dbGetPageInfo(s.kernel, &info);
    if (info.flags & kUnsearched) continue;
    if (const int at = searchPage(s, prepared, 0, &column); at >= 0) {
      hit = SearchHit{i, at, column, true};
      return hit;
    }
    if (userStops(s)) {
      hit.line = -1;
      return hit;
    }
  }
  return hit;
}

int findShowHit(Session& s, int line, int column) {
  const WinLayout& lay = s.winLayout;
  const VidRect& area = lay.text;
  const int row = lay.textTop + line - lay.topLine;
  const int col = lay.textLeft + column - lay.leftColumn;
  const int len = static_cast<int>(std::strlen(s.search.text));
  // Only the part of the hit inside the text area is painted.
  const int shown = std::min(len, area.right - col + 1);
  const bool onScreen = row >= area.top && row <= area.bottom && shown > 0;
  if (onScreen) {
    for (int i = 0; i < kFlashes; ++i) {
      vidSetAttrs(s.ui, row, col, shown, winColor(s.ui, clrCursor));
      tmrDelay(s.ui, kFlashMs);
      vidSetAttrs(s.ui, row, col, shown, winColor(s.ui, clrSelect));
      tmrDelay(s.ui, kFlashMs);
    }
  }

  // The link at the hit: the last link on the hit's row, or the first whose
  // rectangle holds the hit's first cell or the cell after its last.
  PageInfo info{};
  dbGetPageInfo(s.kernel, &info);
  int found = -1;
  bool startIn = false, endIn = false;
  for (int i = 0; i < info.linkCount; ++i) {
    VidRect r{};
    linkRect(s, i, &r);
    if (r.top != row || r.right == 0) continue;
    found = i;
    startIn = vidInRect(r, col, row) != 0;
    endIn = vidInRect(r, col + len, row) != 0;
    if (startIn || endIn) break;
  }
  if (onScreen) {
    const uint8_t attr = winColor(s.ui, clrSelect);
    if (!startIn && column != 0) vidPutChar(s.ui, kMarkLeft, row, col - 1, attr);
    if (!endIn && col + len <= area.right) vidPutChar(s.ui, kMarkRight, row, col + len, attr);
  }
  return found;
}

std::optional<int> cmdFindAgain(Session& s) {
  SearchState& st = s.search;
  if (st.text[0] == '\0') {
    sndErrorBeep(s.ui);
    return viewCmdBack;
  }
  const bool boxOpen = dlgStandard(s.ui, kFindTitle, kBoxHeight, kBoxWidth, dlgCancelButton) == 1;
  if (boxOpen) {
    dlgLine(s.ui, "Searching for...", 2, dlgAlignCentre);
    char quoted[searchTextRoom + 3];
    strCopy(quoted, "'");
    strCopy(quoted + 1, st.text);
    std::strcat(quoted, "'");
    dlgLine(s.ui, quoted, 3, dlgAlignCentre);
  }
  const bool inText = st.nextPage == viewCmdTextFile;
  const SearchHit hit = findInPages(s, st.text, st.nextPage, st.nextLine);
  if (boxOpen) dlgClose(s.ui);

  if (!hit.found) {
    reportFailure(s, hit.line == -1);
    st.nextPage = 0;
    st.nextLine = 0;
    menuSetDisabled(s.ui, menuItemFindAgain, 1);
    if (inText && textPageShown(s)) {
      // The text file page is shown again as it is, not built anew; the
      // entry the command pushed is taken back so that it starts with the
      // top line and link it had.
      viewPop(s);
      s.view.restore = true;
      return viewCmdTextAgain;
    }
    // The page that was shown is loaded again by going back.
    return viewCmdBack;
  }

  // Find Again goes on with the line after the hit.
  st.nextPage = hit.page;
  st.nextLine = hit.line + 1;

  // The hit's page, its line on the window's second text line where the
  // page scrolls that far.
  ViewState& vs = s.view;
  vs.code = hit.page;
  pageLayout(s);
  WinLayout& lay = s.winLayout;
  int top = std::clamp(hit.line - 1, 0, static_cast<int>(lay.lastTopLine));
  // A window of one text line shows the hit's line itself.
  if (lay.visibleLines > 0 && hit.line >= top + lay.visibleLines) top = hit.line;
  lay.topLine = static_cast<uint16_t>(top);
  // A hit past the right edge of a wide line is scrolled into view sideways.
  const int hitEnd = hit.column + static_cast<int>(std::strlen(st.text));
  lay.leftColumn = hitEnd > lay.textWidth && lay.textWidth > 0
                       ? static_cast<uint16_t>(std::max(hitEnd - lay.textWidth, 0))
                       : 0;
  PageInfo info{};
  dbGetPageInfo(s.kernel, &info);
  visitedAdd(s.features, s.heap, hit.page, info.title ? info.title : "");
  int link = -1;
  if (viewWindowFits(s)) {
    winClearText(s);
    winDrawPage(s, viewPageView(s));
    link = findShowHit(s, hit.line, hit.column);
  }
  // The in-page loop starts with this top line and the cursor on that link.
  viewPush(s, hit.page, link, lay.topLine, viewKindPlain);
  vs.restore = true;
  return pageKeyLoop(s, hit.page);
}

std::optional<int> cmdFindText(Session& s) {
  SearchState& st = s.search;
  st.nextPage = 0;
  st.nextLine = 0;
  if (!searchDialog(s, kFindTitle, kFindPrompt, st.text)) return viewCmdBack;
  // While a text file is shown only its lines are searched.
  if (textPageShown(s)) st.nextPage = viewCmdTextFile;
  menuSetDisabled(s.ui, menuItemFindAgain, 0);
  return cmdFindAgain(s);
}
