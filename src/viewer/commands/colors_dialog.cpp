// The colours dialog "Set File/Custom Colors": eleven colours chosen with
// keys or the mouse, a live sample of the viewer's screen in them, and the
// whole colour table built from them when the dialog is accepted.
#include <array>
#include <cstring>

#include "config/colorroles.h"
#include "config/settings.h"
#include "platform/pc.h"
#include "ui/dlg.h"
#include "ui/kbdkeys.h"
#include "ui/vid.h"
#include "ui/win.h"
#include "viewer/commands/menu_settings.h"
#include "viewer/window/pageview_viewer.h"
#include "viewer/loop/session.h"
#include "viewer/loop/viewer.h"

namespace {

constexpr int kBoxWidth = 55;
constexpr int kBoxHeight = 22;
constexpr int kSampleCol = 24;
constexpr int kSampleLine = 4;
constexpr int kSampleWidth = 28;
constexpr int kSampleLines = 14;

// Result code of a click on swatch k's mark field.
constexpr int kSwatchCode = 0x1000;

struct Role {
  const char* label;
  int line;
  char key;
};
constexpr Role kRoles[cfgRoleCount] = {
    {"    Background      ", 4, 'B'},  {"   Text & Frame     ", 5, 'T'},
    {"    Hyperlinks      ", 7, 'H'},  {" Cursor Foreground  ", 8, 'C'},
    {" Cursor Background  ", 9, 'U'},  {" Menubar Background ", 11, 'M'},
    {" Menubar Characters ", 12, 'E'}, {" Menubar Hot Keys   ", 13, 'K'},
    {" Highlight Color #1 ", 15, '1'}, {" Highlight Color #2 ", 16, '2'},
    {" Highlight Color #3 ", 17, '3'},
};

// The sample window's lines, in code page 437.
constexpr const char* kSample[kSampleLines] = {
    " File  Options     \xB3 Manual ",
    "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB4Topic\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xBF",
    "\xB3                        \xB3\x18\xB3",
    "\xB3 text Hyperlink text    \xB3\xB0\xB3",
    "\xB3   text text text text  \xB3\xB0\xB3",
    "\xB3                        \xDE\xDB\xDD",
    "\xB3       Hyperlink        \xB3\xB0\xB3",
    "\xB3    Hyperlink Cursor    \xB3\xB0\xB3",
    "\xB3       Hyperlink        \xB3\xB0\xB3",
    "\xB3                        \xB3\xB0\xB3",
    "\xB3 -- Highlighted Text -- \xB3\xB0\xB3",
    "\xB3    HL#1  HL#2  HL#3    \xB3\x19\xB3",
    "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xD9",
    "F1 Help\xB3""F2 xxxx  \xB3""Esc=Goback",
};

constexpr bool sampleWidthsAre28() {
  for (const char* line : kSample) {
    int n = 0;
    while (line[n] != '\0') ++n;
    if (n != kSampleWidth) return false;
  }
  return true;
}
static_assert(sampleWidthsAre28(), "every sample line is 28 characters");

// Cells painted over the sample: line, first column, length, entry.
struct Paint {
  int line, col, length, entry;
};
constexpr Paint kPaints[] = {
    {0, 0, 28, clrMenuText}, {0, 1, 1, clrMenuHot},   {0, 7, 1, clrMenuHot},
    {0, 21, 6, clrMenuHot},  {0, 19, 1, clrMenuSep},  {1, 12, 5, clrTitle},
    {3, 7, 9, clrLink},      {6, 8, 9, clrLink},      {7, 4, 18, clrCursor},
    {8, 8, 9, clrLink},      {11, 5, 4, clrHigh1},    {11, 11, 4, clrHigh2},
    {11, 17, 4, clrHigh3},   {13, 0, 28, clrMenuText}, {13, 7, 1, clrMenuSep},
    {13, 17, 1, clrMenuSep},
};

// The dialog's zones: the four arrow buttons, the four buttons of the last
// line, the eleven role labels and the sixteen mark fields.
constexpr int kArrowButtons = 4;
constexpr int kLineButtons = 4;
constexpr int kZoneCount = kArrowButtons + kLineButtons + cfgRoleCount + 16;

struct Dialog {
  Session& s;
  std::array<Zone, kZoneCount + 1> table{};
  std::array<const char*, kZoneCount + 1> texts{};
  std::uint8_t roles[cfgRoleCount] = {};
  int role = 0;
  bool entry0Painted = false;
  std::uint8_t paintedEntry0 = 0;

  explicit Dialog(Session& session) : s(session) {
    table[0].rect = VidRect{kBoxWidth, kBoxHeight, 0, 0};
    table[0].code = kZoneCount;
    texts[0] = "Set File/Custom Colors";
    int z = 1;
    auto button = [&](int col, int line, int code, const char* text) {
      table[z].id = static_cast<int16_t>(z);
      table[z].rect = VidRect{static_cast<uint8_t>(col), static_cast<uint8_t>(line), 0, 0};
      table[z].flags = zoneTrackPress;
      table[z].code = static_cast<int16_t>(code);
      texts[z] = text;
      ++z;
    };
    button(2, 19, keyLeft, "[\x1B]");
    button(5, 19, keyRight, "[\x1A]");
    button(23, 19, keyUp, "[\x18]");
    button(26, 19, keyDown, "[\x19]");
    button(2, 21, keyEnter, "[Enter=OK]");
    button(14, 21, keyEsc, "[Esc=Cancel]");
    button(28, 21, keyF9, "[F9=B&W only]");
    button(43, 21, keyF10, "[F10=Reset]");
    for (const Role& r : kRoles) button(2, r.line, r.key, r.label);
    for (int k = 0; k < 16; ++k) button(4 + 3 * k, 2, kSwatchCode + k, "[ ]");
  }

  VidRect box() { return dlgBox(s.ui); }

  // The colour table the values give (on a copy of the live one).
  void built(std::uint8_t* out) {
    std::memcpy(out, s.view.live.colors, kColorCount);
    cfgColorsFromRoles(roles, out, vidAdapter(s.ui) == pcClassMono);
  }

  void drawStatic() {
    const VidRect b = box();
    // The palette: swatch k in colour k on black.
    for (int k = 0; k < 16; ++k) dlgPutStr(s.ui, "\xDE\xDB\xDD", b.top + 1, b.left + 4 + 3 * k, k);
    winBox(s.ui, VidRect{static_cast<uint8_t>(b.left + 1), static_cast<uint8_t>(b.top + 3),
                         static_cast<uint8_t>(b.left + 22), static_cast<uint8_t>(b.top + 18)},
           0x07);
    dlgText(s.ui, "      =select color.       =select screen element.", 19, 2);
    // The buttons over the help text, again, as the dialog drew them.
    for (int z = 1; z <= kArrowButtons; ++z)
      dlgPutStr(s.ui, texts[z], table[z].rect.top, table[z].rect.left, winColor(s.ui, clrBtnText));
  }

  void drawMarks(int value) {
    const VidRect b = box();
    for (int k = 0; k < 16; ++k) {
      const char mark[4] = {'[', static_cast<char>(k == value ? '\xFE' : ' '), ']', '\0'};
      dlgPutStr(s.ui, mark, b.top + 2, b.left + 4 + 3 * k, winColor(s.ui, clrCursor));
    }
    for (int r = 0; r < cfgRoleCount; ++r)
      dlgPutStr(s.ui, kRoles[r].label, b.top + kRoles[r].line, b.left + 2, r == role ? 0x70 : 0x0F);
  }

  void drawSample() {
    const VidRect b = box();
    std::uint8_t colors[kColorCount];
    built(colors);
    const int top = b.top + kSampleLine, left = b.left + kSampleCol;
    // The frame lines only when the text colour changed.
    if (!entry0Painted || paintedEntry0 != colors[clrText]) {
      for (int line = 1; line <= 12; ++line)
        dlgPutStr(s.ui, kSample[line], top + line, left, colors[clrText]);
      entry0Painted = true;
      paintedEntry0 = colors[clrText];
    }
    for (int line : {0, 13}) dlgPutStr(s.ui, kSample[line], top + line, left, colors[clrMenuText]);
    for (const Paint& p : kPaints) dlgSetAttrs(s.ui, top + p.line, left + p.col, p.length, colors[p.entry]);
  }

  // Reads the database's colours into the live table, or the defaults.
  void resetToFile() {
    if (!viewDatabaseColors(s, s.view.live.colors))
      std::memcpy(s.view.live.colors, cfgColorDefaults, kColorCount);
  }

  int run() {
    std::uint8_t kept[kColorCount];
    std::memcpy(kept, s.view.live.colors, kColorCount);
    cfgRolesFromColors(kept, roles);
    // The box in light grey on black, its buttons in white, whatever the
    // colours being edited.
    s.view.live.colors[clrCursor] = 0x07;
    s.view.live.colors[clrBtnText] = 0x0F;
    if (dlgOpen(s.ui, table, texts, 1) == 0) {
      std::memcpy(s.view.live.colors, kept, kColorCount);
      return 0;
    }
    drawStatic();
    role = 0;
    int value = roles[role];
    bool sample = true;
    int key = 0;
    for (;;) {
      roles[role] = static_cast<std::uint8_t>(value);
      drawMarks(value);
      if (sample) drawSample();
      sample = false;
      key = dlgWait(s.ui);
      if (key == keyEnter || key == keyEsc) break;
      switch (key) {
        case keyDown: role = (role + 1) % cfgRoleCount; break;
        case keyUp: role = (role + cfgRoleCount - 1) % cfgRoleCount; break;
        case keyHome: role = 0; break;
        case keyEnd: role = cfgRoleCount - 1; break;
        case keyRight: value = (value + 1) & 15; sample = true; continue;
        case keyLeft: value = (value + 15) & 15; sample = true; continue;
        case keyF10:
          resetToFile();
          cfgRolesFromColors(s.view.live.colors, roles);
          s.view.live.colors[clrCursor] = 0x07;
          s.view.live.colors[clrBtnText] = 0x0F;
          sample = true;
          break;
        case keyF9:
          cfgRolesFromColors(cfgMonoDefaults, roles);
          sample = true;
          break;
        default:
          if (key >= kSwatchCode && key < kSwatchCode + 16) {
            if (key - kSwatchCode != value) sample = true;
            value = key - kSwatchCode;
            continue;
          }
          for (int r = 0; r < cfgRoleCount; ++r)
            if (key == kRoles[r].key) role = r;
          break;
      }
      value = roles[role];
    }
    dlgClose(s.ui);
    if (key == keyEsc) {
      std::memcpy(s.view.live.colors, kept, kColorCount);
      return 0;
    }
    // Built over the live table (a reset's entries 6, 7, 8 and 21 stay);
    // entries 2 and 13 are built anew.
    std::uint8_t colors[kColorCount];
    built(colors);
    std::memcpy(s.view.live.colors, colors, kColorCount);
    viewRedrawColors(s);
    return 1;
  }
};

}  // namespace

int colorsDialog(Session& s) {
  Dialog d(s);
  return d.run();
}
