// The menu loop: pull-downs opened from the bar, walked by keyboard and
// mouse, each saving the screen under it and putting it back when it closes.
#include <algorithm>
#include <vector>

#include "dos/heap.h"
#include "text/str.h"
#include "ui/kbd.h"
#include "ui/kbdkeys.h"
#include "ui/menu.h"
#include "ui/mou.h"
#include "ui/ui.h"
#include "ui/vid.h"
#include "ui/win.h"

namespace {

constexpr uint8_t kAbsent = menuDisabled | menuHidden;

int textLength(const MenuItem& m) { return static_cast<int>(strLength(m.text ? m.text : "")); }
int menuOf(int id) { return menuNumberOf(id) * 256; }
int indexOf(int id) { return id & 0xFF; }

bool parens(Ui& ui) { return winColor(ui, clrMenuDisabled) == winColor(ui, clrMenuText); }

// What a step asks the loop to do.
enum Action {
  kNone = 0,     // nothing: wait for the next key or press
  kChosen = 1,
  kCancel = 2,
  kCloseTo = 3,  // close down to id's menu (open it when nothing is left)
  kRedraw = 4,
  kOpen = 5,     // open the submenu id
  kPeek = 6,     // the item has a submenu: show it without selecting in it
  kSwitch = 7,   // another title: close everything, open it
  kScroll = 8,   // a tall pull-down moved its window: close down to it, redraw
};

// Marks on the frame of a pull-down that shows only part of its items, and
// the frame line they stand in for when nothing is hidden on that side.
constexpr int kMarkUp = 0x1E;     // ▲
constexpr int kMarkDown = 0x1F;   // ▼
constexpr int kFrameLine = 0xC4;  // ─

int markCol(const MenuBox& b) { return (b.left + b.right + 1) / 2; }

struct Open {
  int menu = 0;     // menu id
  int current = 0;  // index of the selected item, 0 for none
  MenuBox box;
  uint8_t* save = nullptr;
  std::size_t saveBytes = 0;
};

class Loop {
 public:
  Loop(Ui& ui, const VidRect& bar, const MenuBarDraw& drawBar) : ui_(ui), bar_(bar), drawBar_(drawBar) {}
  Loop(const Loop&) = delete;
  Loop& operator=(const Loop&) = delete;
  ~Loop() {
    while (!stack_.empty()) closeTop();
  }

  int run(int start) {
    int id = 0;
    if (start == -1) {
      held_ = mouButtons(ui_) != 0;
      id = titleAt(mouCol(ui_), mouRow(ui_));
      if (id < 0) return finish(-1);
      open(id, false);
    } else {
      id = open(start, true);
    }
    for (;;) {
      switch (step(id)) {
        case kChosen:
          return finish(id);
        case kCancel:
          return finish(-1);
        case kCloseTo:
          keepIndex(id);
          id = closeTo(id);
          if (stack_.empty())
            id = open(id, true);
          else
            drawItems(top());
          break;
        case kRedraw:
          keepIndex(id);
          id = closeTo(id);
          drawItems(top());
          break;
        case kOpen:
          id = openSubmenu(id);
          break;
        case kPeek: {
          keepIndex(id);
          closeTo(id);
          drawItems(top());
          open(menuItemCmd(ui_, id), false);
          break;
        }
        case kSwitch:
          closeTo(-1);
          open(id, false);
          id = menuOf(id);
          break;
        case kScroll:
          id = closeTo(id);
          drawItems(top());
          break;
        default:
          break;
      }
    }
  }

 private:
  Ui& ui_;
  VidRect bar_;
  const MenuBarDraw& drawBar_;
  std::vector<Open> stack_;
  bool held_ = false;  // the last step ended with a button down at the pointer
  // The pointer's last cell seen with a button down (dragging_), so that a
  // tall pull-down scrolls once per press or move past its edge.
  bool dragging_ = false;
  int lastCol_ = -1, lastRow_ = -1;

  int finish(int result) {
    closeTo(-1);
    drawBar_(-1);
    return result;
  }

  Open& top() { return stack_.back(); }

  Open* entryOf(int id) {
    for (Open& e : stack_)
      if (menuNumberOf(e.menu) == menuNumberOf(id)) return &e;
    return nullptr;
  }

  // An item id names the selection in its menu's open pull-down.
  void keepIndex(int id) {
    if (indexOf(id) == 0) return;
    if (Open* e = entryOf(id)) {
      e->current = indexOf(id);
      follow(*e);
    }
  }

  // The place (1 ..) of item index among the visible items of menu; 0 when
  // it is not one of them.
  int placeOf(int menu, int index) {
    int k = 0;
    for (const MenuItem& m : menuTable(ui_)) {
      if (menuIdOf(m) == menuEndId) break;
      if (m.menu != menuNumberOf(menu) || m.index == 0 || (m.flags & menuHidden)) continue;
      ++k;
      if (m.index == index) return k;
    }
    return 0;
  }

  // Moves the window of a tall pull-down so that its selected item is in it.
  void follow(Open& e) {
    MenuBox& b = e.box;
    const int k = e.current ? placeOf(e.menu, e.current) : 0;
    if (k == 0 || b.shown >= b.count) return;
    if (k <= b.first)
      b.first = k - 1;
    else if (k > b.first + b.shown)
      b.first = k - b.shown;
  }

  // ---- geometry ----------------------------------------------------------

  int titleAt(int col, int row) {
    if (row != bar_.top) return -1;
    for (const MenuItem& m : menuTable(ui_)) {
      if (menuIdOf(m) == menuEndId) break;
      if (m.index != 0 || (m.flags & kAbsent)) continue;
      VidRect r{};
      if (menuTitleRect(ui_, bar_, menuIdOf(m), &r) && col >= r.left && col <= r.right)
        return menuIdOf(m);
    }
    return -1;
  }

  // The open item under the pointer: the topmost pull-down first; items that
  // are disabled or absent do not count.
  int itemAt(int col, int row) {
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
      const MenuBox& b = it->box;
      if (col <= b.left || col > b.right || row <= b.top || row > b.bottom) continue;
      int k = 0;
      for (const MenuItem& m : menuTable(ui_)) {
        if (menuIdOf(m) == menuEndId) break;
        if (m.menu != menuNumberOf(it->menu) || m.index == 0 || (m.flags & menuHidden)) continue;
        if (b.top + ++k - b.first == row) return (m.flags & menuDisabled) ? -1 : menuIdOf(m);
      }
    }
    return -1;
  }

  // The frame edge of a tall pull-down at or beyond the pointer, on a side
  // where items are hidden: -1 the top edge, +1 the bottom edge, 0 none. The
  // topmost pull-down first; *which is set to it.
  int edgeAt(int col, int row, Open** which) {
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
      const MenuBox& b = it->box;
      if (b.shown >= b.count || col < b.left || col > b.right + 1) continue;
      int dir = 0;
      if (row <= b.top && b.first > 0) dir = -1;
      if (row > b.bottom && b.first + b.shown < b.count) dir = +1;
      if (dir != 0) {
        *which = &*it;
        return dir;
      }
    }
    return 0;
  }

  // Inside the frame of an open pull-down.
  bool inBox(int col, int row) {
    for (const Open& e : stack_)
      if (col >= e.box.left && col <= e.box.right + 1 && row >= e.box.top && row <= e.box.bottom + 1)
        return true;
    return false;
  }

  // ---- opening and closing -------------------------------------------------

  int open(int id, bool select) {
    Open e;
    e.menu = menuOf(id);
    const MenuBox* parent = nullptr;
    if (const MenuItem* own = menuFind(ui_, e.menu); own && (own->flags & menuHidden)) {
      if (Open* p = entryOf(own->cmd)) parent = &p->box;
    }
    e.box = menuBox(ui_, bar_, e.menu, parent);
    if (select) {
      e.current = indexOf(id);
      if (e.current == 0 || menuIsDisabled(ui_, id)) e.current = indexOf(move(e.menu, +1));
      follow(e);
    }
    save(e);
    stack_.push_back(e);
    if (!menuIsHidden(ui_, e.menu)) drawBar_(e.menu);
    const MenuBox& b = top().box;
    const VidRect frame{static_cast<uint8_t>(b.left), static_cast<uint8_t>(b.top),
                        static_cast<uint8_t>(b.right + 1), static_cast<uint8_t>(b.bottom + 1)};
    // The shadow only where it fits beside the frame (two columns below 35
    // rows, else one).
    const int shadowCols = vidRows(ui_) < 35 ? 2 : 1;
    if (frame.right + shadowCols > vidCols(ui_) - 1) {
      winBox(ui_, frame, winColor(ui_, clrMenuText));
    } else if (frame.top < bar_.top && frame.bottom + 1 >= bar_.top) {
      // Opened above the bar (a window low on the screen): the shadow stops
      // short of the bar's row, so the open title keeps its highlight.
      winBox(ui_, frame, winColor(ui_, clrMenuText));
      for (int r = frame.top + 1; r < bar_.top; ++r)
        vidSetAttrs(ui_, r, frame.right + 1, shadowCols, winColor(ui_, clrShadow));
    } else {
      winBoxShadow(ui_, frame, winColor(ui_, clrMenuText), winColor(ui_, clrShadow));
    }
    drawItems(top());
    return e.menu + e.current;
  }

  // Opens the submenu id; one already open (shown by a press) is opened
  // again with its first item selected. A tall parent whose window had
  // moved away from the item that opens the submenu shows it again first.
  int openSubmenu(int id) {
    if (const MenuItem* own = menuFind(ui_, menuOf(id))) {
      Open* parent = entryOf(own->cmd);
      const int first = parent ? parent->box.first : 0;
      keepIndex(own->cmd);
      while (!stack_.empty() && entryOf(id)) closeTop();
      if (parent && parent->box.first != first) drawItems(*parent);
    }
    return open(id, true);
  }

  void save(Open& e) {
    int rows = vidRows(ui_), cols = vidCols(ui_);
    const VidRect area{static_cast<uint8_t>(std::max(0, e.box.left)),
                       static_cast<uint8_t>(std::max(0, e.box.top)),
                       static_cast<uint8_t>(std::min(cols - 1, e.box.right + 4)),
                       static_cast<uint8_t>(std::min(rows - 1, e.box.bottom + 2))};
    const std::size_t bytes = static_cast<std::size_t>(vidSaveSize(ui_, area, 1)) + vidSaveHeader;
    e.save = static_cast<uint8_t*>(heapAlloc(ui_.heap, bytes));
    if (!e.save) {
      sndErrorBeep(ui_);
      return;
    }
    e.saveBytes = bytes;
    const std::span<uint8_t> block(e.save, bytes);
    vidSavePutRect(block, area);
    vidSaveRect(ui_, block, 1);
  }

  void closeTop() {
    Open& e = top();
    if (e.save) {
      vidRestoreRect(ui_, std::span<const uint8_t>(e.save, e.saveBytes));
      heapFree(ui_.heap, e.save);
    }
    stack_.pop_back();
  }

  // Closes pull-downs from the top down to id's menu, and returns that
  // menu's id with its selection; when none is left, the bar shows id's
  // menu selected and id comes back. -1 closes everything.
  int closeTo(int id) {
    while (!stack_.empty()) {
      if (id >= 0 && menuNumberOf(top().menu) == menuNumberOf(id)) return top().menu + top().current;
      closeTop();
    }
    if (id >= 0) drawBar_(id);
    return id;
  }

  void drawItems(const Open& e) {
    const MenuBox& b = e.box;
    const int n = b.right - b.left;
    if (n <= 0) return;
    std::vector<uint16_t> cells(static_cast<std::size_t>(n));
    int k = 0;
    for (const MenuItem& m : menuTable(ui_)) {
      if (menuIdOf(m) == menuEndId) break;
      if (m.menu != menuNumberOf(e.menu) || m.index == 0 || (m.flags & menuHidden)) continue;
      ++k;
      if (k <= b.first || k > b.first + b.shown) continue;
      menuRenderItem(ui_, m, n, m.index == e.current, cells);
      vidPutCells(ui_, b.top + k - b.first, b.left + 1, n, cells.data());
    }
    if (b.shown < b.count) {
      const int attr = winColor(ui_, clrMenuText);
      vidPutChar(ui_, b.first > 0 ? kMarkUp : kFrameLine, b.top, markCol(b), attr);
      vidPutChar(ui_, b.first + b.shown < b.count ? kMarkDown : kFrameLine, b.bottom + 1, markCol(b),
                 attr);
    }
  }

  // ---- moving ----------------------------------------------------------------

  // The next (dir +1) or previous enabled item of id's menu, with wrap.
  int move(int id, int dir) {
    std::vector<int> items;
    for (const MenuItem& m : menuTable(ui_)) {
      if (menuIdOf(m) == menuEndId) break;
      if (m.menu == menuNumberOf(id) && m.index != 0) items.push_back(menuIdOf(m));
    }
    const int count = static_cast<int>(items.size());
    if (count == 0) return id;
    int pos = -1;
    for (int i = 0; i < count; ++i)
      if (items[i] == id) pos = i;
    if (pos < 0) pos = dir > 0 ? -1 : count;
    for (int tries = 0; tries < count; ++tries) {
      pos = (pos + dir + count) % count;
      if (!(menuFind(ui_, items[pos])->flags & kAbsent)) return items[pos];
    }
    return id;  // no enabled item: stay
  }

  // The next or previous menu in table order that has a title on the bar.
  int nextTitle(int id, int dir) {
    std::vector<const MenuItem*> menus;
    for (const MenuItem& m : menuTable(ui_)) {
      if (menuIdOf(m) == menuEndId) break;
      if (m.index == 0) menus.push_back(&m);
    }
    const int count = static_cast<int>(menus.size());
    int pos = 0;
    for (int i = 0; i < count; ++i)
      if (menus[i]->menu == menuNumberOf(id)) pos = i;
    for (int tries = 0; tries < count; ++tries) {
      pos = (pos + dir + count) % count;
      if (!(menus[pos]->flags & kAbsent)) return menuIdOf(*menus[pos]);
    }
    return menuOf(id);
  }

  // ---- steps -----------------------------------------------------------------

  int step(int& id) {
    // The wheel moves the selection while the menu waits.
    KbdWheelKeys wheel(ui_);
    // A press still held is looked at again where it is, before the next
    // poll: it may lie on a pull-down that the last action opened.
    if (held_) {
      held_ = false;
      return mouseStep(id);
    }
    for (;;) {
      int key = 0;
      if (mouPresent(ui_)) {
        mouPoll(ui_);
        if (kbdPeek(ui_) != 0) {
          key = kbdRead(ui_);
        } else if (mouButtons(ui_) != 0) {
          return mouseStep(id);
        } else {
          dragging_ = false;
          continue;
        }
      } else {
        key = kbdRead(ui_);
      }
      if (const int action = keyStep(id, key); action != kNone) return action;
    }
  }

  int keyStep(int& id, int key) {
    switch (key) {
      case keyDown:
      case keyUp:
        id = move(id, key == keyDown ? +1 : -1);
        return kRedraw;
      case keyWheelDown:
      case keyWheelUp:
        // Over a pull-down the wheel moves its selection; over the bar
        // alone it does nothing.
        if (indexOf(id) == 0) break;
        id = move(id, key == keyWheelDown ? +1 : -1);
        return kRedraw;
      case keyRight:
        if (indexOf(id) && menuHasSubmenu(ui_, id)) {
          id = menuItemCmd(ui_, id);
          return kOpen;
        }
        id = nextTitle(id, +1);
        return kCloseTo;
      case keyLeft:
        id = nextTitle(id, -1);
        return kCloseTo;
      case keyEnter:
        if (indexOf(id) == 0) break;  // nothing selected
        if (menuHasSubmenu(ui_, id)) {
          id = menuItemCmd(ui_, id);
          return kOpen;
        }
        return kChosen;
      case keyEsc:
        // The whole menu is cancelled, from any level (Left goes back one).
        return kCancel;
      case keyResize:
        return kCancel;
      default: {
        const int hit = menuFindHot(ui_, id, key);
        if (hit < 0) break;
        if (menuHasSubmenu(ui_, hit)) {
          keepIndex(hit);
          drawItems(top());
          id = menuItemCmd(ui_, hit);
          return kOpen;
        }
        id = hit;
        return kChosen;
      }
    }
    sndErrorBeep(ui_);
    return kNone;
  }

  int mouseStep(int& id) {
    for (;;) {
      const int col = mouCol(ui_), row = mouRow(ui_);
      const int title = titleAt(col, row);
      const int item = title < 0 ? itemAt(col, row) : -1;
      if (mouButtons(ui_) != 0) {
        const bool moved = !dragging_ || col != lastCol_ || row != lastRow_;
        dragging_ = true;
        lastCol_ = col;
        lastRow_ = row;
        held_ = true;
        if (title >= 0 && menuNumberOf(title) != menuNumberOf(id)) {
          id = title;
          return kSwitch;
        }
        if (item >= 0 && menuNumberOf(item) != menuNumberOf(id)) {
          id = menuOf(item);
          return kCloseTo;
        }
        if (item >= 0 && item != id) {
          id = item;
          return menuHasSubmenu(ui_, item) ? kPeek : kRedraw;
        }
        // A press on a tall pull-down's edge mark, or a drag to or past the
        // edge, moves its window by one item; holding still does not.
        if (Open* e = nullptr; moved && title < 0 && item < 0) {
          if (const int dir = edgeAt(col, row, &e)) {
            e->box.first += dir;
            id = e->menu + e->current;
            return kScroll;
          }
        }
        held_ = false;
        mouPoll(ui_);
        continue;
      }
      held_ = false;
      dragging_ = false;
      // The buttons are up.
      if (title >= 0) {
        id = title;
        return kCloseTo;
      }
      if (item >= 0) {
        if (menuHasSubmenu(ui_, item)) {
          id = menuItemCmd(ui_, item);
          keepIndex(item);
          return kOpen;
        }
        id = item;
        return kChosen;
      }
      // A release on a disabled item or a separator leaves the menu as it is.
      if (inBox(col, row)) return kNone;
      return kCancel;
    }
  }
};

}  // namespace

bool menuTitleRect(Ui& ui, const VidRect& bar, int menu, VidRect* out) {
  int left = bar.left;
  for (const MenuItem& m : menuTable(ui)) {
    if (menuIdOf(m) == menuEndId) break;
    if (m.index != 0 || (m.flags & menuHidden)) continue;
    const int len = textLength(m);
    if (m.menu == menuNumberOf(menu)) {
      *out = VidRect{static_cast<uint8_t>(left), bar.top, static_cast<uint8_t>(left + len + 1), bar.top};
      return true;
    }
    left += len + 1;
  }
  return false;
}

namespace {

// A box that the screen cannot hold is cut to it: its frame stays on the
// screen and nothing of it runs on into the next row.
MenuBox fitOnScreen(MenuBox b, int cols) {
  b.left = std::max(b.left, 0);
  b.right = std::max(b.left, std::min(b.right, cols - 2));
  return b;
}

}  // namespace

MenuBox menuBox(Ui& ui, const VidRect& bar, int menu, const MenuBox* parentBox) {
  MenuBox b;
  const MenuItem* own = menuFind(ui, menuOf(menu));
  const bool submenu = own && (own->flags & menuHidden);
  VidRect title{};
  int w = 1;
  if (!submenu && menuTitleRect(ui, bar, menu, &title)) w = title.right - title.left;
  // Visible items, and the row of the parent item among its menu's items.
  int parentRow = -1;
  for (const MenuItem& m : menuTable(ui)) {
    if (menuIdOf(m) == menuEndId) break;
    if (m.index == 0 || (m.flags & menuHidden)) continue;
    if (m.menu == menuNumberOf(menu)) {
      ++b.count;
      w = std::max(w, textLength(m) + ((m.flags & menuDisabled) && parens(ui) ? 3 : 1));
    }
  }
  const int rows = vidRows(ui), cols = vidCols(ui);
  if (submenu && own && parentBox) {
    int k = 0;
    for (const MenuItem& m : menuTable(ui)) {
      if (menuIdOf(m) == menuEndId) break;
      if (m.menu != menuNumberOf(own->cmd) || m.index == 0 || (m.flags & menuHidden)) continue;
      ++k;
      if (menuIdOf(m) == own->cmd) parentRow = parentBox->top + k - parentBox->first;
    }
    const int pLeft = parentBox->left + 1, pRight = parentBox->right;
    b.top = parentRow - 1;
    b.bottom = b.top + b.count;
    b.left = pRight + 1;
    b.right = pRight + 1 + w;
    if (b.right + 1 >= cols - 2) {
      if (w + 1 < pLeft) {
        b.right = pLeft - 1;
        b.left = pLeft - w - 2;
      } else {
        b.left = 0;
        b.right = w + 1;
      }
    }
    b.shown = b.count;
    if (b.bottom + 1 > rows - 1 && b.count > 0) {
      // Its frame would run off the screen's last row: it moves up, no
      // higher than its parent's frame, and shows what fits of its items.
      b.bottom = rows - 2;
      b.top = std::max({0, parentBox->top, b.bottom - b.count});
      b.shown = std::clamp(b.bottom - b.top, 1, b.count);
      b.bottom = b.top + b.shown;
    }
    return fitOnScreen(b, cols);
  }
  b.top = bar.bottom + 1;
  b.bottom = b.top + b.count;
  b.left = title.left;
  b.right = b.left + w;
  if (b.right >= cols - 2) {
    b.right = cols - 4;
    b.left = cols - 4 - w;
  }
  if (b.bottom >= rows - 1) {
    b.bottom = bar.top - 2;
    b.top = b.bottom - b.count;
    if (b.top < 0) {
      b.top = 0;
      b.bottom = b.count;
    }
  }
  b.shown = b.count;
  if (b.bottom + 1 > rows - 1 && b.count > 0) {
    // Taller than the screen: a window of its items between the bar and the
    // last row, or above the bar when there is more room there.
    const int below = rows - 3 - bar.bottom;
    const int above = bar.top - 2;
    b.top = below >= above ? bar.bottom + 1 : 0;
    b.shown = std::clamp(std::max(below, above), 1, b.count);
    b.bottom = b.top + b.shown;
  }
  return fitOnScreen(b, cols);
}

int menuRun(Ui& ui, const VidRect& bar, const MenuBarDraw& drawBar, int start) {
  if (winFlags(ui) & cfgFlagMenuBarHidden) return -1;
  Loop loop(ui, bar, drawBar);
  return loop.run(start);
}
