// The menu table: one static table of records that describes the menu bar,
// every pull-down menu and submenu, the shortcut keys and the command code of
// every item. The table is data with run-time changes of flags, texts and
// commands (tick marks, disabled items, bookmarks, the database menu).
//
// An item id is menu number * 256 + index; index 0 is the menu's own record
// (its title on the bar, or the header of a submenu). The table ends with a
// record whose id is 0xFFFF.
//
// This header holds the table, its accessors, the key look-ups and the
// rendering of a record. The menu bar is the page window's
// (viewer/pagewin.h); the menu loop is built on top of it elsewhere.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "ui/menu_ids.h"
#include "ui/vid.h"

// One menu record, fields in table order.
struct MenuItem {
  uint8_t index = 0;        // 0 for the menu's own record, 1.. for items
  uint8_t menu = 0;         // menu number 0..9
  uint8_t flags = 0;        // menuDisabled, menuMarked, ...
  uint8_t hot = 0;          // hot letter (upper case or a digit), 0 for none
  int16_t key = 0;          // shortcut key code, 0 for none
  int16_t cmd = 0;          // command; submenu id for menuSubmenu items;
                            // the parent item's id on a submenu's own record
  const char* text = nullptr;  // "&" marks the hot letter; null when absent
};

// Flag bits of MenuItem::flags.
inline constexpr uint8_t menuDisabled = 0x01;
inline constexpr uint8_t menuMarked = 0x02;     // tick mark shown before the text
inline constexpr uint8_t menuSeparator = 0x04;  // a separator line
inline constexpr uint8_t menuHidden = 0x08;     // own record: a submenu without a bar title;
                                                // item: the item does not exist
inline constexpr uint8_t menuSubmenu = 0x10;    // opens the submenu whose id is in cmd
inline constexpr uint8_t menuSetting = 0x20;    // carried out by the settings commands

// Id of the record that ends the table.
inline constexpr int menuEndId = 0xFFFF;

// The database's own menu (ids in ui/menu_ids.h).
inline constexpr int menuDbMenu = menuDb >> 8;
inline constexpr int menuDbItems = 20;        // items 0801h..0814h (0814h is never used)
inline constexpr int menuTextRoom = 32;       // menuSetText cuts texts to this length

inline constexpr int menuIdOf(const MenuItem& item) { return item.menu * 256 + item.index; }
inline constexpr int menuNumberOf(int id) { return (id >> 8) & 0xFF; }

// Records in the table, end record included.
inline constexpr std::size_t menuRecordCount = 9 + 6 + 6 + 4 + 6 + 12 + 3 + 9 + 1 + 9 + 21 + 3 + 1;

struct Ui;

// The initial table.
std::array<MenuItem, menuRecordCount> menuInitialTable();

// The menu table's state (Ui::menu): the live records.
struct MenuModule {
  std::array<MenuItem, menuRecordCount> table = menuInitialTable();
};

// The live table, end record included. Changes through the accessors below
// (or directly, for the database menu's loader) stay until menuTableReset.
std::span<MenuItem> menuTable(Ui& ui);

// Puts every record back to its initial flags, texts and commands.
void menuTableReset(Ui& ui);

// The record of id, or null when the id is not in the table (ids with the
// end record's value are never found).
MenuItem* menuFind(Ui& ui, int id);

// Item accessors; an id that is not in the table is answered as noted.
int menuIsDisabled(Ui& ui, int id);               // not found: 1
void menuSetDisabled(Ui& ui, int id, int on);
int menuIsMarked(Ui& ui, int id);                 // not found: 1
void menuSetMarked(Ui& ui, int id, int on);
void menuToggleMarked(Ui& ui, int id);
int menuIsHidden(Ui& ui, int id);                 // not found: 1
int menuHasSubmenu(Ui& ui, int id);               // not found: 0
int menuIsSetting(Ui& ui, int id);                // not found: 0
int menuItemCmd(Ui& ui, int id);                  // not found: -1
void menuSetCmd(Ui& ui, int id, int value);
// Cuts text to menuTextRoom characters with three dots (in place) and points
// the record at it; the caller keeps the string alive.
void menuSetText(Ui& ui, int id, char* text);

// Key code of Alt plus a hot letter: '+' -131, '-' -130, '0' -129,
// '1'..'9' -120..-128, a letter of either case the negated scan code of
// Alt+letter; anything else 0.
int menuAltCode(int ch);

// The first item in table order that is not disabled and whose shortcut key
// is key; -1 when there is none.
int menuFindKey(Ui& ui, int key);

// menu = -1: the first menu title (not hidden, not disabled) whose hot
// letter's Alt code is key. Otherwise the first enabled item of menu's menu
// whose hot letter equals the low byte of key, or whose lower-case form
// equals key, or whose Alt code equals key. -1 when nothing matches, and
// always -1 while the menu bar is hidden.
int menuFindHot(Ui& ui, int menu, int key);

// Renders one item or title into n cells (character low byte, attribute high
// byte) with the menu colours of the active colour table: separators, the
// tick mark, the hot letter, disabled items in parentheses on a colour set
// whose disabled colour equals the menu colour. Writes exactly n cells.
void menuRenderItem(Ui& ui, const MenuItem& item, int n, bool selected, std::span<uint16_t> cells);
// The cells the menu bar's titles take from its left edge: one blank, then
// each shown title's text and one blank.
int menuBarTitlesWidth(Ui& ui);

// ---- the menu loop ---------------------------------------------------------

// Draws the menu bar with sel's menu selected (-1: none); the loop calls it
// whenever the selection on the bar changes.
using MenuBarDraw = std::function<void(int sel)>;

// Box of a pull-down: items on rows top + 1 .. bottom, columns left + 1 ..
// right; the frame stands on (left, top, right + 1, bottom + 1). A pull-down
// taller than the screen shows a window of its items: `shown` rows from the
// item after the first `first` ones; marks on the frame's top and bottom
// edge tell that items are hidden above or below.
struct MenuBox {
  int left = 0, top = 0, right = 0, bottom = 0;
  int count = 0;  // visible items
  int shown = 0;  // item rows on the screen: count, or less when it scrolls
  int first = 0;  // visible items above the window
};

// The title of menu (a menu id) on the bar: one row, columns left .. right.
// False when the menu has no title on the bar.
bool menuTitleRect(Ui& ui, const VidRect& bar, int menu, VidRect* out);

// The box of menu's pull-down under the bar (a submenu beside its parent
// item, whose menu's box is parentBox).
MenuBox menuBox(Ui& ui, const VidRect& bar, int menu, const MenuBox* parentBox);

// The menu loop. start = -1: opened by a press on the bar (the title under
// the pointer opens, nothing selected); otherwise the menu or item id to
// open at. Returns the chosen item id, or -1 when the user cancelled. Every
// pull-down is closed, the screen under it put back, and the bar redrawn
// without a selection before it returns. Nothing opens while the menu bar
// is hidden.
int menuRun(Ui& ui, const VidRect& bar, const MenuBarDraw& drawBar, int start);

// ---- the database's own menu -------------------------------------------------

class Kernel;

// Empties the database menu (menu 8): every text block goes back to the
// working heap; every record becomes absent (flags 09h, no hot letter, no
// key, command -1, no text).
void menuClearDbMenu(Ui& ui);

// Loads the database menu from the named values "_mA" (the title) and
// "_mB".."_mT" (items 1 to 19) of the database open in k, up to the first
// missing key. Each value is read in fixed columns: 0-4 the command code,
// 5-9 the shortcut key, 10-12 the hot letter's character code (0 none),
// 13-15 the position of the hot letter in the text, the text from column
// 16 (a text starting with "-" is a separator). Numbers are read as
// numParse reads them and kept as 16-bit codes (65535 is -1). The menu is
// complete or absent: no memory for a text, or no item that can be chosen,
// leaves it cleared.
void menuLoadDbMenu(Ui& ui, const Kernel& k);
