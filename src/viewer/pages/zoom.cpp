// The page transition between two rectangles.
#include "viewer/pages/zoom.h"

#include <algorithm>
#include <cstdlib>

#include "config/settings.h"
#include "ui/kbd.h"
#include "ui/tmr.h"
#include "viewer/window/pagewin.h"
#include "viewer/loop/session.h"

namespace {

struct Point {
  int x, y;
};

// The corner on step s of its way from a to b: one cell a step along the
// axis with the larger distance, the other coordinate in proportion,
// rounded to the nearest cell.
Point along(Point a, Point b, int s) {
  const int dx = b.x - a.x, dy = b.y - a.y;
  const int major = std::max(std::abs(dx), std::abs(dy));
  if (s >= major) return b;
  auto part = [&](int d) {
    // a + d * s / major, rounded half away from zero
    const int num = 2 * d * s;
    const int q = (std::abs(num) + major) / (2 * major);
    return num < 0 ? -q : q;
  };
  return Point{a.x + part(dx), a.y + part(dy)};
}

int steps(Point a, Point b) { return std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)); }

// True when a cell of the row from left to right (or of the column from
// top to bottom) is not yet the blank: a step that changes nothing on the
// screen has nothing to show, and is not waited for.
bool rowWants(Session& s, int row, int left, int right, uint16_t blank) {
  for (int c = left; c <= right; ++c)
    if (vidGetCell(s.ui, row, c) != blank) return true;
  return false;
}

bool colWants(Session& s, int col, int top, int bottom, uint16_t blank) {
  for (int r = top; r <= bottom; ++r)
    if (vidGetCell(s.ui, r, col) != blank) return true;
  return false;
}

// Draws the outline; true when that changed a cell.
bool outline(Session& s, const VidRect& r, uint16_t blank) {
  if (r.left > r.right || r.top > r.bottom) return false;
  const bool changes = rowWants(s, r.top, r.left, r.right, blank) || rowWants(s, r.bottom, r.left, r.right, blank) ||
                       colWants(s, r.left, r.top, r.bottom, blank) || colWants(s, r.right, r.top, r.bottom, blank);
  vidFillRow(s.ui, r.top, r.left, r.right, blank);
  vidFillRow(s.ui, r.bottom, r.left, r.right, blank);
  vidFillCol(s.ui, r.left, r.top, r.bottom, blank);
  vidFillCol(s.ui, r.right, r.top, r.bottom, blank);
  return changes;
}

void pause(Session& s, int ms) {
  if (ms > 0) tmrDelay(s.ui, ms);
}

}  // namespace

int zoomStepDelay(Session& s) {
  if (vidSnow(s.ui) || (winFlags(s.ui) & cfgFlagCgaSnow)) return 0;
  const int p = tmrPollsPerMs(s.ui);
  if (p < 32) return 0;
  if (p < 64) return 1;
  if (p < 128) return 3;
  return 4;
}

void zoomEffect(Session& s, int kind, VidRect from, VidRect to, uint8_t colour) {
  const uint16_t blank = vidCell(' ', colour);
  const VidRect text = s.winLayout.text;
  switch (kind) {
    case 0:
      if (text.left <= text.right && text.top <= text.bottom) vidFillRect(s.ui, text, blank);
      return;
    case 1:
    case 2: {
      if (text.left > text.right || text.top > text.bottom) return;
      const int delay = zoomStepDelay(s);
      for (int i = 0; i <= text.right - text.left; ++i) {
        const int col = kind == 1 ? text.left + i : text.right - i;
        const bool changes = colWants(s, col, text.top, text.bottom, blank);
        vidFillCol(s.ui, col, text.top, text.bottom, blank);
        if (changes) pause(s, delay);
      }
      return;
    }
    case 3: {
      VidRect clip;
      vidGetClip(s.ui, &clip);
      vidClipRect(&from, clip);
      vidClipRect(&to, clip);
      const Point a1{from.left, from.top}, b1{to.left, to.top};
      const Point a2{from.right, from.bottom}, b2{to.right, to.bottom};
      const int n = std::max(steps(a1, b1), steps(a2, b2));
      const int delay = n > 0 ? zoomStepDelay(s) : 0;
      for (int step = 1; step <= n; ++step) {
        const Point p1 = along(a1, b1, step), p2 = along(a2, b2, step);
        const VidRect r{static_cast<uint8_t>(p1.x), static_cast<uint8_t>(p1.y),
                        static_cast<uint8_t>(p2.x), static_cast<uint8_t>(p2.y)};
        if (outline(s, r, blank)) pause(s, delay);
      }
      const VidRect& wider = vidRectWidth(to) >= vidRectWidth(from) ? to : from;
      if (wider.left <= wider.right && wider.top <= wider.bottom) vidFillRect(s.ui, wider, blank);
      return;
    }
    default:
      return;
  }
}
