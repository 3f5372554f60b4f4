// The database's own menu (menu 8): loaded from the database's named
// values into the menu table, its texts in blocks of the working heap.
#include <cstring>

#include "dos/heap.h"
#include "kernel/db.h"
#include "text/str.h"
#include "ui/menu.h"
#include "ui/ui.h"

namespace {

constexpr int kValueRoom = 256;  // characters of one value that are read
constexpr int kTextColumn = 16;
// The text of a separator: not a heap block.
constexpr char kSeparatorText[] = "";

// The number in columns [from, from + width) of value (shorter values read
// as far as they go).
std::uint16_t field(const char* value, std::size_t length, std::size_t from, std::size_t width) {
  char part[8] = {};
  for (std::size_t i = 0; i < width && from + i < length; ++i) part[i] = value[from + i];
  std::uint16_t n = 0;
  numParse(part, &n);
  return n;
}

MenuItem* dbRecord(Ui& ui, int i) { return menuFind(ui, menuDbMenu * 256 + i); }

}  // namespace

void menuClearDbMenu(Ui& ui) {
  for (int i = 0; i <= menuDbItems; ++i) {
    MenuItem* m = dbRecord(ui, i);
    if (m == nullptr) continue;
    if (m->text != nullptr && m->text != kSeparatorText) heapFree(ui.heap, const_cast<char*>(m->text));
    m->flags = menuDisabled | menuHidden;
    m->hot = 0;
    m->key = 0;
    m->cmd = -1;
    m->text = nullptr;
  }
}

void menuLoadDbMenu(Ui& ui, const Kernel& k) {
  menuClearDbMenu(ui);
  bool choosable = false;
  for (int i = 0; i < menuDbItems; ++i) {
    char key[4] = {'_', 'm', static_cast<char>('A' + i), '\0'};
    char value[kValueRoom + 1];
    if (dbGetFileValue(k, value, key, sizeof value) != dbOk) break;
    MenuItem* m = dbRecord(ui, i);
    if (m == nullptr) break;
    const std::size_t length = std::strlen(value);
    const char* text = length > kTextColumn ? value + kTextColumn : "";
    m->flags = static_cast<uint8_t>(m->flags & ~(menuDisabled | menuHidden));
    if (text[0] == '-') {
      m->flags = menuDisabled | menuSeparator;
      m->text = kSeparatorText;
      continue;
    }
    const std::uint16_t cmd = field(value, length, 0, 5);
    const std::uint16_t shortcut = field(value, length, 5, 5);
    const std::uint16_t hot = field(value, length, 10, 3);
    const std::uint16_t pos = field(value, length, 13, 3);
    const std::size_t textLength = std::strlen(text);
    auto* copy = static_cast<char*>(heapAlloc(ui.heap, textLength + 2));
    if (copy == nullptr) {
      menuClearDbMenu(ui);
      return;
    }
    std::size_t n = 0;
    for (std::size_t c = 0; c < textLength; ++c) {
      if (hot != 0 && c == pos) copy[n++] = '&';
      copy[n++] = text[c];
    }
    copy[n] = '\0';
    m->text = copy;
    m->hot = static_cast<uint8_t>(hot);
    m->key = static_cast<int16_t>(shortcut);
    m->cmd = static_cast<int16_t>(cmd);
    if (i > 0) choosable = true;
  }
  // A title without an item that can be chosen would open an empty menu.
  if (!choosable) menuClearDbMenu(ui);
}
