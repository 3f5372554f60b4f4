// The menu table as data: every menu, item, hot letter, shortcut key and
// command in one place. menuTable(ui) hands out the Ui's live copy that the
// rest of the program changes (tick marks, disabled items, bookmark labels,
// the database menu); menuTableReset(ui) restores the initial records.
#include <algorithm>
#include <array>

#include "ui/menu.h"
#include "ui/ui.h"

namespace {

// Key codes used below (negated scan codes of extended keys).
constexpr int16_t kF1 = -59, kF4 = -62, kF5 = -63, kF6 = -64, kF7 = -65, kF8 = -66, kF9 = -67,
                  kF10 = -68, kShiftF4 = -87, kShiftF5 = -88, kEsc = 27, kPlus = 43,
                  kMinus = 45;
constexpr int16_t kAlt1 = -120;   // Alt+1 .. Alt+9 are -120 .. -128
constexpr int16_t kCtrlF1 = -94;  // Ctrl+F1 .. Ctrl+F9 are -94 .. -102

constexpr MenuItem item(int id, uint8_t flags, char hot, int16_t key, int16_t cmd,
                        const char* text) {
  return MenuItem{static_cast<uint8_t>(id & 0xFF), static_cast<uint8_t>(id >> 8), flags,
                  static_cast<uint8_t>(hot), key, cmd, text};
}

constexpr const char* kPlaceTexts[9] = {"&1 ^F1", "&2 ^F2", "&3 ^F3", "&4 ^F4", "&5 ^F5",
                                        "&6 ^F6", "&7 ^F7", "&8 ^F8", "&9 ^F9"};

constexpr size_t kRecords = menuRecordCount;

constexpr std::array<MenuItem, kRecords> buildTable() {
  std::array<MenuItem, kRecords> t{};
  size_t n = 0;
  auto add = [&](MenuItem m) { t[n++] = m; };
  // File
  add(item(0x0000, 0x00, 'F', 0, 0, "&File"));
  add(item(0x0001, 0x00, 'O', kF9, -17, "&Open...         F9"));
  add(item(0x0002, 0x05, 0, 0, 0, ""));
  add(item(0x0003, 0x00, 'P', kF5, -19, "&Print topic     F5"));
  add(item(0x0004, 0x05, 0, 0, 0, ""));
  add(item(0x0005, 0x00, 'C', kShiftF5, -29, "&Copy text"));
  add(item(0x0006, 0x00, 'V', 0, -28, "&View paste file"));
  add(item(0x0007, 0x05, 0, 0, 0, ""));
  add(item(0x0008, 0x00, 'X', kF10, -2, "e&Xit           F10"));
  // Configure
  add(item(0x0100, 0x00, 'C', 0, 0, "&Configure"));
  add(item(0x0101, 0x10, 'C', 0, 0x0200, "&Colors          \x10"));
  add(item(0x0102, 0x10, 'W', 0, 0x0300, "&Window Size     \x10"));
  add(item(0x0103, 0x10, 'O', 0, 0x0400, "&Options         \x10"));
  add(item(0x0104, 0x05, 0, 0, 0, ""));
  add(item(0x0105, 0x20, 'S', 0, 32, "&Save Setup"));
  // Colors submenu
  add(item(0x0200, 0x0C, 0, 0, 0x0101, ""));
  add(item(0x0201, 0x20, 'C', kF7, 49, " Custom &Colors...    F7"));
  add(item(0x0202, 0x20, 'R', 0, 50, " &Reset to file defaults"));
  add(item(0x0203, 0x20, 'B', 0, 51, " force &Black and white "));
  add(item(0x0204, 0x20, 'K', 0, 52, " disable blin&k+bold bkgd"));
  // Window Size submenu
  add(item(0x0300, 0x0C, 0, 0, 0x0102, ""));
  add(item(0x0301, 0x22, 'F', 0, 16, " &Full Screen"));
  add(item(0x0302, 0x20, 'T', 0, 17, " &Top half"));
  add(item(0x0303, 0x20, 'B', 0, 18, " &Bottom half"));
  // Options submenu
  add(item(0x0400, 0x0C, 0, 0, 0x0103, ""));
  add(item(0x0401, 0x20, 'P', 0, 65, " &Printer Filter"));
  add(item(0x0402, 0x22, 'Z', 0, 66, " &Zoom Effect"));
  add(item(0x0403, 0x20, 'C', 0, 67, " &Control CGA Snow"));
  add(item(0x0404, 0x20, 'E', 0, 68, " beep on &Error"));
  add(item(0x0405, 0x20, 'S', 0, 69, " &Startup with this file"));
  // Goto
  add(item(0x0500, 0x00, 'G', 0, 0, "&Goto"));
  add(item(0x0501, 0x00, 'B', kEsc, -4, "&Backtrack       Esc"));
  add(item(0x0502, 0x00, 'H', kF8, -18, "&History          F8"));
  add(item(0x0503, 0x05, 0, 0, 0, ""));
  add(item(0x0504, 0x10, 'M', 0, 0x0600, "Book&marks         \x10"));
  add(item(0x0505, 0x05, 0, 0, 0, ""));
  add(item(0x0506, 0x00, 'N', kPlus, -6, "Browse &Next       +"));
  add(item(0x0507, 0x00, 'P', kMinus, -5, "Browse &Previous   -"));
  add(item(0x0508, 0x05, 0, 0, 0, ""));
  add(item(0x0509, 0x00, 'S', 0, -21, "Topic &Search"));
  add(item(0x050A, 0x00, 'F', kF4, -20, "&Find Text        F4"));
  add(item(0x050B, 0x01, 'A', kShiftF4, -22, "Find &Again  Shft-F4"));
  // Bookmarks submenu: Place bookmark, then one item per bookmark slot
  add(item(0x0600, 0x0C, 0, 0, 0x0504, ""));
  add(item(0x0601, 0x10, 'P', 0, 0x0700, "&Place bookmark  \x10"));
  add(item(0x0602, 0x05, 0, 0, 0, ""));
  for (int i = 0; i < 9; ++i)
    add(item(0x0603 + i, 0x01, static_cast<char>('1' + i), static_cast<int16_t>(kAlt1 - i), 0,
             ""));
  // Place bookmark submenu
  add(item(0x0700, 0x0C, 0, 0, 0x0601, ""));
  for (int i = 0; i < 9; ++i)
    add(item(0x0701 + i, 0x20, static_cast<char>('1' + i), static_cast<int16_t>(kCtrlF1 - i),
             static_cast<int16_t>(80 + i), kPlaceTexts[i]));
  // The database menu: absent until a database defines it
  for (int i = 0; i <= menuDbItems; ++i) add(item(0x0800 + i, 0x09, 0, 0, -1, nullptr));
  // Help
  add(item(0x0900, 0x00, 'H', 0, 0, "&Help"));
  add(item(0x0901, 0x00, 'U', kF1, -11, "&Using this Viewer  F1"));
  add(item(0x0902, 0x00, 'A', kF6, -23, "&About..."));
  // End of the table
  add(item(menuEndId, 0x00, 0, 0, 0, nullptr));
  return t;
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
