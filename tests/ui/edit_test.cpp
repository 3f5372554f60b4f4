// The input line inside a dialog on the headless screen: overwrite editing,
// the first-key rule, the mouse in the field and the room limits.
#include "ui/edit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dos/heap.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "support/headless_screen.h"
#include "ui/dlg.h"
#include "ui/kbdkeys.h"
#include "ui/win.h"

namespace {

// A find-style dialog: two buttons and the field as zone 3.
struct EditTest : ::testing::Test {
  HeadlessScreen screen;
  Zone table[4];
  const char* texts[3] = {"Find", " [OK] ", " [Cancel] "};

  EditTest() {
    heapInitDefault(screen.ui.heap);
    dlgResetModule(screen.ui);
    winSetSettings(screen.ui, nullptr);
    table[0].rect = VidRect{40, 6, 0, 0};  // box 19..59, rows 9..15
    table[0].code = 3;
    table[1] = Zone{1, VidRect{4, 5, 0, 0}, zoneTrackPress, 0, 13, 0};
    table[2] = Zone{2, VidRect{24, 5, 0, 0}, zoneTrackPress, 0, 27, 0};
    table[3] = Zone{3, VidRect{}, zoneTrackPress, zoneField, dlgCodeField, 0};
  }
  ~EditTest() override { heapReset(screen.ui.heap); }

  // Opens the dialog, runs dlgInput with the prompt "Text: " at (2, 2) and a
  // field of maxLen, and closes it. The field then starts at column
  // 19 + 2 + 6 = 27 on row 11.
  int run(char* text, int maxLen) {
    EXPECT_EQ(dlgOpen(screen.ui, table, texts, 1), 1);
    const int r = dlgInput(screen.ui, text, maxLen, "Text: ", 2, 2);
    dlgClose(screen.ui);
    return r;
  }
  static constexpr int kFieldLeft = 27;
  static constexpr int kFieldRow = 11;
};

struct EditCase {
  const char* name;
  const char* proposed;
  std::vector<int> keys;  // ending with Enter or Esc
  const char* result;
};

TEST_F(EditTest, KeysOnAFieldOfTen) {
  const EditCase cases[] = {
      {"first printable key replaces the text", "index", {'x', 13}, "x"},
      {"an editing key first keeps the text", "index", {keyRight, 'x', 13}, "ixdex"},
      {"Enter keeps the proposed text", "index", {13}, "index"},
      {"typing stops after the tenth character", "", {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 13},
       "abcdefghij"},
      {"Backspace at position 0 removes the first character", "abc", {keyBackspace, 13}, "bc"},
      {"Backspace removes the character before the cursor", "abc", {keyRight, keyRight, keyBackspace, 13}, "ac"},
      {"Del removes under the cursor", "abc", {keyRight, keyDel, 13}, "ac"},
      {"End lands on the last letter", "abc", {keyEnd, 'X', 13}, "abX"},
      {"End on a blank field stays at 0", "", {keyEnd, 'Q', 13}, "Q"},
      {"Home goes back to the start", "abc", {keyRight, keyRight, keyHome, 'Z', 13}, "Zbc"},
      {"Left stops at 0", "abc", {keyLeft, keyLeft, 'Z', 13}, "Zbc"},
      {"Right stops at the width", "abc", {keyRight, keyRight, keyRight, keyRight, keyRight, keyRight, keyRight,
                                           keyRight, keyRight, keyRight, keyRight, 'Z', keyBackspace, 13}, "abc      "},
      {"function keys and Up/Down are ignored but end the first key", "abc", {keyF1, keyUp, keyDown, 'x', 13}, "xbc"},
      {"control characters are ignored", "abc", {1, 9, 'x', 13}, "xbc"},
      {"Esc empties the field", "abc", {'q', keyEsc}, ""},
      {"a proposed text longer than the field is cut", "0123456789ABC", {13}, "0123456789"},
      {"characters above 127 are stored", "", {0xE9, 0x81, 13}, "\xE9\x81"},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    char text[64];
    std::strcpy(text, c.proposed);
    for (int k : c.keys) screen.key(k);
    const int r = run(text, 10);
    // Trailing blanks never survive; the expectation is compared trimmed.
    std::string want = c.result;
    while (!want.empty() && want.back() == ' ') want.pop_back();
    EXPECT_EQ(std::string(text), want);
    EXPECT_EQ(r, want.empty() ? 0 : 1);
    EXPECT_EQ(headlessPending(screen.ui.pc), 0);
  }
  EXPECT_EQ(headlessExhaustedReads(screen.ui.pc), 0);
}

// A field of 10 cells that holds up to 25 characters: it scrolls to keep the
// cursor in view, and Tab completes the text typed.
TEST_F(EditTest, AFieldWithMoreRoomThanCellsScrolls) {
  const struct {
    const char* name;
    const char* proposed;
    const char* typed;      // then Enter
    std::vector<int> keys;  // after typed, before Enter
    const char* result;
    const char* shown;      // the field's 11 cells before Enter
  } cases[] = {
      {"a text wider than the field is kept", "", "abcdefghijklmnop", {}, "abcdefghijklmnop", "ghijklmnop "},
      {"typing stops at the room", "", "abcdefghijklmnopqrstuvwxyz0123", {}, "abcdefghijklmnopqrstuvwxy",
       "pqrstuvwxy "},
      {"Home scrolls back to the start", "", "abcdefghijklmnop", {keyHome}, "abcdefghijklmnop", "abcdefghijk"},
      {"a proposed text longer than the cells is kept whole", "0123456789ABCDE", "", {}, "0123456789ABCDE",
       "0123456789A"},
      {"Tab completes", "", "gr", {keyTab}, "grep-options", "ep-options "},
      {"Tab without a completion keeps the text", "", "zz", {keyTab, 'x'}, "zzx", "zzx        "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char text[64];
    std::strcpy(text, c.proposed);
    screen.keys(c.typed);
    for (int k : c.keys) screen.key(k);
    screen.key(13);
    ASSERT_EQ(dlgOpen(screen.ui, table, texts, 1), 1);
    std::string shown;
    const int r = dlgInputRoom(screen.ui, text, 10, 25, "Text: ", 2, 2, [](const std::string& typed) {
      return std::string("grep-options").rfind(typed, 0) == 0 ? std::string("grep-options") : typed;
    });
    shown = screen.row(kFieldRow, kFieldLeft, kFieldLeft + 10);
    dlgClose(screen.ui);
    EXPECT_EQ(r, 1);
    EXPECT_STREQ(text, c.result);
    EXPECT_EQ(shown, c.shown);
  }
}

TEST_F(EditTest, BlankAndEscapedFieldsGiveZeroAndAnEmptyText) {
  char text[16] = "";
  screen.key(13);
  EXPECT_EQ(run(text, 10), 0);
  EXPECT_STREQ(text, "");
  std::strcpy(text, "   ");
  screen.key(13);
  EXPECT_EQ(run(text, 10), 0);
  EXPECT_STREQ(text, "");
  std::strcpy(text, "find me");
  screen.key(keyEsc);
  EXPECT_EQ(run(text, 10), 0);
  EXPECT_STREQ(text, "");
}

TEST_F(EditTest, FieldIsDrawnGreyOnBlackWithTheCursorAtTheTypingPlace) {
  char text[16] = "ab";
  ASSERT_EQ(dlgOpen(screen.ui, table, texts, 1), 1);
  // Ten characters fill the field; the cursor then stays on the eleventh cell.
  screen.keys("0123456789xyz");
  screen.key(13);
  EXPECT_EQ(dlgInput(screen.ui, text, 10, "Text: ", 2, 2), 1);
  EXPECT_STREQ(text, "0123456789");
  EXPECT_EQ(screen.row(kFieldRow, 21, 26), "Text: ");
  EXPECT_EQ(screen.row(kFieldRow, kFieldLeft, kFieldLeft + 10), "0123456789 ");
  EXPECT_EQ(screen.attrRow(kFieldRow, kFieldLeft, kFieldLeft + 10), "0707070707070707070707");
  EXPECT_EQ(pcGetCursorPos(screen.ui.pc), (kFieldRow << 8) | (kFieldLeft + 10));
  // The typing cursor is hidden again afterwards.
  EXPECT_NE(pcGetCursorShape(screen.ui.pc) & pcCursorOff, 0);
  // The field zone got its absolute rectangle: width = maxLen.
  EXPECT_EQ(table[3].rect.left, kFieldLeft);
  EXPECT_EQ(table[3].rect.right, kFieldLeft + 10);
  EXPECT_EQ(table[3].rect.top, kFieldRow);
  dlgClose(screen.ui);
  // And is relative again after the close.
  EXPECT_EQ(table[3].rect.left, kFieldLeft - 19);
  EXPECT_EQ(table[3].rect.right, 0);
}

TEST_F(EditTest, AFieldPastTheScreensRightEdgeIsCutThere) {
  // 30 columns: the box stands at columns 0..29, rows 2..8; a field of 30
  // from column 8 ends at the edge instead of running on into row 5.
  HeadlessScreen small(screen.ui, 12, 30);
  char text[40] = "";
  ASSERT_EQ(dlgOpen(screen.ui, table, texts, 1), 1);
  screen.keys("abcdefghijklmnopqrstuvwxy");
  screen.key(13);
  EXPECT_EQ(dlgInput(screen.ui, text, 30, "Text: ", 2, 2), 1);
  EXPECT_STREQ(text, "abcdefghijklmnopqrstuvwxy");
  EXPECT_EQ(small.row(4, 8, 29), "abcdefghijklmnopqrstuv");
  EXPECT_EQ(small.row(5, 0, 0), "\u2502");
  dlgClose(screen.ui);
}

TEST_F(EditTest, ClickInTheFieldMovesTheCursorAndKeepsTheText) {
  mouSetPresent(screen.ui, 1);
  const struct {
    const char* name;
    const char* proposed;
    int col, row;  // the click, then the key and Enter
    int key;
    const char* result;
  } clicks[] = {
      {"a click in the field moves the cursor", "index", kFieldLeft + 3, kFieldRow, 'X', "indXx"},
      {"a click past the text puts the cursor there; the gap stays blank", "ab", kFieldLeft + 6, kFieldRow,
       'Z', "ab    Z"},
      {"a click on nothing counts as a key: the proposed text is kept", "index", 2, 2, 'Q', "Qndex"},
  };
  char text[16];
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.name);
    std::strcpy(text, c.proposed);
    screen.click(c.col, c.row);
    screen.pause(1);  // the keys come after the click
    screen.key(c.key);
    screen.key(13);
    EXPECT_EQ(run(text, 10), 1);
    EXPECT_STREQ(text, c.result);
  }

  // Clicking [OK] finishes like Enter (13); [Cancel] and the right button
  // like Esc (27).
  std::strcpy(text, "abc");
  screen.click(19 + 4 + 1, 14);
  EXPECT_EQ(run(text, 10), 1);
  EXPECT_STREQ(text, "abc");
  screen.click(19 + 24 + 1, 14);
  EXPECT_EQ(run(text, 10), 0);
  EXPECT_STREQ(text, "");
  std::strcpy(text, "abc");
  screen.mouse(kFieldLeft, kFieldRow, 2);
  screen.mouse(kFieldLeft, kFieldRow, 0);
  EXPECT_EQ(run(text, 10), 0);
  EXPECT_EQ(headlessExhaustedReads(screen.ui.pc), 0);
}

TEST_F(EditTest, WidthIsLimitedTo132) {
  HeadlessScreen wide(screen.ui, 25, 200);
  heapInitDefault(screen.ui.heap);
  dlgResetModule(screen.ui);
  table[0].rect = VidRect{160, 6, 0, 0};
  char text[200] = "";
  std::string typed(140, 'w');
  screen.keys(typed);
  screen.key(13);
  ASSERT_EQ(dlgOpen(screen.ui, table, texts, 1), 1);
  EXPECT_EQ(dlgInput(screen.ui, text, 150, "", 2, 2), 1);
  dlgClose(screen.ui);
  EXPECT_EQ(std::string(text), std::string(editMaxWidth, 'w'));
}

}  // namespace
