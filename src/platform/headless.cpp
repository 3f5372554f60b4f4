// The headless backend: scripted input, virtual time, text grids.
#include "platform/headless.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "text/cp437.h"
#include "platform/headlessbackend.h"
#include "platform/keyscan.h"
#include "platform/machine.h"
#include "platform/pc.h"

namespace {

struct ScriptItem {
  enum Kind : uint8_t { Event, Pause } kind = Event;
  PcInputEvent event;
  uint64_t pauseNs = 0;
  uint64_t until = 0;  // set when the pause reaches the front
  bool started = false;
};

constexpr uint64_t kTickNs = 54925439;
// A program that looks at the keyboard or the mouse this many times in a row
// without anything new while the script is used up is waiting for input that
// will never come: the wait is ended (see headless.h).
constexpr int kIdleLimit = 1000;
// Looks of any kind (also the timer's keyboard checks) in a row with the
// script used up and no key waiting, after which the wait is ended too: a
// loop that polls only the keyboard buffer. Far above what any timed wait
// of a few seconds takes.
constexpr uint64_t kLookLimit = 20000000;
// After this many ended waits the code under test is taken to loop for
// ever; the test program stops with a message instead of hanging.
constexpr int kExhaustedLimit = 1000;

struct HeadlessState {
  std::deque<ScriptItem> script;
  uint64_t now = 0;
  uint64_t lookCost = 1000;
  int exhausted = 0;
  int idleLooks = 0;
  uint64_t emptyLooks = 0;
  int bells = 0;
  std::string biosLog;
};

HeadlessState& hs() {
  static HeadlessState s;
  return s;
}

bool nothingLeft() {
  const PcMachine& m = pcMachine();
  return hs().script.empty() && m.input.empty();
}

// Ends a wait that the script cannot end: all buttons go up and Esc is
// pressed, so that well-behaved wait loops return.
void exhaust() {
  HeadlessState& s = hs();
  s.idleLooks = 0;
  s.emptyLooks = 0;
  if (++s.exhausted >= kExhaustedLimit) {
    std::fprintf(stderr, "headless: the script ran out and the program keeps waiting\n");
    std::abort();
  }
  const PcMachine& m = pcMachine();
  if (m.mouButtons != 0) pcQueueInput(PcInputEvent{PcInputEvent::Mouse, 0, m.mouX / 8, m.mouY / 8, 0});
  pcQueueInput(PcInputEvent{PcInputEvent::Key, 0x011B, 0, 0, 0});
}

class HeadlessBackend : public PcBackend {
 public:
  void pump(bool wait) override {
    HeadlessState& s = hs();
    bool delivered = false;
    while (!s.script.empty()) {
      ScriptItem& it = s.script.front();
      if (it.kind == ScriptItem::Event) {
        pcQueueInput(it.event);
        s.script.pop_front();
        delivered = true;
        continue;
      }
      if (!it.started) {
        it.started = true;
        it.until = s.now + it.pauseNs;
      }
      if (s.now >= it.until) {
        s.script.pop_front();
        continue;
      }
      if (wait && !delivered) {
        s.now = it.until;
        continue;
      }
      break;
    }
    if (delivered) s.idleLooks = 0, s.emptyLooks = 0;
    if (wait && !delivered && s.script.empty() && pcMachine().input.empty()) exhaust();
  }
  uint64_t nowNs() override { return hs().now; }
  void look() override {
    HeadlessState& s = hs();
    s.now += s.lookCost;
    const PcMachine& m = pcMachine();
    if (!nothingLeft() || m.head != m.tail) {
      s.emptyLooks = 0;
    } else if (++s.emptyLooks >= kLookLimit) {
      exhaust();
    }
  }
  void idle() override {
    HeadlessState& s = hs();
    if (!s.script.empty()) {
      // A polling program passes a pause of the script at once.
      ScriptItem& it = s.script.front();
      if (it.kind == ScriptItem::Pause && it.started && s.now < it.until) s.now = it.until;
      return;
    }
    if (!pcMachine().input.empty()) return;
    if (++s.idleLooks >= kIdleLimit) exhaust();
  }
  void bell() override { ++hs().bells; }
};

void pushEvent(const PcInputEvent& e) {
  ScriptItem it;
  it.event = e;
  hs().script.push_back(it);
}

std::string rowText(int row, int left, int right, bool attrs) {
  const PcMachine& m = pcMachine();
  std::string out;
  if (row < 0 || row >= m.rows) return out;
  if (right < 0 || right >= m.cols) right = m.cols - 1;
  left = std::max(left, 0);
  for (int c = left; c <= right; ++c) {
    uint16_t cell = m.cells[row * m.cols + c];
    if (attrs) {
      char buf[3];
      std::snprintf(buf, sizeof buf, "%02X", cell >> 8);
      out += buf;
    } else {
      utf8Append(out, cp437Unicode[cell & 0xFF]);
    }
  }
  return out;
}

std::string grid(bool attrs) {
  std::string out;
  for (int r = 0; r < pcMachine().rows; ++r) {
    out += rowText(r, 0, -1, attrs);
    out += '\n';
  }
  return out;
}

}  // namespace

std::unique_ptr<PcBackend> makeHeadlessBackend() { return std::make_unique<HeadlessBackend>(); }

void headlessLog(const std::string& line) {
  if (pcIsTerminal()) return;
  hs().biosLog += line;
  hs().biosLog += '\n';
}

void headlessStart(int rows, int cols, int adapterClass) {
  if (pcIsTerminal()) pcStop();
  pcSetBackend(makeHeadlessBackend());
  hs() = HeadlessState{};
  pcMachine().mouInstalled = true;
  if (adapterClass != pcClassMono && adapterClass != pcClassCga && adapterClass != pcClassEga)
    adapterClass = pcClassVga;
  pcResetMachine(rows, cols, adapterClass);
}

void headlessPushBiosWord(uint16_t word) { pushEvent(PcInputEvent{PcInputEvent::Key, word, 0, 0, 0}); }

void headlessPushKey(int keyCode) {
  if (keyCode < 0) {
    headlessPushBiosWord(static_cast<uint16_t>((-keyCode & 0xFF) << 8));
  } else {
    uint8_t ch = static_cast<uint8_t>(keyCode);
    headlessPushBiosWord(static_cast<uint16_t>(keyScanForChar(ch) << 8 | ch));
  }
}

void headlessPushText(std::string_view text) {
  for (char c : text) headlessPushKey(static_cast<uint8_t>(c));
}

void headlessPushMouse(int col, int row, int buttons) {
  pushEvent(PcInputEvent{PcInputEvent::Mouse, 0, col, row, buttons});
}

void headlessPushClick(int col, int row) {
  headlessPushMouse(col, row, 1);
  headlessPushMouse(col, row, 0);
}

void headlessPushPause(uint32_t ticks) {
  ScriptItem it;
  it.kind = ScriptItem::Pause;
  it.pauseNs = ticks * kTickNs;
  hs().script.push_back(it);
}

int headlessPending() { return static_cast<int>(hs().script.size()); }
int headlessExhaustedReads() { return hs().exhausted; }

void headlessAdvanceTicks(uint32_t ticks) { hs().now += ticks * kTickNs; }
void headlessSetLookCost(uint32_t nanoseconds) { hs().lookCost = nanoseconds; }

void headlessSetMouse(int installed) {
  PcMachine& m = pcMachine();
  if (!installed) pcPointerUndraw();
  m.mouInstalled = installed != 0;
}

void headlessResize(int rows, int cols) { pcResizeVideo(rows, cols); }
int headlessBellCount() { return hs().bells; }

std::string headlessChars() { return grid(false); }
std::string headlessAttrs() { return grid(true); }
std::string headlessCharsRow(int row, int left, int right) { return rowText(row, left, right, false); }
std::string headlessAttrsRow(int row, int left, int right) { return rowText(row, left, right, true); }

uint16_t headlessCell(int row, int col) {
  const PcMachine& m = pcMachine();
  if (row < 0 || row >= m.rows || col < 0 || col >= m.cols) return 0;
  return m.cells[row * m.cols + col];
}

std::string headlessBiosLog() { return hs().biosLog; }
