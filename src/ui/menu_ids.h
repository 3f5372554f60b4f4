// The ids of the menu table's menus and items, named once. An id is menu
// number * 256 + index; index 0 is the menu's own record. The table
// (ui/menu_table.cpp) is built from these names, and every module that
// marks, disables or reads an item spells its name.
#pragma once

enum : int {
  // File
  menuFile = 0x0000,
  menuItemOpen = 0x0001,
  menuItemPrint = 0x0003,
  menuItemCopy = 0x0005,
  menuItemPasteView = 0x0006,
  menuItemExit = 0x0008,
  // Configure
  menuConfigure = 0x0100,
  menuItemColors = 0x0101,
  menuItemWindowSize = 0x0102,
  menuItemOptions = 0x0103,
  menuItemSaveSetup = 0x0105,
  // Colors submenu
  menuColors = 0x0200,
  menuItemCustomColors = 0x0201,
  menuItemResetColors = 0x0202,
  menuItemBlackWhite = 0x0203,
  menuItemNoBlink = 0x0204,
  menuItemHighContrast = 0x0205,
  // Window Size submenu
  menuWindowSize = 0x0300,
  menuItemFullScreen = 0x0301,
  menuItemTopHalf = 0x0302,
  menuItemBottomHalf = 0x0303,
  // Options submenu
  menuOptions = 0x0400,
  menuItemPrnFilter = 0x0401,
  menuItemZoom = 0x0402,
  menuItemCgaSnow = 0x0403,
  menuItemBeep = 0x0404,
  menuItemStartup = 0x0405,
  // Goto
  menuGoto = 0x0500,
  menuItemBacktrack = 0x0501,
  menuItemHistory = 0x0502,
  menuItemBookmarks = 0x0504,
  menuItemBrowseNext = 0x0506,
  menuItemBrowsePrev = 0x0507,
  menuItemTopicSearch = 0x0509,
  menuItemFind = 0x050A,
  menuItemFindAgain = 0x050B,
  // Bookmarks submenu: Place bookmark, then the bookmark slots 1..9
  menuBookmarks = 0x0600,
  menuItemPlace = 0x0601,
  menuBookmarkFirst = 0x0603,  // 0603h..060Bh
  menuBookmarkLast = 0x060B,
  // Place bookmark submenu: place bookmark 1..9
  menuPlace = 0x0700,
  menuPlaceFirst = 0x0701,  // 0701h..0709h
  menuPlaceLast = 0x0709,
  // The database's own menu, 0800h..0814h (0814h is never used)
  menuDb = 0x0800,
  // Help
  menuHelp = 0x0900,
  menuItemUsing = 0x0901,
  menuItemAbout = 0x0902,
};
