// A terminal on a pair of file descriptors (platform/terminal.h).
#include "platform/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <string_view>

#include "platform/pc.h"
#include "platform/termcaps.h"
#include "platform/termsignals.h"

namespace {

// Unset and empty variables look the same to callers, which test only empty(). The view points
// into the environment itself, not at a copy.
std::string_view envOr(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

void terminalSize(int fd, int* rows, int* cols) {
  struct winsize ws {};
  *rows = 25;
  *cols = 80;
  // A descriptor that is no terminal fails the request, and some terminals answer with zeros; both
  // keep the defaults, so rows and cols are always at least 1.
  if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    *rows = ws.ws_row;
    *cols = ws.ws_col;
  }
}

struct termios rawModes(const struct termios& saved) {
  struct termios t = saved;
  // Without ICRNL off, Enter would arrive as a line feed instead of a carriage return; without
  // IXON off, Ctrl+S and Ctrl+Q would be taken as flow control.
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  // Output goes out byte for byte: a line feed the writer sends stays a bare line feed, with no
  // carriage return added.
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // CSIZE is a mask of several bits, so it is cleared before CS8 is set.
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  t.c_cflag |= CS8;
  // A read waits for at least one byte and has no timer, so a read of 0 bytes means end of input.
  // readAvailable relies on this to set dead_.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

}  // namespace

void termSize(int fd, int* rows, int* cols) { terminalSize(fd, rows, cols); }

TermModes termSaveModes(int fd) {
  TermModes m;
  struct termios t {};
  // On failure saved stays false, which makes a later termRescue with these modes do nothing.
  if (tcgetattr(fd, &t) != 0) return m;
  m.bytes.resize(sizeof t);
  std::memcpy(m.bytes.data(), &t, sizeof t);
  m.saved = true;
  return m;
}

void termRescue(int fd, const TermModes& modes) {
  // The size check guards the copy below: the bytes must be exactly one termios.
  if (!modes.saved || modes.bytes.size() != sizeof(struct termios)) return;
  static const char kLeave[] =
      "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[0m\x1b[0 q\x1b[?7h\x1b[?25h\x1b[?1049l";
  // The length leaves out the string's closing NUL.
  termWriteAll(fd, kLeave, sizeof kLeave - 1);
  struct termios t {};
  std::memcpy(&t, modes.bytes.data(), sizeof t);
  // TCSADRAIN lets the sequence above reach the terminal before the modes change.
  tcsetattr(fd, TCSADRAIN, &t);
}

uint64_t termNowNs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ULL + static_cast<uint64_t>(ts.tv_nsec);
}

Terminal::Terminal(int inFd, int outFd) : in_(inFd), out_(outFd), start_(termNowNs()) {
  if (!isatty(inFd) || !isatty(outFd)) return;
  struct termios saved {};
  if (tcgetattr(inFd, &saved) != 0) return;

  // The terminal description is read here once; all it gives is kept.
  TermCaps caps = termCapsLoad(outFd);
  std::string_view term = envOr("TERM");
  TermOutConfig config;
  // xterm, tmux and the terminals that name their version to their
  // programs have the 256-colour palette, whatever TERM says.
  const bool known256 = !envOr("XTERM_VERSION").empty() || !envOr("TMUX").empty() ||
                        !envOr("VTE_VERSION").empty() || !envOr("KONSOLE_VERSION").empty();
  config.color = termColorFor(term, envOr("COLORTERM"), !envOr("NO_COLOR").empty(), caps.colors,
                              caps.rgb, envOr("TAMBO_COLORS"), known256);
  caps256_ = caps.colors >= 256;
  config.utf8 = termUtf8For(envOr("LC_ALL"), envOr("LC_CTYPE"), envOr("LANG"));
  adapter_ = termAdapterFor(envOr("TAMBO_ADAPTER"), config.color);
  config.mono = adapter_ == pcClassMono;
  ownPointer_ = term != "linux";
  config.scrollRegion = caps.scrollRegion && term != "dumb";
  config.backColorErase = caps.backColorErase;
  writer_ = TermWriter(config);
  decoder_ = TermDecoder(termFlavourFor(term), config.utf8);
  for (const auto& [seq, w] : caps.keys) decoder_.addSequence(seq, w);
  // xterm itself (it names its version to its programs) sends Alt plus a key
  // as the key with its high bit set unless told to send Esc first; a typed
  // Esc prefix is read as Alt in any case. TAMBO_META=escape turns the
  // eight-bit reading off, TAMBO_META=8bit on for another terminal.
  const std::string_view meta = envOr("TAMBO_META");
  decoder_.setEightBitMeta(meta == "8bit" || (meta != "escape" && !envOr("XTERM_VERSION").empty()));
  bell_ = caps.bellString.empty() ? "\a" : caps.bellString;

  // Enter: alternate screen, autowrap off, cursor hidden, mouse reports.
  std::string enter = caps.enterCa.empty() ? "\x1b[?1049h" : caps.enterCa;
  // Presses, releases and drags; any motion only when asked for (or for
  // the Linux console, whose pointer is drawn by the program).
  enter += "\x1b[?7l\x1b[?25l\x1b[?1000h\x1b[?1002h\x1b[?1006h";
  if (term == "linux") enter += "\x1b[?1003h";
  // Leave: mouse off, plain colours, the alternate screen cleared (a
  // multiplexer that resized it keeps no stale lines from it), default
  // cursor, autowrap on, cursor shown, main screen.
  std::string leave =
      "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[0m\x1b[H\x1b[2J\x1b[0 q\x1b[?7h\x1b[?25h";
  leave += caps.exitCa.empty() ? "\x1b[?1049l" : caps.exitCa;

  terminalSize(outFd, &rows_, &cols_);
  writer_.resize(rows_, cols_);
  slot_ = termSignalsAdd(inFd, outFd, saved, rawModes(saved), enter, leave);
}

Terminal::~Terminal() { stop(); }

void Terminal::stop() {
  if (slot_ < 0) return;
  termSignalsRemove(slot_);
  // The cleared slot makes a second stop, such as the destructor's, do nothing.
  slot_ = -1;
}

void Terminal::suspend() {
  if (slot_ < 0 || suspended_) return;
  termSignalsSuspend(slot_);
  suspended_ = true;
}

void Terminal::resume() {
  if (slot_ < 0 || !suspended_) return;
  termSignalsResume(slot_);
  suspended_ = false;
  if (anyMotion_) sendMotion();
  // What the terminal shows now is the other program's: send everything.
  writer_.invalidate();
  cursorStyle_ = -1;
  gfxStale_ = true;
  followSize();
}

void Terminal::setAnyMotion(bool on) {
  if (on == anyMotion_) return;
  anyMotion_ = on;
  sendMotion();
}

void Terminal::sendMotion() {
  if (!ownPointer_ || suspended_ || !termSignalsActive(slot_)) return;
  send(anyMotion_ ? "\x1b[?1003h" : "\x1b[?1003l");
}

void Terminal::send(std::string_view bytes) {
  // Tests only the slot, unlike bell, so bytes still pass while the terminal is suspended.
  if (slot_ >= 0) termWriteAll(out_, bytes.data(), bytes.size());
}

void Terminal::bell() {
  if (termSignalsActive(slot_)) termWriteAll(out_, bell_.data(), bell_.size());
}

void Terminal::checkSignals() {
  if (termSignalsTakeContinued(slot_)) {
    if (anyMotion_) sendMotion();
    writer_.invalidate();
    cursorStyle_ = -1;
    gfxStale_ = true;
  }
  if (termSignalsTakeResized(slot_)) followSize();
}

void Terminal::followSize() {
  int rows = 0, cols = 0;
  terminalSize(out_, &rows, &cols);
  if (rows != rows_ || cols != cols_) {
    rows_ = rows;
    cols_ = cols;
    writer_.resize(rows, cols);
    writerSourced_ = false;  // (resize drops it)
    resizePending_ = true;
    gfxStale_ = true;
  }
}

void Terminal::setSource(std::vector<TermSourceCell> source, int rows, int cols) {
  const bool fits = !source.empty() && rows == rows_ && cols == cols_ &&
                    source.size() == static_cast<size_t>(rows) * cols;
  if (!fits && !writerSourced_) return;
  writer_.setSource(fits ? std::move(source) : std::vector<TermSourceCell>{});
  writerSourced_ = fits;
}

void Terminal::present(std::span<const uint16_t> cells, int rows, int cols, uint16_t cursorPos,
                       uint16_t cursorShape, bool blinkEnabled) {
  // After a signal or the exit put the terminal back, nothing more is shown.
  if (!termSignalsActive(slot_)) return;
  checkSignals();
  // Video memory still as the machine started (spaces in 07h): the program
  // has drawn nothing yet, and the screen it is about to draw comes whole.
  if (!drawn_) {
    if (std::all_of(cells.begin(), cells.end(), [](uint16_t c) { return c == 0x0720; })) return;
    drawn_ = true;
  }
  if (writerSourced_ && (rows != rows_ || cols != cols_)) {
    writer_.setSource({});
    writerSourced_ = false;
  }
  if (rows != rows_ || cols != cols_) {
    // The cells and the terminal differ in size (a monochrome or CGA screen
    // is always 80 x 25): show the top-left part, blanks around.
    view_.assign(static_cast<size_t>(rows_) * cols_, 0x0720);
    for (int r = 0; r < std::min(rows_, rows); ++r)
      for (int c = 0; c < std::min(cols_, cols); ++c)
        view_[static_cast<size_t>(r) * cols_ + c] = cells[static_cast<size_t>(r) * cols + c];
    cells = view_;
  }
  int style = termCursorStyle(cursorShape);
  int row = cursorPos >> 8, col = cursorPos & 0xFF;
  bool visible = style != 0 && row < rows_ && col < cols_;
  if (visible && style != cursorStyle_) {
    pending_ += "\x1b[";
    pending_ += static_cast<char>('0' + style);
    pending_ += " q";
    cursorStyle_ = style;
  }
  writer_.update(cells, cursorPos, visible, blinkEnabled, pending_);
  if (!pending_.empty()) {
    termWriteAll(out_, pending_.data(), pending_.size());
    pending_.clear();
  }
}

void Terminal::setMonoLook(bool on) {
  const bool mono = on || adapter_ == pcClassMono;
  if (writer_.config().mono == mono) return;
  writer_.setMono(mono);
}

void Terminal::detectGraphics() {
  gfxDetected_ = true;
  const std::string_view forced = envOr("TAMBO_GRAPHICS");
  const std::string_view term = envOr("TERM");
  const bool kitty = !envOr("KITTY_WINDOW_ID").empty();
  const bool multiplexer = !envOr("TMUX").empty() || term.starts_with("screen");
  std::string attributes;
  // Asked only where sixel may be used (a forced other protocol and a kitty
  // terminal need no answer): the largest sixel image the terminal shows
  // (CSI ? 2 ; 1 ; 0 S), then the primary device attributes, which decide
  // on sixel where it is not forced. Every terminal answers the latter,
  // after the former if it knows it, so that one that does not know the
  // first request costs no wait.
  if (picProtocolFor(forced, term, kitty, multiplexer, "4") == PicProtocol::Sixel) {
    const TermAnswerWanted wanted[] = {{'S', "?2;"}, {'c', ""}};
    const auto answers = queryAnswers("\x1b[?2;1;0S\x1b[c", wanted, 500);
    attributes = answers[1].value_or("");
    int w = 0, h = 0;
    if (answers[0] && picParseSixelLimit(*answers[0], &w, &h)) {
      gfxTarget_.maxWidth = w;
      gfxTarget_.maxHeight = h;
    }
  }
  gfxTarget_.protocol = picProtocolFor(forced, term, kitty, multiplexer, attributes);
  switch (writer_.config().color) {
    case TermColor::Direct:
      gfxTarget_.colours = PicTarget::Colours::Direct;
      break;
    case TermColor::Palette256:
    case TermColor::Ansi16:
    case TermColor::Ansi8:
    case TermColor::None:
      gfxTarget_.colours = caps256_ ? PicTarget::Colours::Palette256 : PicTarget::Colours::Ansi16;
      break;
  }
  gfxTarget_.utf8 = writer_.config().utf8;
  struct winsize ws {};
  int cw = 0, chh = 0;
  if (ioctl(out_, TIOCGWINSZ, &ws) == 0 && ws.ws_xpixel > 0 && ws.ws_ypixel > 0 && ws.ws_col > 0 &&
      ws.ws_row > 0) {
    cw = ws.ws_xpixel / ws.ws_col;
    chh = ws.ws_ypixel / ws.ws_row;
  } else if (gfxTarget_.protocol != PicProtocol::Symbols) {
    // CSI 4 ; height ; width t: the text area in pixels.
    if (auto a = query("\x1b[14t", 't', 500); a && a->starts_with("4;")) {
      int h = 0, w = 0;
      if (std::sscanf(a->c_str(), "4;%d;%d", &h, &w) == 2 && h > 0 && w > 0) {
        cw = w / std::max(cols_, 1);
        chh = h / std::max(rows_, 1);
      }
    }
  }
  gfxTarget_.cellWidth = cw > 0 ? cw : 8;
  gfxTarget_.cellHeight = chh > 0 ? chh : 16;
}

void Terminal::presentGraphics(const GfxAdapter& g) {
  if (!termSignalsActive(slot_)) return;
  checkSignals();
  if (!gfxDetected_) detectGraphics();
  // Checked after checkSignals, which can set gfxStale_ and so force an unchanged picture out
  // again.
  if (gfxShown_ && !gfxStale_ && gfxShownGen_ == g.generation) return;
  gfxTarget_.termRows = rows_;
  gfxTarget_.termCols = cols_;
  const std::string out = picPresent(g, gfxTarget_);
  termWriteAll(out_, out.data(), out.size());
  gfxShown_ = true;
  gfxStale_ = false;
  gfxShownGen_ = g.generation;
}

void Terminal::leaveGraphics() {
  if (!gfxShown_) return;
  gfxShown_ = false;
  if (!termSignalsActive(slot_)) return;
  const std::string out = picClear(gfxTarget_.protocol);
  termWriteAll(out_, out.data(), out.size());
  writer_.invalidate();
  cursorStyle_ = -1;
}

std::optional<std::string> Terminal::query(std::string_view ask, char final, int timeoutMs) {
  const TermAnswerWanted want[] = {{final, ""}};
  return queryAnswers(ask, want, timeoutMs)[0];
}

std::vector<std::optional<std::string>> Terminal::queryAnswers(std::string_view ask,
                                                               std::span<const TermAnswerWanted> wanted,
                                                               int timeoutMs) {
  std::vector<std::optional<std::string>> answers(wanted.size());
  if (!termSignalsActive(slot_) || dead_ || wanted.empty()) return answers;
  termWriteAll(out_, ask.data(), ask.size());
  std::string got;
  const uint64_t until = termNowNs() + static_cast<uint64_t>(timeoutMs) * 1000000ULL;
  for (;;) {
    // An answer: ESC [ then parameter bytes, then the final byte; taken out
    // of the input as it is found.
    bool last = false;
    for (size_t at = got.find("\x1b["); at != std::string::npos && !last; at = got.find("\x1b[", at)) {
      size_t end = at + 2;
      while (end < got.size() && (std::isdigit(static_cast<unsigned char>(got[end])) || got[end] == ';' ||
                                  got[end] == '?'))
        ++end;
      const std::string_view params(got.data() + at + 2, end - at - 2);
      size_t which = wanted.size();
      for (size_t i = 0; i < wanted.size() && end < got.size(); ++i)
        if (!answers[i] && got[end] == wanted[i].final && params.starts_with(wanted[i].prefix)) which = i;
      if (which == wanted.size()) {
        ++at;
        continue;
      }
      answers[which] = std::string(params);
      got.erase(at, end + 1 - at);
      last = which == wanted.size() - 1;
    }
    if (last) {
      if (!got.empty()) decoder_.feed(got, nowMs(), decoded_);
      return answers;
    }
    const uint64_t now = termNowNs();
    if (now >= until) break;
    struct pollfd p {in_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>((until - now + 999999) / 1000000)) <= 0) break;
    char buf[256];
    ssize_t n = read(in_, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  if (!got.empty()) decoder_.feed(got, nowMs(), decoded_);
  return answers;
}

// Each pass tries decoded events first, then a pending resize, then new input, and only then the
// end of input or the deadline.
std::optional<TermEvent> Terminal::next(uint64_t deadlineNs) {
  for (;;) {
    if (nextDecoded_ < decoded_.size()) {
      const PcInputEvent& e = decoded_[nextDecoded_++];
      if (nextDecoded_ == decoded_.size()) {
        decoded_.clear();
        nextDecoded_ = 0;
      }
      TermEvent t;
      t.kind = e.kind == PcInputEvent::Key ? TermEvent::Key : TermEvent::Mouse;
      t.word = e.word;
      t.col = e.col;
      t.row = e.row;
      t.buttons = e.buttons;
      return t;
    }
    checkSignals();
    if (resizePending_) {
      resizePending_ = false;
      return TermEvent{TermEvent::Resize};
    }
    readAvailable();
    if (!decoded_.empty()) continue;
    // Tested after the decoded events, so keys read just before the hang-up are delivered ahead of
    // Closed.
    if (dead_) return TermEvent{TermEvent::Closed};
    const uint64_t now = termNowNs();
    if (now >= deadlineNs) return std::nullopt;
    // Sleep until the deadline, or until a lone Esc becomes a key.
    uint64_t until = deadlineNs;
    // The decoder counts milliseconds from start_. An Esc fed at 1000 is due at 1025, which is
    // start_ plus 1,025,000,000 ns.
    if (uint64_t escAt = decoder_.deadline(); escAt != 0) until = std::min(until, start_ + escAt * 1000000);
    int timeout = -1;
    if (until != UINT64_MAX) {
      uint64_t ms = until > now ? (until - now + 999999) / 1000000 : 0;
      // A wait too long for an int is cut to INT_MAX; the loop then works out the rest again.
      timeout = static_cast<int>(std::min<uint64_t>(ms, INT_MAX));
    }
    waitReadable(timeout);
  }
}

void Terminal::waitReadable(int timeoutMs) {
  struct pollfd fds[2] = {{in_, POLLIN, 0}, {termSignalsWakeFd(slot_), POLLIN, 0}};
  int n = poll(fds, 2, timeoutMs);
  // Unless drained, the wake descriptor would stay readable and the next poll would return at
  // once.
  if (n > 0 && (fds[1].revents & POLLIN)) termSignalsDrainWake(slot_);
}

void Terminal::readAvailable() {
  if (!dead_) {
    for (;;) {
      struct pollfd p {in_, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0) break;
      // A hang-up with input still waiting is not the end yet: the rest is read first.
      if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(p.revents & POLLIN)) {
        dead_ = true;
        break;
      }
      char buf[4096];
      ssize_t n = read(in_, buf, sizeof buf);
      // Neither error means the terminal is gone, so dead_ stays false and a later call tries
      // again.
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) break;
      if (n <= 0) {
        dead_ = true;
        break;
      }
      decoder_.feed(std::string_view(buf, static_cast<size_t>(n)), nowMs(), decoded_);
    }
  }
  // Runs even when nothing was read or the terminal is gone, because a waiting lone Esc becomes a
  // key only as time passes.
  decoder_.poll(nowMs(), decoded_);
}
