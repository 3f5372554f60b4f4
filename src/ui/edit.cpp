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

// The edit buffer: positions 0..w, position w always a space (w is the
// room: the field's width, or more when the field scrolls).
struct EditBuffer {
  char cells[editMaxRoom + 2];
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
  // The text without its trailing blanks.
  std::string text() const {
    int len = w;
    while (len > 0 && cells[len - 1] == ' ') --len;
    return std::string(cells, static_cast<std::size_t>(len));
  }
};

}  // namespace

int editLine(Ui& ui, char* text, const Zone& zone) {
  const int w = std::clamp(static_cast<int>(zone.rect.right) - zone.rect.left, 0, editMaxWidth);
  return editLineRoom(ui, text, zone, w);
}

int editLineRoom(Ui& ui, char* text, const Zone& zone, int room, const EditCompleter& complete) {
  // Characters typed here are text, never Alt keys.
  struct TextEntry {
    Ui& ui;
    explicit TextEntry(Ui& u) : ui(u) { pcSetTextEntry(ui.pc, 1); }
    ~TextEntry() { pcSetTextEntry(ui.pc, 0); }
  } entry(ui);
  const int width = std::clamp(static_cast<int>(zone.rect.right) - zone.rect.left, 0, editMaxWidth);
  EditBuffer buf;
  buf.w = std::clamp(room, width, editMaxRoom);
  buf.blank();
  const std::size_t proposed = std::min<std::size_t>(strLength(text), static_cast<std::size_t>(buf.w));
  std::memcpy(buf.cells, text, proposed);

  const int row = zone.rect.top;
  const int left = zone.rect.left;
  vidShowCursor(ui, 0);
  int pos = 0;
  int first = 0;  // the buffer position in the field's first cell
  bool firstKey = true;
  for (bool done = false; !done; firstKey = false) {
    // The field shows width + 1 cells from first, the cursor among them.
    if (pos < first) first = pos;
    if (pos > first + width) first = pos - width;
    char shown[editMaxWidth + 2];
    std::memcpy(shown, buf.cells + first, static_cast<std::size_t>(width) + 1);
    shown[width + 1] = '\0';
    vidSetCursor(ui, row, left + pos - first);
    dlgPutStr(ui, shown, row, left, kFieldAttr);
    const int key = dlgWait(ui);
    switch (key) {
      case dlgCodeField:
        pos = std::clamp(first + mouCol(ui) - left, 0, buf.w);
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
      case keyTab:
        if (complete) {
          const std::string completed = complete(buf.text());
          buf.blank();
          const std::size_t n = std::min<std::size_t>(completed.size(), static_cast<std::size_t>(buf.w));
          std::memcpy(buf.cells, completed.data(), n);
          pos = static_cast<int>(n);
        }
        break;
      default:
        if (key < 32 || key > 255 || pos == buf.w) break;  // ignored
        if (firstKey) buf.blank();  // the proposed text is replaced
        buf.cells[pos++] = static_cast<char>(key);
        break;
    }
  }
  vidHideCursor(ui);

  const std::string result = buf.text();
  std::memcpy(text, result.data(), result.size());
  text[result.size()] = '\0';
  return result.empty() ? 0 : 1;
}
