// Running on from one part of a split page into the next.
#include "viewer/loop/parts.h"

#include <cstdint>
#include <cstdlib>

#include "kernel/db.h"
#include "ui/kbdkeys.h"
#include "viewer/loop/session.h"
#include "viewer/loop/viewstate.h"

namespace {

// The page number a page value names: -1 when it is missing or is not a
// page of the database.
int namedPage(Session& s, const char* key) {
  char value[16] = "";
  if (dbGetPageValue(s.kernel, value, key, sizeof value) != dbOk || value[0] == '\0') return -1;
  char* end = nullptr;
  const long n = std::strtol(value, &end, 10);
  if (*end != '\0' || n < 0) return -1;
  DbInfo info{};
  if (dbGetInfo(s.kernel, &info) != dbOk || n >= info.pageCount) return -1;
  return static_cast<int>(n);
}

}  // namespace

int partDirection(int key) {
  switch (key) {
    case keyDown:
    case keyPgDn:
    case '2':
    case '3':
      return 1;
    case keyUp:
    case keyPgUp:
    case '8':
    case '9':
      return -1;
    default:
      return 0;
  }
}

bool partPageKey(int key) { return key == keyPgDn || key == keyPgUp || key == '3' || key == '9'; }

int partRunOn(Session& s, int dir) {
  const WinLayout& lay = s.winLayout;
  if (dir > 0 ? lay.topLine < lay.lastTopLine : lay.topLine > 0) return -1;
  const int page = namedPage(s, dir > 0 ? "NextPart" : "PrevPart");
  if (page < 0) return -1;
  ViewState& vs = s.view;
  // The part is shown as a page laid out again: cleared, without effect.
  // Going back into the one before opens it at its end, as if its top line
  // had been kept there (the layout clamps it to the last top line).
  vs.relayout = true;
  vs.restore = dir < 0;
  if (dir < 0) {
    vs.newest.topLine = INT16_MAX;
    vs.newest.link = -1;
  }
  return page;
}
