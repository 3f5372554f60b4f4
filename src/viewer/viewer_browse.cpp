// Browsing: the next or previous page of the database in page order,
// stepping over pages that are not shown in the window.
#include <cstdint>

#include "kernel/db.h"
#include "kernel/kernel_default.h"
#include "ui/ui_default.h"
#include "ui/vid.h"
#include "viewer/cmd.h"

namespace {

// Announcement, command and pop-up pages are not browsed to; nor are pages
// with pictures while pictures cannot be shown.
constexpr std::uint32_t kNotBrowsed = dbPageAnnounce | dbPageCommand | dbPagePopup;

bool browsedTo(const PageInfo& info) {
  if (info.flags & kNotBrowsed) return false;
  if (!viewShowsPictures() && ((info.flags & dbPagePicture) || info.pictureCount > 0)) return false;
  return true;
}

int currentPage() {
  PageInfo info{};
  if (dbGetPageInfo(kernelDefault(), &info) != dbOk) return -1;
  return static_cast<std::int16_t>(info.pageNumber);
}

// The first page from p + step on (in steps of step) that is browsed to;
// p again, with a beep, when the end of the database comes first.
int browse(int p, int step) {
  for (int q = p + step; q >= 0 && q <= 0x7FFF; q += step) {
    if (dbLoadPage(kernelDefault(), q) != dbOk) break;
    PageInfo info{};
    if (dbGetPageInfo(kernelDefault(), &info) == dbOk && browsedTo(info)) return q;
  }
  sndErrorBeep(uiDefault());
  dbLoadPage(kernelDefault(), p);
  return p;
}

bool generated(int p) { return p >= -29 && p <= -1; }

}  // namespace

int browseNext() {
  const int p = currentPage();
  if (generated(p)) {
    sndErrorBeep(uiDefault());
    return p;
  }
  return browse(p, 1);
}

int browsePrev() {
  const int p = currentPage();
  if (generated(p) || p < 1) {
    sndErrorBeep(uiDefault());
    return p;
  }
  return browse(p, -1);
}
