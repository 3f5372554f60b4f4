// Browsing: the next or previous page of the database in page order,
// stepping over pages that are not shown in the window.
#include <cstdint>

#include "kernel/db.h"
#include "ui/vid.h"
#include "viewer/loop/cmd.h"
#include "viewer/loop/session.h"

namespace {

// Announcement, command and pop-up pages are not browsed to.
constexpr std::uint32_t kNotBrowsed = dbPageAnnounce | dbPageCommand | dbPagePopup;

bool browsedTo(const PageInfo& info) { return (info.flags & kNotBrowsed) == 0; }

int currentPage(Session& s) {
  PageInfo info{};
  if (dbGetPageInfo(s.kernel, &info) != dbOk) return -1;
  return static_cast<std::int16_t>(info.pageNumber);
}

// The first page from p + step on (in steps of step) that is browsed to;
// p again, with a beep, when the end of the database comes first.
int browse(Session& s, int p, int step) {
  for (int q = p + step; q >= 0 && q <= 0x7FFF; q += step) {
    if (dbLoadPage(s.kernel, q) != dbOk) break;
    PageInfo info{};
    if (dbGetPageInfo(s.kernel, &info) == dbOk && browsedTo(info)) return q;
  }
  sndErrorBeep(s.ui);
  dbLoadPage(s.kernel, p);
  return p;
}

bool generated(int p) { return p >= -29 && p <= -1; }

}  // namespace

int browseNext(Session& s) {
  const int p = currentPage(s);
  if (generated(p)) {
    sndErrorBeep(s.ui);
    return p;
  }
  return browse(s, p, 1);
}

int browsePrev(Session& s) {
  const int p = currentPage(s);
  if (generated(p) || p < 1) {
    sndErrorBeep(s.ui);
    return p;
  }
  return browse(s, p, -1);
}
