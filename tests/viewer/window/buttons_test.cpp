// The button bar: the default bar, buttons defined by a database, drawing
// and the key look-up.
#include <gtest/gtest.h>

#include <string>

#include "layout_fixture.h"
#include "platform/pc.h"
#include "ui/kbdkeys.h"

namespace {

using vtest::PageBuilder;

// A database button value: command, key, hot character and mark offset in
// hex at their fixed columns, then the label.
std::string buttonValue(int command, int key, int hot, int mark, const std::string& label) {
  char head[32];
  std::snprintf(head, sizeof head, "%04x %04x %02x %02x ", command & 0xFFFF, key & 0xFFFF, hot,
                mark);
  return head + label;
}

class Buttons : public vtest::ViewerTest {
 protected:
  void openWith(std::vector<DbwKeyValue> settings) {
    DbwDatabase db;
    db.settings = std::move(settings);
    db.pages.push_back(PageBuilder(3).page);
    open(db);
    btnBuild(s);
  }
};

const char kDefaultBar[] =
    " F1:Help│F2:Home│F3:Index│F4:Search│F9:Files│F10:Exit│ <<- │ +>> │ Esc:GoBack   ";

TEST_F(Buttons, DefaultBarDrawn) {
  openWith({});
  EXPECT_EQ(btnCount(s), 9);
  EXPECT_EQ(s.view.buttons.textLength, 80);
  btnDraw(s);
  EXPECT_EQ(screen.row(24), kDefaultBar);
  const std::string attrs = screen.attrRow(24);
  auto attrAt = [&](int col) { return attrs.substr(static_cast<size_t>(col) * 2, 2); };
  EXPECT_EQ(attrAt(1), "30");   // "F1" in the button text colour
  EXPECT_EQ(attrAt(8), "31");   // separator
  EXPECT_EQ(attrAt(13), "34");  // the 'o' of Home, the hot key of Alt+O
  EXPECT_EQ(attrAt(50), "34");  // the 'x' of Exit
  EXPECT_EQ(attrAt(79), "30");
}

TEST_F(Buttons, DefaultKeysAndHotCharacters) {
  openWith({});
  struct {
    int key, command;
  } cases[] = {
      {keyF1, -11},           {keyF2, -8},           {menuAltCode('O'), -8},
      {menuAltCode('o'), -8}, {keyF3, -7},           {menuAltCode('I'), -7},
      {keyF4, -20},           {keyF9, -17},          {menuAltCode('L'), -17},
      {keyF10, -2},           {menuAltCode('X'), -2}, {'-', -5},
      {menuAltCode('-'), -5}, {'+', -6},             {menuAltCode('+'), -6},
      {27, -4},               {'q', btnNone},        {0, btnNone},
      {keyF5, btnNone},
  };
  for (auto c : cases) EXPECT_EQ(btnLookup(s, c.key), c.command) << "key " << c.key;
}

TEST_F(Buttons, DefaultRectanglesAndKeys) {
  openWith({});
  const VidRect f2 = btnRect(s, 1);
  EXPECT_EQ(f2.left, 9);
  EXPECT_EQ(f2.right, 16);
  EXPECT_EQ(f2.top, 24);
  EXPECT_EQ(f2.bottom, 24);
  const VidRect esc = btnRect(s, 8);  // label and the cell after it, cut at the bar
  EXPECT_EQ(esc.left, 66);
  EXPECT_EQ(esc.right, 79);
  EXPECT_EQ(btnKey(s, 1), keyF2);
  EXPECT_EQ(btnKey(s, 9), 0);
  const VidRect none = btnRect(s, 9);
  EXPECT_GT(none.left, none.right);
}

TEST_F(Buttons, DatabaseButtonsStopAtTheFirstMissingLetter) {
  openWith({{"_bA", buttonValue(-8, keyF2, 'O', 4, " F2:Home ")},
            {"_bC", buttonValue(-7, keyF3, 'I', 4, " F3:Index ")}});
  ASSERT_EQ(btnCount(s), 1);
  const ViewButton& b = s.view.buttons.button[0];
  EXPECT_EQ(b.command, -8);
  EXPECT_EQ(b.key, keyF2);
  EXPECT_EQ(b.hot, 'O');
  EXPECT_EQ(b.mark, 4);
  EXPECT_EQ(b.start, 0);
  EXPECT_EQ(b.length, 9);
  EXPECT_EQ(btnLookup(s, keyF3), btnNone);
  EXPECT_EQ(btnLookup(s, menuAltCode('O')), -8);
  btnDraw(s);
  EXPECT_EQ(screen.row(24), " F2:Home " + std::string(71, ' '));
  EXPECT_EQ(screen.attrRow(24, 4, 4), "34");
}

TEST_F(Buttons, DatabaseButtonsJoinedBySeparators) {
  openWith({{"_bA", buttonValue(-11, keyF1, 'H', 1, "Help")},
            {"_bB", buttonValue(42, 'g', 0, 0, "Go")},
            {"_bC", buttonValue(-2, keyEsc, 'Q', 0, "Quit")}});
  ASSERT_EQ(btnCount(s), 3);
  EXPECT_EQ(std::string(s.view.buttons.text, 12), "Help\xB3Go\xB3Quit");
  EXPECT_EQ(s.view.buttons.button[1].start, 5);
  EXPECT_EQ(s.view.buttons.button[2].start, 8);
  EXPECT_EQ(s.view.buttons.button[2].mark, 8);
  EXPECT_EQ(btnLookup(s, 'g'), 42);
  EXPECT_EQ(btnLookup(s, menuAltCode('Q')), -2);
  btnDraw(s);
  EXPECT_EQ(screen.row(24, 0, 11), "Help│Go│Quit");
}

TEST_F(Buttons, LabelsPastTheBarWidth) {
  live().window = CfgWindow{0, 0, 25, 40};
  const std::string label(15, '=');
  openWith({{"_bA", buttonValue(1, 'a', 0, 0, "A" + label.substr(1))},
            {"_bB", buttonValue(2, 'b', 0, 0, "B" + label.substr(1))},
            {"_bC", buttonValue(3, 'c', 0, 0, "C" + label.substr(1))},
            {"_bD", buttonValue(4, 'd', 0, 0, "D" + label.substr(1))}});
  const ViewButtons& t = s.view.buttons;
  ASSERT_EQ(btnCount(s), 4);
  EXPECT_EQ(t.textLength, 40);
  EXPECT_EQ(t.button[2].start, 32);
  EXPECT_EQ(t.button[2].length, 8);  // cut with the text
  EXPECT_EQ(t.button[3].length, 15); // never shown
  const VidRect d = btnRect(s, 3);
  EXPECT_GT(d.left, d.right);
  btnDraw(s);
  EXPECT_EQ(screen.row(24, 0, 39),
            "A" + label.substr(1) + "│B" + label.substr(1) + "│C=======");
  EXPECT_EQ(screen.row(24, 40), std::string(40, ' '));  // beyond the window
}

TEST_F(Buttons, OverlongValueReadUpTo255Characters) {
  headlessStart(s.pc, 25, 255);  // a bar wide enough for the whole label
  vidResetModule(s.ui);
  live().window = CfgWindow{0, 0, 25, 255};
  openWith({{"_bA", buttonValue(-8, 'h', 0, 0, std::string(300, 'L'))},
            {"_bB", buttonValue(-7, 'i', 0, 0, "Index")}});
  ASSERT_EQ(btnCount(s), 2);
  EXPECT_EQ(s.view.buttons.button[0].length, 255 - 16);
  EXPECT_EQ(s.view.buttons.button[1].start, 240);
  EXPECT_EQ(btnLookup(s, 'i'), -7);
  EXPECT_EQ(s.view.buttons.textLength, 245);
}

TEST_F(Buttons, HiddenBarIsNotDrawn) {
  live().flags = cfgFlagBtnBarHidden;
  openWith({});
  btnDraw(s);
  EXPECT_EQ(screen.row(24), std::string(80, ' '));
}

TEST_F(Buttons, ABarTooNarrowForItsLabelsShowsTheKeysOfEveryButton) {
  const struct {
    int width;
    std::string bar;  // as drawn, up to the window's width
    int f10Left, f10Right;  // F10's rectangle (-1: not on the bar)
  } cases[] = {
      {80, kDefaultBar, 45, 53},
      {78, std::string(kDefaultBar, sizeof kDefaultBar - 3), 45, 53},  // less two spaces
      // Too narrow for "F10:Exit" and what follows: every label to its key.
      {50, "F1│F2│F3│F4│F9│F10│<<-│+>>│Esc" + std::string(20, ' '), 15, 18},
      {30, "F1│F2│F3│F4│F9│F10│<<-│+>>│Esc", 15, 18},
      // Narrower still: the short bar is cut.
      {16, "F1│F2│F3│F4│F9│F", 15, 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    dbClose(s.kernel);
    vidClearScreen(s.ui, 0x07);
    live().window = CfgWindow{0, 0, 25, static_cast<uint8_t>(c.width)};
    openWith({});
    btnDraw(s);
    EXPECT_EQ(screen.row(24, 0, c.width - 1), c.bar);
    const VidRect f10 = btnRect(s, 5);
    EXPECT_EQ(f10.left, c.f10Left);
    EXPECT_EQ(f10.right, c.f10Right);
    // The keys and hot characters work whatever is shown.
    EXPECT_EQ(btnLookup(s, keyF10), -2);
    EXPECT_EQ(btnLookup(s, menuAltCode('X')), -2);
  }
}

TEST_F(Buttons, DatabaseLabelsShortenToTheirKeys) {
  live().window = CfgWindow{0, 0, 25, 30};
  openWith({{"_bA", buttonValue(-11, keyF1, 'H', 4, " F1:Help ")},
            {"_bB", buttonValue(-7, keyF3, 'I', 1, "F3:Index")},
            {"_bC", buttonValue(-4, keyEsc, 0, 0, "Back")},
            {"_bD", buttonValue(-2, keyF10, 'X', 1, "F10:Exit the manual")}});
  btnDraw(s);
  EXPECT_EQ(screen.row(24, 0, 29), "F1│F3│Back│F10" + std::string(16, ' '));
  // A hot character the key part still holds keeps its colour (the "3" of
  // F3); one it lost is not drawn (the "l" of Help).
  EXPECT_EQ(screen.attrRow(24, 0, 5), "303031303431");
  const VidRect exit = btnRect(s, 3);
  EXPECT_EQ(exit.left, 11);
  EXPECT_EQ(exit.right, 14);
  EXPECT_EQ(btnLookup(s, menuAltCode('X')), -2);
}

}  // namespace
