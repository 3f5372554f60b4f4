// The button table: its default, the database's buttons, drawing and key
// look-up.
#include "viewer/window/buttons.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "config/settings.h"
#include "kernel/db.h"
#include "text/str.h"
#include "ui/cmdcodes.h"
#include "ui/kbdkeys.h"
#include "ui/menu.h"
#include "viewer/window/pagewin.h"
#include "viewer/loop/keymap.h"
#include "viewer/loop/session.h"

namespace {

// The default bar: its text (code page 437, 0xB3 the separator) and buttons.
constexpr const char kDefaultText[] =
    " F1:Help\xB3" "F2:Home\xB3" "F3:Index\xB3" "F4:Search\xB3" "F9:Files\xB3"
    "F10:Exit\xB3" " <<- \xB3" " +>> \xB3" " Esc:GoBack   ";

constexpr ViewButton kDefaultButtons[] = {
    {0, 8, 0, 0, keyF1, dbTopicHelp},
    {9, 7, 'O', 13, keyF2, dbTopicHome},
    {17, 8, 'I', 20, keyF3, dbTopicIndex},
    {26, 9, 'S', 29, keyF4, viewCmdFind},
    {36, 8, 'L', 41, keyF9, viewCmdFileList},
    {45, 8, 'X', 50, keyF10, viewCmdLeave},
    {54, 5, '-', 57, keyMinus, viewCmdBrowsePrev},
    {60, 5, '+', 61, keyPlus, viewCmdBrowseNext},
    {66, 15, 0, 0, keyEsc, viewCmdBack}
};

// The bars of the reader keys: each button names its key and what it does.
struct ReaderButton {
  const char* label;
  int key;
  int command;
};
constexpr ReaderButton kInfoButtons[] = {
    {" F1:Help", keyF1, dbTopicHelp},        {"n:Next", 'n', viewCmdNodeNext},
    {"p:Prev", 'p', viewCmdNodePrev},        {"u:Up", 'u', viewCmdNodeUp},
    {"l:Back", 'l', viewCmdBack},            {"t:Top", 't', dbTopicHome},
    {"i:Index", 'i', viewCmdIndexLookup},    {"s:Search", 's', viewCmdFind},
    {"g:Goto", 'g', viewCmdGoNode},          {"q:Quit", 'q', viewCmdLeave},
};
constexpr ReaderButton kManButtons[] = {
    {" F1:Help", keyF1, dbTopicHelp},        {"Space:Page", ' ', viewCmdBrowseNext},
    {"b:Back", 'b', viewCmdBrowsePrev},      {"/:Search", '/', viewCmdFind},
    {"n:Again", 'n', viewCmdFindAgain},      {"g:Top", 'g', dbTopicHome},
    {"G:End", 'G', viewCmdBrowseNext},       {"q:Quit", 'q', viewCmdLeave},
};

// A bar of reader buttons: the labels joined by separators, each button's
// key in the hot-key colour (the first character after the leading blank).
void readerBar(ViewButtons& t, std::span<const ReaderButton> buttons) {
  t = ViewButtons{};
  for (const ReaderButton& r : buttons) {
    const int len = static_cast<int>(std::strlen(r.label));
    if (t.count == viewMaxButtons || t.textLength + len + 1 > viewBarTextRoom) break;
    ViewButton& b = t.button[t.count++];
    b.start = static_cast<uint8_t>(t.textLength);
    b.length = static_cast<uint8_t>(len);
    b.mark = static_cast<uint8_t>(t.textLength + (r.label[0] == ' ' ? 1 : 0));
    b.key = static_cast<int16_t>(r.key);
    b.command = static_cast<int16_t>(r.command);
    std::memcpy(t.text + t.textLength, r.label, static_cast<std::size_t>(len));
    t.textLength += len;
    t.text[t.textLength++] = static_cast<char>(viewBarSeparator);
  }
  if (t.textLength > 0) --t.textLength;
  t.text[t.textLength] = 0;
}

// The hex number in columns [from, from + width) of value (shorter values
// give what is there; nothing gives 0).
uint16_t field(const char* value, size_t length, size_t from, size_t width) {
  char buf[8] = {};
  if (from < length) std::memcpy(buf, value + from, std::min(width, length - from));
  uint16_t v = 0;
  hexParse(buf, &v);
  return v;
}

int barWidth(Session& s) { return vidRectWidth(s.winLayout.buttonBar); }

// The button key's value, at most 255 characters of it; false when the key
// is missing.
bool readButton(Session& s, const char* key, char (&value)[256]) {
  const int rc = dbGetFileValue(s.kernel, value, key, sizeof value);
  if (rc == dbOk) return true;
  if (rc != dbNoRoom) return false;
  std::vector<char> whole(0x10000);
  if (dbGetFileValue(s.kernel, whole.data(), key, whole.size()) != dbOk) return false;
  std::memcpy(value, whole.data(), sizeof value - 1);
  value[sizeof value - 1] = 0;
  return true;
}

// Cuts the text at width; the button whose label is cut (the last one
// shown) shrinks with it.
void cutAt(ViewButtons& t, int width) {
  if (t.textLength <= width) return;
  t.textLength = std::max(width, 0);
  for (int i = t.count - 1; i >= 0; --i) {
    ViewButton& b = t.button[i];
    if (b.start < t.textLength) {
      if (b.start + b.length > t.textLength) b.length = static_cast<uint8_t>(t.textLength - b.start);
      break;
    }
  }
}

// The key part of a label: up to its ':' ("F10:Exit" gives "F10"), without
// the spaces around it; *from is where it begins in the label.
std::string_view keyPart(std::string_view label, std::size_t* from) {
  std::size_t begin = label.find_first_not_of(' ');
  if (begin == std::string_view::npos) begin = label.size();
  std::string_view part = label.substr(begin);
  part = part.substr(0, part.find(':'));
  while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
  *from = begin;
  return part;
}

// A bar on which some button would not be seen whole (labels is each
// button's whole label) shows every button by its key part instead, so
// that narrow windows still show every key, the last ones included; what
// does not fit even so is cut.
void fitToWidth(ViewButtons& t, const std::vector<std::string>& labels, int width) {
  bool whole = true;
  for (int i = 0; i < t.count && whole; ++i) {
    std::string_view label = labels[static_cast<std::size_t>(i)];
    while (!label.empty() && label.back() == ' ') label.remove_suffix(1);
    whole = t.button[i].start + static_cast<int>(label.size()) <= width;
  }
  if (whole) {
    cutAt(t, width);
    return;
  }
  ViewButtons shortBar = t;
  shortBar.textLength = 0;
  for (int i = 0; i < t.count; ++i) {
    const ViewButton& was = t.button[i];
    ViewButton& b = shortBar.button[i];
    std::size_t from = 0;
    const std::string_view part = keyPart(labels[static_cast<std::size_t>(i)], &from);
    if (shortBar.textLength + static_cast<int>(part.size()) + 1 > viewBarTextRoom) break;
    b.start = static_cast<uint8_t>(std::min(shortBar.textLength, 255));
    b.length = static_cast<uint8_t>(part.size());
    // The hot character keeps its colour where the key part holds it.
    const int offset = was.mark - was.start - static_cast<int>(from);
    b.mark = offset >= 0 && offset < static_cast<int>(part.size())
                 ? static_cast<uint8_t>(std::min(b.start + offset, 255))
                 : 255;
    std::memcpy(shortBar.text + shortBar.textLength, part.data(), part.size());
    shortBar.textLength += static_cast<int>(part.size());
    if (i + 1 < t.count) shortBar.text[shortBar.textLength++] = static_cast<char>(viewBarSeparator);
  }
  shortBar.text[shortBar.textLength] = 0;
  cutAt(shortBar, width);
  t = shortBar;
}

}  // namespace

void btnDefault(ViewButtons& table) {
  table = ViewButtons{};
  table.count = static_cast<int>(std::size(kDefaultButtons));
  std::copy(std::begin(kDefaultButtons), std::end(kDefaultButtons), table.button);
  table.textLength = static_cast<int>(std::strlen(kDefaultText));
  std::memcpy(table.text, kDefaultText, table.textLength + 1);
}

void btnBuild(Session& s) {
  ViewButtons& t = s.view.buttons;
  char key[] = "_bA";
  char value[256];
  const int width = barWidth(s);
  std::vector<std::string> labels;
  if (!readButton(s, key, value)) {
    // A database without buttons of its own: the bar of its key set.
    switch (keymapForConfig(s.config.strings.keys)) {
      case KeySet::info:
        readerBar(t, kInfoButtons);
        break;
      case KeySet::man:
        readerBar(t, kManButtons);
        break;
      default:
        btnDefault(t);
        break;
    }
    for (int i = 0; i < t.count; ++i) {
      const ViewButton& b = t.button[i];
      labels.emplace_back(t.text + b.start, static_cast<std::size_t>(std::min<int>(b.length, t.textLength - b.start)));
    }
    fitToWidth(t, labels, width);
    t.width = width;
    return;
  }
  t = ViewButtons{};
  for (int i = 0; i < viewMaxButtons; ++i) {
    key[2] = static_cast<char>('A' + i);
    if (!readButton(s, key, value)) break;
    const size_t len = std::strlen(value);
    const char* label = len > 16 ? value + 16 : "";
    const int labelLen = static_cast<int>(std::strlen(label));
    ViewButton& b = t.button[t.count++];
    b.start = static_cast<uint8_t>(std::min(t.textLength, 255));
    b.length = static_cast<uint8_t>(labelLen);
    b.hot = static_cast<uint8_t>(field(value, len, 10, 2));
    b.mark = static_cast<uint8_t>(std::min(t.textLength + field(value, len, 13, 2), 255));
    b.key = static_cast<int16_t>(field(value, len, 5, 4));
    b.command = static_cast<int16_t>(field(value, len, 0, 4));
    labels.emplace_back(label, static_cast<std::size_t>(labelLen));
    if (t.textLength < width) {
      std::memcpy(t.text + t.textLength, label, labelLen);
      t.textLength += labelLen;
      t.text[t.textLength++] = static_cast<char>(viewBarSeparator);
    }
  }
  if (t.textLength > 0 && static_cast<uint8_t>(t.text[t.textLength - 1]) == viewBarSeparator)
    --t.textLength;
  t.text[t.textLength] = 0;
  fitToWidth(t, labels, width);
  t.width = width;
}

// The table made again when the bar's width changed since it was made (a
// resize, another window size).
static void fitted(Session& s) {
  if (s.view.buttons.width >= 0 && s.view.buttons.width != barWidth(s)) btnBuild(s);
}

void btnDraw(Session& s) {
  if (winFlags(s.ui) & cfgFlagBtnBarHidden) return;
  fitted(s);
  const VidRect bar = s.winLayout.buttonBar;
  const int width = vidRectWidth(bar);
  if (width <= 0) return;
  const ViewButtons& t = s.view.buttons;
  std::vector<uint16_t> row(static_cast<size_t>(width), vidCell(' ', winColor(s.ui, clrBtnText)));
  for (int i = 0; i < t.textLength && i < width; ++i) {
    const auto ch = static_cast<uint8_t>(t.text[i]);
    row[i] = vidCell(ch, winColor(s.ui, ch == viewBarSeparator ? clrBtnSep : clrBtnText));
  }
  for (int i = 0; i < t.count; ++i) {
    const int m = t.button[i].mark;
    if (m < width) row[m] = vidCell(static_cast<uint8_t>(row[m] & 0xFF), winColor(s.ui, clrBtnHot));
  }
  vidPutCells(s.ui, bar.top, bar.left, width, row.data());
}

int btnLookup(Session& s, int key) {
  const ViewButtons& t = s.view.buttons;
  for (int i = 0; i < t.count; ++i) {
    const ViewButton& b = t.button[i];
    if (key == 0) break;
    if (b.key == key || (b.hot != 0 && menuAltCode(b.hot) == key)) return b.command;
  }
  return btnNone;
}

VidRect btnRect(Session& s, int i) {
  fitted(s);
  const ViewButtons& t = s.view.buttons;
  const VidRect bar = s.winLayout.buttonBar;
  const VidRect none{1, 1, 0, 0};
  if (i < 0 || i >= t.count) return none;
  const ViewButton& b = t.button[i];
  const int width = vidRectWidth(bar);
  if (b.start >= width || b.start >= t.textLength) return none;
  const int left = bar.left + b.start;
  const int right = std::min(left + b.length, static_cast<int>(bar.right));
  return VidRect{static_cast<uint8_t>(left), bar.top, static_cast<uint8_t>(right), bar.top};
}

int btnKey(Session& s, int i) {
  const ViewButtons& t = s.view.buttons;
  return i >= 0 && i < t.count ? t.button[i].key : 0;
}

int btnCount(Session& s) { return s.view.buttons.count; }
