// The generic pointer-zone engine: press tracking, hit look-up, dispatch and
// the input wait in which a waiting key always wins.
#include "ui/zone.h"

#include <algorithm>

#include "config/settings.h"
#include "ui/kbd.h"
#include "ui/kbdkeys.h"
#include "ui/mou.h"
#include "ui/ui.h"
#include "ui/win.h"

void zoneSetPtr(Ui& ui, int ch) {
  if ((winFlags(ui) & cfgFlagPtrCharsOff) == 0) mouSetPtrChr(ui, ch);
}

int zoneCount(std::span<const Zone> table) {
  if (table.empty()) return 0;
  int n = table[0].code;
  int present = static_cast<int>(table.size()) - 1;
  return std::clamp(n, 0, present);
}

Zone zoneWholeScreen(Ui& ui, int16_t id, int16_t code) {
  Zone z;
  z.id = id;
  z.rect = VidRect{0, 0, static_cast<uint8_t>(vidCols(ui) - 1), static_cast<uint8_t>(vidRows(ui) - 1)};
  z.flags = zoneTrackPress;
  z.code = code;
  return z;
}

int zoneTrack(Ui& ui, const Zone& zone, int buttons) {
  if ((zone.flags & zoneTrackPress) == 0) return 1;
  const int ptr = buttons == 2 ? zonePtrRight : zonePtrLeft;
  // A key in the buffer ends the press as a release outside would: the
  // terminal may have lost the release report.
  int inside = 0;
  if (kbdPeek(ui) == 0) {
    inside = vidInRect(zone.rect, mouCol(ui), mouRow(ui));
    zoneSetPtr(ui, inside ? ptr : 0);
    for (;;) {
      mouPoll(ui);
      inside = vidInRect(zone.rect, mouCol(ui), mouRow(ui));
      if (mouButtons(ui) != buttons) break;
      if (kbdPeek(ui) != 0) {
        inside = 0;
        break;
      }
      zoneSetPtr(ui, inside ? ptr : 0);
    }
  }
  zoneSetPtr(ui, 0);
  mouSetLimits(ui, 0, vidCols(ui) - 1, 0, vidRows(ui) - 1);
  return inside;
}

int zoneFindHit(Ui& ui, std::span<Zone> table, int buttons, int col, int row) {
  const int n = zoneCount(table);
  for (int i = 1; i <= n; ++i) {
    const Zone& z = table[i];
    if (z.flags & zoneDisabled) continue;
    if ((z.flags & zoneRightOnly) && buttons != 2) continue;
    if (!vidInRect(z.rect, col, row)) continue;
    if (zoneTrack(ui, z, buttons) == 0) continue;
    if (buttons == 2) return zoneCodeRight;
    if (buttons == 1) return i;
    // Any other combination (both buttons, the middle one) does nothing.
  }
  return 0;
}

int zoneDispatch(Ui& ui, std::span<Zone> table, int buttons, int col, int row) {
  const int hit = zoneFindHit(ui, table, buttons, col, row);
  if (hit <= 0) return hit;
  const Zone& z = table[hit];
  if (z.flags & (zoneAutoRepeat | zoneThumbDrag | zoneTextDrag)) return 0;
  if (z.flags & zoneMenuBar) return zoneCodeMenuBar;
  return z.code;
}

namespace {

// The wait shared by zoneWaitInput (once = false: goes on after a press that
// yielded nothing) and zoneWaitOnce (returns 0 for such a press, after the
// buttons are up again, so that one press gives one 0).
int zoneWait(Ui& ui, std::span<Zone> table, ZoneWaiter& waiter, bool once) {
  if (!mouPresent(ui)) {
    int key = kbdRead(ui);
    while (waiter.passOverResize && key == keyResize) key = kbdRead(ui);
    return key;
  }
  for (;;) {
    mouPoll(ui);
    mouSetPtrChr(ui, 0);
    if (kbdPeek(ui) != 0) {
      const int key = kbdRead(ui);
      if (waiter.passOverResize && key == keyResize) continue;
      return key;
    }
    const int buttons = mouButtons(ui);
    const int col = mouCol(ui);
    const int row = mouRow(ui);
    if (buttons == 2) {
      const Zone whole = waiter.rightZone ? *waiter.rightZone : zoneWholeScreen(ui);
      zoneTrack(ui, whole, 2);
      mouWaitRelease(ui);
      if (mouButtons(ui) != 0) continue;  // ended by a key, which is read next
      return waiter.rightCode;
    }
    if (buttons != 0) {
      const int r = waiter.dispatch(ui, table, buttons, col, row);
      if (r != 0) return r;
      if (once) {
        mouWaitRelease(ui);
        return 0;
      }
      waiter.afterPress();
      continue;
    }
    waiter.idle(col, row);
  }
}

}  // namespace

int zoneWaitInput(Ui& ui, std::span<Zone> table, ZoneWaiter& waiter) {
  return zoneWait(ui, table, waiter, false);
}

int zoneWaitOnce(Ui& ui, std::span<Zone> table, ZoneWaiter& waiter) {
  return zoneWait(ui, table, waiter, true);
}
