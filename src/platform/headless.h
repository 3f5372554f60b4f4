// The headless backend of our PC: the machine with no terminal, for tests.
//
// Input is a script: keys, mouse events and pauses, queued by the test and
// delivered in order. Time is virtual: it advances only by pauses in the
// script, by headlessAdvanceTicks, by a small fixed cost for every look at
// the keyboard, the mouse or the ticks (so that loops that count looks or
// watch the ticks end deterministically), and by waits with a deadline
// (pcWaitInputUntil), which pass the time up to the deadline at once. The
// screen is read back as two text grids, one line per row: the characters in
// UTF-8 (code page 437 shown as Unicode), and the attributes as two hex digits
// a cell.
//
//   Pc pc;
//   headlessStart(pc);                   // 80 x 25 VGA, empty script
//   headlessPushKey(pc, -59);            // F1, as a key code
//   headlessPushText(pc, "abc\r");
//   headlessPushClick(pc, 10, 3);        // left press and release at col 10 row 3
//   ... run the code under test ...
//   EXPECT_EQ(headlessCharsRow(pc, 0), "...");
//
// Every Pc has its own script, clock and grids. Layers above keep state of
// their own (the tests' support/headless_screen.h has a fixture that resets
// them too).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/pc.h"

// Selects the headless backend (stopping the terminal backend if it runs)
// and resets the whole machine: video memory all spaces in 07h, cursor
// (0, 0) shape 0607h, blink on, mode 3 (7 for monochrome), empty keyboard
// buffer and script, mouse driver installed and reset, ticks 0, no bells,
// empty BIOS log. Monochrome and CGA are always 80 x 25.
void headlessStart(Pc& pc, int rows = 25, int cols = 80, int adapterClass = 5);

// ---- Script ---------------------------------------------------------------

// A BIOS key word (scan << 8 | character), as the keyboard would give it.
void headlessPushBiosWord(Pc& pc, uint16_t word);
// A key code of the system: 1..255 a character (given its usual scan code),
// negative the negated scan code of an extended key (character 00h).
void headlessPushKey(Pc& pc, int keyCode);
// Each byte of text as a character key (code page 437 bytes).
void headlessPushText(Pc& pc, std::string_view text);
// The mouse moves to (col, row) with these buttons down (bit 0 left, 1 right,
// 2 middle). Position and buttons change when the event is delivered.
void headlessPushMouse(Pc& pc, int col, int row, int buttons);
// Left press and release at (col, row).
void headlessPushClick(Pc& pc, int col, int row);
// Nothing more is delivered until `ticks` ticks have passed (a waiting read
// or a polling look passes the time at once; timer looks pass it gradually).
void headlessPushPause(Pc& pc, uint32_t ticks);
// Items of the script not yet delivered.
int headlessPending(Pc& pc);
// When the program waits for input that the script no longer has, the wait
// is ended instead of hanging: all mouse buttons go up and the Esc key
// (011Bh) is pressed. A wait is taken to be such when
// - a blocking key read (kbdRead, pcKeyRead, pcWaitInput) finds the script
//   used up;
// - 1000 looks in a row at the keyboard (kbdPeek) or the mouse (mouPoll)
//   find nothing new with the script used up (a polling wait loop);
// - 20,000,000 looks of any kind in a row (kbdWaiting too) find the script
//   used up and no key waiting.
// This counts every such ending; a test whose script covers the whole run
// expects 0. After 1000 endings the test program stops with a message on
// stderr (the code under test ignores Esc and would loop for ever).
// A polling look (kbdPeek, mouPoll) that finds a pause at the front of the
// script passes the pause at once.
int headlessExhaustedReads(Pc& pc);

// ---- Time -----------------------------------------------------------------

void headlessAdvanceTicks(Pc& pc, uint32_t ticks);
// Virtual nanoseconds that one keyboard look costs (default 1000): with it,
// one tick (54,925 us) takes 54,925 looks.
void headlessSetLookCost(Pc& pc, uint32_t nanoseconds);

// ---- Devices --------------------------------------------------------------

// Installs (1) or removes (0) the mouse driver; takes effect at once.
void headlessSetMouse(Pc& pc, int installed);
// Changes the screen size as a terminal resize would (EGA/VGA only).
void headlessResize(Pc& pc, int rows, int cols);
int headlessBellCount(Pc& pc);
// The size the screen has when the terminal is taken back after a hand-back
// (pcTakeBack), as a program run meanwhile that changed it leaves it; once.
void headlessResizeOnTakeBack(Pc& pc, int rows, int cols);
// The text last sent to the terminal's clipboard (pcClipboardWrite).
std::string headlessClipboard(Pc& pc);

// ---- Reading back ---------------------------------------------------------

// The whole screen: one line per row, each ended by '\n'.
std::string headlessChars(Pc& pc);
std::string headlessAttrs(Pc& pc);
// One row, no line end; cols left..right (right -1: to the end of the row).
std::string headlessCharsRow(Pc& pc, int row, int left = 0, int right = -1);
std::string headlessAttrsRow(Pc& pc, int row, int left = 0, int right = -1);
// The cell word at (row, col), as video memory holds it.
uint16_t headlessCell(Pc& pc, int row, int col);
// The calls without effect here (scan lines, font loads, mode sets), one line
// each ("mode 3", "scanlines 2", "font 14"), in order.
std::string headlessBiosLog(Pc& pc);
// The graphics screens the program showed: each time it looked for input
// in a graphics mode (10h, 11h, 12h) after the screen changed, a copy of
// the adapter (platform/graphics.h), oldest first.
int headlessGraphicsShots(Pc& pc);
const GfxAdapter& headlessGraphicsShot(Pc& pc, int i);
