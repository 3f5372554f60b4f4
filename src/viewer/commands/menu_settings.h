// The menu's settings items and the state the menus show: tick marks and
// disabled items brought up to date from the settings before a menu opens
// or a shortcut key is looked up, the window sizes, the colour commands,
// the options, Save Setup, Startup with this file and placing bookmarks;
// the colours dialog and its command.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

struct Session;

// One option of the menus: the settings command of its item, the item, the
// flag bit of the live settings it turns over, whether a tick on the item
// means the bit is set (false: the bit switches the option off), and what
// follows the change (null: nothing), told the item's new tick.
struct MenuToggle {
  int cmd;
  int item;
  std::uint16_t flag;
  bool markedMeansSet;
  void (*after)(Session& s, bool marked);
};

// The option rows.
std::span<const MenuToggle> menuSettingToggles();

// True when cmd is the command of a settings row: an option, another
// settings operation, or placing a bookmark.
bool menuSettingHandles(int cmd);

// Tick marks and disabled items from the live settings, the current file
// and page, the search and the paste file.
void menuUpdateState(Session& s);

// Carries out the settings item id (menuIsSetting) on the page shown now;
// the page is redrawn as the item needs.
void menuSettingCommand(Session& s, int id);

// The colours dialog: 1 when accepted (the new table is in the live record,
// in use, and the page redrawn), 0 when cancelled (the table as before).
int colorsDialog(Session& s);

// Command -27 (from a link or a button of the database): the colours dialog;
// when accepted, the database part of the settings is saved at once.
std::optional<int> cmdColors(Session& s);

// The open database's "Colors" value read into colors; false when the
// current file has none (colors untouched).
bool viewDatabaseColors(Session& s, std::uint8_t* colors);

// Puts the live colour table into use and draws the page window again.
void viewRedrawColors(Session& s);
