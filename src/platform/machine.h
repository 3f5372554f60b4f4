// Inside our PC: the machine state shared by both backends, and the small
// interface a backend implements. Not for use outside src/platform.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/graphics.h"
#include "platform/pc.h"
#include "platform/termout.h"

// A wait without a deadline.
inline constexpr uint64_t kPcNoDeadline = UINT64_MAX;

// One decoded input event, in arrival order.
struct PcInputEvent {
  enum Kind : uint8_t { Key, Mouse } kind = Key;
  uint16_t word = 0;  // Key: BIOS key word
  int col = 0;        // Mouse: cell position and buttons
  int row = 0;
  int buttons = 0;
};

class PcBackend {
 public:
  virtual ~PcBackend() = default;
  // Moves input that has arrived into the machine with pcQueueInput. With
  // wait, blocks until at least one event is queued, the screen size
  // changed, or deadlineNs (on nowNs) passes.
  virtual void pump(bool wait, uint64_t deadlineNs) = 0;
  // Monotonic time in nanoseconds since the backend started.
  virtual uint64_t nowNs() = 0;
  // One look at the machine by the program (ticks, keyboard, mouse).
  virtual void look() {}
  // A look between two units of work (pcCheckInput): moves what input has
  // arrived into the machine as pump without wait does, and is never idle.
  // The terminal backend shows the screen only when its last showing is
  // kPcCheckShowMs old, and reads the terminal at most every
  // kPcCheckReadUs microseconds (a read is a system call; a search looks
  // between pages that take a few microseconds each).
  virtual void glance() {
    look();
    pump(false, kPcNoDeadline);
  }
  // A look at the keyboard (peek) or the mouse that found nothing new: the
  // program is polling for input. The terminal backend naps after a run of
  // them; the headless one ends the wait when its script is used up.
  virtual void idle() {}
  virtual void flush() {}
  virtual void bell() = 0;
  virtual bool isTerminal() const { return false; }
  // The terminal handed to a foreground program and taken back, the cursor
  // moved on its screen meanwhile, text for its clipboard (platform/pc.h).
  virtual void handBack() = 0;
  virtual void takeBack() = 0;
  virtual void handBackCursor(int row, int col) = 0;
  virtual void clipboard(std::string_view text) = 0;
};

struct PcMachine {
  // Video.
  int adapterClass = 5;
  int mode = 3;
  int rows = 25;
  int cols = 80;
  std::vector<uint16_t> cells = std::vector<uint16_t>(25 * 80, 0x0720);
  uint16_t cursorPos = 0;
  uint16_t cursorShape = 0x0607;
  int blinkEnabled = 1;
  // The screen is shown in a monochrome adapter's looks (bold, underline,
  // reverse; no colour) whatever the terminal's colours: black and white.
  bool monoLook = false;
  // An input line is being typed into: characters typed stay characters.
  bool textEntry = false;
  bool resized = false;
  bool resizeKey = false;  // queue pcResizeKeyWord on a resize
  // The screen as large as it was since the last resize was taken: the
  // cells a smaller terminal cut off are kept here, so that the screen
  // shows them again when it grows back before its owner draws it anew (a
  // dialog left open meanwhile is whole again). keptRows 0: nothing kept.
  std::vector<uint16_t> kept;
  int keptRows = 0;
  int keptCols = 0;
  bool handedBack = false;  // pcHandBack .. pcTakeBack
  // The source of the cells a foreground picture put into video memory
  // (pcLoadScreen), one per cell, empty for none; sourceSerial counts its
  // changes, so that the terminal backend takes each once.
  std::vector<TermSourceCell> source;
  unsigned sourceSerial = 0;
  // The graphics adapter (mode 10h, 11h, 12h) and its fonts, read on the
  // first switch to a mode that needs them.
  GfxAdapter gfx;
  GfxFont font14;
  GfxFont font16;
  bool fontsRead = false;

  // Keyboard: ring of 16 words, 15 usable; head == tail is empty.
  uint16_t ring[16] = {};
  int head = 0;
  int tail = 0;
  // Decoded, not yet in the ring or the driver (rules in machine.cpp,
  // drainInput): a mouse event that changes the buttons waits, with all
  // behind it, for a look at the mouse state, one change per look.
  std::deque<PcInputEvent> input;
  int heldLooks = 0;  // looks that stepped around a waiting change

  // Mouse driver, in virtual pixels (8 x 8 per cell).
  bool mouInstalled = true;
  int mouCount = -1;  // 0 shown
  int mouX = 0;
  int mouY = 0;
  int mouButtons = 0;
  int mouMinX = 0, mouMaxX = 639, mouMinY = 0, mouMaxY = 199;
  uint16_t mouScreenMask = 0x77FF;
  uint16_t mouPointerMask = 0x7700;
  // The pointer is drawn as a cell of video memory; off on a terminal that
  // shows a pointer of its own.
  bool ptrCell = true;
  // The pointer as drawn into video memory: index of the cell and the cell
  // it covers; -1 when not drawn.
  int ptrIndex = -1;
  uint16_t ptrSaved = 0;
};

PcMachine& pcMachine(Pc& pc);
// Drops the cells kept from a larger screen (a screen of its own follows).
void pcForgetKept(PcMachine& m);
PcBackend& pcBackend(Pc& pc);
// Replaces the backend; the machine state is kept.
void pcSetBackend(Pc& pc, std::unique_ptr<PcBackend> backend);
// Resets the machine to its power-on state for the given screen.
void pcResetMachine(Pc& pc, int rows, int cols, int adapterClass);
// Queues a decoded event; pcMachine moves it into the buffer/driver state.
// Keys beyond kPcInputLimit waiting events are dropped (with a bell), as a
// full keyboard buffer drops them.
inline constexpr size_t kPcInputLimit = 256;
void pcQueueInput(Pc& pc, const PcInputEvent& event);
// Changes the size of video memory, keeping what overlaps.
void pcResizeVideo(Pc& pc, int rows, int cols);
// Takes the pointer out of video memory / draws it again if shown.
void pcPointerUndraw(Pc& pc);
void pcPointerDraw(Pc& pc);
