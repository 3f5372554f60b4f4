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
#include "ui/cmdcodes.h"
#include "ui/menu.h"
#include "ui/vid.h"
#include "ui/win.h"
#include "viewer/loop/cmd.h"
#include "viewer/window/layout.h"
#include "viewer/window/pagewin.h"
#include "viewer/loop/session.h"
#include "viewer/loop/viewer.h"

namespace {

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

CfgMenuState menuMarks(Session& s) {
  return CfgMenuState{menuIsMarked(s.ui, menuItemStartup) == 1,
                      menuIsMarked(s.ui, menuItemBlackWhite) == 1};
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
  menuSetDisabled(s.ui, menuItemBrowsePrev, onPage && page == 0);
  menuSetDisabled(s.ui, menuItemBrowseNext, onPage && page >= count - 1);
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

// ---- the settings rows -----------------------------------------------------

bool toggleMarked(const MenuToggle& t, std::uint16_t flags) {
  return ((flags & t.flag) != 0) == t.markedMeansSet;
}

void setWindow(Session& s, int top, int height) {
  live(s).window.top = static_cast<std::uint8_t>(top);
  live(s).window.height = static_cast<std::uint8_t>(height);
  viewWindowChosen(s);
  redrawWindow(s);
}

// The options: one flag each, the item's tick shows it.
constexpr MenuToggle kToggles[] = {
    {setCmdBlackWhite, menuItemBlackWhite, cfgFlagBlackWhite, true,
     [](Session& s, bool on) {
       // Turning it off changes no colours until another colour command;
       // they are shown in colour again.
       if (on) std::memcpy(live(s).colors, cfgMonoDefaults, kColorCount);
       viewRedrawColors(s);
     }},
    {setCmdNoBlink, menuItemNoBlink, cfgFlagNoBlink, true,
     [](Session& s, bool) {
       viewDatabaseColors(s, live(s).colors);
       viewRedrawColors(s);
     }},
    {setCmdPrnFilter, menuItemPrnFilter, cfgFlagPrnFilter, true, nullptr},
    {setCmdZoom, menuItemZoom, cfgFlagZoomOff, false, nullptr},
    {setCmdCgaSnow, menuItemCgaSnow, cfgFlagCgaSnow, true,
     [](Session& s, bool on) { vidSetSnow(s.ui, on ? 1 : 0); }},
    // The bell follows at once, not only from the next start.
    {setCmdBeep, menuItemBeep, cfgFlagBeepOff, false,
     [](Session& s, bool on) { sndSetBeepDisable(s.ui, on ? 0 : 1); }},
};

// The other settings items: one operation each.
struct SettingAction {
  int cmd;
  void (*run)(Session& s);
};

constexpr SettingAction kActions[] = {
    {setCmdFullScreen, [](Session& s) { setWindow(s, 0, vidRows(s.ui)); }},
    {setCmdTopHalf, [](Session& s) { setWindow(s, 0, vidRows(s.ui) / 2); }},
    {setCmdBottomHalf,
     [](Session& s) {
       const int rows = vidRows(s.ui);
       setWindow(s, rows - rows / 2, rows / 2);
     }},
    // Both parts of the settings; the result is reported in a box.
    {setCmdSaveSetup,
     [](Session& s) { cfgSave(s.config, s.heap, live(s), currentCfg(s), menuMarks(s), true, true); }},
    {setCmdCustomColors,
     [](Session& s) {
       if (colorsDialog(s)) setFlag(s, cfgFlagBlackWhite, false);
     }},
    // The high-contrast scheme replaces the colours (Save Setup keeps them
    // as it keeps any others).
    {setCmdHighContrast,
     [](Session& s) {
       setFlag(s, cfgFlagBlackWhite, false);
       std::memcpy(live(s).colors, cfgContrastColors, kColorCount);
       viewRedrawColors(s);
     }},
    {setCmdResetColors,
     [](Session& s) {
       setFlag(s, cfgFlagBlackWhite, false);
       if (!viewDatabaseColors(s, live(s).colors))
         std::memcpy(live(s).colors, cfgColorDefaults, kColorCount);
       viewRedrawColors(s);
     }},
    {setCmdStartup,
     [](Session& s) {
       if (menuIsMarked(s.ui, menuItemStartup) == 1 || menuIsDisabled(s.ui, menuItemStartup) == 1)
         return;
       if (!askStartup(s)) return;
       menuSetMarked(s.ui, menuItemStartup, 1);
       cfgSave(s.config, s.heap, live(s), currentCfg(s), menuMarks(s), false, true);
     }},
};

// High contrast is ticked while the colours are the scheme's (as chosen, or
// read back from the settings), after every colour command too.
void markScheme(Session& s) {
  menuSetMarked(s.ui, menuItemHighContrast,
                (live(s).flags & cfgFlagBlackWhite) == 0 &&
                    std::memcmp(live(s).colors, cfgContrastColors, kColorCount) == 0);
}

const MenuToggle* findToggle(int cmd) {
  for (const MenuToggle& t : kToggles)
    if (t.cmd == cmd) return &t;
  return nullptr;
}

const SettingAction* findAction(int cmd) {
  for (const SettingAction& a : kActions)
    if (a.cmd == cmd) return &a;
  return nullptr;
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
  for (const MenuToggle& t : kToggles) menuSetMarked(ui, t.item, toggleMarked(t, flags));

  const bool textFile = s.features.current.kind == fileKindText;
  menuSetDisabled(ui, menuItemStartup, textFile);
  menuSetDisabled(ui, menuItemPrint, (flags & cfgFlagPrintOff) != 0);
  menuSetDisabled(ui, menuItemCopy, (flags & cfgFlagCopyOff) != 0);
  if (!s.view.pasteFileSeen) s.view.pasteFileSeen = dosFileExists(s.config.strings.manPasteFile) == 1;
  menuSetDisabled(ui, menuItemPasteView, !s.view.pasteFileSeen);
  // Find Again is offered once a text has been searched for: it goes on
  // from behind the last hit, after a failed search from the first page.
  menuSetDisabled(ui, menuItemFindAgain, s.search.text[0] == '\0');
  browseState(s);

  const CfgWindow& w = live(s).window;
  const int rows = vidRows(ui);
  menuSetMarked(ui, menuItemFullScreen, 0);
  menuSetMarked(ui, menuItemTopHalf, 0);
  menuSetMarked(ui, menuItemBottomHalf, 0);
  if (w.top == 0 && w.height == rows)
    menuSetMarked(ui, menuItemFullScreen, 1);
  else if (w.height == rows / 2)
    menuSetMarked(ui, w.top == 0 ? menuItemTopHalf : menuItemBottomHalf, 1);

  markScheme(s);
  if ((flags & cfgFlagBlackWhite) != 0) {
    menuSetMarked(ui, menuItemCustomColors, 0);
    menuSetMarked(ui, menuItemResetColors, 0);
  }
  menuSetMarked(ui, menuItemStartup, !textFile && startupIsThisFile(s));
}

std::span<const MenuToggle> menuSettingToggles() { return kToggles; }

bool menuSettingHandles(int cmd) {
  return (cmd >= setCmdPlaceFirst && cmd <= setCmdPlaceLast) || findToggle(cmd) != nullptr ||
         findAction(cmd) != nullptr;
}

void menuSettingCommand(Session& s, int id) {
  const int cmd = menuItemCmd(s.ui, id);
  if (cmd >= setCmdPlaceFirst && cmd <= setCmdPlaceLast) {
    PageInfo info{};
    dbGetPageInfo(s.kernel, &info);
    bookmarkPlace(s.features.bookmarks, s.features.current, s.config, s.heap, s.ui,
                  cmd - setCmdPlaceFirst + 1, s.view.code, s.winLayout.topLine,
                  info.title ? info.title : "");
    return;
  }
  if (const MenuToggle* t = findToggle(cmd)) {
    // The item's tick turns over, the flag follows it.
    const bool marked = !toggleMarked(*t, live(s).flags);
    menuSetMarked(s.ui, t->item, marked);
    setFlag(s, t->flag, marked == t->markedMeansSet);
    if (t->after) t->after(s, marked);
    markScheme(s);
    return;
  }
  if (const SettingAction* a = findAction(cmd)) {
    a->run(s);
    markScheme(s);
    return;
  }
  viewUnimplemented(s);
}

std::optional<int> cmdColors(Session& s) {
  if (colorsDialog(s)) {
    // Flag bit 1 stays as it is; the colours are the database's own now.
    cfgSave(s.config, s.heap, live(s), currentCfg(s), menuMarks(s), true, false);
  }
  return viewCmdBack;
}
