// The menu table as data: every menu, item, hot letter, shortcut key and
// command in one place. menuTable(ui) hands out the Ui's live copy that the
// rest of the program changes (tick marks, disabled items, bookmark labels,
// the database menu); menuTableReset(ui) restores the initial records.
#include <algorithm>
#include <array>

#include "kernel/db.h"
#include "ui/cmdcodes.h"
#include "ui/kbdkeys.h"
#include "ui/menu.h"
#include "ui/ui.h"

namespace {

constexpr const char* kPlaceTexts[9] = {"&1 ^F1", "&2 ^F2", "&3 ^F3", "&4 ^F4", "&5 ^F5",
                                        "&6 ^F6", "&7 ^F7", "&8 ^F8", "&9 ^F9"};

constexpr size_t kRecords = menuRecordCount;

// Fills the table in id order: a menu's own record starts its menu, the
// items follow it index by index (a separator takes the next index). An id
// out of that order stops the build, so the names and the table cannot
// drift apart.
struct TableBuilder {
  std::array<MenuItem, kRecords> t{};
  size_t n = 0;
  int next = 0;

  constexpr void put(int id, uint8_t flags, char hot, int key, int cmd, const char* text) {
    if (id != next || n >= kRecords) throw "menu record out of order";
    t[n++] = MenuItem{static_cast<uint8_t>(id & 0xFF), static_cast<uint8_t>(id >> 8), flags,
                      static_cast<uint8_t>(hot), static_cast<int16_t>(key),
                      static_cast<int16_t>(cmd), text};
    next = id + 1;
  }
  // A menu's own record: a title on the bar, or (menuHidden) a submenu's
  // header that names its parent item.
  constexpr void menu(int id, uint8_t flags, char hot, int cmd, const char* text) {
    next = id;
    put(id, flags, hot, 0, cmd, text);
  }
  constexpr void submenu(int id, int parent) { menu(id, 0x0C, 0, parent, ""); }
  constexpr void sep() { put(next, 0x05, 0, 0, 0, ""); }
};

constexpr std::array<MenuItem, kRecords> buildTable() {
  TableBuilder b;
  b.menu(menuFile, 0x00, 'F', 0, "&File");
  b.put(menuItemOpen, 0x00, 'O', keyF9, viewCmdFileList, "&Open...         F9");
  b.sep();
  b.put(menuItemPrint, 0x00, 'P', keyF5, viewCmdPrint, "&Print topic     F5");
  b.sep();
  b.put(menuItemCopy, 0x00, 'C', keyShiftF5, viewCmdPasteCopy, "&Copy text");
  b.put(menuItemPasteView, 0x00, 'V', 0, viewCmdPasteView, "&View paste file");
  b.sep();
  b.put(menuItemExit, 0x00, 'X', keyF10, viewCmdLeave, "e&Xit           F10");

  b.menu(menuConfigure, 0x00, 'C', 0, "&Configure");
  b.put(menuItemColors, 0x10, 'C', 0, menuColors, "&Colors          \x10");
  b.put(menuItemWindowSize, 0x10, 'W', 0, menuWindowSize, "&Window Size     \x10");
  b.put(menuItemOptions, 0x10, 'O', 0, menuOptions, "&Options         \x10");
  b.sep();
  b.put(menuItemSaveSetup, 0x20, 'S', 0, setCmdSaveSetup, "&Save Setup");

  b.submenu(menuColors, menuItemColors);
  b.put(menuItemCustomColors, 0x20, 'C', keyF7, setCmdCustomColors, " Custom &Colors...    F7");
  b.put(menuItemResetColors, 0x20, 'R', 0, setCmdResetColors, " &Reset to file defaults");
  b.put(menuItemBlackWhite, 0x20, 'B', 0, setCmdBlackWhite, " force &Black and white ");
  b.put(menuItemNoBlink, 0x20, 'K', 0, setCmdNoBlink, " disable blin&k+bold bkgd");
  b.put(menuItemHighContrast, 0x20, 'H', 0, setCmdHighContrast, " &High contrast");

  b.submenu(menuWindowSize, menuItemWindowSize);
  b.put(menuItemFullScreen, 0x22, 'F', 0, setCmdFullScreen, " &Full Screen");
  b.put(menuItemTopHalf, 0x20, 'T', 0, setCmdTopHalf, " &Top half");
  b.put(menuItemBottomHalf, 0x20, 'B', 0, setCmdBottomHalf, " &Bottom half");

  b.submenu(menuOptions, menuItemOptions);
  b.put(menuItemPrnFilter, 0x20, 'P', 0, setCmdPrnFilter, " &Printer Filter");
  b.put(menuItemZoom, 0x22, 'Z', 0, setCmdZoom, " &Zoom Effect");
  b.put(menuItemCgaSnow, 0x20, 'C', 0, setCmdCgaSnow, " &Control CGA Snow");
  b.put(menuItemBeep, 0x20, 'E', 0, setCmdBeep, " beep on &Error");
  b.put(menuItemStartup, 0x20, 'S', 0, setCmdStartup, " &Startup with this file");

  b.menu(menuGoto, 0x00, 'G', 0, "&Goto");
  b.put(menuItemBacktrack, 0x00, 'B', keyEsc, viewCmdBack, "&Backtrack       Esc");
  b.put(menuItemHistory, 0x00, 'H', keyF8, viewCmdHistoryList, "&History          F8");
  b.sep();
  b.put(menuItemBookmarks, 0x10, 'M', 0, menuBookmarks, "Book&marks         \x10");
  b.sep();
  b.put(menuItemBrowseNext, 0x00, 'N', keyPlus, viewCmdBrowseNext, "Browse &Next       +");
  b.put(menuItemBrowsePrev, 0x00, 'P', keyMinus, viewCmdBrowsePrev, "Browse &Previous   -");
  b.sep();
  b.put(menuItemTopicSearch, 0x00, 'S', 0, viewCmdLookupTopic, "Topic &Search");
  b.put(menuItemFind, 0x00, 'F', keyF4, viewCmdFind, "&Find Text        F4");
  b.put(menuItemFindAgain, 0x01, 'A', keyShiftF4, viewCmdFindAgain, "Find &Again  Shft-F4");

  // Bookmarks: Place bookmark, then one item per bookmark slot (filled in
  // by the bookmarks module).
  b.submenu(menuBookmarks, menuItemBookmarks);
  b.put(menuItemPlace, 0x10, 'P', 0, menuPlace, "&Place bookmark  \x10");
  b.sep();
  for (int i = 0; i < 9; ++i)
    b.put(menuBookmarkFirst + i, 0x01, static_cast<char>('1' + i), keyAltDigit(1 + i), 0, "");

  b.submenu(menuPlace, menuItemPlace);
  for (int i = 0; i < 9; ++i)
    b.put(menuPlaceFirst + i, 0x20, static_cast<char>('1' + i), keyCtrlF(1 + i),
          setCmdPlaceFirst + i, kPlaceTexts[i]);

  // The database menu: absent until a database defines it.
  b.next = menuDb;
  for (int i = 0; i <= menuDbItems; ++i) b.put(menuDb + i, 0x09, 0, 0, menuCmdNone, nullptr);

  b.menu(menuHelp, 0x00, 'H', 0, "&Help");
  b.put(menuItemUsing, 0x00, 'U', keyF1, dbTopicHelp, "&Using this Viewer  F1");
  b.put(menuItemAbout, 0x00, 'A', keyF6, viewCmdAbout, "&About...");

  // The end of the table.
  b.menu(menuEndId, 0x00, 0, 0, nullptr);
  if (b.n != kRecords) throw "record count out of step";
  return b.t;
}

constexpr std::array<MenuItem, kRecords> kInitialTable = buildTable();
static_assert(menuIdOf(kInitialTable.back()) == menuEndId, "record count out of step");

}  // namespace

std::array<MenuItem, menuRecordCount> menuInitialTable() { return kInitialTable; }

std::span<MenuItem> menuTable(Ui& ui) { return ui.menu.table; }

void menuTableReset(Ui& ui) { ui.menu.table = kInitialTable; }

MenuItem* menuFind(Ui& ui, int id) {
  if (id < 0 || id >= menuEndId) return nullptr;
  for (MenuItem& m : ui.menu.table) {
    int mid = menuIdOf(m);
    if (mid == menuEndId) break;
    if (mid == id) return &m;
  }
  return nullptr;
}
