// The terminal on a pair of descriptors, driven through pseudo-terminals:
// taking over and putting back, events with deadlines, what is shown, two
// terminals in one process at once, and our PC started on one.
#include "platform/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/pc.h"

namespace {

constexpr uint64_t kMs = 1000000;

// A pseudo-terminal: the program's side (slave) and the emulator's (master).
struct Pty {
  Pty(int rows, int cols) {
    struct winsize ws {};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) master = slave = -1;
  }
  ~Pty() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  // What the program wrote, as far as it has arrived within a short wait.
  std::string drain() {
    std::string out;
    for (;;) {
      struct pollfd p {master, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) break;
      char buf[4096];
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }
  void send(const std::string& bytes) { ASSERT_EQ(write(master, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  void resize(int rows, int cols) {
    struct winsize ws {};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ioctl(master, TIOCSWINSZ, &ws);
  }
  int master = -1;
  int slave = -1;
};

std::vector<uint16_t> screenWith(int rows, int cols, const std::string& text) {
  std::vector<uint16_t> cells(static_cast<size_t>(rows) * cols, 0x0720);
  for (size_t i = 0; i < text.size(); ++i) cells[i] = static_cast<uint16_t>(0x0700 | static_cast<uint8_t>(text[i]));
  return cells;
}

TEST(Terminal, DescriptorsThatAreNoTerminalAreLeftAlone) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  {
    Terminal t(p[0], p[1]);
    EXPECT_FALSE(t.ok());
  }
  Pc pc;
  EXPECT_EQ(pcStartTerminal(pc, p[0], p[1]), 1);
  EXPECT_EQ(pcIsTerminal(pc), 0);
  close(p[0]);
  close(p[1]);
}

TEST(Terminal, TakesOverAndPutsBackExactly) {
  Pty pty(6, 30);
  ASSERT_GE(pty.master, 0);
  struct termios before {};
  ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
  {
    Terminal t(pty.slave, pty.slave);
    ASSERT_TRUE(t.ok());
    EXPECT_EQ(t.rows(), 6);
    EXPECT_EQ(t.cols(), 30);
    std::string enter = pty.drain();
    EXPECT_NE(enter.find("\x1b[?1006h"), std::string::npos) << "mouse reports in SGR form";
    struct termios raw {};
    tcgetattr(pty.slave, &raw);
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
  }  // the destructor puts it back
  struct termios after {};
  tcgetattr(pty.slave, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_NE(pty.drain().find("\x1b[?1006l"), std::string::npos);
}

// The descriptors open in this process (not the listing's own).
std::set<int> openDescriptors() {
  std::set<int> fds;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) fds.insert(std::stoi(e.path().filename()));
  std::erase_if(fds, [](int fd) { return fcntl(fd, F_GETFD) < 0; });
  return fds;
}

// What a terminal opens for itself (its wake-up pipe) is closed in every
// program started while it is in use: no command, print program or
// importer gets it.
TEST(Terminal, ItsOwnDescriptorsAreClosedInChildPrograms) {
  Pty pty(6, 30);
  ASSERT_GE(pty.master, 0);
  const std::set<int> before = openDescriptors();
  Terminal t(pty.slave, pty.slave);
  ASSERT_TRUE(t.ok());
  std::vector<int> opened;
  for (int fd : openDescriptors())
    if (!before.count(fd)) opened.push_back(fd);
  EXPECT_FALSE(opened.empty()) << "the wake-up pipe";
  for (int fd : opened) {
    SCOPED_TRACE(fd);
    const int flags = fcntl(fd, F_GETFD);
    ASSERT_GE(flags, 0);
    EXPECT_TRUE(flags & FD_CLOEXEC);
  }
}

TEST(Terminal, GivesKeysAndMouseInCellsAndEndsAtTheDeadline) {
  Pty pty(6, 30);
  Terminal t(pty.slave, pty.slave);
  ASSERT_TRUE(t.ok());
  pty.drain();
  pty.send("a\x1b[<0;5;3M");
  auto e = t.next(termNowNs() + 2000 * kMs);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->kind, TermEvent::Key);
  EXPECT_EQ(e->word, 0x1E61);
  e = t.next(termNowNs() + 2000 * kMs);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->kind, TermEvent::Mouse);
  EXPECT_EQ(e->col, 4);
  EXPECT_EQ(e->row, 2);
  EXPECT_EQ(e->buttons, 1);
  const uint64_t t0 = termNowNs();
  EXPECT_FALSE(t.next(t0 + 30 * kMs));
  EXPECT_GE(termNowNs() - t0, 30 * kMs);
  // A lone Esc becomes the key once its time is up, within a wait.
  pty.send("\x1b");
  e = t.next(termNowNs() + 2000 * kMs);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->word, 0x011B);
}

TEST(Terminal, ShowsOnlyWhatChangedAndAllAgainAfterAContinue) {
  Pty pty(4, 20);
  Terminal t(pty.slave, pty.slave);
  ASSERT_TRUE(t.ok());
  pty.drain();
  std::vector<uint16_t> cells = screenWith(4, 20, "Hi there");
  t.present(cells, 4, 20, 0, pcCursorOff, true);
  EXPECT_NE(pty.drain().find("Hi there"), std::string::npos);
  t.present(cells, 4, 20, 0, pcCursorOff, true);
  EXPECT_EQ(pty.drain(), "");
  raise(SIGCONT);  // the terminal may have been disturbed meanwhile
  t.present(cells, 4, 20, 0, pcCursorOff, true);
  EXPECT_NE(pty.drain().find("Hi there"), std::string::npos);
}

// The power-on screen (spaces in 07h) is not sent before the first frame:
// the terminal gets nothing until the cells hold something else.
TEST(Terminal, SendsNoBlankScreenBeforeTheFirstFrame) {
  Pty pty(4, 20);
  Terminal t(pty.slave, pty.slave);
  ASSERT_TRUE(t.ok());
  pty.drain();
  const std::vector<uint16_t> blank(4 * 20, 0x0720);
  t.present(blank, 4, 20, 0x0100, 0x0607, true);
  EXPECT_EQ(pty.drain(), "");
  t.present(screenWith(4, 20, "Hi"), 4, 20, 0, pcCursorOff, true);
  EXPECT_NE(pty.drain().find("Hi"), std::string::npos);
  // Once something was shown, a blank screen is shown too.
  t.present(blank, 4, 20, 0, pcCursorOff, true);
  EXPECT_NE(pty.drain(), "");
}

// Every signal whose default action ends the process puts the terminal back
// and then ends the process as that signal does. Each runs in a child on its
// own pseudo-terminal.
TEST(Terminal, EverySignalThatEndsTheProcessPutsItBackFirst) {
  const int signals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT,  SIGBUS,   SIGFPE,
                         SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM,   SIGTERM,  SIGSTKFLT, SIGXCPU,
                         SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,    SIGSYS,   SIGRTMIN, SIGRTMAX};
  for (int sig : signals) {
    SCOPED_TRACE(sig);
    Pty pty(6, 30);
    ASSERT_GE(pty.master, 0);
    struct termios before {};
    ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      struct rlimit noCore {0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      signal(sig, SIG_DFL);
      sigset_t set;
      sigemptyset(&set);
      sigaddset(&set, sig);
      sigprocmask(SIG_UNBLOCK, &set, nullptr);
      Terminal t(pty.slave, pty.slave);
      if (!t.ok()) _exit(90);
      kill(getpid(), sig);
      _exit(91);  // the signal did not end the process
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    EXPECT_EQ(WTERMSIG(status), sig);
    const std::string shown = pty.drain();
    EXPECT_NE(shown.find("\x1b[?1006l"), std::string::npos) << "mouse reporting off";
    EXPECT_NE(shown.find("\x1b[?25h"), std::string::npos) << "cursor shown";
    struct termios after {};
    ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
  }
}

TEST(Terminal, TwoTerminalsInOneProcessEachGetTheirSignals) {
  Pty a(5, 20), b(7, 30);
  Terminal ta(a.slave, a.slave);
  Terminal tb(b.slave, b.slave);
  ASSERT_TRUE(ta.ok());
  ASSERT_TRUE(tb.ok());
  a.drain();
  b.drain();
  a.resize(9, 40);
  raise(SIGWINCH);
  auto e = ta.next(termNowNs() + 2000 * kMs);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->kind, TermEvent::Resize);
  EXPECT_EQ(ta.rows(), 9);
  EXPECT_EQ(ta.cols(), 40);
  EXPECT_FALSE(tb.next(termNowNs() + 20 * kMs)) << "b kept its size";
  EXPECT_EQ(tb.rows(), 7);
  b.send("z");
  e = tb.next(termNowNs() + 2000 * kMs);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->word & 0xFF, 'z');
  // One stops; the other goes on and is put back on its own.
  ta.stop();
  EXPECT_NE(a.drain().find("\x1b[?1006l"), std::string::npos);
  tb.present(screenWith(7, 30, "still here"), 7, 30, 0, pcCursorOff, true);
  EXPECT_NE(b.drain().find("still here"), std::string::npos);
  tb.stop();
  EXPECT_NE(b.drain().find("\x1b[?1006l"), std::string::npos);
}

// The pointer's inverted cell is drawn only on the Linux console, which has
// no pointer of its own; elsewhere the terminal's own pointer serves.
TEST(Terminal, PointerCellOnlyOnATerminalWithoutAPointer) {
  for (const char* term : {"xterm-256color", "linux"}) {
    SCOPED_TRACE(term);
    const char* old = std::getenv("TERM");
    const std::string saved = old ? old : "";
    setenv("TERM", term, 1);
    Pty pty(10, 40);
    Pc pc;
    ASSERT_EQ(pcStartTerminal(pc, pty.slave, pty.slave), 0);
    pcVideoMemory(pc)[0] = 0x0741;
    pcMouReset(pc);
    pcMouSetPos(pc, 0, 0);
    pcMouShow(pc);
    EXPECT_EQ(pcMouShowCount(pc), 0);
    const bool inverted = pcVideoMemory(pc)[0] != 0x0741;
    EXPECT_EQ(inverted, std::string(term) == "linux");
    pcMouHide(pc);
    EXPECT_EQ(pcVideoMemory(pc)[0], 0x0741);
    pcStop(pc);
    if (old) setenv("TERM", saved.c_str(), 1); else unsetenv("TERM");
  }
}

TEST(Terminal, OurPcRunsOnAGivenTerminal) {
  Pty pty(10, 40);
  Pc pc;
  ASSERT_EQ(pcStartTerminal(pc, pty.slave, pty.slave), 0);
  EXPECT_EQ(pcIsTerminal(pc), 1);
  EXPECT_EQ(pcVideoRows(pc), 10);
  EXPECT_EQ(pcVideoCols(pc), 40);
  pty.drain();
  pcVideoMemory(pc)[0] = 0x0741;
  pcFlush(pc);
  EXPECT_NE(pty.drain().find('A'), std::string::npos);
  pty.send("x");
  EXPECT_EQ(pcKeyRead(pc), 0x2D78);
  const uint64_t t0 = pcNowNs(pc);
  EXPECT_EQ(pcWaitInputUntil(pc, t0 + 30 * kMs), 0);
  EXPECT_GE(pcNowNs(pc) - t0, 30 * kMs);
  pty.send("q");
  EXPECT_EQ(pcWaitInputUntil(pc, pcNowNs(pc) + 2000 * kMs), 1);
  EXPECT_EQ(pcKeyRead(pc) & 0xFF, 'q');
  pty.resize(12, 50);
  raise(SIGWINCH);
  EXPECT_EQ(pcWaitInputUntil(pc, pcNowNs(pc) + 2000 * kMs), 1) << "a resize ends the wait";
  EXPECT_EQ(pcTakeResize(pc), 1);
  EXPECT_EQ(pcVideoRows(pc), 12);
  pcStop(pc);
  EXPECT_EQ(pcIsTerminal(pc), 0);
  EXPECT_NE(pty.drain().find("\x1b[?1006l"), std::string::npos);
}

// The check between units of work sees what the terminal sends: a key, and
// a button held down (an SGR mouse report), however many checks come first.
TEST(Terminal, AnInputCheckSeesKeysAndButtons) {
  Pty pty(10, 40);
  Pc pc;
  ASSERT_EQ(pcStartTerminal(pc, pty.slave, pty.slave), 0);
  pty.drain();
  PcMouState m;
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(pcCheckInput(pc, &m), 0);
  pty.send("x");
  int seen = 0;
  for (int i = 0; i < 50000000 && !seen; ++i) seen = pcCheckInput(pc, &m);
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(pcKeyRead(pc) & 0xFF, 'x');
  pty.send("\x1b[<0;5;3M");  // the left button down at column 5, row 3
  for (int i = 0; i < 50000000 && m.buttons == 0; ++i) pcCheckInput(pc, &m);
  EXPECT_EQ(m.buttons, 1);
  EXPECT_EQ(m.x, 4 * 8);
  pcStop(pc);
}

// A foreground program gets the terminal as it was (line input, main
// screen, mouse off) and the viewer takes it back whole, at the size the
// program left it.
TEST(Terminal, OurPcHandsTheTerminalBackAndTakesItAgain) {
  Pty pty(10, 40);
  struct termios before {};
  ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
  Pc pc;
  ASSERT_EQ(pcStartTerminal(pc, pty.slave, pty.slave), 0);
  pcVideoMemory(pc)[0] = 0x0741;
  pcFlush(pc);
  pty.drain();

  pcHandBack(pc);
  EXPECT_EQ(pcHandedBack(pc), 1);
  struct termios handed {};
  tcgetattr(pty.slave, &handed);
  EXPECT_EQ(handed.c_lflag, before.c_lflag);
  const std::string leave = pty.drain();
  EXPECT_NE(leave.find("\x1b[?1006l"), std::string::npos) << "mouse reports off";
  EXPECT_NE(leave.find("\x1b[?25h"), std::string::npos) << "cursor shown";
  pcHandBackCursor(pc, 16, 0);
  EXPECT_EQ(pty.drain(), "\x1b[17;1H");
  pcFlush(pc);  // nothing is shown while it is handed back
  EXPECT_EQ(pty.drain(), "");

  pty.resize(12, 50);  // the program changed the size
  pcTakeBack(pc);
  EXPECT_EQ(pcHandedBack(pc), 0);
  struct termios raw {};
  tcgetattr(pty.slave, &raw);
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(pcTakeResize(pc), 1);
  EXPECT_EQ(pcVideoRows(pc), 12);
  EXPECT_EQ(pcVideoCols(pc), 50);
  pcFlush(pc);
  const std::string again = pty.drain();
  EXPECT_NE(again.find("\x1b[?1006h"), std::string::npos) << "mouse reports on again";
  EXPECT_NE(again.find('A'), std::string::npos) << "the screen sent again whole";
  pcHandBackCursor(pc, 1, 1);  // not handed back: nothing
  EXPECT_EQ(pty.drain(), "");
  pcClipboardWrite(pc, "hi");
  EXPECT_EQ(pty.drain(), "\x1b]52;c;aGk=\a");
  pcStop(pc);
}

}  // namespace
