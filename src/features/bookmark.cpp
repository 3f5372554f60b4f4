// Bookmark slots, their menu items and their lines in TAMBO.INI.
#include "features/bookmark.h"

#include <cstring>

#include "config/ini.h"
#include "config/settings.h"
#include "dos/dos.h"
#include "dos/heap.h"
#include "features/fileopen.h"
#include "kernel/db.h"
#include "text/str.h"
#include "ui/menu.h"

namespace {

// Slot numbers start at 1, so slots[0] and unused[0] stay idle and 0 can mean no slot.
bool validSlot(int n) { return n >= 1 && n <= kBookmarkSlots; }

int itemOf(int n) { return menuBookmarkFirst + n - 1; }

// Points the item at the record's own text, so afterwards nothing in the menu refers to the slot's
// heap label and that label can be freed.
void showUnused(Bookmarks& b, Ui& ui, int n) {
  // Copied afresh on each call, since menuSetText may have cut the previous copy in place.
  std::memcpy(b.unused[n], kBookmarkUnused, sizeof kBookmarkUnused);
  menuSetText(ui, itemOf(n), b.unused[n]);
  menuSetDisabled(ui, itemOf(n), 1);
  menuSetCmd(ui, itemOf(n), 0);
}

// The menu gets the label's pointer from the slot, so bookmarkSet must have filled the slot first.
void showLabel(const Bookmarks& b, Ui& ui, int n) {
  menuSetText(ui, itemOf(n), b.slots[n].label);
  menuSetDisabled(ui, itemOf(n), 0);
  menuSetCmd(ui, itemOf(n), b.slots[n].code);
}

const char* skipSpaces(const char* p) {
  while (*p == ' ') ++p;
  return p;
}

// A signed decimal number of the 16-bit command-code range; null when there
// is none.
const char* parseNumber(const char* p, int* out) {
  bool negative = false;
  if (*p == '-') {
    negative = true;
    ++p;
  }
  if (*p < '0' || *p > '9') return nullptr;
  long v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + (*p - '0');
    // Testing after each digit keeps v small however long the digit string is. 32768 passes here
    // only for the sake of -32768; without a minus sign the check after the loop refuses it.
    if (v > 32768) return nullptr;
  }
  if (negative) v = -v;
  if (v > 32767) return nullptr;
  *out = static_cast<int>(v);
  return p;
}

// The configuration file for writing: created (with its directory, and
// exclusively) when it does not exist yet, so that a bookmark survives even
// before the first Save Setup. 0, or what iniOpen gives (5 for any other
// failure).
int openIniForWriting(IniFile& ini, Config& config) {
  const char* path = config.strings.iniPath;
  // Only result 5 stops here; after any other result iniOpen decides.
  if (path[0] == '\0' || iniCreateMissing(path) == 5) return 5;
  return iniOpen(ini, path);
}

}  // namespace

void bookmarkKey(int n, char* key) {
  std::memcpy(key, "bkmk0", 6);
  // A slot outside 1..9 gives "bkmk0", a key that bookmarksLoad never reads.
  key[4] = static_cast<char>('0' + (validSlot(n) ? n : 0));
}

void bookmarkFormat(char* value, std::size_t room, int code, int line, const char* title) {
  // Two numbers of the 16-bit range need at most 14 characters with their commas, as in
  // "-32768,-32768,", plus the NUL.
  char numbers[16];
  char* p = numbers;
  for (int v : {code, line}) {
    if (v < 0) {
      *p++ = '-';
      v = -v;
    }
    p += numToDec(p, static_cast<std::uint16_t>(v));
    *p++ = ',';
  }
  *p = '\0';
  strFormat(value, "%1%2", numbers, title, nullptr, room);
}

// The title is not copied: *title points into value and lasts only as long as that buffer. Only
// the first two commas separate, so a title may contain commas. On false, *code and *line may
// already have been changed.
bool bookmarkParse(const char* value, int* code, int* line, const char** title) {
  const char* p = parseNumber(skipSpaces(value), code);
  if (p == nullptr) return false;
  p = skipSpaces(p);
  if (*p++ != ',') return false;
  p = parseNumber(skipSpaces(p), line);
  if (p == nullptr) return false;
  p = skipSpaces(p);
  if (*p++ != ',') return false;
  *title = skipSpaces(p);
  return true;
}

void bookmarkMakeLabel(char* label, int n, const char* title) {
  // The four characters before the title are what bookmarkPlace skips with label + 4.
  char full[4 + dbLineMax] = {' ', '&', static_cast<char>('0' + (validSlot(n) ? n : 0)), ' '};
  strCopyMax(full + 4, title != nullptr ? title : "", dbLineMax - 1);
  strFitEllipsis(full, kBookmarkLabelMax);
  strCopy(label, full);
}

int bookmarkSet(Bookmarks& b, Heap& heap, Ui& ui, int n, int code, int line, const char* label) {
  if (!validSlot(n)) return bookmarkBadSlot;
  const std::size_t len = std::strlen(label);
  // The copy is made before the slot is touched, so a failed allocation leaves the old bookmark
  // whole, and label may even be the slot's present text.
  auto* copy = static_cast<char*>(heapAlloc(heap, len + 1));
  if (copy == nullptr) return bookmarkNoMemory;
  std::memcpy(copy, label, len + 1);
  BookmarkSlot& s = b.slots[n];
  if (s.label != nullptr) {
    // The menu item must not point at the freed label.
    showUnused(b, ui, n);
    heapFree(heap, s.label);
  }
  s.set = true;
  s.code = code;
  s.line = line;
  // The menu item does not show the new label yet; callers follow up with showLabel.
  s.label = copy;
  return 0;
}

int bookmarkPlace(Bookmarks& b, const CurrentFile& file, Config& config, Heap& heap, Ui& ui,
                  int n, int code, int line,
                  const char* title) {
  char label[kBookmarkLabelMax + 1];
  bookmarkMakeLabel(label, n, title);
  const int r = bookmarkSet(b, heap, ui, n, code, line, label);
  if (r != 0) return r;
  IniFile ini;
  // Without a named open file there is no section to write to, and the bookmark lives only in the
  // slot and the menu.
  if (file.open && file.name[0] != '\0') {
    // A save that fails is shown as a failed Save Setup is.
    if (const int opened = openIniForWriting(ini, config); opened != 0) {
      cfgReportSave(config, opened == 6 ? CfgSaveMsg::tooLarge : CfgSaveMsg::cannotOpen);
    } else {
      char key[6];
      bookmarkKey(n, key);
      char value[kBookmarkValueRoom + 1];
      // Saves the title as already shortened for the menu, not the full one.
      bookmarkFormat(value, kBookmarkValueRoom, code, line, label + 4);
      const int put = iniPutString(ini, file.name, key, value);
      // iniClose stands first in the test so that the file is closed even when the put failed.
      if (iniClose(ini) != 0 || put != 0) cfgReportSave(config, CfgSaveMsg::cannotSave);
    }
  }
  // Reached after a failed save too: the bookmark then still works in memory.
  showLabel(b, ui, n);
  return 0;
}

void bookmarksClear(Bookmarks& b, Heap& heap, Ui& ui) {
  for (int n = 1; n <= kBookmarkSlots; ++n) {
    // The item must let go of the label before the label is freed.
    showUnused(b, ui, n);
    BookmarkSlot& s = b.slots[n];
    heapFree(heap, s.label);
    s = BookmarkSlot{};
  }
}

void bookmarksLoad(Bookmarks& b, const CurrentFile& file, Config& config, Heap& heap, Ui& ui) {
  if (!file.open || file.name[0] == '\0') return;
  IniFile ini;
  if (iniOpenToRead(ini, config.strings.iniPath) != 0) return;
  for (int n = 1; n <= kBookmarkSlots; ++n) {
    char key[6];
    bookmarkKey(n, key);
    char value[kBookmarkValueRoom + 1] = "";
    iniGetString(ini, file.name, key, "", value, kBookmarkValueRoom);
    int code = 0;
    int line = 0;
    const char* title = nullptr;
    // A key with no readable value leaves its slot untouched, so slots of an earlier file remain
    // unless bookmarksClear ran before.
    if (!bookmarkParse(value, &code, &line, &title)) continue;
    char label[kBookmarkLabelMax + 1];
    bookmarkMakeLabel(label, n, title);
    if (bookmarkSet(b, heap, ui, n, code, line, label) == 0) showLabel(b, ui, n);
  }
  iniClose(ini);
}

int bookmarkOfItem(int menuItem) {
  // The inverse of itemOf: menuBookmarkFirst + 8 gives 9, while the id after it gives 10 and so 0.
  const int n = menuItem - menuBookmarkFirst + 1;
  return validSlot(n) ? n : 0;
}

bool bookmarkIsSet(const Bookmarks& b, int n) { return validSlot(n) && b.slots[n].set; }
int bookmarkCode(const Bookmarks& b, int n) { return bookmarkIsSet(b, n) ? b.slots[n].code : 0; }
int bookmarkLine(const Bookmarks& b, int n) { return bookmarkIsSet(b, n) ? b.slots[n].line : 0; }
// The pointer is the slot's own block, valid until the slot is set again or cleared.
const char* bookmarkLabel(const Bookmarks& b, int n) {
  return bookmarkIsSet(b, n) ? b.slots[n].label : "";
}
