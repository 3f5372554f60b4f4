// Dialogs on the headless screen: placement, drawing, the four standard
// types with keys and mouse, closing and nesting.
#include "ui/dlg.h"

#include <gtest/gtest.h>

#include <string>

#include "support/headless_screen.h"
#include "dlg_testutil.h"
#include "dos/heap.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "ui/kbdkeys.h"
#include "ui/win.h"

namespace {

struct DlgTest : ::testing::Test {
  HeadlessScreen screen;
  DlgTest() {
    heapInitDefault(screen.ui.heap);
    dlgResetModule(screen.ui);
    winSetSettings(screen.ui, nullptr);
    winSettings(screen.ui).colors[clrCursor] = 0x7F;
    winSettings(screen.ui).colors[clrBtnText] = 0x70;
    winSettings(screen.ui).colors[clrShadow] = 0x08;
    // A recognisable background, so that saving and restoring shows.
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c) vidPutChar(screen.ui, 'a' + (r + c) % 26, r, c, 0x1E);
  }
  ~DlgTest() override { heapReset(screen.ui.heap); }
};

TEST_F(DlgTest, StandardBoxIsCentredWithFrameTitleButtonsAndShadow) {
  const std::string before = screen.chars();
  const std::string beforeAttrs = screen.attrs();
  ASSERT_EQ(dlgStandard(screen.ui, "Find", 7, 38, dlgOkCancelButtons), 1);

  EXPECT_TRUE(boxIs(dlgBox(screen.ui), 20, 8, 58, 15));

  // Top line: corner, rule, the title between tees at 20 + (38 - 6) / 2.
  EXPECT_EQ(screen.row(8, 20, 58),
            "┌" + repeat("─", 15) + "┤Find├" + repeat("─", 16) + "┐");
  EXPECT_EQ(screen.row(15, 20, 58), "└" + repeat("─", 37) + "┘");
  EXPECT_EQ(screen.row(10, 20, 58), "│" + std::string(37, ' ') + "│");
  EXPECT_EQ(screen.attrRow(10, 20, 58), repeat("7F", 39));

  // Buttons on row 14: " [Enter=OK] " from 22, " [Esc=Cancel] " from 42.
  EXPECT_EQ(screen.row(14, 22, 33), " [Enter=OK] ");
  EXPECT_EQ(screen.row(14, 42, 55), " [Esc=Cancel] ");
  EXPECT_EQ(screen.attrRow(14, 22, 33), repeat("70", 12));
  EXPECT_EQ(screen.attrRow(14, 21, 21), "7F");

  // The zones are absolute now, one cell wider than the label.
  std::span<Zone> table = dlgTable(screen.ui);
  ASSERT_EQ(zoneCount(table), 2);
  EXPECT_EQ(table[1].rect.left, 22);
  EXPECT_EQ(table[1].rect.right, 34);
  EXPECT_EQ(table[1].rect.top, 14);
  EXPECT_EQ(table[1].rect.bottom, 14);
  EXPECT_EQ(table[2].rect.left, 42);
  EXPECT_EQ(table[2].rect.right, 56);

  // Shadow: two columns right of the box (rows 9..16), the bottom strip on
  // row 16; the characters under it stay.
  EXPECT_EQ(screen.attrRow(9, 59, 60), "0808");
  EXPECT_EQ(screen.attrRow(16, 22, 60), repeat("08", 39));
  EXPECT_EQ(screen.attrRow(8, 59, 60), "1E1E");
  EXPECT_EQ(screen.row(12, 59, 59), std::string(1, 'a' + (12 + 59) % 26));

  dlgClose(screen.ui);
  EXPECT_EQ(screen.chars(), before);
  EXPECT_EQ(screen.attrs(), beforeAttrs);
  EXPECT_EQ(dlgIsOpen(screen.ui), 0);
}

TEST_F(DlgTest, ButtonLayoutOfEachStandardType) {
  struct Case {
    int type;
    int zones;
    int left1;  // relative to the box
    const char* label1;
    int left2;
    const char* label2;
  };
  const Case cases[] = {
      {dlgNoButton, 0, 0, "", 0, ""},
      {dlgOkButton, 1, (30 - 6) / 2, " [OK] ", 0, ""},
      {dlgCancelButton, 1, (30 - 10) / 2, " [Cancel] ", 0, ""},
      {dlgOkCancelButtons, 2, 2, " [Enter=OK] ", 30 - 14 - 2, " [Esc=Cancel] "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_EQ(dlgStandard(screen.ui, "T", 5, 30, c.type), 1);
    const VidRect box = dlgBox(screen.ui);
    const int row = box.top + 4;
    std::span<Zone> table = dlgTable(screen.ui);
    ASSERT_EQ(zoneCount(table), c.zones);
    if (c.zones >= 1) {
      EXPECT_EQ(table[1].code, 13);
      EXPECT_EQ(table[1].rect.left, box.left + c.left1);
      EXPECT_EQ(screen.row(row, box.left + c.left1, box.left + c.left1 + int(std::string(c.label1).size()) - 1),
                c.label1);
    } else {
      EXPECT_EQ(screen.row(row, box.left + 1, box.right - 1), std::string(29, ' '));
    }
    if (c.zones == 2) {
      EXPECT_EQ(table[2].code, 27);
      EXPECT_EQ(table[2].rect.left, box.left + c.left2);
      EXPECT_EQ(screen.row(row, box.left + c.left2, box.left + c.left2 + 13), c.label2);
    }
    dlgClose(screen.ui);
  }
}

TEST_F(DlgTest, WaitAnswersKeysAndMouseActions) {
  mouSetPresent(screen.ui, 1);
  ASSERT_EQ(dlgStandard(screen.ui, "Q", 7, 38, dlgOkCancelButtons), 1);
  // Enter=OK spans 22..34, Esc=Cancel 42..56, both on row 14.
  screen.key('x');
  EXPECT_EQ(dlgWait(screen.ui), 'x');
  screen.key(keyF1);
  EXPECT_EQ(dlgWait(screen.ui), keyF1);

  screen.click(25, 14);
  EXPECT_EQ(dlgWait(screen.ui), 13);
  screen.click(56, 14);  // the extra cell right of the label counts
  EXPECT_EQ(dlgWait(screen.ui), 27);

  // Right button anywhere, even on a button: 27 after the release.
  screen.mouse(25, 14, 2);
  screen.mouse(3, 3, 2);
  screen.mouse(3, 3, 0);
  EXPECT_EQ(dlgWait(screen.ui), 27);
  EXPECT_EQ(headlessPending(screen.ui.pc), 0);

  // A press on a button released outside it: 0, and the dialog goes on.
  screen.mouse(25, 14, 1);
  screen.mouse(25, 12, 1);
  screen.mouse(25, 12, 0);
  EXPECT_EQ(dlgWait(screen.ui), 0);
  // A press on no button: 0.
  screen.click(5, 5);
  EXPECT_EQ(dlgWait(screen.ui), 0);
  screen.key(keyEsc);
  EXPECT_EQ(dlgWait(screen.ui), 27);

  // A key that arrives while the pointer moves wins.
  screen.mouse(30, 3, 0);
  screen.key('k');
  EXPECT_EQ(dlgWait(screen.ui), 'k');
  EXPECT_EQ(headlessExhaustedReads(screen.ui.pc), 0);
  dlgClose(screen.ui);
}

TEST_F(DlgTest, WaitWithoutMouseIsTheKeyboard) {
  mouSetPresent(screen.ui, 0);
  ASSERT_EQ(dlgStandard(screen.ui, "", 4, 30, dlgOkButton), 1);
  screen.click(40, 11);  // delivered, but nobody looks at the mouse
  screen.key('y');
  EXPECT_EQ(dlgWait(screen.ui), 'y');
  dlgClose(screen.ui);
}

TEST_F(DlgTest, LinesAndTextInTheBox) {
  ASSERT_EQ(dlgStandard(screen.ui, "", 6, 20, dlgNoButton), 1);
  const VidRect box = dlgBox(screen.ui);  // (80 - 20 - 2) / 2 = 29: columns 29..49, rows 9..15
  ASSERT_EQ(box.left, 29);
  ASSERT_EQ(box.top, 9);
  // Width 49 - 29 - 3 = 17 from column 31.
  dlgLine(screen.ui, "-", 1, dlgAlignLeft);
  EXPECT_EQ(screen.row(10, 30, 48), " " + repeat("─", 17) + " ");
  EXPECT_EQ(screen.attrRow(10, 31, 47), repeat("7F", 17));
  dlgLine(screen.ui, "abc", 2, dlgAlignLeft);
  EXPECT_EQ(screen.row(11, 31, 47), "abc" + std::string(14, ' '));
  dlgLine(screen.ui, "abc", 3, dlgAlignCentre);
  EXPECT_EQ(screen.row(12, 31, 47), std::string(7, ' ') + "abc" + std::string(7, ' '));
  dlgLine(screen.ui, "abc", 4, dlgAlignRight);
  EXPECT_EQ(screen.row(13, 31, 47), std::string(14, ' ') + "abc");
  // A text longer than the line is cut with dots, inside the frame.
  dlgLine(screen.ui, "abcdefghijklmnopqrstuvwxyz", 5, dlgAlignLeft);
  EXPECT_EQ(screen.row(14, 31, 49), "abcdefghijklmn... │");
  dlgText(screen.ui, "hi", 2, 5);
  EXPECT_EQ(screen.row(11, 34, 35), "hi");
  dlgClose(screen.ui);
  // Nothing is drawn without an open dialog.
  const std::string before = screen.chars();
  dlgLine(screen.ui, "zzz", 1, dlgAlignLeft);
  dlgText(screen.ui, "zzz", 1, 1);
  EXPECT_EQ(screen.chars(), before);
}

TEST_F(DlgTest, BoxAtAFixedPlace) {
  ASSERT_EQ(dlgAt(screen.ui, "Pop", 3, 10, 2, 5), 1);
  EXPECT_TRUE(boxIs(dlgBox(screen.ui), 5, 2, 17, 6));
  // The title is centred in the box's width 13: column 5 + (13 - 5) / 2.
  EXPECT_EQ(screen.row(2, 5, 17), "┌───┤Pop├───┐");
  EXPECT_EQ(zoneCount(dlgTable(screen.ui)), 0);
  dlgClose(screen.ui);
}

TEST_F(DlgTest, CloseMakesZonesRelativeSoTheTableOpensAgain) {
  Zone table[3];
  table[0].rect = VidRect{30, 6, 0, 0};
  table[0].code = 2;
  table[1] = Zone{1, VidRect{3, 5, 0, 0}, zoneTrackPress, 0, 'y', 0};
  table[2] = Zone{2, VidRect{0, 0, 0, 0}, zoneTrackPress, zoneField, dlgCodeField, 0};
  const char* texts[] = {"Ask", " Yes "};
  ASSERT_EQ(dlgOpen(screen.ui, table, texts, 1), 1);  // box 24..54, rows 9..15
  EXPECT_EQ(table[1].rect.left, 27);
  EXPECT_EQ(table[1].rect.top, 14);
  EXPECT_EQ(table[1].rect.right, 32);
  // The field is neither moved nor drawn by the dialog.
  EXPECT_EQ(table[2].rect.left, 0);
  mouSetPresent(screen.ui, 1);
  screen.click(30, 14);
  EXPECT_EQ(dlgWait(screen.ui), 'y');
  dlgClose(screen.ui);
  EXPECT_EQ(table[1].rect.left, 3);
  EXPECT_EQ(table[1].rect.top, 5);
  EXPECT_EQ(table[1].rect.right, 0);
  EXPECT_EQ(table[1].rect.bottom, 0);
  EXPECT_EQ(table[2].rect.left, 0);
  ASSERT_EQ(dlgOpen(screen.ui, table, texts, 1), 1);
  EXPECT_EQ(table[1].rect.left, 27);
  dlgClose(screen.ui);
}

TEST_F(DlgTest, NoMemoryForTheSaveBeepsAndDrawsNothing) {
  alignas(4) static unsigned char tiny[64];
  heapInit(screen.ui.heap, tiny, tiny + sizeof tiny);
  const std::string before = screen.chars();
  const int bells = screen.bells();
  EXPECT_EQ(dlgStandard(screen.ui, "X", 7, 38, dlgOkButton), 0);
  EXPECT_EQ(dlgIsOpen(screen.ui), 0);
  EXPECT_EQ(screen.bells(), bells + 1);
  EXPECT_EQ(screen.chars(), before);
  dlgLine(screen.ui, "nothing", 1, dlgAlignLeft);
  EXPECT_EQ(screen.chars(), before);
}

TEST_F(DlgTest, BoxLargerThanTheScreenStaysOnIt) {
  ASSERT_EQ(dlgStandard(screen.ui, "Wide", 30, 90, dlgNoButton), 1);
  EXPECT_TRUE(boxIs(dlgBox(screen.ui), 0, 0, 79, 24));
  dlgClose(screen.ui);
}

TEST_F(DlgTest, NothingOfACutBoxRunsOnIntoTheNextRow) {
  // A 40 x 12 screen with a background of its own: a 52-column box with
  // both buttons is cut at column 39; " [Esc=Cancel] " would start at
  // column 36 and a text put at column 30 is longer than the rest of its row.
  HeadlessScreen small(screen.ui, 12, 40);
  for (int r = 0; r < 12; ++r)
    for (int c = 0; c < 40; ++c) vidPutChar(screen.ui, 'a' + (r + c) % 26, r, c, 0x1E);
  ASSERT_EQ(dlgStandard(screen.ui, "Run Commands", 5, 52, dlgOkCancelButtons), 1);
  const VidRect box = dlgBox(screen.ui);
  ASSERT_TRUE(boxIs(box, 0, 3, 39, 8));
  dlgText(screen.ui, "0123456789AB", 2, 30);
  EXPECT_EQ(small.row(box.top + 4, 36, 39), " [Es");
  EXPECT_EQ(small.row(box.top + 2, 30, 39), "0123456789");
  // The left frame is whole (a text run on from the row above would stand
  // over it), and the rows below the box are the background as before.
  for (int r = box.top + 1; r < box.bottom; ++r) EXPECT_EQ(small.row(r, 0, 0), "\u2502") << r;
  EXPECT_EQ(small.row(box.bottom, 0, 0), "\u2514");
  for (int r = box.bottom + 1; r < 12; ++r) {
    std::string expected;
    for (int c = 0; c < 40; ++c) expected += static_cast<char>('a' + (r + c) % 26);
    EXPECT_EQ(small.row(r), expected) << r;
  }
  dlgClose(screen.ui);
}

TEST_F(DlgTest, ADialogOverAnotherGivesTheFirstOneBack) {
  const std::string before = screen.chars();
  ASSERT_EQ(dlgStandard(screen.ui, "First", 7, 38, dlgOkCancelButtons), 1);
  const std::string first = screen.chars();
  ASSERT_EQ(dlgStandard(screen.ui, "Second", 4, 20, dlgOkButton), 1);
  EXPECT_NE(screen.chars(), first);
  dlgClose(screen.ui);
  EXPECT_EQ(screen.chars(), first);
  // The first dialog is open again with its own buttons.
  ASSERT_EQ(dlgIsOpen(screen.ui), 1);
  EXPECT_EQ(dlgBox(screen.ui).left, 20);
  ASSERT_EQ(zoneCount(dlgTable(screen.ui)), 2);
  EXPECT_EQ(dlgTable(screen.ui)[2].rect.left, 42);
  mouSetPresent(screen.ui, 1);
  screen.click(45, 14);
  EXPECT_EQ(dlgWait(screen.ui), 27);
  dlgClose(screen.ui);
  EXPECT_EQ(screen.chars(), before);
  EXPECT_EQ(dlgIsOpen(screen.ui), 0);
}

// A change of the screen's size while a box waits: the machine has the new
// size at once and puts the resize key into the keyboard buffer.
void resizeArrives(Ui& ui, int rows, int cols) {
  kbdSetResizeKey(ui, 1);
  headlessResize(ui.pc, rows, cols);
  kbdSetResizeKey(ui, 0);
}

TEST_F(DlgTest, AResizeIsNoAnswerAndStaysPending) {
  const struct {
    const char* name;
    bool mouse;
    int (*wait)(Ui&);
  } cases[] = {
      {"dlgWait with the mouse", true, dlgWait},
      {"dlgWait without it", false, dlgWait},
      {"dlgWaitKeyOrClick with the mouse", true, dlgWaitKeyOrClick},
      {"dlgWaitKeyOrClick without it", false, dlgWaitKeyOrClick},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    headlessStart(screen.ui.pc);
    vidResetModule(screen.ui);
    mouResetModule(screen.ui);
    mouSetPresent(screen.ui, c.mouse ? 1 : 0);
    ASSERT_EQ(dlgStandard(screen.ui, "", 4, 30, dlgOkButton), 1);
    resizeArrives(screen.ui, 30, 100);
    screen.key('y');
    EXPECT_EQ(c.wait(screen.ui), 'y');
    EXPECT_EQ(kbdWaiting(screen.ui), 0);
    EXPECT_EQ(headlessExhaustedReads(screen.ui.pc), 0);
    dlgClose(screen.ui);
    // Whoever draws the screen next still learns of the resize.
    EXPECT_EQ(vidTakeResize(screen.ui), 1);
  }
}

TEST_F(DlgTest, AFieldClickIsNotTakenForAResize) {
  mouSetPresent(screen.ui, 1);
  Zone table[4];
  table[0] = Zone{0, VidRect{40, 5, 0, 0}, 0, 0, 3, 0};
  table[1] = Zone{1, VidRect{2, 4, 0, 0}, zoneTrackPress, 0, dlgCodeOk, 0};
  table[2] = Zone{2, VidRect{10, 4, 0, 0}, zoneTrackPress, 0, dlgCodeCancel, 0};
  table[3] = Zone{3, VidRect{}, zoneTrackPress, zoneField, dlgCodeField, 0};
  const char* texts[] = {"", "[OK]", "[Cancel]"};
  ASSERT_EQ(dlgOpen(screen.ui, table, texts, 1), 1);
  const VidRect box = dlgBox(screen.ui);
  table[3].rect = VidRect{static_cast<uint8_t>(box.left + 2), static_cast<uint8_t>(box.top + 2),
                          static_cast<uint8_t>(box.left + 20), static_cast<uint8_t>(box.top + 2)};
  screen.click(box.left + 5, box.top + 2);
  EXPECT_EQ(dlgWait(screen.ui), dlgCodeField);
  EXPECT_EQ(table[3].code, dlgCodeField);
  EXPECT_EQ(headlessExhaustedReads(screen.ui.pc), 0);
  dlgClose(screen.ui);
}

TEST_F(DlgTest, ClosingOnAScreenThatShrankPutsBackOnlyWhatIsStillOnIt) {
  // The 40 x 4 box is at columns 19..59, rows 10..14 of the 80 x 25 screen.
  ASSERT_EQ(dlgStandard(screen.ui, "", 4, 40, dlgNoButton), 1);
  resizeArrives(screen.ui, 12, 40);
  dlgClose(screen.ui);
  // Every cell of the 40 x 12 screen is the background again, as it was
  // before the box; nothing of the box's right part wrapped onto the rows
  // below it.
  for (int r = 0; r < 12; ++r) {
    std::string expected;
    for (int c = 0; c < 40; ++c) expected += static_cast<char>('a' + (r + c) % 26);
    EXPECT_EQ(screen.row(r), expected) << r;
  }
}

TEST_F(DlgTest, ABoxOpenedBeforeTheResizeIsTakenStaysInVideoMemory) {
  // The screen shrank; the screen layer has not looked again (vidInit).
  resizeArrives(screen.ui, 12, 40);
  EXPECT_EQ(vidCols(screen.ui), 80);
  ASSERT_EQ(dlgStandard(screen.ui, "", 4, 30, dlgNoButton), 1);
  const VidRect box = dlgBox(screen.ui);
  EXPECT_LE(box.right, 39);
  EXPECT_LE(box.bottom, 11);
  // Centred on the screen as it is now: columns 4..34, rows 3..7.
  EXPECT_EQ(box.left, 4);
  EXPECT_EQ(box.top, 3);
  dlgClose(screen.ui);
}

}  // namespace
