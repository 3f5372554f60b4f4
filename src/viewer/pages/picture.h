// Picture pages: a page with pictures is shown in an EGA/VGA graphics mode,
// its text lines in the mode's character grid, each picture as a planar
// bitmap, with an inverted title bar and a prompt bar; '+' and '-' browse
// from picture page to picture page without leaving graphics.
//
// A picture record is eight 16-bit words (placement code, text row, text
// column, width, height, planes, bytes per plane per row, unused) and then
// the rows, top to bottom, each run-length coded on its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

struct Session;

// The screen a picture is placed on.
struct PictureScreen {
  int height = 480;      // pixel rows: text rows x character height
  int charHeight = 16;
  bool title = true;     // the title bar takes text row 0
  bool prompt = true;    // the prompt bar takes the last text row
};

struct PicturePos {
  int x = 0;  // left edge in pixels (below 8 made 0; rounded up to a byte when written)
  int y = 0;  // top pixel row
};

// Where a picture with the given header words goes: the placement code
// (first character vertical T/C/B/N, second horizontal L/C/T(right)/R... as
// "TL", "TC", "TT", "CL", "CC", "CR", "BL", "BC", "BR", "NN"; any other code
// is the top-left corner).
PicturePos picturePlace(const uint16_t header[8], const PictureScreen& screen);

// Decodes one row of row.size() bytes from data at pos (pos advances): a
// byte 0xC0..0xFF repeats the next byte (byte AND 0x3F) times, any smaller
// byte stands for itself; decoding stops when the row is full (a run never
// spills into the next row). Bytes the data does not cover are 0.
void pictureDecodeRow(std::span<const uint8_t> data, size_t& pos, std::span<uint8_t> row);

// The graphics mode for a page on the adapter class (4 EGA, 5 VGA): 10h on
// EGA; on VGA 11h when every picture has one plane, else 12h. 0 on any
// other adapter.
int pictureMode(int adapter, std::span<const int> planes);

// Shows the current page as a picture page and gives the next command
// code. -14 when the adapter is neither EGA nor VGA. As an announcement
// (announce) the page has no title bar, and when timed no prompt bar;
// timed, it is shown 1.5 seconds (a key ends it early and stays waiting).
// Otherwise it waits for a key or a click: a click or a key other than the
// browse keys gives -4; the browse buttons' keys ('+', '-') record the page
// as visited, push it (link -1, top line 0) and load the next / previous
// browsable page: another picture page is shown at once in graphics, any
// other page ends the display with its number; when there is none, the
// entry is popped again and the display ends with code. At the end the
// text mode and screen are put back and the mouse pointer shown.
int pictureShow(Session& s, int code, bool timed, bool announce = false);
