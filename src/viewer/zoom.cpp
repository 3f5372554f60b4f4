// The page transition between two rectangles.
#include "viewer/zoom.h"

#include <algorithm>
#include <cstdlib>

#include "config/settings.h"
#include "ui/kbd.h"
#include "ui/tmr.h"
#include "ui/ui_default.h"
#include "viewer/pagewin.h"

namespace {

// Paints a transition in blank cells of one colour: all at once, as a column sweep from either
// side, or as a run of outlines between two rectangles. For the outlines, zoomEffect moves the
// top-left and bottom-right corners separately through along and hands each resulting rectangle to
// outline. Both animated forms pause between steps for the time zoomStepDelay picks; any other
// kind draws nothing.
struct Point {
  int x, y;
};

// The corner on step s of its way from a to b: one cell a step along the
// axis with the larger distance, the other coordinate in proportion,
// rounded to the nearest cell.
Point along(Point a, Point b, int s) {
  const int dx = b.x - a.x, dy = b.y - a.y;
  const int major = std::max(std::abs(dx), std::abs(dy));
  // Also catches major 0, which would divide by zero below, and holds a corner that has arrived
  // while the other still travels.
  if (s >= major) return b;
  auto part = [&](int d) {
    // a + d * s / major, rounded half away from zero
    const int num = 2 * d * s;
    // With d = 1, s = 1, major = 2 this is (2 + 2) / 4 = 1; rounding the magnitude makes d = -1
    // mirror it as -1.
    const int q = (std::abs(num) + major) / (2 * major);
    return num < 0 ? -q : q;
  };
  return Point{a.x + part(dx), a.y + part(dy)};
}

int steps(Point a, Point b) { return std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)); }

void outline(const VidRect& r, uint16_t blank) {
  if (r.left > r.right || r.top > r.bottom) return;
  vidFillRow(uiDefault(), r.top, r.left, r.right, blank);
  vidFillRow(uiDefault(), r.bottom, r.left, r.right, blank);
  vidFillCol(uiDefault(), r.left, r.top, r.bottom, blank);
  vidFillCol(uiDefault(), r.right, r.top, r.bottom, blank);
}

void pause(int ms) {
  if (ms > 0) tmrDelay(uiDefault(), ms);
}

}  // namespace

// More timer polls per millisecond mean a longer wait: 100 polls give 3 ms. A result of 0 makes
// pause return at once.
int zoomStepDelay() {
  if (vidSnow(uiDefault()) || (winFlags(uiDefault()) & cfgFlagCgaSnow)) return 0;
  const int p = tmrPollsPerMs(uiDefault());
  if (p < 32) return 0;
  if (p < 64) return 1;
  if (p < 128) return 3;
  return 4;
}

void zoomEffect(int kind, VidRect from, VidRect to, uint8_t colour) {
  const uint16_t blank = vidCell(' ', colour);
  const VidRect text = winLayout().text;
  switch (kind) {
    case 0:
      if (text.left <= text.right && text.top <= text.bottom) vidFillRect(uiDefault(), text, blank);
      return;
    case 1:
    case 2: {
      if (text.left > text.right || text.top > text.bottom) return;
      const int delay = zoomStepDelay();
      for (int i = 0; i <= text.right - text.left; ++i) {
        const int col = kind == 1 ? text.left + i : text.right - i;
        vidFillCol(uiDefault(), col, text.top, text.bottom, blank);
        pause(delay);
      }
      return;
    }
    case 3: {
      VidRect clip;
      vidGetClip(uiDefault(), &clip);
      vidClipRect(&from, clip);
      vidClipRect(&to, clip);
      const Point a1{from.left, from.top}, b1{to.left, to.top};
      const Point a2{from.right, from.bottom}, b2{to.right, to.bottom};
      // The longer path sets the count: corners moving 5 and 12 cells take 12 steps, the first
      // resting from step 5.
      const int n = std::max(steps(a1, b1), steps(a2, b2));
      const int delay = n > 0 ? zoomStepDelay() : 0;
      for (int s = 1; s <= n; ++s) {
        const Point p1 = along(a1, b1, s), p2 = along(a2, b2, s);
        // Each coordinate stays between its start and end values, so the narrowing casts keep it.
        const VidRect r{static_cast<uint8_t>(p1.x), static_cast<uint8_t>(p1.y),
                        static_cast<uint8_t>(p2.x), static_cast<uint8_t>(p2.y)};
        outline(r, blank);
        pause(delay);
      }
      // Only widths are compared, and a tie picks the target.
      const VidRect& wider = vidRectWidth(to) >= vidRectWidth(from) ? to : from;
      if (wider.left <= wider.right && wider.top <= wider.bottom) vidFillRect(uiDefault(), wider, blank);
      return;
    }
    default:
      return;
  }
}
