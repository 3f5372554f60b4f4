// A line of text over the button bar (viewer/barline.h).
#include "viewer/window/barline.h"

#include <string>

#include "config/settings.h"
#include "ui/vid.h"
#include "ui/win.h"
#include "viewer/loop/session.h"

void viewBarLine(Session& s, const char* text) {
  const VidRect bar = s.winLayout.buttonBar;
  const int width = bar.right - bar.left + 1;
  if (width <= 0) return;
  std::string line(text);
  if (static_cast<int>(line.size()) > width) line.resize(static_cast<std::size_t>(width));
  // An odd spare column goes to the right: 21 characters on an 80-column bar get 29 blanks before
  // them and, through the resize below, 30 after, so the row's old cells are all overwritten.
  const std::size_t before = (static_cast<std::size_t>(width) - line.size()) / 2;
  line.insert(0, before, ' ');
  line.resize(static_cast<std::size_t>(width), ' ');
  vidPutStr(s.ui, line.c_str(), bar.top, bar.left, winColor(s.ui, clrBtnHot));
}
