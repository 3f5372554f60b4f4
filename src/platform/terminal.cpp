// The terminal backend of our PC: the real screen, keyboard and mouse of the
// terminal on standard input and output.
//
// Start: raw input (no echo, no line editing, no signals from keys, so that
// Ctrl+C and Ctrl+Z arrive as keys), the alternate screen, autowrap off, the
// cursor hidden, mouse reporting with any-motion tracking in SGR form.
// Output: whenever the program looks at its input (or calls pcFlush), video
// memory is compared with what the terminal shows and only the difference is
// sent (TermWriter). Input: the bytes the terminal sends go through the
// TermDecoder into the machine's keyboard buffer and mouse driver.
//
// The terminal is put back exactly on every way out: pcStop, normal exit and
// exit() (atexit), the fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT) and the ending ones (SIGTERM, SIGHUP, SIGINT, SIGQUIT) through a
// handler that writes a prepared restore string and the saved terminal modes
// (both async-signal-safe) and then lets the signal take its default course.
// A stop signal from outside (SIGTSTP) puts the terminal back first and takes
// it over again on continuing. SIGWINCH: the machine's rows and columns
// follow the terminal's (pcTakeResize, pcSetResizeKey in platform/pc.h).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headlessbackend.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/termcaps.h"
#include "platform/terminput.h"
#include "platform/termout.h"

namespace {

constexpr int kIn = STDIN_FILENO;
constexpr int kOut = STDOUT_FILENO;
// Polling looks in a row that found nothing before the backend starts to
// nap between them (a program that polls keyboard and mouse in a loop).
constexpr int kIdleBeforeNap = 32;
constexpr int kNapMs = 10;
// Reads after the terminal went away before the program is ended.
constexpr int kDeadReadLimit = 100;

// What the signal handlers need, in plain storage.
volatile sig_atomic_t gActive = 0;
volatile sig_atomic_t gResized = 0;
volatile sig_atomic_t gContinued = 0;
struct termios gSaved;
char gRestore[512];
size_t gRestoreLen = 0;
char gEnter[512];
size_t gEnterLen = 0;
int gWake[2] = {-1, -1};  // self-pipe: a signal wakes a waiting poll

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV,
                                  SIGBUS,  SIGFPE, SIGILL, SIGABRT};
struct sigaction gOldActions[sizeof kEndingSignals / sizeof kEndingSignals[0]];
struct sigaction gOldWinch, gOldTstp, gOldCont;

void writeAll(const char* data, size_t len) {
  while (len > 0) {
    ssize_t n = write(kOut, data, len);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        struct pollfd p{kOut, POLLOUT, 0};
        poll(&p, 1, 100);
        continue;
      }
      return;
    }
    data += n;
    len -= static_cast<size_t>(n);
  }
}

void restoreRaw() {
  writeAll(gRestore, gRestoreLen);
  tcsetattr(kIn, TCSADRAIN, &gSaved);
}

void enterRaw() {
  struct termios t = gSaved;
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  tcsetattr(kIn, TCSANOW, &t);
  writeAll(gEnter, gEnterLen);
}

void wake() {
  if (gWake[1] >= 0) {
    char c = 0;
    ssize_t r = write(gWake[1], &c, 1);
    (void)r;
  }
}

void onEndingSignal(int sig) {
  if (gActive) {
    gActive = 0;
    restoreRaw();
  }
  // SA_RESETHAND put the default action back; the signal is delivered again
  // as soon as the handler returns (or at once for the faults).
  raise(sig);
}

void onWinch(int) {
  gResized = 1;
  wake();
}

void onTstp(int) {
  int saved = errno;
  if (gActive) restoreRaw();
  struct sigaction dfl{};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);  // stops here until continued
  struct sigaction me{};
  me.sa_handler = onTstp;
  sigemptyset(&me.sa_mask);
  sigaction(SIGTSTP, &me, nullptr);
  if (gActive) enterRaw();
  gContinued = 1;
  wake();
  errno = saved;
}

void onCont(int) {
  gContinued = 1;
  wake();
}

uint64_t monotonicNs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ULL + static_cast<uint64_t>(ts.tv_nsec);
}

void terminalSize(int* rows, int* cols) {
  struct winsize ws{};
  *rows = 25;
  *cols = 80;
  if (ioctl(kOut, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    *rows = ws.ws_row;
    *cols = ws.ws_col;
  }
}

// Video memory holds at most 255 rows and columns (cell coordinates are
// bytes).
int clampSize(int n) { return std::clamp(n, 1, 255); }

std::string_view envOr(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

class TerminalBackend : public PcBackend {
 public:
  TerminalBackend(TermOutConfig config, TermFlavour flavour, const TermCaps& caps)
      : writer_(config), decoder_(flavour, config.utf8), bell_(caps.bellString.empty() ? "\a" : caps.bellString) {
    for (const auto& [seq, w] : caps.keys) decoder_.addSequence(seq, w);
    start_ = monotonicNs();
    terminalSize(&termRows_, &termCols_);
    writer_.resize(termRows_, termCols_);
  }

  bool isTerminal() const override { return true; }
  uint64_t nowNs() override { return monotonicNs() - start_; }
  void bell() override { writeAll(bell_.data(), bell_.size()); }

  void look() override { flush(); }

  void idle() override {
    if (++idleLooks_ < kIdleBeforeNap) return;
    flush();
    waitReadable(kNapMs);
  }

  void flush() override {
    checkSignals();
    const PcMachine& m = pcMachine();
    std::span<const uint16_t> cells = m.cells;
    if (m.rows != termRows_ || m.cols != termCols_) {
      // Video memory and the terminal differ in size (a monochrome or CGA
      // screen is always 80 x 25): show the top-left part, blanks around.
      view_.assign(static_cast<size_t>(termRows_) * termCols_, 0x0720);
      for (int r = 0; r < std::min(termRows_, m.rows); ++r)
        for (int c = 0; c < std::min(termCols_, m.cols); ++c)
          view_[static_cast<size_t>(r) * termCols_ + c] = m.cells[static_cast<size_t>(r) * m.cols + c];
      cells = view_;
    }
    int style = termCursorStyle(m.cursorShape);
    int row = m.cursorPos >> 8, col = m.cursorPos & 0xFF;
    bool visible = style != 0 && row < termRows_ && col < termCols_;
    if (visible && style != cursorStyle_) {
      out_ += "\x1b[";
      out_ += static_cast<char>('0' + style);
      out_ += " q";
      cursorStyle_ = style;
    }
    writer_.update(cells, m.cursorPos, visible, m.blinkEnabled != 0, out_);
    if (!out_.empty()) {
      writeAll(out_.data(), out_.size());
      out_.clear();
    }
  }

  void pump(bool wait) override {
    checkSignals();
    if (wait) flush();
    bool got = false;
    for (;;) {
      got = readInput() || got;
      if (got || !wait) return;
      if (resizedSinceWait_) {
        resizedSinceWait_ = false;
        return;
      }
      if (dead_) {
        // The terminal is gone: a waiting program gets Esc until it ends.
        if (++deadReads_ > kDeadReadLimit) std::exit(1);
        pcQueueInput(PcInputEvent{PcInputEvent::Key, 0x011B, 0, 0, 0});
        return;
      }
      uint64_t deadline = decoder_.deadline();
      int timeout = -1;
      if (deadline != 0) {
        uint64_t now = nowMs();
        timeout = deadline > now ? static_cast<int>(deadline - now) : 0;
      }
      waitReadable(timeout);
      checkSignals();
    }
  }

 private:
  uint64_t nowMs() { return nowNs() / 1000000; }

  // Blocks until input or a signal arrives, or timeoutMs pass (-1: no end).
  void waitReadable(int timeoutMs) {
    struct pollfd fds[2] = {{kIn, POLLIN, 0}, {gWake[0], POLLIN, 0}};
    int n = poll(fds, 2, timeoutMs);
    if (n > 0 && (fds[1].revents & POLLIN)) {
      char buf[64];
      while (read(gWake[0], buf, sizeof buf) > 0) {
      }
    }
  }

  // Reads what the terminal has sent, without waiting, and queues what the
  // decoder makes of it. True when an event was queued.
  bool readInput() {
    std::vector<PcInputEvent> events;
    if (!dead_) {
      for (;;) {
        struct pollfd p{kIn, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) break;
        if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
          if (!(p.revents & POLLIN)) {
            dead_ = true;
            break;
          }
        }
        char buf[4096];
        ssize_t n = read(kIn, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) break;
        if (n <= 0) {
          dead_ = true;
          break;
        }
        decoder_.feed(std::string_view(buf, static_cast<size_t>(n)), nowMs(), events);
      }
    }
    decoder_.poll(nowMs(), events);
    for (const PcInputEvent& e : events) pcQueueInput(e);
    if (!events.empty()) idleLooks_ = 0;
    return !events.empty();
  }

  void checkSignals() {
    if (gContinued) {
      gContinued = 0;
      writer_.invalidate();
      cursorStyle_ = -1;
    }
    if (gResized) {
      gResized = 0;
      int rows = 0, cols = 0;
      terminalSize(&rows, &cols);
      if (rows != termRows_ || cols != termCols_) {
        termRows_ = rows;
        termCols_ = cols;
        writer_.resize(rows, cols);
        pcResizeVideo(clampSize(rows), clampSize(cols));
        resizedSinceWait_ = true;
      }
    }
  }

  TermWriter writer_;
  TermDecoder decoder_;
  std::string bell_;
  std::string out_;
  std::vector<uint16_t> view_;
  uint64_t start_ = 0;
  int termRows_ = 25;
  int termCols_ = 80;
  int cursorStyle_ = -1;
  int idleLooks_ = 0;
  bool dead_ = false;
  int deadReads_ = 0;
  bool resizedSinceWait_ = false;
};

void copyInto(char* dst, size_t cap, size_t* len, const std::string& s) {
  *len = std::min(s.size(), cap);
  std::memcpy(dst, s.data(), *len);
}

void installHandlers() {
  for (size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i) {
    struct sigaction sa{};
    sa.sa_handler = onEndingSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    sigaction(kEndingSignals[i], &sa, &gOldActions[i]);
  }
  struct sigaction sa{};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = onWinch;
  sa.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &sa, &gOldWinch);
  sa.sa_handler = onTstp;
  sigaction(SIGTSTP, &sa, &gOldTstp);
  sa.sa_handler = onCont;
  sigaction(SIGCONT, &sa, &gOldCont);
}

void removeHandlers() {
  for (size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i)
    sigaction(kEndingSignals[i], &gOldActions[i], nullptr);
  sigaction(SIGWINCH, &gOldWinch, nullptr);
  sigaction(SIGTSTP, &gOldTstp, nullptr);
  sigaction(SIGCONT, &gOldCont, nullptr);
}

void atExit() { pcStop(); }

}  // namespace

int pcStartTerminal() {
  if (gActive) return 0;
  if (!isatty(kIn) || !isatty(kOut)) return 1;
  if (tcgetattr(kIn, &gSaved) != 0) return 1;
  if (gWake[0] < 0) {
    if (pipe(gWake) != 0) return 1;
    for (int fd : gWake) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  }

  TermCaps caps = termCapsLoad(kOut);
  std::string_view term = envOr("TERM");
  TermOutConfig config;
  config.color = termColorFor(term, envOr("COLORTERM"), !envOr("NO_COLOR").empty(), caps.colors);
  config.utf8 = termUtf8For(envOr("LC_ALL"), envOr("LC_CTYPE"), envOr("LANG"));
  const int adapter = termAdapterFor(envOr("TAMBO_ADAPTER"), config.color);
  config.mono = adapter == pcClassMono;
  config.scrollRegion = caps.scrollRegion && term != "dumb";

  // Enter: alternate screen, autowrap off, cursor hidden, mouse reports.
  std::string enter = caps.enterCa.empty() ? "\x1b[?1049h" : caps.enterCa;
  enter += "\x1b[?7l\x1b[?25l\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
  // Leave: mouse off, plain colours, the alternate screen cleared (a
  // multiplexer that resized it keeps no stale lines from it), default
  // cursor, autowrap on, cursor shown, main screen.
  std::string leave =
      "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[0m\x1b[H\x1b[2J\x1b[0 q\x1b[?7h\x1b[?25h";
  leave += caps.exitCa.empty() ? "\x1b[?1049l" : caps.exitCa;
  copyInto(gEnter, sizeof gEnter, &gEnterLen, enter);
  copyInto(gRestore, sizeof gRestore, &gRestoreLen, leave);

  int rows = 25, cols = 80;
  terminalSize(&rows, &cols);
  pcBackend();  // the backend slot exists before the exit handler below
  static bool exitHandler = false;
  if (!exitHandler) {
    std::atexit(atExit);
    exitHandler = true;
  }
  installHandlers();
  gActive = 1;
  enterRaw();
  pcMachine().mouInstalled = true;
  pcSetBackend(std::make_unique<TerminalBackend>(config, termFlavourFor(term), caps));
  pcResetMachine(clampSize(rows), clampSize(cols), adapter);
  pcFlush();
  return 0;
}

void pcStop() {
  if (!gActive) return;
  pcFlush();
  gActive = 0;
  restoreRaw();
  removeHandlers();
  pcSetBackend(makeHeadlessBackend());
}
