// A picture of a text screen taken from outside the viewer: the foreground
// screen that was on the terminal before the viewer came up (a terminal
// multiplexer's pane, a pop-up client's screen, a shell's command line).
// Cells are in video-memory form: the code page 437 character in the low
// byte, the attribute in the high byte. The viewer's start-up puts such a
// picture into video memory before it saves the screen, so that windows
// smaller than the screen sit over what the user had there, and the look-up
// at the cursor reads its word from it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/termout.h"

struct ScreenImage {
  int rows = 0;
  int cols = 0;
  std::vector<uint16_t> cells;  // rows * cols, row after row
  int cursorRow = 0;
  int cursorCol = 0;
  // Each cell as the capture gave it (empty when the picture has no such
  // source): what video memory cannot hold (characters outside code page
  // 437, colours beyond the PC's 16, the terminal's own default colours)
  // is drawn from here wherever the viewer leaves the cell as it was.
  std::vector<TermSourceCell> source;
};

class Pc;

// Reads the text of a pane capture with its colour escapes (what
// `capture-pane -p -e` prints: UTF-8 text, SGR sequences, one line per
// row) into out at rows x cols: characters converted to code page 437,
// colours to attributes, short lines and missing rows blank in attribute 07h;
// with each cell's source (its text and SGR look as captured) in
// out.source. The cursor is left at 0,0 (the caller knows it). False for rows or cols
// outside 1..255; malformed escapes are skipped, never an error.
bool pcParsePaneCapture(std::string_view text, int rows, int cols, ScreenImage& out);

// Captures the terminal multiplexer pane the program runs in ($TMUX and
// $TMUX_PANE set), with its size and cursor. False when not inside one or
// when the capture fails (out is then untouched).
bool pcCapturePane(ScreenImage& out);

// Puts a picture into the machine's video memory and cursor, cut or padded
// to the machine's screen size.
void pcLoadScreen(Pc& pc, const ScreenImage& image);
