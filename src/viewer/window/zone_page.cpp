// The page window's zone table and what its zones do: building it from the
// layout, the viewer's input wait, auto-repeat on the scroll bar, dragging
// the thumb and the text, and the link under the pointer.
#include "viewer/window/zone_page.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "config/settings.h"
#include "text/str.h"
#include "ui/kbd.h"
#include "ui/kbdkeys.h"
#include "ui/mou.h"
#include "ui/tmr.h"
#include "viewer/window/pagewin.h"
#include "viewer/loop/cmd.h"
#include "viewer/loop/session.h"
#include "viewer/window/winlayout.h"

namespace {

constexpr uint8_t kPtrTextDrag = 0x12;  // up-and-down arrow

void limitsWholeScreen(Session& s) { mouSetLimits(s.ui, 0, vidCols(s.ui) - 1, 0, vidRows(s.ui) - 1); }

bool pageScrollable(Session& s) { return s.winPage.totalLines > s.winLayout.visibleLines; }

// A press is followed until its buttons change or a key waits: a terminal
// may lose the release report, and a waiting key ends the press as a release
// outside the zone would (the key stays in the buffer for the loop).
bool pressGoesOn(Session& s, int buttons) { return mouButtons(s.ui) == buttons && kbdPeek(s.ui) == 0; }

// ---- the view's link operations, guarded against "no link" (-1) --------

int linkVisible(PageWindowView& view, int n) { return n >= 0 ? view.linkVisible(n) : 0; }
void drawLinkCursor(PageWindowView& view, int n, int on) {
  if (n >= 0) view.drawLinkCursor(n, on);
}

// The text area and the scroll bar after the top line was set directly.
void redrawText(Session& s, PageWindowView& view) {
  winClearText(s);
  winDrawLines(s, view);
}

int thumbRow(Session& s) {
  VidRect t;
  winThumbRect(s, t);
  return t.top;
}

// The track of the scroll bar, rows top + 2 .. bottom - 2.
int trackTop(Session& s) { return s.winLayout.scrollBar.top + 2; }
int trackBottom(Session& s) { return s.winLayout.scrollBar.bottom - 2; }

void setTopLine(Session& s, int top) {
  WinLayout& lay = s.winLayout;
  lay.topLine = static_cast<uint16_t>(std::clamp(top, 0, static_cast<int>(lay.lastTopLine)));
}

// After the page moved: the zones follow the new thumb, the bar shows it.
void afterScroll(Session& s) {
  zoneBuild(s);
  winDrawScrollBar(s);
}

}  // namespace

void zonePageSetButtons(Session& s, std::span<const ZoneButton> buttons) {
  s.zonePage.buttons.assign(buttons.begin(), buttons.end());
}

void zoneBuild(Session& s) {
  ZonePage& m = s.zonePage;
  auto& t = m.table;
  const WinLayout& lay = s.winLayout;
  const uint16_t flags = winFlags(s.ui);

  t[0] = Zone{};
  t[0].rect = lay.window;
  t[0].code = zonePageCount;

  // Zone 1 keeps what zoneTrackLink gave it, unless the page moved under it.
  if (!m.built) {
    t[1] = Zone{1, VidRect{}, zoneTrackPress | zoneDisabled, 0, keyEnter, 0};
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

  const VidRect bar = lay.scrollBar;
  VidRect thumb;
  winThumbRect(s, thumb);
  const bool scrollable = pageScrollable(s);
  const bool atTop = lay.topLine == 0;
  const bool atEnd = lay.topLine >= lay.lastTopLine;
  auto off = [&](bool disabled) { return static_cast<uint8_t>(disabled ? zoneDisabled : 0); };
  auto rows = [&](int top, int bottom) {
    return VidRect{bar.left, numClampByte(top), bar.right, numClampByte(bottom)};
  };
  t[16] = Zone{16, rows(bar.top, bar.top + 1), static_cast<uint8_t>(zoneAutoRepeat | off(!scrollable || atTop)),
               0, keyUp, 0};
  t[17] = Zone{17, rows(bar.bottom - 1, bar.bottom),
               static_cast<uint8_t>(zoneAutoRepeat | off(!scrollable || atEnd)), 0, keyDown, 0};
  t[18] = Zone{18, thumb, static_cast<uint8_t>(zoneThumbDrag | off(!scrollable)), 0, -1, 0};
  t[19] = Zone{19, rows(bar.top + 2, thumb.top - 1),
               static_cast<uint8_t>(zoneAutoRepeat | off(!scrollable || atTop)), 0, keyPgUp, 0};
  t[20] = Zone{20, rows(thumb.top + 1, bar.bottom - 2),
               static_cast<uint8_t>(zoneAutoRepeat | off(!scrollable || atEnd)), 0, keyPgDn, 0};
  t[21] = Zone{21, lay.text, zoneTextDrag, 0, -1, 0};
  t[22] = zoneWholeScreen(s.ui, 22, zoneCodeNothing);
}

std::span<Zone> zonePageTable(Session& s) {
  if (!s.zonePage.built) zoneBuild(s);
  return s.zonePage.table;
}

int zonePageDispatch(Session& s, PageWindowView& view, int buttons, int col, int row) {
  std::span<Zone> table = zonePageTable(s);
  const int hit = zoneFindHit(s.ui, table, buttons, col, row);
  if (hit <= 0) return hit;  // zoneCodeRight for the right button, 0 for no hit
  // A key that ended the tracking of a zone before this one ends the press:
  // no later zone under the pointer (the menu bar, a scroll-bar part) acts.
  if (mouButtons(s.ui) == buttons && kbdPeek(s.ui) != 0) return 0;
  const Zone& z = table[static_cast<std::size_t>(hit)];
  if (z.flags & zoneAutoRepeat) {
    zoneRepeat(s, view, col, row, buttons, hit);
    return 0;
  }
  if (z.flags & zoneThumbDrag) {
    zoneDragThumb(s, view, col, row, buttons);
    return 0;
  }
  if (z.flags & zoneTextDrag) {
    zoneDragText(s, view, col, row, buttons);
    return 0;
  }
  if (z.flags & zoneMenuBar) return zoneCodeMenuBar;
  return z.code;
}

void zoneRepeat(Session& s, PageWindowView& view, int /*col*/, int /*row*/, int buttons, int zone) {
  if (zone != zonePageUp && zone != zonePageDown && zone != zonePageTrackUp && zone != zonePageTrackDown)
    return;
  const int dir = (zone == zonePageDown || zone == zonePageTrackDown) ? -1 : 1;
  const bool arrow = zone == zonePageUp || zone == zonePageDown;
  const uint32_t repeatAt = tmrTicks(s.ui) + zoneRepeatDelay;
  WinLayout& lay = s.winLayout;
  std::span<Zone> table = zonePageTable(s);
  while (mouButtons(s.ui) == buttons) {
    // The repeat time is not moved on: after the first wait the steps follow
    // one another.
    while (tmrTicks(s.ui) < repeatAt) {
    }
    const Zone& z = table[static_cast<std::size_t>(zone)];
    const bool inside = vidInRect(z.rect, mouCol(s.ui), mouRow(s.ui)) != 0;
    if (arrow) {
      if (inside) {
        const uint16_t before = lay.topLine;
        view.scrollOneLine(dir);
        afterScroll(s);
        if (lay.topLine == 0 || lay.topLine >= lay.lastTopLine || lay.topLine == before) break;
      }
    } else if (inside) {
      setTopLine(s, lay.topLine + (1 - static_cast<int>(lay.visibleLines)) * dir);
      if (lay.topLine != 0 && lay.topLine < lay.lastTopLine) {
        // Back toward the pointer until the thumb no longer passes it.
        const int pointer = mouRow(s.ui);
        if (zone == zonePageTrackUp) {
          while (thumbRow(s) < pointer && lay.topLine < lay.lastTopLine) setTopLine(s, lay.topLine + 1);
        } else {
          while (thumbRow(s) > pointer && lay.topLine > 0) setTopLine(s, lay.topLine - 1);
        }
      }
      redrawText(s, view);
      afterScroll(s);
      if (lay.topLine == 0 || lay.topLine >= lay.lastTopLine) break;
    }
    mouPoll(s.ui);
    if (!pressGoesOn(s, buttons)) break;
  }
  mouWaitRelease(s.ui);
  limitsWholeScreen(s);
}

void zoneDragThumb(Session& s, PageWindowView& view, int /*col*/, int /*row*/, int buttons) {
  WinLayout& lay = s.winLayout;
  const VidRect bar = lay.scrollBar;
  VidRect clip;
  vidGetClip(s.ui, &clip);
  vidSetClip(s.ui, bar);
  mouSetLimits(s.ui, bar.left, bar.right, trackTop(s), trackBottom(s));

  const int R = static_cast<int>(s.winPage.totalLines) - static_cast<int>(lay.visibleLines);
  const int T = std::max(bar.bottom - bar.top - 4, 1);
  int shown = thumbRow(s);  // where the thumb is drawn now
  for (;;) {
    mouPoll(s.ui);
    if (!pressGoesOn(s, buttons)) break;
    const int pointer = std::clamp(mouRow(s.ui), trackTop(s), trackBottom(s));
    if (pointer == shown) continue;
    winEraseThumb(s, bar.left, shown);
    // Unsigned 16-bit arithmetic, the product taken modulo 65536.
    const uint16_t product = static_cast<uint16_t>((pointer - bar.top - 2) * R + T / 2);
    const int target = std::clamp(product / T, 0, static_cast<int>(lay.lastTopLine));
    if (std::abs(target - static_cast<int>(lay.topLine)) > 5) {
      lay.topLine = static_cast<uint16_t>(target);
      redrawText(s, view);
    } else {
      const int dir = pointer > shown ? -1 : 1;
      while (lay.topLine != target) {
        const uint16_t before = lay.topLine;
        view.scrollOneLine(dir);
        winDrawThumb(s, bar.left, pointer);
        if (lay.topLine == before) break;
        mouPoll(s.ui);
        if (!pressGoesOn(s, buttons)) break;
      }
    }
    winDrawThumb(s, bar.left, pointer);
    shown = pointer;
  }
  limitsWholeScreen(s);
  vidSetClip(s.ui, clip);
  winDrawPage(s, view);
  zoneBuild(s);
}

void zoneDragText(Session& s, PageWindowView& view, int /*col*/, int row, int buttons) {
  WinLayout& lay = s.winLayout;
  const VidRect text = lay.text;
  mouSetLimits(s.ui, text.left, text.right, text.top, text.bottom);
  zoneSetPtr(s.ui, kPtrTextDrag);
  const uint32_t startAt = tmrTicks(s.ui) + zoneRepeatDelay;
  for (;;) {
    mouPoll(s.ui);
    if (!pressGoesOn(s, buttons)) break;
    if (tmrTicks(s.ui) < startAt) continue;
    const int pointer = mouRow(s.ui);
    if (pointer > row && lay.topLine > 0) {
      view.scrollOneLine(1);
      afterScroll(s);
    } else if (pointer < row && lay.topLine < lay.lastTopLine) {
      view.scrollOneLine(-1);
      afterScroll(s);
    }
  }
  zoneSetPtr(s.ui, 0);
  limitsWholeScreen(s);
}

void zoneTrackLink(Session& s, PageWindowView& view, int col, int row, int& current) {
  ZonePage& m = s.zonePage;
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
    m.linkTopLine = s.winLayout.topLine;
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
  PageWaiter(Session& s, PageWindowView& view, int& current, std::span<Zone> table)
      : s_(s), view_(view), current_(current), lastCol_(mouCol(s.ui)), lastRow_(mouRow(s.ui)) {
    rightZone = &table[zonePageScreen];
  }

  int dispatch(Ui& /*ui*/, std::span<Zone> /*table*/, int buttons, int col, int row) override {
    // A terminal that reports no bare motion shows the pointer first at
    // the press: the link under it is found before the press counts.
    idle(col, row);
    return zonePageDispatch(s_, view_, buttons, col, row);
  }
  void afterPress() override {
    if (!linkVisible(view_, current_)) current_ = view_.linkFirstVisible();
    drawLinkCursor(view_, current_, 1);
  }
  void idle(int col, int row) override {
    if (viewTracksLinks(s_) && vidInRect(s_.winLayout.text, col, row) &&
        (col != lastCol_ || row != lastRow_)) {
      zoneTrackLink(s_, view_, col, row, current_);
      lastCol_ = col;
      lastRow_ = row;
    }
  }

 private:
  Session& s_;
  PageWindowView& view_;
  int& current_;
  // Where the pointer was last seen; no poll here, so that no press is lost.
  int lastCol_;
  int lastRow_;
};

}  // namespace

int zoneWaitInput(Session& s, PageWindowView& view, int& current) {
  if (!mouPresent(s.ui)) return kbdRead(s.ui);
  std::span<Zone> table = zonePageTable(s);
  PageWaiter waiter(s, view, current, table);
  return zoneWaitInput(s.ui, table, waiter);
}

void zonePageResetModule(Session& s) { s.zonePage = ZonePage{}; }
