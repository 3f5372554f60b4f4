// The plain framed box of the pull-down menus and dialogs.
#include "ui/vid.h"
#include "ui/win.h"

void winBox(VidRect r, uint8_t attr) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  vidFillRow(r.top, r.left + 1, r.right - 1, vidCell(0xC4, attr));
  vidFillRow(r.bottom, r.left + 1, r.right - 1, vidCell(0xC4, attr));
  for (int y = r.top + 1; y < r.bottom; ++y) {
    vidPutChar(0xB3, y, r.left, attr);
    vidFillRow(y, r.left + 1, r.right - 1, vidCell(' ', attr));
    vidPutChar(0xB3, y, r.right, attr);
  }
  vidPutChar(0xDA, r.top, r.left, attr);
  vidPutChar(0xBF, r.top, r.right, attr);
  vidPutChar(0xC0, r.bottom, r.left, attr);
  vidPutChar(0xD9, r.bottom, r.right, attr);
}

void winBoxShadow(VidRect r, uint8_t attr, uint8_t shadowAttr) {
  winBox(r, attr);
  vidShadow(r, shadowAttr);
}
