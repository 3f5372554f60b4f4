// The nine bookmarks of the current file. Each slot (1..9) is empty or holds
// a page code, a top line and a menu label (a space, '&', the slot digit, a
// space and the page title, at most 27 characters with three dots). The
// labels are the texts of the Bookmarks menu items; an empty slot's item
// reads "   unused" and is disabled.
//
// A bookmark is kept in TAMBO.INI as soon as it is placed: in the current
// file's section, key "bkmk" + slot digit, value "code,line,title".
//
// The slots are a Bookmarks record owned by the caller. The menu items point
// at the texts inside it, so the record stays in place while the menu shows
// them; bookmarksClear releases its labels.
#pragma once

#include <cstddef>

struct Config;
struct Heap;
struct Ui;

struct CurrentFile;

inline constexpr int kBookmarkSlots = 9;
inline constexpr std::size_t kBookmarkLabelMax = 27;
// Room of a configuration value read back.
inline constexpr int kBookmarkValueRoom = 62;
inline constexpr const char kBookmarkUnused[] = "   unused";

// Result codes of bookmarkSet.
inline constexpr int bookmarkBadSlot = 3;
inline constexpr int bookmarkNoMemory = 4;

// One slot: empty, or a page code, a top line and its menu label.
struct BookmarkSlot {
  bool set = false;
  int code = 0;
  int line = 0;
  char* label = nullptr;  // working-heap copy; the menu item points at it
};

struct Bookmarks {
  BookmarkSlot slots[kBookmarkSlots + 1];  // 1..9 used
  // The "unused" texts handed to the menu items (menuSetText may cut in place).
  char unused[kBookmarkSlots + 1][sizeof kBookmarkUnused] = {};
};

// Puts bookmark n on the page shown under code with top line line and the
// given page title; writes it into the configuration file (in the section of
// file) and makes its label the text of menu item n, enabled. Returns what
// bookmarkSet returns.
int bookmarkPlace(Bookmarks& b, const CurrentFile& file, Config& config, Heap& heap, Ui& ui,
                  int n, int code, int line,
                  const char* title);

// Fills slot n (1..9) with code, line and a copy of label. 0; 3 for a slot
// outside 1..9; 4 when there is no memory (the slot is left as it was).
int bookmarkSet(Bookmarks& b, Heap& heap, Ui& ui, int n, int code, int line, const char* label);

// Empties all nine slots; every item reads "   unused" and is disabled.
void bookmarksClear(Bookmarks& b, Heap& heap, Ui& ui);

// Reads the nine keys of file's section (when the configuration file can be
// opened) into the slots, with their menu items.
void bookmarksLoad(Bookmarks& b, const CurrentFile& file, Config& config, Heap& heap, Ui& ui);

// Slot 1..9 of a Bookmarks menu item id, else 0.
int bookmarkOfItem(int menuItem);

// The slot's contents; an empty slot (or one outside 1..9) gives false,
// code 0, line 0 and the label "".
bool bookmarkIsSet(const Bookmarks& b, int n);
int bookmarkCode(const Bookmarks& b, int n);
int bookmarkLine(const Bookmarks& b, int n);
const char* bookmarkLabel(const Bookmarks& b, int n);

// The configuration form: key for slot n ("bkmk1".."bkmk9"; key needs 6
// bytes), the value built from code, line and title (value needs room + 1
// bytes), and its reading. bookmarkParse gives false for anything that is
// not "number , number , title" (spaces allowed around the commas).
void bookmarkKey(int n, char* key);
void bookmarkFormat(char* value, std::size_t room, int code, int line, const char* title);
bool bookmarkParse(const char* value, int* code, int* line, const char** title);

// Builds the menu label of slot n for a page title (label needs
// kBookmarkLabelMax + 1 bytes).
void bookmarkMakeLabel(char* label, int n, const char* title);
