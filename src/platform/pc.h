// Our PC: the small machine that the screen, keyboard, mouse and timer layer
// runs on. It has video memory (rows x columns of 16-bit cells, display page
// 0), a cursor, the blink/bright-background state, a video mode and an
// adapter class; a keyboard buffer with head and tail; a mouse driver that
// counts in pixels of its virtual screen (8 x 8 per text cell) and draws its
// text pointer into video memory; a timer tick at about 18.2 per second; a
// bell.
//
// One `Pc` object is one such machine: it owns the machine state and the
// backend that shows and feeds it. Every call below takes it first. Two
// backends implement the machine:
// - the headless backend (the one a new Pc has until something else is
//   started): no terminal; keys and mouse events come from a script, time
//   advances only as the script or the test says, and the screen is read
//   back as text grids. See platform/headless.h; `headlessStart` selects and
//   resets it.
// - the terminal backend: `pcStartTerminal` takes over a terminal given by
//   its input and output file descriptors (platform/terminal.h: alternate
//   screen, raw input, mouse reporting). Video memory is shown by diffing it
//   against what the terminal shows whenever the program asks for input
//   (every key, mouse or tick look flushes) or calls `pcFlush`. `pcStop`
//   (also run when the Pc goes away, at exit and on fatal signals) puts the
//   terminal back.
//
// The calls are named after what the PC's BIOS and mouse driver do; the layer
// above (ui/vid.h, ui/kbd.h) keeps the system's own rules on top of them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

struct PcMachine;   // platform/machine.h
class PcBackend;    // platform/machine.h
struct PcHeadless;  // platform/headlessbackend.h

// One PC: its machine state, its backend (headless at first) and the headless
// backend's script and clock. Not copyable; the parts are for the files of
// src/platform only (platform/machine.h).
class Pc {
 public:
  // An 80 x 25 VGA machine in its power-on state on the headless backend.
  Pc();
  // A terminal still in use is put back first.
  ~Pc();
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;

 private:
  friend PcMachine& pcMachine(Pc& pc);
  friend PcBackend& pcBackend(Pc& pc);
  friend PcHeadless& pcHeadless(Pc& pc);
  friend void pcSetBackend(Pc& pc, std::unique_ptr<PcBackend> backend);
  // Declared in this order so that the backend goes first (it may still
  // show the machine's screen as it stops).
  std::unique_ptr<PcMachine> machine_;
  std::unique_ptr<PcHeadless> headless_;
  std::unique_ptr<PcBackend> backend_;
};

// Adapter classes as the video state reports them.
inline constexpr int pcClassMono = 1;
inline constexpr int pcClassCga = 3;
inline constexpr int pcClassEga = 4;
inline constexpr int pcClassVga = 5;

// Cursor shape that turns the cursor off (start line with bit 5 set).
inline constexpr uint16_t pcCursorOff = 0x2000;

// ---- Backends -------------------------------------------------------------

// Takes over the terminal that reads from inFd and writes to outFd (the
// program passes its standard input and output); the screen size is the one
// of outFd. The adapter class is the one the environment variable
// TAMBO_ADAPTER names (mono, cga, ega or vga); without it, monochrome on a terminal without colours (NO_COLOR set,
// TERM=dumb, or a terminal description with fewer than 8 colours) and VGA
// otherwise. A monochrome screen is shown in its own terms (underline,
// bold, reverse, invisible) without colours. Returns 0, or 1 when the file
// descriptors are not a terminal or the terminal cannot be set up (the
// headless backend stays in use then); 0 at once when this Pc already runs
// on a terminal.
int pcStartTerminal(Pc& pc, int inFd, int outFd);
// Shows the screen in a monochrome adapter's looks (bold, underline and
// reverse, never a colour) while on is 1, on a colour terminal too; 0 gives
// the colours back. The headless screen keeps its attributes either way.
void pcSetMonoLook(Pc& pc, int on);
// An input line is being typed into while on is 1: a character typed stays
// that character even where the terminal sends Alt plus a key as the key
// with its high bit set.
void pcSetTextEntry(Pc& pc, int on);
// Whether the terminal type of this process (TERM) can show the viewer
// (termTypeFits); *term is set to the type.
bool pcTerminalTypeFits(std::string* term);
// Puts the terminal back exactly as it was (main screen, cursor, modes,
// mouse reporting off) and falls back to the headless backend. Safe to call
// more than once.
void pcStop(Pc& pc);
// 1 while the terminal backend is in use.
int pcIsTerminal(Pc& pc);

// Sends what changed in video memory (and the cursor) to the screen. The
// input looks below do this on their own; the headless backend has nothing
// to send.
void pcFlush(Pc& pc);

// 1 once after the screen size changed (terminal resize); the rows and
// columns of video memory already follow the new size (what overlaps is
// kept, new cells are spaces in 07h). The program redraws on it.
int pcTakeResize(Pc& pc);
// With on = 1, every resize also puts the pseudo key word pcResizeKeyWord
// (FF00h: scan code FFh, which no PC key has; kbdRead gives -255) into the
// keyboard buffer, so that a program waiting in a key read learns of it at
// once. Off at start.
inline constexpr uint16_t pcResizeKeyWord = 0xFF00;
void pcSetResizeKey(Pc& pc, int on);

// ---- Handing the terminal back -------------------------------------------

// Hands the terminal to a program run in the foreground, as a pager's shell
// escape does: the main screen, the modes the terminal had before it was
// taken over (line input, echo, signals from keys), the cursor shown and
// mouse reporting off. Nothing is shown until pcTakeBack. Headless: the
// BIOS log records "hand back". Nothing while already handed back.
void pcHandBack(Pc& pc);
// Takes the terminal over again: raw input, the alternate screen, and video
// memory sent again whole at the next flush. A size changed while it was
// handed back is picked up as a resize (pcTakeResize). Headless: the BIOS
// log records "take back", and a size set with headlessResizeOnTakeBack is
// taken as such a resize.
void pcTakeBack(Pc& pc);
// 1 while the terminal is handed back.
int pcHandedBack(Pc& pc);
// While handed back: puts the terminal's cursor at (row, col) of the screen
// the program writes on. Headless: the BIOS log records "cursor ROW COL".
void pcHandBackCursor(Pc& pc, int row, int col);
// Sends text (UTF-8) to the terminal's clipboard (the OSC 52 sequence; a
// terminal that does not know it ignores it). Headless: kept for
// headlessClipboard.
void pcClipboardWrite(Pc& pc, std::string_view text);

// ---- Video ----------------------------------------------------------------

// What the video BIOS and the BIOS data area would tell.
struct PcVideoInfo {
  int adapterClass = pcClassVga;  // 1, 3, 4 or 5
  int mode = 3;                   // 3 colour text, 7 monochrome text
  int rows = 25;
  int cols = 80;
  int charHeight = 16;            // scan lines per character (EGA/VGA)
  uint16_t cursorPos = 0;         // row << 8 | col
  uint16_t cursorShape = 0x0607;  // start line << 8 | end line
  int blinkEnabled = 1;           // 1: attribute bit 7 blinks; 0: bright bg
};
PcVideoInfo pcVideoInfo(Pc& pc);

// Video memory, page 0: rows x cols cells, cell (r, c) at index r*cols + c,
// low byte the code page 437 character, high byte the attribute.
std::span<uint16_t> pcVideoMemory(Pc& pc);
int pcVideoRows(Pc& pc);
int pcVideoCols(Pc& pc);

// BIOS scroll up (lines 0 clears): the window top..bottom, left..right moves
// up by `lines`, the freed rows get spaces in `attr`. Coordinates are clamped
// to the screen.
void pcScrollUp(Pc& pc, int lines, int attr, int top, int left, int bottom, int right);
void pcSetCursorPos(Pc& pc, uint16_t pos);  // row << 8 | col
uint16_t pcGetCursorPos(Pc& pc);
void pcSetCursorShape(Pc& pc, uint16_t shape);  // bit 13 of the start line: hidden
uint16_t pcGetCursorShape(Pc& pc);
// Attribute bit 7: 1 blink, 0 bright background.
void pcSetBlink(Pc& pc, int enabled);
// Sets a text mode: clears video memory to spaces in 07h, cursor to (0, 0)
// with the default shape. Monochrome and CGA modes give 80 x 25; EGA/VGA
// keep the screen's rows and columns. The graphics modes 10h (EGA and VGA),
// 11h and 12h (VGA) switch to the graphics adapter below (platform/
// graphics.h) with its character grid (pcVideoInfo reports its rows and
// character height; the text video memory is kept aside, not shown); on an
// adapter without the mode nothing changes. A text mode leaves graphics.
void pcSetMode(Pc& pc, int mode);
// The font and scan-line selection of EGA/VGA have no effect here; the
// headless backend records them (headlessBiosLog).
void pcSelectScanLines(Pc& pc, int code);  // 0: 200, 1: 350, 2: 400 lines
void pcLoadRomFont(Pc& pc, int function);  // 11h, 12h, 14h

// ---- Graphics (modes 10h, 11h, 12h) ---------------------------------------
// The planar video memory at segment A000h, the sequencer's map mask, the
// graphics controller's write mode, and the BIOS text output in graphics.
// Outside a graphics mode they do nothing.
struct GfxAdapter;  // platform/graphics.h
void pcGfxSetMapMask(Pc& pc, int mask);
void pcGfxSetWriteMode(Pc& pc, int mode);
// CPU writes of bytes to A000h:offset on, through the map mask.
void pcGfxWrite(Pc& pc, uint16_t offset, std::span<const uint8_t> bytes);
// BIOS function 09h: character and attribute count times at the cursor (in
// graphics: the glyph drawn in the attribute's colour; bit 7 exclusive-or).
// In a text mode it writes cells, as the BIOS does.
void pcWriteCharAttr(Pc& pc, int ch, int attr, int count);
// The adapter as it stands, for showing and for tests.
const GfxAdapter& pcGraphics(Pc& pc);

// ---- Keyboard -------------------------------------------------------------

// BIOS key words: scan code in the high byte, character in the low byte.
// Extended keys have character 00h (or E0h for the grey keys); Ctrl+Break is
// 0000h.

// The buffer holds 15 words (a ring of 16 with head and tail). The machine
// moves decoded input into it whenever one of these is called.
// 1 when head != tail (a key is waiting). Never blocks.
int pcKeyWaiting(Pc& pc);
// Waits for a key and takes it out of the buffer. When the mouse driver has
// a button down, the read lets go of it (the buttons read 0 afterwards): the
// program's press tracking ends on a waiting key, since a terminal can lose
// the release report, so a press is over once a key has been read. A later
// report of a held button presses it again.
uint16_t pcKeyRead(Pc& pc);
// 1 and the first word when a key is waiting (it stays), else 0.
int pcKeyPeek(Pc& pc, uint16_t* word);
// Waits until there is input that a look has not seen yet (a key, a mouse
// move or button change); returns at once when some is already there. For
// wait loops that poll the keyboard and the mouse, between two polls, so
// that they sleep instead of spinning. Headless: with the script used up it
// ends the wait as a read does (see platform/headless.h).
void pcWaitInput(Pc& pc);
// As pcWaitInput, but waits at most until deadlineNs on the machine's clock
// (pcNowNs). 1 when input arrived (or was already there, or the screen size
// changed), 0 when the deadline passed without any. Headless: a script
// with nothing before the deadline moves the clock to the deadline; a
// script used up is no endless wait here (no Esc is pressed).
int pcWaitInputUntil(Pc& pc, uint64_t deadlineNs);

// ---- Mouse driver ---------------------------------------------------------

// 1 when a driver is installed (the terminal backend always has one; the
// headless one unless headlessSetMouse(0)).
int pcMouInstalled(Pc& pc);
// Function 0, hardware reset: pointer hidden (count -1), centred, limits the
// whole virtual screen, text pointer the default. 0FFFFh when present.
int pcMouReset(Pc& pc);
// Function 21h, software reset: as reset, 0FFFFh when present.
int pcMouSoftReset(Pc& pc);
void pcMouShow(Pc& pc);  // function 1: count + 1 (at most 0); shown at 0
void pcMouHide(Pc& pc);  // function 2: count - 1
int pcMouShowCount(Pc& pc);  // 0 shown, negative hidden
struct PcMouState {
  int buttons = 0;  // bit 0 left, 1 right, 2 middle
  int x = 0;        // virtual pixels: column * 8
  int y = 0;        // virtual pixels: row * 8
};
PcMouState pcMouGetState(Pc& pc);            // function 3
// A look for input between two units of work (a search between its pages):
// takes what has arrived as pcMouGetState does, gives the mouse state, and
// returns 1 when a key is waiting. It is not a program polling while it
// waits, so it never sleeps (the terminal backend naps in a run of empty
// polls, see pcKeyPeek and pcMouGetState), and since the work goes on at
// once it brings the terminal's screen up to date at most every
// kPcCheckShowMs milliseconds instead of at every look.
inline constexpr int kPcCheckShowMs = 30;
inline constexpr int kPcCheckReadUs = 1000;
int pcCheckInput(Pc& pc, PcMouState* mouse);
void pcMouSetPos(Pc& pc, int x, int y);        // function 4
void pcMouSetXLimits(Pc& pc, int min, int max);  // function 7
void pcMouSetYLimits(Pc& pc, int min, int max);  // function 8
// Function 0Ah with BX = 0: the software text pointer. The cell shown under
// the pointer is (cell AND screenMask) XOR pointerMask.
void pcMouSetTextPointer(Pc& pc, uint16_t screenMask, uint16_t pointerMask);

// ---- Timer and bell -------------------------------------------------------

// The machine's monotonic clock in nanoseconds since its backend started
// (headless: its virtual clock). Reading it is not a look at the machine:
// it flushes nothing and costs no virtual time.
uint64_t pcNowNs(Pc& pc);
// The BIOS tick count, about 18.2 ticks a second since the machine started:
// pcNowNs in ticks of 54,925,439 ns. A look at the machine.
uint32_t pcTicks(Pc& pc);
// The bell (teletype output of 07h).
void pcBell(Pc& pc);
