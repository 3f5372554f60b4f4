// The page window layout: where the viewer's one main window lies on the
// screen, which cells show page text, where the scroll bar, the menu bar, the
// short name and the button bar are, and which page line is at the top. The
// viewer's layout computation fills it from the settings and the current
// page; the window drawing reads it. All values are screen cells, rows and
// columns from 0.
#pragma once

#include <cstdint>

#include "ui/vid.h"

struct WinLayout {
  VidRect text{};           // the cells that show page text
  VidRect window{};         // the whole viewer area, bars included
  uint16_t visibleLines = 0;  // rows of the text rectangle
  uint16_t textWidth = 0;     // columns of the text rectangle
  uint16_t textTop = 0;       // the text rectangle's top row
  uint16_t textLeft = 0;      // the text rectangle's left column
  uint16_t topLine = 0;       // page line shown on the first text row
  uint16_t lastTopLine = 0;   // top line at which the end of the page is visible
  // The line column shown in the text area's first column: 0 unless the
  // page was scrolled sideways to show lines wider than the text area.
  uint16_t leftColumn = 0;
  // The right edge of the frame from the frame's top row to its bottom row:
  // the window's last three columns for a normal scroll bar of a scrollable
  // page, else only the window's last column.
  VidRect scrollBar{};
  VidRect menuBar{};        // the window's top row
  VidRect shortName{};      // filled by winPlaceShortName
  VidRect buttonBar{};      // the window's bottom row
};

// What the window drawing needs to know of the current page.
struct WinPage {
  uint16_t totalLines = 0;  // the page's line count
  const char* title = "";   // zero-terminated, already expanded; never null
  // Set by winDrawScrollBar: total lines > visible lines. The viewer keeps
  // the page's scrollable flag in step with it.
  bool scrollable = false;
};
