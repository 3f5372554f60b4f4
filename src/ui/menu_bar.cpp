// Rendering menu records into cells.
#include <algorithm>
#include <vector>

#include "text/str.h"
#include "ui/menu.h"
#include "ui/vid.h"
#include "ui/win.h"

namespace {
constexpr uint8_t kTick = 0xFB;
constexpr uint8_t kLine = 0xC4;
}  // namespace

void menuRenderItem(Ui& ui, const MenuItem& item, int n, bool selected, std::span<uint16_t> cells) {
  // Clipping to the span first keeps every later index inside cells; a zero or negative n leaves
  // before the fill and the tick write.
  n = std::min<int>(n, static_cast<int>(cells.size()));
  if (n <= 0) return;
  const bool disabled = (item.flags & menuDisabled) != 0;
  const uint8_t menuAttr = winColor(ui, clrMenuText);
  const uint8_t disabledAttr = winColor(ui, clrMenuDisabled);
  const uint8_t attr = selected ? winColor(ui, clrSelect) : disabled ? disabledAttr : menuAttr;
  // A selected or disabled item shows its hot letter in the item's own colour, so only an enabled,
  // unselected one stands out.
  const uint8_t hotAttr = (selected || disabled) ? attr : winColor(ui, clrMenuHot);

  std::fill_n(cells.begin(), n, vidCell(' ', attr));
  if (item.flags & menuSeparator) {
    // The first and last cell stay blank; with n = 10 the line fills cells 1 to 8.
    for (int i = 1; i <= n - 2; ++i) cells[i] = vidCell(kLine, attr);
    return;
  }
  if (item.flags & menuMarked) cells[0] = vidCell(kTick, attr);

  // Where grey is not available, a disabled item stands in parentheses.
  const bool parens = disabled && disabledAttr == menuAttr;
  // Cell 0 is kept for the tick, so marking an item never shifts its text.
  int pos = 1;
  auto put = [&](uint8_t ch, uint8_t a) {
    if (pos < n) cells[pos] = vidCell(ch, a);
    ++pos;
  };
  if (parens) put('(', attr);
  const char* text = item.text ? item.text : "";
  for (const char* p = text; *p; ++p) {
    // A final "&" has no letter after it and is drawn as itself.
    if (*p == '&' && p[1]) {
      ++p;
      put(static_cast<uint8_t>(*p), hotAttr);
    } else {
      put(static_cast<uint8_t>(*p), attr);
    }
  }
  if (parens) put(')', attr);
}

int menuBarTitlesWidth(Ui& ui) {
  int pos = 1;
  for (const MenuItem& m : menuTable(ui)) {
    if (menuIdOf(m) == menuEndId) break;
    if (m.index != 0 || (m.flags & menuHidden)) continue;
    // Advances as menuTitleRect does: titles of 4 and 9 characters give 1 + 5 + 10 = 16.
    pos += static_cast<int>(strLength(m.text ? m.text : "")) + 1;
  }
  return pos;
}
