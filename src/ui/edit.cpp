// The input line: overwrite editing of a fixed-width field inside the open
// dialog, with the dialog's wait as the key source.
#include "ui/edit.h"

#include <algorithm>
#include <cstring>

#include "text/str.h"
#include "ui/dlg.h"
#include "ui/kbd.h"
#include "ui/kbdkeys.h"
#include "ui/mou.h"
#include "ui/ui.h"
#include "ui/vid.h"

namespace {

// The field is drawn light grey on black whatever the colour set.
constexpr int kFieldAttr = 0x07;

// The edit buffer: positions 0..w, position w always a space.
struct EditBuffer {
  char cells[editMaxWidth + 2];
  int w = 0;

  void blank() {
    std::memset(cells, ' ', static_cast<std::size_t>(w) + 1);
    cells[w + 1] = '\0';
  }
  // Removes the character at pos; the rest moves left, a space enters at w.
  void remove(int pos) {
    std::memmove(cells + pos, cells + pos + 1, static_cast<std::size_t>(w - pos));
    cells[w] = ' ';
  }
  // The last non-blank position, 0 when all are blank.
  int lastUsed() const {
    for (int i = w - 1; i > 0; --i)
      if (cells[i] != ' ') return i;
    return 0;
  }
};

}  // namespace

int editLine(Ui& ui, char* text, const Zone& zone) {
  // Characters typed here are text, never Alt keys.
  struct TextEntry {
    Ui& ui;
    explicit TextEntry(Ui& u) : ui(u) { pcSetTextEntry(ui.pc, 1); }
    ~TextEntry() { pcSetTextEntry(ui.pc, 0); }
  } entry(ui);
  EditBuffer buf;
  buf.w = std::clamp(static_cast<int>(zone.rect.right) - zone.rect.left, 0, editMaxWidth);
  buf.blank();
  const std::size_t proposed = std::min<std::size_t>(strLength(text), static_cast<std::size_t>(buf.w));
  std::memcpy(buf.cells, text, proposed);

  const int row = zone.rect.top;
  const int left = zone.rect.left;
  vidShowCursor(ui, 0);
  int pos = 0;
  bool firstKey = true;
  for (bool done = false; !done; firstKey = false) {
    vidSetCursor(ui, row, left + pos);
    dlgPutStr(ui, buf.cells, row, left, kFieldAttr);
    const int key = dlgWait(ui);
    switch (key) {
      case dlgCodeField:
        pos = std::clamp(mouCol(ui) - left, 0, buf.w);
        break;
      case keyDel:
        buf.remove(pos);
        break;
      case keyEnd:
        pos = buf.lastUsed();
        break;
      case keyRight:
        if (pos < buf.w) ++pos;
        break;
      case keyLeft:
        if (pos > 0) --pos;
        break;
      case keyHome:
        pos = 0;
        break;
      case keyBackspace:
        if (pos == 0) {
          buf.remove(0);
        } else {
          buf.remove(pos - 1);
          --pos;
        }
        break;
      case keyEnter:
        done = true;
        break;
      case keyEsc:
        buf.blank();
        done = true;
        break;
      default:
        if (key < 32 || key > 255 || pos == buf.w) break;  // ignored
        if (firstKey) buf.blank();  // the proposed text is replaced
        buf.cells[pos++] = static_cast<char>(key);
        break;
    }
  }
  vidHideCursor(ui);

  int len = buf.w;
  while (len > 0 && buf.cells[len - 1] == ' ') --len;
  std::memcpy(text, buf.cells, static_cast<std::size_t>(len));
  text[len] = '\0';
  return len > 0 ? 1 : 0;
}
