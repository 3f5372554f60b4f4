// The pop-up page: where its box goes and what it shows.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "layout_fixture.h"
#include "platform/pc.h"
#include "ui/dlg.h"
#include "viewer/window/linkcursor.h"
#include "viewer/pages/popup.h"
#include "viewer/loop/session.h"
#include "kernel/kernel.h"

namespace {

using vtest::PageBuilder;

// Checks where a pop-up box is placed and how a pop-up page is shown and closed. The placement
// table calls popupPlace on a bare session, while the other cases use a fixture that draws a page
// with a link and then loads the pop-up page. popupOpen leaves the box up, so its callers end with
// dlgClose; popupPage waits for a key and closes the box itself.
TEST(PopupPlace, BesideTheLink) {
  const auto session = std::make_unique<Session>();
  Session& s = *session;
  HeadlessScreen screen{s.ui};
  struct {
    const char* name;
    VidRect origin;
    int w, lines, x, y;
  } cases[] = {
      {"link on row 3: below it", {10, 2, 16, 4}, 12, 5, 10, 4},
      {"room above the link", {10, 12, 16, 14}, 12, 5, 10, 5},
      {"near the right edge", {70, 12, 76, 14}, 12, 5, 60, 5},
      {"no link: row 3, half the width", {0, 0, 0, 0}, 12, 5, 40, 5},
      {"too tall for either side: top row", {10, 2, 16, 4}, 12, 22, 10, 0},
  };
  for (const auto& c : cases) {
    // Start at -1, which no case expects, so a coordinate left unwritten fails.
    int x = -1, y = -1;
    // The box is two rows taller than its lines: 5 lines take 7 rows, so above a link whose top is
    // 12 it starts at 12 - 7 = 5.
    popupPlace(s, c.origin, c.w, c.lines, &x, &y);
    EXPECT_EQ(x, c.x) << c.name;
    EXPECT_EQ(y, c.y) << c.name;
  }
}

class Popup : public vtest::ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    DbwDatabase db;
    PageBuilder page(10, "Main");
    page.link(1, 10, "More");
    db.pages.push_back(page.page);
    DbwPage pop;
    pop.title = "Note";
    pop.flags = dbwPagePopup;
    pop.lines = {"Popup line 1", "two", "three", "four", "five"};
    db.pages.push_back(pop);
    open(db);
    drawWindow();
    VidRect r{};
    linkRect(s, 0, &r);  // the followed link, grown by one cell
    // The link covers columns 11 to 14 of row 3, so this gives 10 to 15 and rows 2 to 4. The casts
    // are needed because the sums are int and braces reject narrowing.
    s.view.newest.rect = VidRect{uint8_t(r.left - 1), uint8_t(r.top - 1),
                                      uint8_t(r.right + 1), uint8_t(r.bottom + 1)};
    // Loaded after drawWindow, so the screen still shows page 0 while the pop-up is the current
    // page.
    ASSERT_EQ(dbLoadPage(s.kernel, 1), dbOk);
  }
};

TEST_F(Popup, BoxBelowTheLinkWithThePageLines) {
  ASSERT_EQ(s.view.newest.rect.top, 2);
  ASSERT_EQ(popupOpen(s), 1);
  // w = 12 (the longest line; the title needs 8): the box from column 10,
  // row 4, 16 columns by 7 rows.
  const VidRect box = dlgBox(s.ui);
  EXPECT_EQ(box.left, 10);
  EXPECT_EQ(box.top, 4);
  EXPECT_EQ(box.bottom, 10);
  EXPECT_EQ(box.right, 25);
  EXPECT_NE(screen.row(4, 10, 25).find("Note"), std::string::npos);
  EXPECT_EQ(screen.row(5, 12, 23), "Popup line 1");
  EXPECT_EQ(screen.row(9, 12, 15), "five");
  // The link stays marked in the cursor colour.
  EXPECT_EQ(screen.row(3, 11, 14), "More");
  // Two hex digits per cell: four cells of 0x70.
  EXPECT_EQ(screen.attrRow(3, 11, 14), "70707070");
  dlgClose(s.ui);
  EXPECT_EQ(screen.row(5, 51, 53), "L03");  // the page is back under the box
}

TEST_F(Popup, WaitsForAKeyAndCloses) {
  screen.keys("x");
  EXPECT_EQ(popupPage(s), 1);
  EXPECT_EQ(headlessPending(s.pc), 0);
  // With nothing left pending either, exactly one key was read.
  EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
  EXPECT_EQ(dlgIsOpen(s.ui), 0);
}

TEST_F(Popup, PageLongerThanTheScreenStaysOnIt) {
  DbwDatabase db;
  DbwPage pop;
  pop.flags = dbwPagePopup;
  for (int i = 0; i < 40; ++i) pop.lines.push_back("line " + std::to_string(i));
  db.pages.push_back(pop);
  TearDown();
  SetUp();
  open(db);
  ASSERT_EQ(popupOpen(s), 1);
  EXPECT_EQ(dlgBox(s.ui).top, 0);
  EXPECT_EQ(dlgBox(s.ui).bottom, 24);
  EXPECT_EQ(screen.row(23, dlgBox(s.ui).left + 2, dlgBox(s.ui).left + 8), "line 22");
  dlgClose(s.ui);
}

TEST_F(Popup, NotAPopupPage) {
  // Replaces the pop-up page that SetUp loaded; the queued key must stay unread.
  ASSERT_EQ(dbLoadPage(s.kernel, 0), dbOk);
  screen.keys("x");
  EXPECT_EQ(popupPage(s), 0);
  EXPECT_EQ(headlessPending(s.pc), 1);
}

}  // namespace
