// Pointer zones: tables of screen rectangles that turn mouse presses into
// key codes. A table is a header record followed by n zone records; the
// header's code field holds n. The page window and every dialog keep a table
// of their own in this one format.
//
// This header holds the generic engine: the record, press tracking, the
// look-up of a press in a table and an input wait on a table in which a
// waiting key always wins over the pointer. How a wait treats presses (and
// what a zone with the auto-repeat, thumb or text-drag flag does) is the
// table owner's, through a ZoneWaiter.
#pragma once

#include <cstdint>
#include <span>

#include "ui/vid.h"

struct Ui;

// One zone record, fields in table order.
struct Zone {
  int16_t id = 0;
  VidRect rect{};
  uint8_t flags = 0;   // zoneTrackPress, zoneDisabled, ...
  uint8_t flags2 = 0;  // second flag byte; dialogs use zoneField
  int16_t code = 0;    // result code of the zone (header: zone count)
  int16_t code2 = 0;   // second code, carried along, read by nothing here
};

// Flag bits of Zone::flags.
inline constexpr uint8_t zoneTrackPress = 0x01;  // acts only when released inside
inline constexpr uint8_t zoneDisabled = 0x02;
inline constexpr uint8_t zoneAutoRepeat = 0x04;
inline constexpr uint8_t zoneThumbDrag = 0x08;
inline constexpr uint8_t zoneTextDrag = 0x20;
inline constexpr uint8_t zoneRightOnly = 0x40;
inline constexpr uint8_t zoneMenuBar = 0x80;

// Bit of Zone::flags2: the zone is an input field, not a button.
inline constexpr uint8_t zoneField = 0x01;

// Codes of zones, apart from the key codes a zone may also carry (a button
// stands for its key): a range of their own, below every key code (-255 ..
// 255) and apart from the command codes, so that an input wait's result
// tells a zone from a key. The engine's codes come first; a table's owner
// names its own from zoneCodeOwnFirst down.
inline constexpr int zoneCodeBase = -0x4000;
inline constexpr int zoneCodeRight = zoneCodeBase - 3;    // right button anywhere (page window)
inline constexpr int zoneCodeMenuBar = zoneCodeBase - 5;  // press on a menu-bar zone
inline constexpr int zoneCodeOwnFirst = zoneCodeBase - 16;
inline constexpr int zoneCodeLast = zoneCodeBase - 255;

// True when code is a zone code rather than a key code.
constexpr bool zoneIsCode(int code) { return code <= zoneCodeBase && code >= zoneCodeLast; }

// Pointer characters shown while a tracked press is over its zone.
inline constexpr uint8_t zonePtrLeft = 0xFB;   // check mark
inline constexpr uint8_t zonePtrRight = 0x7F;  // house

// Number of zones in a table (the header's code), never more than the
// records actually present behind the header.
int zoneCount(std::span<const Zone> table);

// Shows pointer character `ch` (0: the normal pointer) unless pointer
// characters are switched off in the settings.
void zoneSetPtr(Ui& ui, int ch);

// A zone whose rectangle covers the whole screen (0, 0, columns-1, rows-1).
Zone zoneWholeScreen(Ui& ui, int16_t id = 0, int16_t code = 0);

// Follows a press of `buttons` until they change. A zone without
// zoneTrackPress answers 1 at once. Otherwise shows the pointer character
// while the pointer is over the zone and answers 1 when the release happened
// inside the zone, else 0. A key in the keyboard buffer ends the tracking as
// a release outside the zone would (answer 0, the key stays in the buffer):
// a terminal may lose the release report. Afterwards the pointer is normal and the mouse
// limits are the whole screen.
int zoneTrack(Ui& ui, const Zone& zone, int buttons);

// The first zone of the table (1..n, in order) hit by a press at (col, row):
// disabled zones are skipped, right-only zones unless buttons == 2; each zone
// under the pointer is tracked (zoneTrack) and the first that answers 1 is
// the hit. Returns the zone's index 1..n, zoneCodeRight when the press was
// of the right button alone, or 0 when nothing was hit.
int zoneFindHit(Ui& ui, std::span<Zone> table, int buttons, int col, int row);

// Dispatches a press: zoneFindHit, then for the hit zone: auto-repeat, thumb
// and text zones yield 0 (their owner acts on them in its own dispatch); a
// menu-bar zone yields zoneCodeMenuBar; any other zone its code. A
// right-button hit yields zoneCodeRight; no hit 0.
int zoneDispatch(Ui& ui, std::span<Zone> table, int buttons, int col, int row);

// How zoneWaitInput behaves on a given table: the plain settings below, and
// three steps the owner of the table may override (a dialog uses them as
// they are; the page window overrides them).
class ZoneWaiter {
 public:
  virtual ~ZoneWaiter() = default;

  int rightCode = zoneCodeRight;        // returned after a right-button press
  const Zone* rightZone = nullptr;      // tracked for the right button (null: whole screen)
  // A screen resize (the key keyResize) is read and passed over: the wait
  // goes on and the resize stays pending (vidTakeResize).
  bool passOverResize = false;

  // A press of `buttons` at (col, row) other than the right button alone.
  // Plain: zoneDispatch on the table.
  virtual int dispatch(Ui& ui, std::span<Zone> table, int buttons, int col, int row) {
    return zoneDispatch(ui, table, buttons, col, row);
  }
  // After a press that yielded 0 (a drag, a scroll or nothing hit). Plain:
  // nothing.
  virtual void afterPress() {}
  // No button down: the pointer is at (col, row). Polled on every turn.
  // Plain: nothing.
  virtual void idle(int /*col*/, int /*row*/) {}
};

// Waits for a key or a mouse action on the table and returns a key code.
// A waiting key always wins (kbdRead). The right button alone: the press is
// tracked on the right zone, the release awaited and waiter.rightCode
// returned. Any other press: waiter.dispatch; a non-zero result is returned,
// otherwise the wait goes on. Without a mouse this is kbdRead.
int zoneWaitInput(Ui& ui, std::span<Zone> table, ZoneWaiter& waiter);

// Like zoneWaitInput but returns 0 after a press that hit nothing instead of
// waiting on (the dialogs' wait).
int zoneWaitOnce(Ui& ui, std::span<Zone> table, ZoneWaiter& waiter);
