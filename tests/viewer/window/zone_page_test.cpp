// The page window's pointer zones on the headless screen: the table built
// from the layout, the input wait with keys and the mouse, scroll-bar
// auto-repeat, dragging the thumb and the text, and the link under the
// pointer.
#include "viewer/window/zone_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include <memory>

#include "config/settings.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "support/headless_screen.h"
#include "ui/kbdkeys.h"
#include "viewer/window/pagewin.h"
#include "viewer/loop/session.h"
#include "pageview_fake.h"

namespace {

VidRect rect(int l, int t, int r, int b) { return VidRect{uint8_t(l), uint8_t(t), uint8_t(r), uint8_t(b)}; }

// The layout of an 80 x 25 window at the origin with both bars, as the
// viewer computes it for a page of `lines` lines.
void setLayout(Session& s, int lines, int topLine, uint16_t flags = 0) {
  winSettings(s.ui).flags = flags;
  const bool menuHidden = flags & cfgFlagMenuBarHidden;
  const bool buttonsHidden = flags & cfgFlagBtnBarHidden;
  const int textTop = menuHidden ? 1 : 2;
  const int textBottom = buttonsHidden ? 23 : 22;
  const int visible = textBottom - textTop + 1;
  const bool scrollable = lines > visible;
  const int textRight = scrollable ? 76 : 78;
  WinLayout& lay = s.winLayout;
  lay = WinLayout{};
  lay.window = rect(0, 0, 79, 24);
  lay.text = rect(1, textTop, textRight, textBottom);
  lay.visibleLines = uint16_t(visible);
  lay.textWidth = uint16_t(textRight);
  lay.textTop = uint16_t(textTop);
  lay.textLeft = 1;
  lay.topLine = uint16_t(topLine);
  lay.lastTopLine = uint16_t(std::max(0, lines - visible));
  lay.scrollBar = rect(scrollable ? 77 : 79, menuHidden ? 0 : 1, 79, buttonsHidden ? 24 : 23);
  lay.menuBar = rect(0, 0, 79, 0);
  lay.buttonBar = rect(0, 24, 79, 24);
  lay.shortName = rect(60, 0, 72, 0);
  s.winPage.totalLines = uint16_t(lines);
}

// Run once at the next line drawn (then cleared): what the user does once
// the page has been redrawn.
std::function<void()> onLineDrawn;

// Line n of the test page reads "line n".
int lineCells(Session& s, int n, int& width, uint16_t* cells, const uint8_t*) {
  if (onLineDrawn) std::exchange(onLineDrawn, nullptr)();
  if (n < 0 || n >= s.winPage.totalLines) return 1;
  char text[16];
  const int len = std::snprintf(text, sizeof text, "line %d", n);
  const int shown = std::min(len, width);
  for (int i = 0; i < shown; ++i) cells[i] = vidCell(uint8_t(text[i]), 0x17);
  width = shown;
  return 0;
}

// The default button bar's first buttons: F1 at 0..8, F2 at 9..16, F3 at
// 17..25.
const std::vector<ZoneButton> kButtons = {
    {rect(0, 24, 8, 24), int16_t(keyF1)},
    {rect(9, 24, 16, 24), int16_t(-60)},
    {rect(17, 24, 25, 24), int16_t(-61)},
};

// Links on the page, one per line at column 4, "link" long; link n is on
// line 3 n.
struct PageLinks {
  Session& s;  // the layout the links are shown in
  int count = 0;
  std::vector<std::pair<int, int>> cursor;  // (link, on) calls of drawLinkCursor
  std::vector<int> taken;

  int line(int n) const { return 3 * n; }
  int visible(int n) const {
    const WinLayout& lay = s.winLayout;
    return n >= 0 && n < count && line(n) >= lay.topLine && line(n) < lay.topLine + lay.visibleLines;
  }
  int first() const {
    for (int i = 0; i < count; ++i)
      if (visible(i)) return i;
    return -1;
  }
  int last() const {
    for (int i = count - 1; i >= 0; --i)
      if (visible(i)) return i;
    return -1;
  }
  VidRect rectOf(int n) const {
    if (!visible(n)) return VidRect{};
    const WinLayout& lay = s.winLayout;
    const int row = lay.textTop + line(n) - lay.topLine;
    return rect(lay.textLeft + 4, row, lay.textLeft + 8, row);
  }
  // Gives the page view these links.
  void install(FakePageView& h) {
    h.linkVisibleFn = [this](int n) { return visible(n); };
    h.linkFirstVisibleFn = [this] { return first(); };
    h.linkLastVisibleFn = [this] { return last(); };
    h.linkRectFn = [this](int n) { return rectOf(n); };
    h.drawLinkCursorFn = [this](int n, int on) {
      if (visible(n)) cursor.emplace_back(n, on);
    };
    h.linkTakenFn = [this](int n) { taken.push_back(n); };
  }
};

struct ZonePageTest : ::testing::Test {
  // The viewer's session, fresh for every test.
  std::unique_ptr<Session> session_ = std::make_unique<Session>();
  Session& s = *session_;
  HeadlessScreen screen{s.ui};
  PageLinks links{s, 0, {}, {}};
  FakePageView view{s};

  ZonePageTest() {
    winSetSettings(s.ui, nullptr);
    view.lineCells = [this](int n, int& width, uint16_t* cells, const uint8_t* colours) {
      return lineCells(s, n, width, cells, colours);
    };
    zonePageResetModule(s);
    zonePageSetButtons(s, kButtons);
    mouSetPresent(s.ui, 1);
  }
  ~ZonePageTest() override {
    onLineDrawn = nullptr;
    zonePageResetModule(s);
  }

  // Lays out and draws a page of `lines` lines from topLine.
  void showPage(int lines, int topLine, uint16_t flags = 0) {
    setLayout(s, lines, topLine, flags);
    vidSetClip(s.ui, s.winLayout.window);
    winClearText(s);
    winDrawLines(s, view);
    winDrawScrollBar(s);
    zoneBuild(s);
  }
  std::string textRow(int row) const { return screen.row(row, 1, 12); }
  // Ends a wait after the mouse actions queued before: a pause keeps the key
  // behind them.
  void endWithEsc() const {
    screen.pause(1);
    screen.key(keyEsc);
  }
};

TEST_F(ZonePageTest, TableFollowsTheLayout) {
  showPage(30, 0);
  std::span<Zone> t = zonePageTable(s);
  ASSERT_EQ(t.size(), 23u);
  EXPECT_EQ(zoneCount(t), 22);
  EXPECT_EQ(t[0].rect.right, 79);

  // Zone 1 waits for a link under the pointer.
  EXPECT_EQ(t[1].code, 13);
  EXPECT_NE(t[1].flags & zoneDisabled, 0);
  EXPECT_EQ(t[2].code, zoneCodeShortName);
  EXPECT_EQ(t[2].rect.left, 60);

  // Three buttons; the other nine button zones are off; the twelfth's id is 3.
  EXPECT_EQ(t[3].rect.left, 0);
  EXPECT_EQ(t[3].rect.right, 8);
  EXPECT_EQ(t[3].code, keyF1);
  EXPECT_EQ(t[3].flags, zoneTrackPress);
  EXPECT_EQ(t[5].code, keyF3);
  for (int i = 6; i <= 14; ++i) EXPECT_NE(t[i].flags & zoneDisabled, 0) << i;
  EXPECT_EQ(t[11].id, 11);
  EXPECT_EQ(t[12].id, 3);
  EXPECT_EQ(t[13].id, 13);

  EXPECT_EQ(t[15].flags, zoneMenuBar);
  EXPECT_EQ(t[15].code, zoneCodeMenuBar);

  // The scroll bar on rows 1..23 of columns 77..79, thumb at the top (row 3).
  struct Part {
    int zone, top, bottom, code;
    bool disabled;
  };
  const Part parts[] = {
      {16, 1, 2, -72, true},     // at the top: no going up
      {17, 22, 23, -80, false},  // down arrow
      {18, 3, 3, -1, false},     // thumb
      {19, 3, 2, -73, true},     // nothing above the thumb
      {20, 4, 21, -81, false},   // track below the thumb
  };
  for (const Part& p : parts) {
    SCOPED_TRACE(p.zone);
    EXPECT_EQ(t[p.zone].rect.left, 77);
    EXPECT_EQ(t[p.zone].rect.right, 79);
    EXPECT_EQ(t[p.zone].rect.top, p.top);
    EXPECT_EQ(t[p.zone].rect.bottom, p.bottom);
    EXPECT_EQ(t[p.zone].code, p.code);
    EXPECT_EQ((t[p.zone].flags & zoneDisabled) != 0, p.disabled);
  }
  EXPECT_EQ(t[21].flags, zoneTextDrag);
  EXPECT_EQ(t[21].rect.right, 76);
  EXPECT_EQ(t[22].rect.bottom, 24);
  EXPECT_EQ(t[22].code, zoneCodeNothing);

  // At the end of the page the other pair is off.
  showPage(30, 9);
  EXPECT_EQ(t[16].flags & zoneDisabled, 0);
  EXPECT_EQ(t[19].flags & zoneDisabled, 0);
  EXPECT_NE(t[17].flags & zoneDisabled, 0);
  EXPECT_NE(t[20].flags & zoneDisabled, 0);

  // A page that fits: every scroll-bar zone is off.
  showPage(21, 0);
  for (int i = 16; i <= 20; ++i) EXPECT_NE(t[i].flags & zoneDisabled, 0) << i;

  // Hidden bars switch their zones off.
  showPage(30, 0, cfgFlagBtnBarHidden | cfgFlagMenuBarHidden);
  EXPECT_NE(t[3].flags & zoneDisabled, 0);
  EXPECT_NE(t[15].flags & zoneDisabled, 0);
}

TEST_F(ZonePageTest, PressesGiveTheZonesCodes) {
  showPage(1000, 0);
  struct Case {
    const char* name;
    std::vector<std::array<int, 3>> events;  // col, row, buttons
    int code;
  };
  const Case cases[] = {
      {"click on F1", {{{3, 24, 1}}, {{3, 24, 0}}}, keyF1},
      {"click on F3", {{{20, 24, 1}}, {{20, 24, 0}}}, keyF3},
      {"click on the short name", {{{65, 0, 1}}, {{65, 0, 0}}}, zoneCodeShortName},
      {"press on the menu bar", {{{3, 0, 1}}, {{3, 0, 0}}}, zoneCodeMenuBar},
      {"right click on plain text", {{{30, 10, 2}}, {{30, 10, 0}}}, zoneCodeRight},
      {"right click on a button", {{{3, 24, 2}}, {{3, 24, 0}}}, zoneCodeRight},
      {"right press moved and released elsewhere", {{{3, 24, 2}}, {{50, 5, 2}}, {{50, 5, 0}}}, zoneCodeRight},
      // Released off the button: not the button's key; the whole screen's code,
      // which the in-page loop ignores.
      {"press on F1 released outside", {{{3, 24, 1}}, {{3, 20, 1}}, {{3, 20, 0}}}, zoneCodeNothing},
      {"click on the frame", {{{0, 10, 1}}, {{0, 10, 0}}}, zoneCodeNothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& e : c.events) screen.mouse(e[0], e[1], e[2]);
    int current = -1;
    EXPECT_EQ(zoneWaitInput(s, view, current), c.code);
    mouWaitRelease(s.ui);  // the menu bar answers at the press
    EXPECT_EQ(headlessPending(s.pc), 0);
  }
  EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
}

TEST_F(ZonePageTest, KeysWinOverThePointer) {
  showPage(1000, 0);
  // A key typed while the button is down on F1 is the answer.
  screen.mouse(3, 24, 1);
  screen.key('k');
  int current = -1;
  EXPECT_EQ(zoneWaitInput(s, view, current), 'k');
  screen.mouse(3, 24, 0);
  mouWaitRelease(s.ui);
  // The next click is the next answer.
  screen.click(3, 24);
  EXPECT_EQ(zoneWaitInput(s, view, current), keyF1);

  // Without a mouse the wait is the keyboard.
  mouSetPresent(s.ui, 0);
  screen.click(3, 24);
  screen.key(keyDown);
  EXPECT_EQ(zoneWaitInput(s, view, current), keyDown);
  EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
}

TEST_F(ZonePageTest, ShortClickOnAnArrowScrollsOneLine) {
  showPage(1000, 0);
  EXPECT_EQ(textRow(2), "line 0      ");
  const uint32_t before = tmrTicks(s.ui);
  screen.click(78, 23);  // the down arrow
  endWithEsc();
  int current = -1;
  EXPECT_EQ(zoneWaitInput(s, view, current), keyEsc);
  EXPECT_GE(tmrTicks(s.ui) - before, zoneRepeatDelay);  // the step came after the delay
  EXPECT_EQ(s.winLayout.topLine, 1);
  EXPECT_EQ(textRow(2), "line 1      ");
  EXPECT_EQ(textRow(22), "line 21     ");
  // The up arrow works now.
  EXPECT_EQ(zonePageTable(s)[16].flags & zoneDisabled, 0);

  screen.click(78, 1);  // the up arrow
  endWithEsc();
  EXPECT_EQ(zoneWaitInput(s, view, current), keyEsc);
  EXPECT_EQ(s.winLayout.topLine, 0);
  EXPECT_EQ(textRow(2), "line 0      ");

  // A press held for less than the delay is one step as well.
  screen.mouse(78, 23, 1);
  screen.pause(3);
  screen.mouse(78, 23, 0);
  endWithEsc();
  EXPECT_EQ(zoneWaitInput(s, view, current), keyEsc);
  EXPECT_EQ(s.winLayout.topLine, 1);
  EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
}

TEST_F(ZonePageTest, HoldingAnArrowRepeatsWithoutPauseAfterTheDelay) {
  showPage(100, 0);
  std::vector<uint32_t> steps;  // the tick of every step
  const uint32_t pressed = tmrTicks(s.ui);
  FakePageView& h = view;
  h.scrollOneLineFn = [&](int dir) {
    steps.push_back(tmrTicks(s.ui));
    WinLayout& lay = s.winLayout;
    lay.topLine = uint16_t(lay.topLine - dir);
    winScrollText(s, dir);
    winDrawLines(s, view);
    if (steps.size() == 10) {  // the user lets go
      screen.mouse(78, 23, 0);
      endWithEsc();
    }
  };
  screen.mouse(78, 23, 1);
  int current = -1;
  EXPECT_EQ(zoneWaitInput(s, view, current), keyEsc);
  ASSERT_EQ(steps.size(), 10u);
  EXPECT_GE(steps.front() - pressed, zoneRepeatDelay);
  EXPECT_LE(steps.back() - steps.front(), 1u);
  EXPECT_EQ(s.winLayout.topLine, 10);
  EXPECT_EQ(textRow(2), "line 10     ");
  EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
}

TEST_F(ZonePageTest, ClickOnTheTrackPagesTowardThePointer) {
  showPage(1000, 0);
  // Below the thumb: one window down (20 lines); the thumb stays above the
  // pointer at row 20, so the page does not come back.
  screen.click(78, 20);
  endWithEsc();
  int current = -1;
  EXPECT_EQ(zoneWaitInput(s, view, current), keyEsc);
  EXPECT_EQ(s.winLayout.topLine, 20);
  EXPECT_EQ(textRow(2), "line 20     ");

  // Above the thumb from the end: one window up.
  showPage(1000, 979);
  screen.click(78, 5);
  endWithEsc();
  EXPECT_EQ(zoneWaitInput(s, view, current), keyEsc);
  EXPECT_EQ(s.winLayout.topLine, 959);
  EXPECT_EQ(textRow(2), "line 959    ");
}

TEST_F(ZonePageTest, DraggingTheThumbOfALongPageJumps) {
  showPage(1000, 0);
  VidRect thumb;
  winThumbRect(s, thumb);
  ASSERT_EQ(thumb.top, 3);
  // One row down: ((4 - 1 - 2) * 979 + 9) / 18 = 54, far more than 5 lines.
  // The user lets go once the text has been drawn again, and then types Esc
  // (a key typed while the button is still down would end the drag).
  screen.mouse(78, 3, 1);
  screen.mouse(78, 4, 1);
  onLineDrawn = [&] {
    screen.mouse(78, 4, 0);
    endWithEsc();
  };
  int current = -1;
  EXPECT_EQ(zoneWaitInput(s, view, current), keyEsc);
  EXPECT_EQ(s.winLayout.topLine, 54);
  EXPECT_EQ(textRow(2), "line 54     ");
  EXPECT_EQ(textRow(22), "line 74     ");
  winThumbRect(s, thumb);
  EXPECT_EQ(thumb.top, 4);
  EXPECT_EQ(screen.row(4, 77, 79), "▐█▌");
  EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
}

TEST_F(ZonePageTest, DraggingTheThumbOfAShortPageScrollsLineByLine) {
  int steps = 0;
  FakePageView& h = view;
  h.scrollOneLineFn = [&](int dir) {
    s.winLayout.topLine = uint16_t(s.winLayout.topLine - dir);
    if (++steps == 2) {  // let go at the target, then Esc
      screen.mouse(78, 5, 0);
      endWithEsc();
    }
  };
  showPage(40, 0);  // R = 19, T = 18: about one line a row
  screen.mouse(78, 3, 1);
  screen.mouse(78, 5, 1);
  int current = -1;
  EXPECT_EQ(zoneWaitInput(s, view, current), keyEsc);
  // ((5 - 3) * 19 + 9) / 18 = 2, reached in two single steps.
  EXPECT_EQ(s.winLayout.topLine, 2);
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(textRow(2), "line 2      ");  // the page is redrawn after the release
}

TEST_F(ZonePageTest, DraggingTheTextScrollsWhileThePointerIsAwayFromThePress) {
  headlessSetLookCost(s.pc, 1000000);  // a millisecond a look: the 6 ticks pass quickly
  std::vector<uint32_t> steps;
  std::vector<int> pointers;  // the pointer character at each step
  FakePageView& h = view;
  h.scrollOneLineFn = [&](int dir) {
    steps.push_back(tmrTicks(s.ui));
    pointers.push_back(mouPtrChr(s.ui));
    WinLayout& lay = s.winLayout;
    lay.topLine = uint16_t(lay.topLine - dir);
    if (steps.size() == 5) {  // the user lets go
      screen.mouse(mouCol(s.ui), mouRow(s.ui), 0);
      endWithEsc();
    }
  };
  for (uint16_t flags : {uint16_t(0), cfgFlagPtrCharsOff}) {
    SCOPED_TRACE(flags);
    showPage(1000, 500, flags);
    int current = -1;

    // Let go before the delay: nothing moves.
    steps.clear();
    screen.mouse(30, 10, 1);
    screen.mouse(30, 14, 1);
    screen.pause(1);
    screen.mouse(30, 14, 0);
    endWithEsc();
    EXPECT_EQ(zoneWaitInput(s, view, current), keyEsc);
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(s.winLayout.topLine, 500);

    // Held below the press row: earlier lines come in, after the delay.
    pointers.clear();
    const uint32_t pressed = tmrTicks(s.ui);
    screen.mouse(30, 10, 1);
    screen.mouse(30, 14, 1);
    EXPECT_EQ(zoneWaitInput(s, view, current), keyEsc);
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_GE(steps.front() - pressed, zoneRepeatDelay);
    EXPECT_EQ(s.winLayout.topLine, 495);
    EXPECT_EQ(pointers.front(), flags ? 0 : 0x12);
    EXPECT_EQ(mouPtrChr(s.ui), 0);  // the normal pointer after the release

    // Held above it: later lines.
    steps.clear();
    screen.mouse(30, 10, 1);
    screen.mouse(30, 6, 1);
    EXPECT_EQ(zoneWaitInput(s, view, current), keyEsc);
    EXPECT_EQ(steps.size(), 5u);
    EXPECT_EQ(s.winLayout.topLine, 500);
  }
  EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
}

TEST_F(ZonePageTest, ThePointerCarriesTheLinkCursorAndAClickFollowsIt) {
  links.count = 20;
  links.install(view);
  showPage(1000, 0);
  // Link 2 is on line 6: screen row 8, columns 5..9.
  screen.mouse(6, 8, 0);
  screen.pause(1);
  screen.click(6, 8);
  int current = 0;
  EXPECT_EQ(zoneWaitInput(s, view, current), 13);
  EXPECT_EQ(current, 2);
  EXPECT_EQ(links.cursor, (std::vector<std::pair<int, int>>{{0, 0}, {2, 1}}));
  EXPECT_EQ(links.taken, (std::vector<int>{2}));
  const Zone& z1 = zonePageTable(s)[zonePageLink];
  EXPECT_EQ(z1.flags & zoneDisabled, 0);
  EXPECT_EQ(z1.rect.left, 5);
  EXPECT_EQ(z1.rect.top, 8);

  // Between links the cursor stays.
  links.cursor.clear();
  screen.mouse(40, 12, 0);
  endWithEsc();
  EXPECT_EQ(zoneWaitInput(s, view, current), keyEsc);
  EXPECT_EQ(current, 2);
  EXPECT_TRUE(links.cursor.empty());

  // With link tracking off the pointer does not move the cursor.
  winSettings(s.ui).flags |= cfgFlagTrackOff;
  screen.mouse(6, 11, 0);  // link 3
  endWithEsc();
  EXPECT_EQ(zoneWaitInput(s, view, current), keyEsc);
  EXPECT_EQ(current, 2);
  winSettings(s.ui).flags &= uint16_t(~cfgFlagTrackOff);

  // After a scroll the old link rectangle no longer counts.
  screen.click(78, 23);
  endWithEsc();
  EXPECT_EQ(zoneWaitInput(s, view, current), keyEsc);
  EXPECT_NE(zonePageTable(s)[zonePageLink].flags & zoneDisabled, 0);
  EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
}

TEST_F(ZonePageTest, AClickWithoutAMoveBeforeItFollowsTheLinkUnderIt) {
  // Some terminals report the pointer only with a press.
  links.count = 20;
  links.install(view);
  showPage(1000, 0);
  int current = 0;
  screen.click(6, 11);  // link 3: screen row 11, columns 5..9
  EXPECT_EQ(zoneWaitInput(s, view, current), 13);
  EXPECT_EQ(current, 3);
  EXPECT_EQ(links.taken, (std::vector<int>{3}));

  // With link tracking off a click on a link is not taken as that link.
  winSettings(s.ui).flags |= cfgFlagTrackOff;
  links.taken.clear();
  screen.click(6, 8);  // link 2
  endWithEsc();
  EXPECT_EQ(zoneWaitInput(s, view, current), keyEsc);
  EXPECT_EQ(current, 3);
  EXPECT_TRUE(links.taken.empty());
  winSettings(s.ui).flags &= uint16_t(~cfgFlagTrackOff);
  EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
}

TEST_F(ZonePageTest, AKeyEndsAPressWhoseReleaseWasLost) {
  // The terminal never reports the release: the key typed next ends the
  // press as a release outside the zone would, and is the answer. The
  // release that turns up after the key changes nothing.
  links.count = 20;
  links.install(view);
  struct Case {
    const char* name;
    int col, row, buttons;
    int topLine;  // after the press
  } cases[] = {
      {"a button", 3, 24, 1, 0},
      {"link 2", 6, 8, 1, 0},
      {"the short name", 65, 0, 1, 0},
      {"the down arrow", 78, 23, 1, 0},
      {"the track below the thumb", 78, 20, 1, 0},
      {"the thumb", 78, 3, 1, 0},
      {"the text", 30, 10, 1, 0},
      {"the right button", 30, 10, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    showPage(1000, 0);
    int current = 0;
    screen.mouse(c.col, c.row, 0);  // the pointer gets there first
    screen.pause(1);
    screen.mouse(c.col, c.row, c.buttons);
    screen.pause(1);
    screen.key('k');
    screen.mouse(c.col, c.row, 0);
    screen.key('j');
    EXPECT_EQ(zoneWaitInput(s, view, current), 'k');
    EXPECT_EQ(zoneWaitInput(s, view, current), 'j');
    EXPECT_EQ(s.winLayout.topLine, c.topLine);
    EXPECT_EQ(mouButtons(s.ui), 0);
    EXPECT_EQ(headlessPending(s.pc), 0);
  }
  EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
}

TEST_F(ZonePageTest, AKeyStopsTheRepeatOfAnArrowWhoseReleaseWasLost) {
  showPage(100, 0);
  int steps = 0;
  FakePageView& h = view;
  h.scrollOneLineFn = [&](int dir) {
    WinLayout& lay = s.winLayout;
    lay.topLine = uint16_t(lay.topLine - dir);
    if (++steps == 3) screen.key('k');  // no release ever comes
  };
  screen.mouse(78, 23, 1);
  int current = -1;
  EXPECT_EQ(zoneWaitInput(s, view, current), 'k');
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(s.winLayout.topLine, 3);
  screen.key('j');
  EXPECT_EQ(zoneWaitInput(s, view, current), 'j');
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
}

TEST_F(ZonePageTest, APageWithoutVisibleLinksSwitchesTheLinkZoneOff) {
  links.count = 0;
  links.install(view);
  showPage(30, 0);
  int current = -1;
  zoneTrackLink(s, view, 6, 8, current);
  EXPECT_EQ(current, -1);
  EXPECT_NE(zonePageTable(s)[zonePageLink].flags & zoneDisabled, 0);
}

}  // namespace
