// The menu's settings items and the tick marks and disabled items the menus
// show.
#include "viewer/commands/menu_settings.h"

#include <cstring>

#include "config/settings.h"
#include "dos/dos.h"
#include "features/bookmark.h"
#include "features/fileopen.h"
#include "kernel/db.h"
#include "text/str.h"
#include "ui/dlg.h"
#include "ui/menu.h"
#include "ui/vid.h"
#include "ui/win.h"
#include "viewer/loop/cmd.h"
#include "viewer/window/layout.h"
#include "viewer/window/pagewin.h"
#include "viewer/loop/session.h"
#include "viewer/loop/viewer.h"

namespace {

// The items whose state is kept here.
enum : int {
  itemPrint = 0x0003,
  itemCopy = 0x0005,
  itemPasteView = 0x0006,
  itemCustomColors = 0x0201,
  itemResetColors = 0x0202,
  itemBlackWhite = 0x0203,
  itemNoBlink = 0x0204,
  itemFullScreen = 0x0301,
  itemTopHalf = 0x0302,
  itemBottomHalf = 0x0303,
  itemPrnFilter = 0x0401,
  itemZoom = 0x0402,
  itemCgaSnow = 0x0403,
  itemBeep = 0x0404,
  itemStartup = 0x0405,
  itemBrowseNext = 0x0506,
  itemBrowsePrev = 0x0507,
  itemFindAgain = 0x050B,
};

// The settings items' commands.
enum : int {
  cmdFullScreen = 16,
  cmdTopHalf = 17,
  cmdBottomHalf = 18,
  cmdSaveSetup = 32,
  cmdCustomColors = 49,
  cmdResetColors = 50,
  cmdBlackWhite = 51,
  cmdNoBlink = 52,
  cmdPrnFilter = 65,
  cmdZoom = 66,
  cmdCgaSnow = 67,
  cmdBeep = 68,
  cmdStartup = 69,
  cmdPlaceFirst = 80,
  cmdPlaceLast = 88,
};

constexpr char kStartupTitle[] = "Set Startup File";
constexpr char kStartupLine1[] = "Use file '%1' as the";
constexpr char kStartupLine2[] = "default when you start this";
constexpr char kStartupLine3[] = "hypertext viewer in the future?";
constexpr int kStartupHeight = 7;
constexpr int kStartupWidth = 38;

Settings& live(Session& s) { return s.view.live; }

void setFlag(Session& s, std::uint16_t bit, bool on) {
  if (on)
    live(s).flags |= bit;
  else
    live(s).flags &= static_cast<std::uint16_t>(~bit);
}

bool hasFlag(Session& s, std::uint16_t bit) { return (live(s).flags & bit) != 0; }

CfgMenuState menuMarks(Session& s) {
  return CfgMenuState{menuIsMarked(s.ui, itemStartup) == 1, menuIsMarked(s.ui, itemBlackWhite) == 1};
}

CfgDatabase currentCfg(Session& s) { return fileCurrentCfg(s.features.current, s.kernel, s.ui); }

// 1 when the configuration file's manStartupFile names the current file.
bool startupIsThisFile(Session& s) {
  const char* path = s.features.current.path;
  if (!s.features.current.open || path[0] == '\0') return false;
  Config config = s.config;  // the strings read are not kept
  Settings read;
  cfgInitRecord(read);
  read.manStartupFile[0] = '\0';
  cfgLoadGlobal(config, s.heap, read);
  return read.manStartupFile[0] != '\0' && strCompareNoCase(read.manStartupFile, path) == 0;
}

// Browse Previous and Next on the first and last page of the database.
void browseState(Session& s) {
  PageInfo info{};
  int page = -1;
  if (dbGetPageInfo(s.kernel, &info) == dbOk) page = static_cast<std::int16_t>(info.pageNumber);
  const int count = s.features.current.pageCount;
  const bool onPage = page >= 0 && s.features.current.kind == fileKindDatabase;
  menuSetDisabled(s.ui, itemBrowsePrev, onPage && page == 0);
  menuSetDisabled(s.ui, itemBrowseNext, onPage && page >= count - 1);
}

void redrawWindow(Session& s) {
  vidRestoreScreen(s.ui, 0);
  pageLayout(s);
  if (viewWindowFits(s)) viewRedraw(s);
}

// The question of Startup with this file; true when answered with Enter.
bool askStartup(Session& s) {
  // The file's base name: without directory and extension, at most 8
  // characters.
  const char* path = s.features.current.path;
  const char* base = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') base = p + 1;
  char name[9] = {};
  for (int i = 0; i < 8 && base[i] != '\0' && base[i] != '.'; ++i) name[i] = base[i];
  if (dlgStandard(s.ui, kStartupTitle, kStartupHeight, kStartupWidth, dlgOkCancelButtons) == 0)
    return false;
  char line[64];
  strFormat(line, kStartupLine1, name, nullptr, nullptr, sizeof line - 1);
  dlgLine(s.ui, line, 2, dlgAlignCentre);
  dlgLine(s.ui, kStartupLine2, 3, dlgAlignCentre);
  dlgLine(s.ui, kStartupLine3, 4, dlgAlignCentre);
  const int answer = dlgWait(s.ui);
  dlgClose(s.ui);
  return answer == dlgCodeOk;
}

}  // namespace

bool viewDatabaseColors(Session& s, std::uint8_t* colors) {
  const CfgDatabase db = currentCfg(s);
  if (db.lookup == nullptr) return false;
  char text[kColorTextRoom + 8];
  if (db.lookup(db.lookupCtx, "Colors", text, static_cast<int>(sizeof text)) != 0) return false;
  cfgColorsFromText(text, colors);
  return true;
}

void viewRedrawColors(Session& s) {
  winApplyColors(s.ui, live(s).colors, nullptr);
  if (viewWindowFits(s)) viewRedraw(s);
}

void menuUpdateState(Session& s) {
  Ui& ui = s.ui;
  const std::uint16_t flags = live(s).flags;
  menuSetMarked(ui, itemPrnFilter, (flags & cfgFlagPrnFilter) != 0);
  menuSetMarked(ui, itemZoom, (flags & cfgFlagZoomOff) == 0);
  menuSetMarked(ui, itemCgaSnow, (flags & cfgFlagCgaSnow) != 0);
  menuSetMarked(ui, itemBeep, (flags & cfgFlagBeepOff) == 0);

  const bool textFile = s.features.current.kind == fileKindText;
  menuSetDisabled(ui, itemStartup, textFile);
  menuSetDisabled(ui, itemPrint, (flags & cfgFlagPrintOff) != 0);
  menuSetDisabled(ui, itemCopy, (flags & cfgFlagCopyOff) != 0);
  if (!s.view.pasteFileSeen) s.view.pasteFileSeen = dosFileExists(s.config.strings.manPasteFile) == 1;
  menuSetDisabled(ui, itemPasteView, !s.view.pasteFileSeen);
  // Find Again is offered once a text has been searched for: it goes on
  // from behind the last hit, after a failed search from the first page.
  menuSetDisabled(ui, itemFindAgain, s.search.text[0] == '\0');
  browseState(s);

  const CfgWindow& w = live(s).window;
  const int rows = vidRows(ui);
  menuSetMarked(ui, itemFullScreen, 0);
  menuSetMarked(ui, itemTopHalf, 0);
  menuSetMarked(ui, itemBottomHalf, 0);
  if (w.top == 0 && w.height == rows)
    menuSetMarked(ui, itemFullScreen, 1);
  else if (w.height == rows / 2)
    menuSetMarked(ui, w.top == 0 ? itemTopHalf : itemBottomHalf, 1);

  const bool blackWhite = (flags & cfgFlagBlackWhite) != 0;
  menuSetMarked(ui, itemBlackWhite, blackWhite);
  if (blackWhite) {
    menuSetMarked(ui, itemCustomColors, 0);
    menuSetMarked(ui, itemResetColors, 0);
  }
  menuSetMarked(ui, itemNoBlink, (flags & cfgFlagNoBlink) != 0);
  menuSetMarked(ui, itemStartup, !textFile && startupIsThisFile(s));
}

void menuSettingCommand(Session& s, int id) {
  const int cmd = menuItemCmd(s.ui, id);
  Settings& set = live(s);
  const int rows = vidRows(s.ui);
  if (cmd >= cmdPlaceFirst && cmd <= cmdPlaceLast) {
    PageInfo info{};
    dbGetPageInfo(s.kernel, &info);
    bookmarkPlace(s.features.bookmarks, s.features.current, s.config, s.heap, s.ui,
                  cmd - cmdPlaceFirst + 1, s.view.code, s.winLayout.topLine,
                  info.title ? info.title : "");
    return;
  }
  switch (cmd) {
    case cmdFullScreen:
      set.window.top = 0;
      set.window.height = static_cast<std::uint8_t>(rows);
      viewWindowChosen(s);
      redrawWindow(s);
      return;
    case cmdTopHalf:
      set.window.top = 0;
      set.window.height = static_cast<std::uint8_t>(rows / 2);
      viewWindowChosen(s);
      redrawWindow(s);
      return;
    case cmdBottomHalf:
      set.window.height = static_cast<std::uint8_t>(rows / 2);
      set.window.top = static_cast<std::uint8_t>(rows - rows / 2);
      viewWindowChosen(s);
      redrawWindow(s);
      return;
    case cmdSaveSetup:
      // Both parts of the settings; the result is reported in a box.
      cfgSave(s.config, s.heap, set, currentCfg(s), menuMarks(s), true, true);
      return;
    case cmdCustomColors:
      if (colorsDialog(s)) setFlag(s, cfgFlagBlackWhite, false);
      return;
    case cmdResetColors:
      setFlag(s, cfgFlagBlackWhite, false);
      if (!viewDatabaseColors(s, set.colors)) std::memcpy(set.colors, cfgColorDefaults, kColorCount);
      viewRedrawColors(s);
      return;
    case cmdBlackWhite: {
      const bool on = !hasFlag(s, cfgFlagBlackWhite);
      menuSetMarked(s.ui, itemBlackWhite, on);
      setFlag(s, cfgFlagBlackWhite, on);
      // Turning it off changes no colours until another colour command.
      if (on) {
        std::memcpy(set.colors, cfgMonoDefaults, kColorCount);
        viewRedrawColors(s);
      }
      return;
    }
    case cmdNoBlink: {
      const bool on = !hasFlag(s, cfgFlagNoBlink);
      menuSetMarked(s.ui, itemNoBlink, on);
      setFlag(s, cfgFlagNoBlink, on);
      viewDatabaseColors(s, set.colors);
      viewRedrawColors(s);
      return;
    }
    case cmdPrnFilter: {
      const bool on = !hasFlag(s, cfgFlagPrnFilter);
      menuSetMarked(s.ui, itemPrnFilter, on);
      setFlag(s, cfgFlagPrnFilter, on);
      return;
    }
    case cmdZoom: {
      const bool on = hasFlag(s, cfgFlagZoomOff);  // marked: the zoom is on
      menuSetMarked(s.ui, itemZoom, on);
      setFlag(s, cfgFlagZoomOff, !on);
      return;
    }
    case cmdCgaSnow: {
      const bool on = !hasFlag(s, cfgFlagCgaSnow);
      menuSetMarked(s.ui, itemCgaSnow, on);
      setFlag(s, cfgFlagCgaSnow, on);
      vidSetSnow(s.ui, on ? 1 : 0);
      return;
    }
    case cmdBeep: {
      const bool on = hasFlag(s, cfgFlagBeepOff);  // marked: beeping is on
      menuSetMarked(s.ui, itemBeep, on);
      setFlag(s, cfgFlagBeepOff, !on);
      // The bell follows at once, not only from the next start.
      sndSetBeepDisable(s.ui, on ? 0 : 1);
      return;
    }
    case cmdStartup:
      if (menuIsMarked(s.ui, itemStartup) == 1 || menuIsDisabled(s.ui, itemStartup) == 1) return;
      if (!askStartup(s)) return;
      menuSetMarked(s.ui, itemStartup, 1);
      cfgSave(s.config, s.heap, set, currentCfg(s), menuMarks(s), false, true);
      return;
    default:
      viewUnimplemented(s);
      return;
  }
}

std::optional<int> cmdColors(Session& s) {
  if (colorsDialog(s)) {
    // Flag bit 1 stays as it is; the colours are the database's own now.
    cfgSave(s.config, s.heap, live(s), currentCfg(s), menuMarks(s), true, false);
  }
  return viewCmdBack;
}
