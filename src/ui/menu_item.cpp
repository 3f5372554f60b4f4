// The item accessors and the key look-ups of the menu table.
#include <cstring>

#include "ui/menu.h"
#include "ui/win.h"
#include "text/str.h"

namespace {

// An id that is not in the table is ignored; any nonzero on sets the bit.
void setFlag(Ui& ui, int id, uint8_t bit, int on) {
  if (MenuItem* m = menuFind(ui, id)) {
    if (on)
      m->flags |= bit;
    else
      m->flags &= static_cast<uint8_t>(~bit);
  }
}

// The caller picks the answer for an unknown id: the accessors below report it as disabled, marked
// and hidden, but without a submenu.
int flagOr(Ui& ui, int id, uint8_t bit, int notFound) {
  const MenuItem* m = menuFind(ui, id);
  if (!m) return notFound;
  return (m->flags & bit) ? 1 : 0;
}

bool enabled(const MenuItem& m) { return (m.flags & menuDisabled) == 0; }

int lowerAscii(int ch) { return (ch >= 'A' && ch <= 'Z') ? ch + ('a' - 'A') : ch; }

}  // namespace

int menuIsDisabled(Ui& ui, int id) { return flagOr(ui, id, menuDisabled, 1); }
void menuSetDisabled(Ui& ui, int id, int on) { setFlag(ui, id, menuDisabled, on); }
int menuIsMarked(Ui& ui, int id) { return flagOr(ui, id, menuMarked, 1); }
void menuSetMarked(Ui& ui, int id, int on) { setFlag(ui, id, menuMarked, on); }
void menuToggleMarked(Ui& ui, int id) {
  if (MenuItem* m = menuFind(ui, id)) m->flags ^= menuMarked;
}
int menuIsHidden(Ui& ui, int id) { return flagOr(ui, id, menuHidden, 1); }
int menuHasSubmenu(Ui& ui, int id) { return flagOr(ui, id, menuSubmenu, 0); }
int menuIsSetting(Ui& ui, int id) { return flagOr(ui, id, menuSetting, 0); }

// For an item with a submenu the menu loop takes this value as the submenu's id. -1 stands for an
// unknown id, but also for a cleared database record.
int menuItemCmd(Ui& ui, int id) {
  const MenuItem* m = menuFind(ui, id);
  return m ? m->cmd : -1;
}

void menuSetCmd(Ui& ui, int id, int value) {
  if (MenuItem* m = menuFind(ui, id)) m->cmd = static_cast<int16_t>(value);
}

// The record keeps the caller's pointer, not a copy, so the buffer must live as long as the record
// refers to it. The old text is not freed here.
void menuSetText(Ui& ui, int id, char* text) {
  MenuItem* m = menuFind(ui, id);
  if (!m) return;
  if (text) strFitEllipsis(text, menuTextRoom);
  m->text = text;
}

int menuAltCode(int ch) {
  // Negated scan codes of Alt+A .. Alt+Z.
  static constexpr int8_t kLetters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                          49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  if (ch == '+') return -131;
  if (ch == '-') return -130;
  if (ch == '0') return -129;
  // '3' gives -120 - 2 = -122.
  if (ch >= '1' && ch <= '9') return -120 - (ch - '1');
  if (ch >= 'a' && ch <= 'z') ch -= 'a' - 'A';
  // 'f' becomes 'F', index 5, and gives -33.
  if (ch >= 'A' && ch <= 'Z') return -kLetters[ch - 'A'];
  return 0;
}

// Searches every menu, open or not; the first enabled match in table order wins.
int menuFindKey(Ui& ui, int key) {
  if (key == 0) return -1;  // 0 means "no shortcut key"
  for (const MenuItem& m : menuTable(ui)) {
    int id = menuIdOf(m);
    if (id == menuEndId) break;
    if (enabled(m) && m.key == key) return id;
  }
  return -1;
}

// With menu -1 only the bar's visible, enabled titles are searched, and only by Alt code;
// otherwise the items of the menu that the id belongs to.
int menuFindHot(Ui& ui, int menu, int key) {
  if (winFlags(ui) & cfgFlagMenuBarHidden) return -1;
  if (menu == -1) {
    for (const MenuItem& m : menuTable(ui)) {
      int id = menuIdOf(m);
      if (id == menuEndId) break;
      if (m.index != 0 || (m.flags & menuHidden) || !enabled(m) || m.hot == 0) continue;
      if (menuAltCode(m.hot) == key) return id;
    }
    return -1;
  }
  const int number = menuNumberOf(menu);
  bool inMenu = false;
  for (const MenuItem& m : menuTable(ui)) {
    int id = menuIdOf(m);
    if (id == menuEndId) break;
    if (m.menu != number) {
      // This relies on a menu's records standing together in the table.
      if (inMenu) break;  // the search ends with the menu
      continue;
    }
    inMenu = true;
    if (m.index == 0 || !enabled(m) || m.hot == 0) continue;
    // A hot letter 'F' answers to 'F', to 'f' and to Alt+F (-33).
    if (m.hot == (key & 0xFF) || lowerAscii(m.hot) == key || menuAltCode(m.hot) == key)
      return id;
  }
  return -1;
}
