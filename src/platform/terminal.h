// A terminal, given by the file descriptor it is read from and the one it is
// written to: the real screen, keyboard and mouse behind one object.
//
// Start (the constructor): raw input (no echo, no line editing, no signals
// from keys, so that Ctrl+C and Ctrl+Z arrive as keys), the alternate
// screen, autowrap off, the cursor hidden, mouse reporting with any-motion
// tracking in SGR form. The screen size is the one of the output descriptor.
// Output: `present` brings the terminal from what it shows to the cells it is
// given, sending only the difference (TermWriter). Input: the bytes the
// terminal sends go through the TermDecoder; `next` gives one event at a
// time and waits for it until a deadline on the monotonic clock.
//
// The terminal is put back exactly on every way out: stop (also run by the
// destructor), normal exit and exit(), and every signal whose default action
// ends the process (the faults, SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE,
// SIGALRM, SIGUSR1, the real-time signals and the rest); the process then
// ends as that signal ends it. A stop signal from outside (SIGTSTP) puts it back first and takes
// it over again on continuing; SIGWINCH makes `next` report the new size.
// The signal side is process-wide (platform/termsignals.h): several
// terminals in one process each get it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics.h"
#include "platform/picpresent.h"
#include "platform/terminput.h"
#include "platform/termout.h"

// The size of the terminal fd is open on; 25 x 80 when it tells none.
void termSize(int fd, int* rows, int* cols);

// The modes of a terminal as they are now, to put them back after a
// program that took it over ended without doing so itself (killed).
struct TermModes {
  bool saved = false;
  std::vector<unsigned char> bytes;  // the saved terminal attributes
};
TermModes termSaveModes(int fd);
// Puts the modes back and leaves what a Terminal turns on: mouse reports,
// autowrap off, the hidden cursor, the alternate screen.
void termRescue(int fd, const TermModes& modes);

// The monotonic clock in nanoseconds (an arbitrary but fixed origin).
uint64_t termNowNs();

// One event from the terminal.
struct TermEvent {
  enum Kind : uint8_t {
    Key,     // word: the BIOS key word (scan << 8 | character)
    Mouse,   // col, row: the cell; buttons: bit 0 left, 1 right, 2 middle
    Resize,  // the terminal changed size: rows() and cols() give the new one
    Closed,  // the terminal is gone (end of input, hang-up)
  } kind = Key;
  uint16_t word = 0;
  int col = 0;
  int row = 0;
  int buttons = 0;
};

class Terminal {
 public:
  // Takes over the terminal. The adapter class to show the cells as is the
  // one the environment variable TAMBO_ADAPTER names, else monochrome on a
  // terminal without colours and VGA otherwise (termAdapterFor). When the
  // descriptors are not a terminal or it cannot be set up, nothing is
  // changed and ok() is false.
  Terminal(int inFd, int outFd);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool ok() const { return slot_ >= 0; }
  // Puts the terminal back exactly as it was (main screen, cursor, modes,
  // mouse reporting off). Safe to call more than once.
  void stop();

  // Hands the terminal to a program run in the foreground: put back as by
  // stop, but kept, so that resume takes it over again. Nothing is shown in
  // between.
  void suspend();
  // Takes it over again after suspend: everything is sent again at the next
  // present, and a size changed meanwhile is reported by next.
  void resume();
  bool suspended() const { return suspended_; }
  // Any-motion mouse reports (mode 1003) on or off; always on for a
  // terminal without a pointer of its own. Off at start.
  void setAnyMotion(bool on);
  // Bytes straight to the terminal, unchanged (a clipboard sequence while it
  // is ours, a cursor move while it is handed back).
  void send(std::string_view bytes);

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  int adapterClass() const { return adapter_; }
  // True when the terminal shows a mouse pointer of its own: every terminal
  // but the Linux console (TERM=linux).
  bool hasOwnPointer() const { return ownPointer_; }

  // The next event. Waits for it until deadlineNs (termNowNs; a deadline
  // already passed only takes what has arrived); nothing when the deadline
  // passes first. After the terminal is gone, every call gives Closed.
  std::optional<TermEvent> next(uint64_t deadlineNs);

  // Shows rows x cols cells (code page 437 character in the low byte,
  // attribute in the high byte) and the cursor (row << 8 | col, shape as
  // the PC's: pcCursorOff hides it). Cells of a size other than the
  // terminal's are shown from the top-left corner, blanks around. Until
  // the cells first hold something other than spaces in 07h (the machine's
  // power-on screen), nothing is sent: the first frame comes whole.
  void present(std::span<const uint16_t> cells, int rows, int cols, uint16_t cursorPos,
               uint16_t cursorShape, bool blinkEnabled);
  // The source of the cells to come, one per cell of rows x cols
  // (platform/termout.h: TermSourceCell); none when empty. It counts only
  // while the cells presented have that size and the terminal too.
  void setSource(std::vector<TermSourceCell> source, int rows, int cols);
  // The bell.
  void bell();

  // Shows the graphics adapter's screen instead of cells, through the
  // terminal's graphics protocol (platform/picpresent.h), whenever it
  // changed since it was last shown (or the terminal's size changed or its
  // content was lost). The protocol is found on the first call: the
  // environment variable TAMBO_GRAPHICS forces one ("sixel", "kitty",
  // "symbols"); otherwise the terminal's name and its answer to the primary
  // device attributes request. Where sixel may be used, the terminal is
  // asked for its largest sixel image too (no answer: no limit). The cell
  // size in pixels comes from TIOCGWINSZ, else the answer to CSI 14 t, else
  // 8 x 16.
  void presentGraphics(const GfxAdapter& g);
  // Monochrome looks for a colour screen (black and white) while on; the
  // terminal's monochrome adapter keeps them always.
  void setMonoLook(bool on);
  // Text entry (an input line) is on: characters typed stay characters.
  void setTextEntry(bool on) { decoder_.setTextEntry(on); }
  // Takes a shown picture away; the next present writes every cell.
  void leaveGraphics();
  // The protocol found (symbols before the first presentGraphics).
  PicProtocol graphicsProtocol() const { return gfxTarget_.protocol; }

 private:
  uint64_t nowMs() const { return (termNowNs() - start_) / 1000000; }
  // Takes the signals' news: a continue (the terminal's content is unknown)
  // and a resize (the new size, reported by next).
  void checkSignals();
  // Reads the terminal's size; a new one resizes the writer and is reported
  // by next.
  void followSize();
  // Reads what the terminal has sent, without waiting, into the decoder.
  void readAvailable();
  // Blocks until input or a signal arrives, or timeoutMs pass (-1: no end).
  void waitReadable(int timeoutMs);
  // Sends a request and waits up to timeoutMs for the terminal's answer
  // ESC [ params final; gives the params. Other input that arrives
  // meanwhile goes to the decoder as usual.
  std::optional<std::string> query(std::string_view ask, char final, int timeoutMs);
  // Sends requests and waits up to timeoutMs for their answers ESC [ params
  // final, each one that wanted names by its final byte and the start of
  // its params; the wait ends early with the answer to the last of them.
  // Gives each one's params, in wanted's order (none where it did not come).
  struct TermAnswerWanted {
    char final;
    std::string_view prefix;
  };
  std::vector<std::optional<std::string>> queryAnswers(std::string_view ask,
                                                       std::span<const TermAnswerWanted> wanted, int timeoutMs);
  // Finds the graphics protocol and the cell size (once).
  void detectGraphics();

  bool caps256_ = false;  // the description says 256 colours or more
  bool gfxDetected_ = false;
  bool gfxShown_ = false;
  uint64_t gfxShownGen_ = 0;
  bool gfxStale_ = true;  // what the terminal shows is not the last frame
  PicTarget gfxTarget_;

  int in_ = -1;
  int out_ = -1;
  int slot_ = -1;  // in the process's registry (platform/termsignals.h)
  int adapter_ = 5;
  bool ownPointer_ = true;
  TermWriter writer_;
  bool writerSourced_ = false;  // the writer has a source (of the terminal's size)
  TermDecoder decoder_;
  std::string bell_;
  std::string pending_;  // output not yet written
  std::vector<uint16_t> view_;
  std::vector<PcInputEvent> decoded_;
  size_t nextDecoded_ = 0;
  uint64_t start_ = 0;
  int rows_ = 25;
  int cols_ = 80;
  int cursorStyle_ = -1;
  bool resizePending_ = false;
  bool drawn_ = false;  // something other than the power-on screen was shown
  bool dead_ = false;
  bool suspended_ = false;
  bool anyMotion_ = false;  // mode 1003 asked for (setAnyMotion)
  // Sends the any-motion mode as it should be now (after a take-over).
  void sendMotion();
};
