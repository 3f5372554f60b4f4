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

bool nothingLeft(Pc& pc) { return pcHeadless(pc).script.empty() && pcMachine(pc).input.empty(); }

// Ends a wait that the script cannot end: all buttons go up and Esc is
// pressed, so that well-behaved wait loops return.
void exhaust(Pc& pc) {
  PcHeadless& s = pcHeadless(pc);
  s.idleLooks = 0;
  s.emptyLooks = 0;
  if (++s.exhausted >= kExhaustedLimit) {
    std::fprintf(stderr, "headless: the script ran out and the program keeps waiting\n");
    std::abort();
  }
  const PcMachine& m = pcMachine(pc);
  if (m.mouButtons != 0) pcQueueInput(pc, PcInputEvent{PcInputEvent::Mouse, 0, m.mouX / 8, m.mouY / 8, 0});
  pcQueueInput(pc, PcInputEvent{PcInputEvent::Key, 0x011B, 0, 0, 0});
}

class HeadlessBackend : public PcBackend {
 public:
  explicit HeadlessBackend(Pc& pc) : pc_(pc) {}

  void pump(bool wait, uint64_t deadlineNs) override {
    PcHeadless& s = pcHeadless(pc_);
    shoot();
    bool delivered = false;
    while (!s.script.empty()) {
      PcScriptItem& it = s.script.front();
      if (it.kind == PcScriptItem::Event) {
        pcQueueInput(pc_, it.event);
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
        if (it.until > deadlineNs) {
          // The wait ends at its deadline, inside the pause.
          s.now = std::max(s.now, deadlineNs);
          break;
        }
        s.now = it.until;
        continue;
      }
      break;
    }
    if (delivered) s.idleLooks = 0, s.emptyLooks = 0;
    if (wait && !delivered && s.script.empty() && pcMachine(pc_).input.empty()) {
      // A wait with a deadline ends there; only a wait for ever is one the
      // script cannot end.
      if (deadlineNs == kPcNoDeadline)
        exhaust(pc_);
      else
        s.now = std::max(s.now, deadlineNs);
    }
  }
  uint64_t nowNs() override { return pcHeadless(pc_).now; }
  void look() override {
    PcHeadless& s = pcHeadless(pc_);
    shoot();
    s.now += s.lookCost;
    const PcMachine& m = pcMachine(pc_);
    if (!nothingLeft(pc_) || m.head != m.tail) {
      s.emptyLooks = 0;
    } else if (++s.emptyLooks >= kLookLimit) {
      exhaust(pc_);
    }
  }
  void idle() override {
    PcHeadless& s = pcHeadless(pc_);
    if (!s.script.empty()) {
      // A polling program passes a pause of the script at once.
      PcScriptItem& it = s.script.front();
      if (it.kind == PcScriptItem::Pause && it.started && s.now < it.until) s.now = it.until;
      return;
    }
    if (!pcMachine(pc_).input.empty()) return;
    if (++s.idleLooks >= kIdleLimit) exhaust(pc_);
  }
  void bell() override { ++pcHeadless(pc_).bells; }
  void handBack() override { headlessLog(pc_, "hand back"); }
  void stop() override { headlessLog(pc_, "stop"); }
  void takeBack() override {
    headlessLog(pc_, "take back");
    PcHeadless& s = pcHeadless(pc_);
    if (s.takeBackRows > 0 && s.takeBackCols > 0) pcResizeVideo(pc_, s.takeBackRows, s.takeBackCols);
    s.takeBackRows = s.takeBackCols = 0;
  }
  void handBackCursor(int row, int col) override {
    headlessLog(pc_, "cursor " + std::to_string(row) + " " + std::to_string(col));
  }
  void clipboard(std::string_view text) override { pcHeadless(pc_).clipboard = std::string(text); }

 private:
  // Keeps the graphics screen when it changed since the last look.
  void shoot() {
    PcHeadless& s = pcHeadless(pc_);
    const GfxAdapter& g = pcMachine(pc_).gfx;
    if (g.mode == 0 || (!s.shots.empty() && s.shotGeneration == g.generation)) return;
    s.shots.push_back(g);
    s.shotGeneration = g.generation;
  }

  Pc& pc_;
};

void pushEvent(Pc& pc, const PcInputEvent& e) {
  PcScriptItem it;
  it.event = e;
  pcHeadless(pc).script.push_back(it);
}

std::string rowText(Pc& pc, int row, int left, int right, bool attrs) {
  const PcMachine& m = pcMachine(pc);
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

std::string grid(Pc& pc, bool attrs) {
  std::string out;
  for (int r = 0; r < pcMachine(pc).rows; ++r) {
    out += rowText(pc, r, 0, -1, attrs);
    out += '\n';
  }
  return out;
}

}  // namespace

std::unique_ptr<PcBackend> makeHeadlessBackend(Pc& pc) { return std::make_unique<HeadlessBackend>(pc); }

void headlessLog(Pc& pc, const std::string& line) {
  if (pcIsTerminal(pc)) return;
  pcHeadless(pc).biosLog += line;
  pcHeadless(pc).biosLog += '\n';
}

void headlessStart(Pc& pc, int rows, int cols, int adapterClass) {
  if (pcIsTerminal(pc)) pcStop(pc);
  pcSetBackend(pc, makeHeadlessBackend(pc));
  pcHeadless(pc) = PcHeadless{};
  pcMachine(pc).mouInstalled = true;
  if (adapterClass != pcClassMono && adapterClass != pcClassCga && adapterClass != pcClassEga)
    adapterClass = pcClassVga;
  pcResetMachine(pc, rows, cols, adapterClass);
}

void headlessPushBiosWord(Pc& pc, uint16_t word) { pushEvent(pc, PcInputEvent{PcInputEvent::Key, word, 0, 0, 0}); }

void headlessPushKey(Pc& pc, int keyCode) {
  if (keyCode < 0) {
    headlessPushBiosWord(pc, static_cast<uint16_t>((-keyCode & 0xFF) << 8));
  } else {
    uint8_t ch = static_cast<uint8_t>(keyCode);
    headlessPushBiosWord(pc, static_cast<uint16_t>(keyScanForChar(ch) << 8 | ch));
  }
}

void headlessPushText(Pc& pc, std::string_view text) {
  for (char c : text) headlessPushKey(pc, static_cast<uint8_t>(c));
}

void headlessPushMouse(Pc& pc, int col, int row, int buttons) {
  pushEvent(pc, PcInputEvent{PcInputEvent::Mouse, 0, col, row, buttons});
}

void headlessPushClick(Pc& pc, int col, int row) {
  headlessPushMouse(pc, col, row, 1);
  headlessPushMouse(pc, col, row, 0);
}

void headlessPushPause(Pc& pc, uint32_t ticks) {
  PcScriptItem it;
  it.kind = PcScriptItem::Pause;
  it.pauseNs = ticks * kTickNs;
  pcHeadless(pc).script.push_back(it);
}

int headlessPending(Pc& pc) { return static_cast<int>(pcHeadless(pc).script.size()); }
int headlessExhaustedReads(Pc& pc) { return pcHeadless(pc).exhausted; }

void headlessAdvanceTicks(Pc& pc, uint32_t ticks) { pcHeadless(pc).now += ticks * kTickNs; }
void headlessSetLookCost(Pc& pc, uint32_t nanoseconds) { pcHeadless(pc).lookCost = nanoseconds; }

void headlessSetMouse(Pc& pc, int installed) {
  PcMachine& m = pcMachine(pc);
  if (!installed) pcPointerUndraw(pc);
  m.mouInstalled = installed != 0;
}

void headlessResize(Pc& pc, int rows, int cols) { pcResizeVideo(pc, rows, cols); }
int headlessBellCount(Pc& pc) { return pcHeadless(pc).bells; }

void headlessResizeOnTakeBack(Pc& pc, int rows, int cols) {
  pcHeadless(pc).takeBackRows = rows;
  pcHeadless(pc).takeBackCols = cols;
}

std::string headlessClipboard(Pc& pc) { return pcHeadless(pc).clipboard; }

std::string headlessChars(Pc& pc) { return grid(pc, false); }
std::string headlessAttrs(Pc& pc) { return grid(pc, true); }
std::string headlessCharsRow(Pc& pc, int row, int left, int right) { return rowText(pc, row, left, right, false); }
std::string headlessAttrsRow(Pc& pc, int row, int left, int right) { return rowText(pc, row, left, right, true); }

uint16_t headlessCell(Pc& pc, int row, int col) {
  const PcMachine& m = pcMachine(pc);
  if (row < 0 || row >= m.rows || col < 0 || col >= m.cols) return 0;
  return m.cells[row * m.cols + col];
}

std::string headlessBiosLog(Pc& pc) { return pcHeadless(pc).biosLog; }

int headlessGraphicsShots(Pc& pc) { return static_cast<int>(pcHeadless(pc).shots.size()); }
const GfxAdapter& headlessGraphicsShot(Pc& pc, int i) { return pcHeadless(pc).shots.at(static_cast<size_t>(i)); }
