// The command vocabulary: every code a menu item, a key, a button or a
// database link can issue, named once. The menu table (ui/menu_table.cpp),
// the viewer's command table and key sets, the settings commands and the
// button bar all spell these names.
//
// Zero and positive codes are page numbers. The negative codes are either
// commands (carried out by the viewer's command table) or topic codes
// (mapped to a page through the database's topic map; those the system
// gives meaning to are named in kernel/db.h). The settings codes
// are the commands of the menu items marked menuSetting; they never reach
// the command loop.
#pragma once

// Commands: the viewer's command table has an entry for each.
enum : int {
  viewCmdLeave = -2,          // leave the viewer
  viewCmdUnimplemented = -3,  // report "Unimplemented Feature"
  viewCmdBack = -4,           // pop the history
  viewCmdBrowsePrev = -5,
  viewCmdBrowseNext = -6,
  viewCmdLinkTopic = -16,     // look the cursor link's text up in the other databases
  viewCmdFileList = -17,
  viewCmdHistoryList = -18,
  viewCmdPrint = -19,
  viewCmdFind = -20,
  viewCmdLookupTopic = -21,   // look the topic text up
  viewCmdFindAgain = -22,
  viewCmdAbout = -23,
  viewCmdTextFile = -24,
  viewCmdTextAgain = -26,
  viewCmdColors = -27,
  viewCmdPasteView = -28,
  viewCmdPasteCopy = -29,
  viewCmdDirectory = -30,     // the directory of every manual of the machine
  // The reader keys' commands (after a gap left to topic codes).
  viewCmdNodeNext = -41,       // the page the current page's value Next names
  viewCmdNodePrev = -42,       // ... Prev
  viewCmdNodeUp = -43,         // ... Up
  viewCmdBrowsePrevEnd = -44,  // browse previous, shown at its end
  viewCmdIndexLookup = -45,    // ask for a text, go to its index entry
  viewCmdIndexNext = -46,      // the next index entry for that text
  viewCmdMenuItem = -47,       // ask for a link of the page by its text
  viewCmdGoNode = -48,         // ask for a page by its title
};

// The commands of the settings items (menuSetting): carried out over the
// page shown, by the viewer's settings rows.
enum : int {
  setCmdFullScreen = 16,
  setCmdTopHalf = 17,
  setCmdBottomHalf = 18,
  setCmdSaveSetup = 32,
  setCmdCustomColors = 49,
  setCmdResetColors = 50,
  setCmdBlackWhite = 51,
  setCmdNoBlink = 52,
  setCmdHighContrast = 53,
  setCmdPrnFilter = 65,
  setCmdZoom = 66,
  setCmdCgaSnow = 67,
  setCmdBeep = 68,
  setCmdStartup = 69,
  setCmdPlaceFirst = 80,  // place bookmark 1 .. 9: 80 .. 88
  setCmdPlaceLast = 88,
};

// The command of an item that issues nothing (an absent database item).
inline constexpr int menuCmdNone = -1;
