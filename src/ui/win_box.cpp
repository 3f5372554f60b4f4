// The plain framed box of the pull-down menus and dialogs.
#include "ui/vid.h"
#include "ui/win.h"

void winBox(Ui& ui, VidRect r, uint8_t attr) {
  // A frame needs two different rows and columns for its corners, so a rectangle one cell wide or
  // high draws nothing.
  if (r.right <= r.left || r.bottom <= r.top) return;
  vidFillRow(ui, r.top, r.left + 1, r.right - 1, vidCell(0xC4, attr));
  vidFillRow(ui, r.bottom, r.left + 1, r.right - 1, vidCell(0xC4, attr));
  for (int y = r.top + 1; y < r.bottom; ++y) {
    vidPutChar(ui, 0xB3, y, r.left, attr);
    vidFillRow(ui, y, r.left + 1, r.right - 1, vidCell(' ', attr));
    vidPutChar(ui, 0xB3, y, r.right, attr);
  }
  // The edge fills above leave out the corner cells, which get their code page 437 line characters
  // here.
  vidPutChar(ui, 0xDA, r.top, r.left, attr);
  vidPutChar(ui, 0xBF, r.top, r.right, attr);
  vidPutChar(ui, 0xC0, r.bottom, r.left, attr);
  vidPutChar(ui, 0xD9, r.bottom, r.right, attr);
}

void winBoxShadow(Ui& ui, VidRect r, uint8_t attr, uint8_t shadowAttr) {
  winBox(ui, r, attr);
  vidShadow(ui, r, shadowAttr);
}
