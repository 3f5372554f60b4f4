// The machine state of our PC and the BIOS-like calls on it (platform/pc.h).
#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/gfxfont.h"
#include "platform/graphics.h"
#include "platform/headlessbackend.h"
#include "platform/machine.h"
#include "platform/pc.h"

namespace {

// How a look takes queued input (see drainInput).
enum class Take : uint8_t {
  Keys,   // a look at the keyboard or the timer
  Mouse,  // a look at the mouse state: may take one button change
  All,    // a key read that would wait: takes everything
};

// A button change that looks have stepped around this many times is taken
// anyway: the program is not looking at the mouse (or not reading the keys
// typed before a press).
constexpr int kHeldLookLimit = 2000;

// Moves queued events into the keyboard ring and the mouse driver, in
// order. Keys go into the ring until it is full; mouse events that keep the
// buttons as they are move the pointer. A mouse event that changes the
// buttons is taken only by a look at the mouse state, and not by the look
// that has just moved a key before it into the ring (the program sees that
// key first); a change that presses a button is not taken either while any
// key typed before it is still unread in the ring, since reading that key
// would end the press and the click would be lost. The change ends that
// look: every press and every release is seen by one look, at its own
// position, and a key typed before a click is seen before it. Everything
// behind a change that is not taken waits with it. A key read that would
// wait takes everything. Returns true when anything was taken.
bool drainInput(Pc& pc, Take take, bool* changed = nullptr) {
  PcMachine& m = pcMachine(pc);
  bool took = false;
  bool tookKey = false;
  while (!m.input.empty()) {
    const PcInputEvent e = m.input.front();
    if (e.kind == PcInputEvent::Key) {
      int next = (m.tail + 1) % 16;
      if (next == m.head) break;  // full: the rest waits
      m.ring[m.tail] = e.word;
      m.tail = next;
      m.input.pop_front();
      took = tookKey = true;
      continue;
    }
    bool change = (e.buttons & 7) != m.mouButtons;
    bool last = false;
    if (change && take != Take::All) {
      const bool presses = (e.buttons & 7 & ~m.mouButtons) != 0;
      bool mayTake = take == Take::Mouse && !tookKey && (!presses || m.head == m.tail);
      if (!mayTake && ++m.heldLooks < kHeldLookLimit) break;
      last = true;
    }
    m.heldLooks = 0;
    int x = std::clamp(e.col * 8, m.mouMinX, m.mouMaxX);
    int y = std::clamp(e.row * 8, m.mouMinY, m.mouMaxY);
    m.mouButtons = e.buttons & 7;
    if (x != m.mouX || y != m.mouY) {
      pcPointerUndraw(pc);
      m.mouX = x;
      m.mouY = y;
      pcPointerDraw(pc);
    }
    m.input.pop_front();
    took = true;
    if (last) {
      if (changed) *changed = true;
      break;
    }
  }
  return took;
}

bool pump(Pc& pc, bool wait, Take take = Take::Keys, uint64_t deadlineNs = kPcNoDeadline) {
  bool changed = false;
  bool took = drainInput(pc, take, &changed);
  if (changed) return true;  // one button change per look
  pcBackend(pc).pump(wait, deadlineNs);
  return drainInput(pc, take) || took;
}

int modeDefaultShape(int mode) { return mode == 7 ? 0x0B0C : 0x0607; }

}  // namespace

void pcForgetKept(PcMachine& m) {
  m.kept.clear();
  m.keptRows = 0;
  m.keptCols = 0;
}

Pc::Pc() : machine_(std::make_unique<PcMachine>()), headless_(std::make_unique<PcHeadless>()) {
  backend_ = makeHeadlessBackend(*this);
}

Pc::~Pc() { pcStop(*this); }

PcMachine& pcMachine(Pc& pc) { return *pc.machine_; }
PcBackend& pcBackend(Pc& pc) { return *pc.backend_; }
PcHeadless& pcHeadless(Pc& pc) { return *pc.headless_; }

void pcSetBackend(Pc& pc, std::unique_ptr<PcBackend> backend) {
  // The old backend goes before the new one is in place: a terminal puts
  // itself back before anything else is shown.
  pc.backend_.reset();
  pc.backend_ = std::move(backend);
}

void pcResetMachine(Pc& pc, int rows, int cols, int adapterClass) {
  PcMachine& m = pcMachine(pc);
  bool installed = m.mouInstalled;
  bool ptrCell = m.ptrCell;
  const unsigned serial = m.sourceSerial;
  m = PcMachine{};
  m.sourceSerial = serial + 1;  // whatever source there was is gone
  m.mouInstalled = installed;
  m.ptrCell = ptrCell;
  m.adapterClass = adapterClass;
  if (adapterClass == pcClassMono || adapterClass == pcClassCga) {
    rows = 25;
    cols = 80;
  }
  m.mode = adapterClass == pcClassMono ? 7 : 3;
  m.rows = std::max(rows, 1);
  m.cols = std::max(cols, 1);
  m.cells.assign(static_cast<size_t>(m.rows) * m.cols, 0x0720);
  pcForgetKept(m);
  m.cursorShape = static_cast<uint16_t>(modeDefaultShape(m.mode));
  pcMouReset(pc);
}

void pcQueueInput(Pc& pc, const PcInputEvent& event) {
  PcMachine& m = pcMachine(pc);
  if (m.input.size() >= kPcInputLimit) {
    if (event.kind == PcInputEvent::Key) pcBackend(pc).bell();
    return;
  }
  m.input.push_back(event);
}

void pcResizeVideo(Pc& pc, int rows, int cols) {
  PcMachine& m = pcMachine(pc);
  rows = std::max(rows, 1);
  cols = std::max(cols, 1);
  if (m.adapterClass == pcClassMono || m.adapterClass == pcClassCga) return;
  if (rows == m.rows && cols == m.cols) return;
  pcPointerUndraw(pc);
  // The kept screen grows to the largest size seen and takes the cells shown
  // now over its old ones; the new screen is cut from it.
  const int keptRows = std::max(m.keptRows, m.rows), keptCols = std::max(m.keptCols, m.cols);
  std::vector<uint16_t> kept(static_cast<size_t>(keptRows) * keptCols, 0x0720);
  for (int r = 0; r < m.keptRows; ++r)
    for (int c = 0; c < m.keptCols; ++c) kept[r * keptCols + c] = m.kept[r * m.keptCols + c];
  for (int r = 0; r < m.rows; ++r)
    for (int c = 0; c < m.cols; ++c) kept[r * keptCols + c] = m.cells[r * m.cols + c];
  std::vector<uint16_t> cells(static_cast<size_t>(rows) * cols, 0x0720);
  for (int r = 0; r < std::min(rows, keptRows); ++r)
    for (int c = 0; c < std::min(cols, keptCols); ++c) cells[r * cols + c] = kept[r * keptCols + c];
  m.cells = std::move(cells);
  // A source belongs to the screen size it was loaded at.
  if (!m.source.empty()) {
    m.source.clear();
    ++m.sourceSerial;
  }
  m.kept = std::move(kept);
  m.keptRows = keptRows;
  m.keptCols = keptCols;
  m.rows = rows;
  m.cols = cols;
  int r = std::min(m.cursorPos >> 8, rows - 1), c = std::min(m.cursorPos & 0xFF, cols - 1);
  m.cursorPos = static_cast<uint16_t>(r << 8 | c);
  m.mouMaxX = std::min(m.mouMaxX, cols * 8 - 1);
  m.mouMaxY = std::min(m.mouMaxY, rows * 8 - 1);
  m.mouMinX = std::min(m.mouMinX, m.mouMaxX);
  m.mouMinY = std::min(m.mouMinY, m.mouMaxY);
  m.mouX = std::clamp(m.mouX, m.mouMinX, m.mouMaxX);
  m.mouY = std::clamp(m.mouY, m.mouMinY, m.mouMaxY);
  m.resized = true;
  pcPointerDraw(pc);
  if (m.resizeKey) pcQueueInput(pc, PcInputEvent{PcInputEvent::Key, pcResizeKeyWord, 0, 0, 0});
}

void pcPointerUndraw(Pc& pc) {
  PcMachine& m = pcMachine(pc);
  if (m.ptrIndex < 0) return;
  if (m.ptrIndex < static_cast<int>(m.cells.size())) m.cells[m.ptrIndex] = m.ptrSaved;
  m.ptrIndex = -1;
}

void pcPointerDraw(Pc& pc) {
  PcMachine& m = pcMachine(pc);
  if (m.ptrIndex >= 0 || m.mouCount < 0 || !m.mouInstalled || !m.ptrCell) return;
  int col = m.mouX / 8, row = m.mouY / 8;
  if (row >= m.rows || col >= m.cols) return;
  m.ptrIndex = row * m.cols + col;
  m.ptrSaved = m.cells[m.ptrIndex];
  m.cells[m.ptrIndex] = static_cast<uint16_t>((m.ptrSaved & m.mouScreenMask) ^ m.mouPointerMask);
}

// ---- pc.h -----------------------------------------------------------------

int pcIsTerminal(Pc& pc) { return pcBackend(pc).isTerminal() ? 1 : 0; }

void pcFlush(Pc& pc) { pcBackend(pc).flush(); }

void pcSetResizeKey(Pc& pc, int on) { pcMachine(pc).resizeKey = on != 0; }

int pcTakeResize(Pc& pc) {
  pump(pc, false);
  PcMachine& m = pcMachine(pc);
  bool r = m.resized;
  m.resized = false;
  // The owner draws the screen at its new size: what was cut off is gone.
  if (r) pcForgetKept(m);
  return r ? 1 : 0;
}

PcVideoInfo pcVideoInfo(Pc& pc) {
  const PcMachine& m = pcMachine(pc);
  PcVideoInfo v;
  v.adapterClass = m.adapterClass;
  v.mode = m.mode;
  v.rows = m.rows;
  v.cols = m.cols;
  if (m.adapterClass == pcClassVga)
    v.charHeight = m.rows <= 25 ? 16 : m.rows <= 28 ? 14 : 8;
  else if (m.adapterClass == pcClassEga)
    v.charHeight = m.rows == 25 ? 14 : 8;
  else
    v.charHeight = 0;
  if (m.gfx.mode != 0) {
    // The character grid of the graphics mode.
    v.rows = m.gfx.rows;
    v.cols = gfxCols;
    v.charHeight = m.gfx.charHeight;
  }
  v.cursorPos = m.cursorPos;
  v.cursorShape = m.cursorShape;
  v.blinkEnabled = m.blinkEnabled;
  return v;
}

std::span<uint16_t> pcVideoMemory(Pc& pc) { return pcMachine(pc).cells; }
int pcVideoRows(Pc& pc) { return pcMachine(pc).rows; }
int pcVideoCols(Pc& pc) { return pcMachine(pc).cols; }

void pcScrollUp(Pc& pc, int lines, int attr, int top, int left, int bottom, int right) {
  PcMachine& m = pcMachine(pc);
  if (m.gfx.mode != 0) {
    gfxScrollUp(m.gfx, lines, attr, top, left, bottom, right);
    return;
  }
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, m.rows - 1);
  right = std::min(right, m.cols - 1);
  if (top > bottom || left > right) return;
  int height = bottom - top + 1;
  if (lines <= 0 || lines > height) lines = height;
  uint16_t blank = static_cast<uint16_t>((attr & 0xFF) << 8 | 0x20);
  for (int r = top; r <= bottom; ++r) {
    int from = r + lines;
    for (int c = left; c <= right; ++c)
      m.cells[r * m.cols + c] = from <= bottom ? m.cells[from * m.cols + c] : blank;
  }
}

void pcSetCursorPos(Pc& pc, uint16_t pos) { pcMachine(pc).cursorPos = pos; }
uint16_t pcGetCursorPos(Pc& pc) { return pcMachine(pc).cursorPos; }
void pcSetCursorShape(Pc& pc, uint16_t shape) { pcMachine(pc).cursorShape = shape; }
uint16_t pcGetCursorShape(Pc& pc) { return pcMachine(pc).cursorShape; }
void pcSetBlink(Pc& pc, int enabled) { pcMachine(pc).blinkEnabled = enabled ? 1 : 0; }

void pcSetMode(Pc& pc, int mode) {
  PcMachine& m = pcMachine(pc);
  if (gfxIsGraphicsMode(mode)) {
    // Mode 10h needs an EGA or VGA, 11h and 12h a VGA.
    const bool has = m.adapterClass == pcClassVga || (m.adapterClass == pcClassEga && mode == gfxModeEga16);
    if (!has) return;
    pcPointerUndraw(pc);
    if (!m.fontsRead) {
      const std::string dir = gfxFontDir();
      m.font14 = gfxFontLoad(dir, 14);
      m.font16 = gfxFontLoad(dir, 16);
      m.fontsRead = true;
    }
    gfxSetMode(m.gfx, mode);
    m.mode = mode;
    m.cursorPos = 0;
    headlessLog(pc, "mode " + std::to_string(mode));
    return;
  }
  if (m.gfx.mode != 0) gfxLeave(m.gfx);
  pcPointerUndraw(pc);
  m.mode = mode;
  if (m.adapterClass == pcClassMono || m.adapterClass == pcClassCga) {
    m.rows = 25;
    m.cols = 80;
    m.cells.assign(25 * 80, 0x0720);
  }
  std::fill(m.cells.begin(), m.cells.end(), uint16_t{0x0720});
  pcForgetKept(m);
  m.cursorPos = 0;
  m.cursorShape = static_cast<uint16_t>(modeDefaultShape(mode));
  headlessLog(pc, "mode " + std::to_string(mode));
  pcPointerDraw(pc);
}

void pcGfxSetMapMask(Pc& pc, int mask) { gfxSetMapMask(pcMachine(pc).gfx, static_cast<uint8_t>(mask)); }
void pcGfxSetWriteMode(Pc& pc, int mode) { gfxSetWriteMode(pcMachine(pc).gfx, mode); }
void pcGfxWrite(Pc& pc, uint16_t offset, std::span<const uint8_t> bytes) {
  gfxWrite(pcMachine(pc).gfx, offset, bytes);
}

void pcWriteCharAttr(Pc& pc, int ch, int attr, int count) {
  PcMachine& m = pcMachine(pc);
  const int row = m.cursorPos >> 8, col = m.cursorPos & 0xFF;
  if (m.gfx.mode != 0) {
    const GfxFont& font = m.gfx.charHeight == 14 ? m.font14 : m.font16;
    gfxWriteChar(m.gfx, font, row, col, static_cast<uint8_t>(ch), static_cast<uint8_t>(attr), count);
    return;
  }
  if (row >= m.rows) return;
  pcPointerUndraw(pc);
  for (int c = col; c < m.cols && c < col + count; ++c)
    m.cells[static_cast<size_t>(row) * m.cols + c] = static_cast<uint16_t>((attr & 0xFF) << 8 | (ch & 0xFF));
  pcPointerDraw(pc);
}

const GfxAdapter& pcGraphics(Pc& pc) { return pcMachine(pc).gfx; }

void pcSelectScanLines(Pc& pc, int code) { headlessLog(pc, "scanlines " + std::to_string(code)); }

void pcLoadRomFont(Pc& pc, int function) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "font %X", function & 0xFF);
  headlessLog(pc, buf);
}

int pcKeyWaiting(Pc& pc) {
  pcBackend(pc).look();
  pump(pc, false);
  const PcMachine& m = pcMachine(pc);
  return m.head != m.tail ? 1 : 0;
}

uint16_t pcKeyRead(Pc& pc) {
  PcMachine& m = pcMachine(pc);
  pcBackend(pc).look();
  pump(pc, false);
  while (m.head == m.tail) pump(pc, !drainInput(pc, Take::All), Take::All);
  uint16_t w = m.ring[m.head];
  m.head = (m.head + 1) % 16;
  // A key read while a button is down ends the press (see pc.h).
  m.mouButtons = 0;
  drainInput(pc, Take::Keys);
  return w;
}

int pcKeyPeek(Pc& pc, uint16_t* word) {
  pcBackend(pc).look();
  pump(pc, false);
  const PcMachine& m = pcMachine(pc);
  if (m.head == m.tail) {
    pcBackend(pc).idle();
    return 0;
  }
  if (word) *word = m.ring[m.head];
  return 1;
}

void pcWaitInput(Pc& pc) {
  PcMachine& m = pcMachine(pc);
  pcBackend(pc).look();
  if (m.head != m.tail || !m.input.empty()) return;
  pump(pc, true);
}

int pcWaitInputUntil(Pc& pc, uint64_t deadlineNs) {
  PcMachine& m = pcMachine(pc);
  PcBackend& b = pcBackend(pc);
  b.look();
  if (m.head != m.tail || !m.input.empty()) return 1;
  if (b.nowNs() >= deadlineNs) return 0;
  const bool took = pump(pc, true, Take::Keys, deadlineNs);
  // The backend ends its wait on input, a resize or the deadline.
  return took || m.head != m.tail || !m.input.empty() || b.nowNs() < deadlineNs ? 1 : 0;
}

int pcMouInstalled(Pc& pc) { return pcMachine(pc).mouInstalled ? 1 : 0; }

int pcMouReset(Pc& pc) {
  PcMachine& m = pcMachine(pc);
  if (!m.mouInstalled) return 0;
  pcPointerUndraw(pc);
  m.mouCount = -1;
  m.mouMinX = 0;
  m.mouMaxX = m.cols * 8 - 1;
  m.mouMinY = 0;
  m.mouMaxY = m.rows * 8 - 1;
  m.mouX = (m.cols / 2) * 8;
  m.mouY = (m.rows / 2) * 8;
  m.mouScreenMask = 0x77FF;
  m.mouPointerMask = 0x7700;
  return 0xFFFF;
}

int pcMouSoftReset(Pc& pc) { return pcMouReset(pc); }

void pcMouShow(Pc& pc) {
  PcMachine& m = pcMachine(pc);
  if (!m.mouInstalled || m.mouCount >= 0) return;
  if (++m.mouCount == 0) pcPointerDraw(pc);
}

void pcMouHide(Pc& pc) {
  PcMachine& m = pcMachine(pc);
  if (!m.mouInstalled) return;
  if (m.mouCount-- == 0) pcPointerUndraw(pc);
}

int pcMouShowCount(Pc& pc) { return pcMachine(pc).mouCount; }

PcMouState pcMouGetState(Pc& pc) {
  pcBackend(pc).look();
  if (!pump(pc, false, Take::Mouse)) pcBackend(pc).idle();
  const PcMachine& m = pcMachine(pc);
  PcMouState s;
  if (!m.mouInstalled) return s;
  s.buttons = m.mouButtons;
  s.x = m.mouX;
  s.y = m.mouY;
  return s;
}

int pcCheckInput(Pc& pc, PcMouState* mouse) {
  // As pump without wait, with the backend's glance for its pump.
  bool changed = false;
  drainInput(pc, Take::Mouse, &changed);
  if (!changed) {
    pcBackend(pc).glance();
    drainInput(pc, Take::Mouse);
  }
  const PcMachine& m = pcMachine(pc);
  if (mouse != nullptr) {
    *mouse = PcMouState{};
    if (m.mouInstalled) *mouse = PcMouState{m.mouButtons, m.mouX, m.mouY};
  }
  return m.head != m.tail ? 1 : 0;
}

void pcMouSetPos(Pc& pc, int x, int y) {
  PcMachine& m = pcMachine(pc);
  if (!m.mouInstalled) return;
  pcPointerUndraw(pc);
  m.mouX = std::clamp(x, m.mouMinX, m.mouMaxX);
  m.mouY = std::clamp(y, m.mouMinY, m.mouMaxY);
  pcPointerDraw(pc);
}

// One axis of the pointer's range: min..max in either order, kept on the
// screen's cells (8 pixels each), then the pointer moved into it.
static void mouSetLimits(Pc& pc, int min, int max, int cells, int& lo, int& hi) {
  PcMachine& m = pcMachine(pc);
  if (!m.mouInstalled) return;
  if (min > max) std::swap(min, max);
  lo = std::max(min, 0);
  hi = std::max(std::min(max, cells * 8 - 1), lo);
  pcMouSetPos(pc, m.mouX, m.mouY);
}

void pcMouSetXLimits(Pc& pc, int min, int max) {
  PcMachine& m = pcMachine(pc);
  mouSetLimits(pc, min, max, m.cols, m.mouMinX, m.mouMaxX);
}

void pcMouSetYLimits(Pc& pc, int min, int max) {
  PcMachine& m = pcMachine(pc);
  mouSetLimits(pc, min, max, m.rows, m.mouMinY, m.mouMaxY);
}

void pcMouSetTextPointer(Pc& pc, uint16_t screenMask, uint16_t pointerMask) {
  PcMachine& m = pcMachine(pc);
  if (!m.mouInstalled) return;
  pcPointerUndraw(pc);
  m.mouScreenMask = screenMask;
  m.mouPointerMask = pointerMask;
  pcPointerDraw(pc);
}

uint64_t pcNowNs(Pc& pc) { return pcBackend(pc).nowNs(); }

uint32_t pcTicks(Pc& pc) {
  pcBackend(pc).look();
  // 1,193,180 Hz / 65,536: one tick is 54,925,439 ns.
  return static_cast<uint32_t>(pcNowNs(pc) / 54925439ULL);
}

void pcBell(Pc& pc) { pcBackend(pc).bell(); }
