// The dialog both searches ask their text with: a box of 37 x 5 with an
// input line and the buttons " [Enter=Search] " and " [Esc=Cancel] ".
#include <cstring>

#include "text/str.h"
#include "ui/dlg.h"
#include "ui/zone.h"
#include "viewer/commands/search.h"
#include "viewer/commands/search_dialog.h"
#include "viewer/loop/session.h"

namespace {

constexpr int kBoxWidth = 37;
constexpr int kBoxHeight = 5;
constexpr const char kSearchButton[] = " [Enter=Search] ";
constexpr const char kCancelButton[] = " [Esc=Cancel] ";
// Where the prompt and the field stand in the box.
constexpr int kInputRow = 2;
constexpr int kInputCol = 2;

}  // namespace

bool searchDialog(Session& s, const char* title, const char* prompt, char* text,
                  const EditCompleter& complete) {
  // The header, the two buttons and the input field (zone 3).
  Zone table[4];
  table[0].rect = VidRect{kBoxWidth, kBoxHeight, 0, 0};
  table[0].code = 3;
  const uint8_t buttonRow = kBoxHeight - 1;
  table[1].id = 1;
  table[1].rect = VidRect{2, buttonRow, 0, 0};
  table[1].flags = zoneTrackPress;
  table[1].code = dlgCodeOk;
  table[2].id = 2;
  table[2].rect =
      VidRect{static_cast<uint8_t>(kBoxWidth - static_cast<int>(sizeof kCancelButton - 1) - 2), buttonRow, 0, 0};
  table[2].flags = zoneTrackPress;
  table[2].code = dlgCodeCancel;
  table[3].id = 3;
  table[3].flags2 = zoneField;
  const char* const texts[] = {title, kSearchButton, kCancelButton};
  if (dlgOpen(s.ui, table, texts, 1) == 0) return false;
  // The proposed text is the previous one; the field scrolls over it.
  char buf[searchTextRoom + 1];
  strCopyMax(buf, text, searchInputRoom);
  const int entered =
      dlgInputRoom(s.ui, buf, searchFieldWidth, searchInputRoom, prompt, kInputRow, kInputCol, complete);
  dlgClose(s.ui);
  if (entered == 0) return false;
  strCopyMax(text, buf, searchTextRoom);
  return true;
}
