// The terminal backend of our PC: the machine shown on a Terminal
// (platform/terminal.h) and fed from it. Video memory is presented whenever
// the program looks at its input (or calls pcFlush); decoded keys and mouse
// reports go into the machine's keyboard buffer and mouse driver; a resize
// of the terminal resizes video memory (pcTakeResize, pcSetResizeKey). In a
// graphics mode the graphics adapter's screen is presented instead.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/headlessbackend.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/terminal.h"
#include "platform/termout.h"

namespace {

// Polling looks in a row that found nothing before the backend starts to
// nap between them (a program that polls keyboard and mouse in a loop).
constexpr int kIdleBeforeNap = 32;
constexpr uint64_t kNapNs = 10000000;
// Reads after the terminal went away before the program is ended.
constexpr int kDeadReadLimit = 100;

// Video memory holds at most 255 rows and columns (cell coordinates are
// bytes).
int clampSize(int n) { return std::clamp(n, 1, 255); }

class TerminalBackend : public PcBackend {
 public:
  TerminalBackend(Pc& pc, std::unique_ptr<Terminal> terminal)
      : pc_(pc), term_(std::move(terminal)), start_(termNowNs()) {}

  bool isTerminal() const override { return true; }
  uint64_t nowNs() override { return termNowNs() - start_; }
  void bell() override { term_->bell(); }
  void look() override { flush(); }
  void glance() override {
    const uint64_t now = termNowNs();
    if (now - shownAt_ >= kPcCheckShowMs * 1000000ULL) flush();
    if (now - readAt_ < kPcCheckReadUs * 1000ULL) return;
    readAt_ = now;
    take(0, false);
  }

  void handBack() override {
    flush();
    term_->suspend();
  }
  void takeBack() override {
    term_->resume();
    // A size that changed meanwhile: video memory follows it now, so that
    // the program redraws at the new size before it reads input again (the
    // resize event that follows finds the size already taken).
    const PcMachine& m = pcMachine(pc_);
    const int rows = clampSize(term_->rows()), cols = clampSize(term_->cols());
    if (rows != m.rows || cols != m.cols) pcResizeVideo(pc_, rows, cols);
  }
  void handBackCursor(int row, int col) override {
    if (!term_->suspended()) return;
    term_->send("\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H");
  }
  void clipboard(std::string_view text) override { term_->send(termClipboardSequence(text)); }

  void idle() override {
    if (++idleLooks_ < kIdleBeforeNap) return;
    flush();
    // A nap that ends early when input comes; what came waits in the
    // machine for the next look.
    take(termNowNs() + kNapNs, false);
  }

  void flush() override {
    shownAt_ = termNowNs();
    const PcMachine& m = pcMachine(pc_);
    if (m.gfx.mode != 0) {
      // A graphics mode: the adapter's screen instead of the cells.
      term_->presentGraphics(m.gfx);
      return;
    }
    term_->leaveGraphics();
    term_->setMonoLook(m.monoLook);
    if (m.sourceSerial != sourceSerial_) {
      term_->setSource(m.source, m.rows, m.cols);
      sourceSerial_ = m.sourceSerial;
    }
    term_->present(m.cells, m.rows, m.cols, m.cursorPos, m.cursorShape, m.blinkEnabled != 0);
  }

  void pump(bool wait, uint64_t deadlineNs) override {
    // A program that waits is not spinning: the polls that follow count
    // afresh before the backend naps again (a scroll paced by a delay).
    if (wait) idleLooks_ = 0;
    if (wait) flush();
    term_->setTextEntry(pcMachine(pc_).textEntry);
    uint64_t until = 0;  // no wait: only what has arrived
    if (wait) until = deadlineNs == kPcNoDeadline ? UINT64_MAX : start_ + deadlineNs;
    take(until, wait);
  }

 private:
  // Moves events into the machine: waits for the first one until `until`,
  // then takes what else has arrived. A resize ends the wait as an event
  // does. With wait, a terminal that is gone gives Esc (until the program
  // ends after kDeadReadLimit of them).
  void take(uint64_t until, bool wait) {
    bool got = false;
    for (;;) {
      std::optional<TermEvent> e = term_->next(got ? 0 : until);
      if (!e) return;
      switch (e->kind) {
        case TermEvent::Key:
          pcQueueInput(pc_, PcInputEvent{PcInputEvent::Key, e->word, 0, 0, 0});
          idleLooks_ = 0;
          break;
        case TermEvent::Mouse:
          pcQueueInput(pc_, PcInputEvent{PcInputEvent::Mouse, 0, e->col, e->row, e->buttons});
          idleLooks_ = 0;
          break;
        case TermEvent::Resize:
          pcResizeVideo(pc_, clampSize(term_->rows()), clampSize(term_->cols()));
          break;
        case TermEvent::Closed:
          if (wait && !got) {
            if (++deadReads_ > kDeadReadLimit) std::exit(1);
            pcQueueInput(pc_, PcInputEvent{PcInputEvent::Key, 0x011B, 0, 0, 0});
          }
          return;
      }
      got = true;
    }
  }

  Pc& pc_;
  std::unique_ptr<Terminal> term_;
  uint64_t start_ = 0;
  int idleLooks_ = 0;
  unsigned sourceSerial_ = 0;  // the machine's source the terminal was given last
  int deadReads_ = 0;
  uint64_t shownAt_ = 0;  // termNowNs of the last showing of the screen
  uint64_t readAt_ = 0;   // and of the last read of the terminal by a glance
};

}  // namespace

int pcStartTerminal(Pc& pc, int inFd, int outFd) {
  if (pcIsTerminal(pc)) return 0;
  auto terminal = std::make_unique<Terminal>(inFd, outFd);
  if (!terminal->ok()) return 1;
  const int rows = clampSize(terminal->rows()), cols = clampSize(terminal->cols());
  const int adapter = terminal->adapterClass();
  pcMachine(pc).mouInstalled = true;
  pcMachine(pc).ptrCell = !terminal->hasOwnPointer();
  pcSetBackend(pc, std::make_unique<TerminalBackend>(pc, std::move(terminal)));
  pcResetMachine(pc, rows, cols, adapter);
  pcFlush(pc);
  return 0;
}

void pcSetTextEntry(Pc& pc, int on) { pcMachine(pc).textEntry = on != 0; }

void pcSetMonoLook(Pc& pc, int on) { pcMachine(pc).monoLook = on != 0; }

bool pcTerminalTypeFits(std::string* term) {
  const char* value = std::getenv("TERM");
  *term = value ? value : "";
  return termTypeFits(*term);
}

void pcStop(Pc& pc) {
  if (!pcIsTerminal(pc)) return;
  pcFlush(pc);
  // The terminal backend goes (and the terminal is put back) before the
  // headless one takes its place.
  pcSetBackend(pc, makeHeadlessBackend(pc));
  // The headless screen has no pointer but the drawn cell.
  pcMachine(pc).ptrCell = true;
}
