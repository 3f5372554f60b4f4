// The page window's zone table and what its zones do: building it from the
// layout, the viewer's input wait, auto-repeat on the scroll bar, dragging
// the thumb and the text, and the link under the pointer.
#include "viewer/zone_page.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "config/settings.h"
#include "ui/kbd.h"
#include "ui/mou.h"
#include "ui/tmr.h"
#include "ui/ui_default.h"
#include "viewer/pagewin.h"
#include "viewer/winlayout.h"

namespace {

struct ZonePageModule {
  std::array<Zone, zonePageCount + 1> table{};
  std::vector<ZoneButton> buttons;
  bool built = false;
  // The top line at which zone 1 got its rectangle: once the page has
  // scrolled, that rectangle no longer shows the link.
  uint16_t linkTopLine = 0;
};

ZonePageModule& zp() {
  static ZonePageModule m;
  return m;
}

constexpr uint8_t kPtrTextDrag = 0x12;  // up-and-down arrow

void limitsWholeScreen() { mouSetLimits(uiDefault(), 0, vidCols(uiDefault()) - 1, 0, vidRows(uiDefault()) - 1); }

uint8_t byteOf(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

bool pageScrollable() { return winPage().totalLines > winLayout().visibleLines; }

// A press is followed until its buttons change or a key waits: a terminal
// may lose the release report, and a waiting key ends the press as a release
// outside the zone would (the key stays in the buffer for the loop).
bool pressGoesOn(int buttons) { return mouButtons(uiDefault()) == buttons && kbdPeek(uiDefault()) == 0; }

// ---- the view's link operations, guarded against "no link" (-1) --------

int linkVisible(PageView& view, int n) { return n >= 0 ? view.linkVisible(n) : 0; }
void drawLinkCursor(PageView& view, int n, int on) {
  if (n >= 0) view.drawLinkCursor(n, on);
}

// The text area and the scroll bar after the top line was set directly.
void redrawText(PageView& view) {
  winClearText();
  winDrawLines(view);
}

int thumbRow() {
  VidRect t;
  winThumbRect(t);
  return t.top;
}

// The track of the scroll bar, rows top + 2 .. bottom - 2.
int trackTop() { return winLayout().scrollBar.top + 2; }
int trackBottom() { return winLayout().scrollBar.bottom - 2; }

void setTopLine(int top) {
  WinLayout& lay = winLayout();
  lay.topLine = static_cast<uint16_t>(std::clamp(top, 0, static_cast<int>(lay.lastTopLine)));
}

// After the page moved: the zones follow the new thumb, the bar shows it.
void afterScroll() {
  zoneBuild();
  winDrawScrollBar();
}

}  // namespace

void zonePageSetButtons(std::span<const ZoneButton> buttons) {
  zp().buttons.assign(buttons.begin(), buttons.end());
}

void zoneBuild() {
  ZonePageModule& m = zp();
  auto& t = m.table;
  const WinLayout& lay = winLayout();
  const uint16_t flags = winFlags(uiDefault());

  t[0] = Zone{};
  t[0].rect = lay.window;
  t[0].code = zonePageCount;

  // Zone 1 keeps what zoneTrackLink gave it, unless the page moved under it.
  if (!m.built) {
    t[1] = Zone{1, VidRect{}, zoneTrackPress | zoneDisabled, 0, 13, 0};
  } else if (lay.topLine != m.linkTopLine) {
    t[1].flags |= zoneDisabled;
  }
  m.built = true;

  t[2] = Zone{2, lay.shortName, zoneTrackPress, 0, zoneCodeShortName, 0};

  const uint8_t barOff = (flags & cfgFlagBtnBarHidden) ? zoneDisabled : 0;
  const int nButtons = std::min<int>(static_cast<int>(m.buttons.size()), zonePageMaxButtons);
  for (int i = 0; i < zonePageMaxButtons; ++i) {
    Zone& z = t[zonePageFirstButton + i];
    // Ids 3 .. 11, then 3, 13, 14: the twelfth zone's id is 3.
    const int index = zonePageFirstButton + i;
    z = Zone{};
    z.id = static_cast<int16_t>(index == 12 ? 3 : index);
    if (i < nButtons) {
      z.rect = m.buttons[static_cast<std::size_t>(i)].rect;
      z.flags = zoneTrackPress | barOff;
      z.code = m.buttons[static_cast<std::size_t>(i)].key;
    } else {
      z.flags = zoneTrackPress | zoneDisabled;
    }
  }

  t[15] = Zone{15, lay.menuBar,
               static_cast<uint8_t>(zoneMenuBar | ((flags & cfgFlagMenuBarHidden) ? zoneDisabled : 0)), 0,
               zoneCodeMenuBar, 0};

  const VidRect s = lay.scrollBar;
  VidRect thumb;
  winThumbRect(thumb);
  const bool scrollable = pageScrollable();
  const bool atTop = lay.topLine == 0;
  const bool atEnd = lay.topLine >= lay.lastTopLine;
  auto off = [&](bool disabled) { return static_cast<uint8_t>(disabled ? zoneDisabled : 0); };
  auto rows = [&](int top, int bottom) {
    return VidRect{s.left, byteOf(top), s.right, byteOf(bottom)};
  };
  t[16] = Zone{16, rows(s.top, s.top + 1), static_cast<uint8_t>(zoneAutoRepeat | off(!scrollable || atTop)),
               0, -72, 0};
  t[17] = Zone{17, rows(s.bottom - 1, s.bottom),
               static_cast<uint8_t>(zoneAutoRepeat | off(!scrollable || atEnd)), 0, -80, 0};
  t[18] = Zone{18, thumb, static_cast<uint8_t>(zoneThumbDrag | off(!scrollable)), 0, -1, 0};
  t[19] = Zone{19, rows(s.top + 2, thumb.top - 1),
               static_cast<uint8_t>(zoneAutoRepeat | off(!scrollable || atTop)), 0, -73, 0};
  t[20] = Zone{20, rows(thumb.top + 1, s.bottom - 2),
               static_cast<uint8_t>(zoneAutoRepeat | off(!scrollable || atEnd)), 0, -81, 0};
  t[21] = Zone{21, lay.text, zoneTextDrag, 0, -1, 0};
  t[22] = zoneWholeScreen(uiDefault(), 22, zoneCodeNothing);
}

std::span<Zone> zonePageTable() {
  if (!zp().built) zoneBuild();
  return zp().table;
}

int zonePageDispatch(PageView& view, int buttons, int col, int row) {
  std::span<Zone> table = zonePageTable();
  const int hit = zoneFindHit(uiDefault(), table, buttons, col, row);
  if (hit <= 0) return hit;  // -3 for the right button, 0 for no hit
  // A key that ended the tracking of a zone before this one ends the press:
  // no later zone under the pointer (the menu bar, a scroll-bar part) acts.
  if (mouButtons(uiDefault()) == buttons && kbdPeek(uiDefault()) != 0) return 0;
  const Zone& z = table[static_cast<std::size_t>(hit)];
  if (z.flags & zoneAutoRepeat) {
    zoneRepeat(view, col, row, buttons, hit);
    return 0;
  }
  if (z.flags & zoneThumbDrag) {
    zoneDragThumb(view, col, row, buttons);
    return 0;
  }
  if (z.flags & zoneTextDrag) {
    zoneDragText(view, col, row, buttons);
    return 0;
  }
  if (z.flags & zoneMenuBar) return zoneCodeMenuBar;
  return z.code;
}

void zoneRepeat(PageView& view, int /*col*/, int /*row*/, int buttons, int zone) {
  if (zone != zonePageUp && zone != zonePageDown && zone != zonePageTrackUp && zone != zonePageTrackDown)
    return;
  const int dir = (zone == zonePageDown || zone == zonePageTrackDown) ? -1 : 1;
  const bool arrow = zone == zonePageUp || zone == zonePageDown;
  const uint32_t repeatAt = tmrTicks(uiDefault()) + zoneRepeatDelay;
  WinLayout& lay = winLayout();
  std::span<Zone> table = zonePageTable();
  while (mouButtons(uiDefault()) == buttons) {
    // The repeat time is not moved on: after the first wait the steps follow
    // one another.
    while (tmrTicks(uiDefault()) < repeatAt) {
    }
    const Zone& z = table[static_cast<std::size_t>(zone)];
    const bool inside = vidInRect(z.rect, mouCol(uiDefault()), mouRow(uiDefault())) != 0;
    if (arrow) {
      if (inside) {
        const uint16_t before = lay.topLine;
        view.scrollOneLine(dir);
        afterScroll();
        if (lay.topLine == 0 || lay.topLine >= lay.lastTopLine || lay.topLine == before) break;
      }
    } else if (inside) {
      setTopLine(lay.topLine + (1 - static_cast<int>(lay.visibleLines)) * dir);
      if (lay.topLine != 0 && lay.topLine < lay.lastTopLine) {
        // Back toward the pointer until the thumb no longer passes it.
        const int pointer = mouRow(uiDefault());
        if (zone == zonePageTrackUp) {
          while (thumbRow() < pointer && lay.topLine < lay.lastTopLine) setTopLine(lay.topLine + 1);
        } else {
          while (thumbRow() > pointer && lay.topLine > 0) setTopLine(lay.topLine - 1);
        }
      }
      redrawText(view);
      afterScroll();
      if (lay.topLine == 0 || lay.topLine >= lay.lastTopLine) break;
    }
    mouPoll(uiDefault());
    if (!pressGoesOn(buttons)) break;
  }
  mouWaitRelease(uiDefault());
  limitsWholeScreen();
}

void zoneDragThumb(PageView& view, int /*col*/, int /*row*/, int buttons) {
  WinLayout& lay = winLayout();
  const VidRect s = lay.scrollBar;
  VidRect clip;
  vidGetClip(uiDefault(), &clip);
  vidSetClip(uiDefault(), s);
  mouSetLimits(uiDefault(), s.left, s.right, trackTop(), trackBottom());

  const int R = static_cast<int>(winPage().totalLines) - static_cast<int>(lay.visibleLines);
  const int T = std::max(s.bottom - s.top - 4, 1);
  int shown = thumbRow();  // where the thumb is drawn now
  for (;;) {
    mouPoll(uiDefault());
    if (!pressGoesOn(buttons)) break;
    const int pointer = std::clamp(mouRow(uiDefault()), trackTop(), trackBottom());
    if (pointer == shown) continue;
    winEraseThumb(s.left, shown);
    // Unsigned 16-bit arithmetic, the product taken modulo 65536.
    const uint16_t product = static_cast<uint16_t>((pointer - s.top - 2) * R + T / 2);
    const int target = std::clamp(product / T, 0, static_cast<int>(lay.lastTopLine));
    if (std::abs(target - static_cast<int>(lay.topLine)) > 5) {
      lay.topLine = static_cast<uint16_t>(target);
      redrawText(view);
    } else {
      const int dir = pointer > shown ? -1 : 1;
      while (lay.topLine != target) {
        const uint16_t before = lay.topLine;
        view.scrollOneLine(dir);
        winDrawThumb(s.left, pointer);
        if (lay.topLine == before) break;
        mouPoll(uiDefault());
        if (!pressGoesOn(buttons)) break;
      }
    }
    winDrawThumb(s.left, pointer);
    shown = pointer;
  }
  limitsWholeScreen();
  vidSetClip(uiDefault(), clip);
  winDrawPage(view);
  zoneBuild();
}

void zoneDragText(PageView& view, int /*col*/, int row, int buttons) {
  WinLayout& lay = winLayout();
  const VidRect text = lay.text;
  mouSetLimits(uiDefault(), text.left, text.right, text.top, text.bottom);
  zoneSetPtr(uiDefault(), kPtrTextDrag);
  const uint32_t startAt = tmrTicks(uiDefault()) + zoneRepeatDelay;
  for (;;) {
    mouPoll(uiDefault());
    if (!pressGoesOn(buttons)) break;
    if (tmrTicks(uiDefault()) < startAt) continue;
    const int pointer = mouRow(uiDefault());
    if (pointer > row && lay.topLine > 0) {
      view.scrollOneLine(1);
      afterScroll();
    } else if (pointer < row && lay.topLine < lay.lastTopLine) {
      view.scrollOneLine(-1);
      afterScroll();
    }
  }
  zoneSetPtr(uiDefault(), 0);
  limitsWholeScreen();
}

void zoneTrackLink(PageView& view, int col, int row, int& current) {
  ZonePageModule& m = zp();
  Zone& z1 = m.table[zonePageLink];
  const int first = view.linkFirstVisible();
  if (first < 0) {
    z1.flags |= zoneDisabled;
    return;
  }
  const int last = view.linkLastVisible();
  for (int i = first; i <= last; ++i) {
    if (!linkVisible(view, i)) continue;
    const VidRect r = view.linkRect(i);
    if (!vidInRect(r, col, row)) continue;
    if (i != current) {
      drawLinkCursor(view, current, 0);
      drawLinkCursor(view, i, 1);
    }
    current = i;
    view.linkTaken(i);
    z1.rect = r;
    z1.flags = static_cast<uint8_t>(z1.flags & ~zoneDisabled);
    m.linkTopLine = winLayout().topLine;
    return;
  }
  if (!linkVisible(view, current)) {
    current = first;
    drawLinkCursor(view, current, 1);
  }
}

namespace {

// The page window's wait on its table: presses go to zonePageDispatch after
// the link under the pointer is found, and the pointer tracks the links
// while no button is down.
class PageWaiter : public ZoneWaiter {
 public:
  PageWaiter(PageView& view, int& current, std::span<Zone> table)
      : view_(view), current_(current), lastCol_(mouCol(uiDefault())), lastRow_(mouRow(uiDefault())) {
    rightZone = &table[zonePageScreen];
  }

  int dispatch(Ui& /*ui*/, std::span<Zone> /*table*/, int buttons, int col, int row) override {
    // A terminal that reports no bare motion shows the pointer first at
    // the press: the link under it is found before the press counts.
    idle(col, row);
    return zonePageDispatch(view_, buttons, col, row);
  }
  void afterPress() override {
    if (!linkVisible(view_, current_)) current_ = view_.linkFirstVisible();
    drawLinkCursor(view_, current_, 1);
  }
  void idle(int col, int row) override {
    if ((winFlags(uiDefault()) & cfgFlagTrackOff) == 0 && vidInRect(winLayout().text, col, row) &&
        (col != lastCol_ || row != lastRow_)) {
      zoneTrackLink(view_, col, row, current_);
      lastCol_ = col;
      lastRow_ = row;
    }
  }

 private:
  PageView& view_;
  int& current_;
  // Where the pointer was last seen; no poll here, so that no press is lost.
  int lastCol_;
  int lastRow_;
};

}  // namespace

int zoneWaitInput(Ui& ui, PageView& view, int& current) {
  if (!mouPresent(ui)) return kbdRead(ui);
  std::span<Zone> table = zonePageTable();
  PageWaiter waiter(view, current, table);
  return zoneWaitInput(ui, table, waiter);
}

void zonePageResetModule() { zp() = ZonePageModule{}; }
