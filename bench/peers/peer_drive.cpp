// peer_drive: runs one program on a pseudo-terminal of a given size, feeds
// it keys step by step and reports, for its start and for every step, the
// time until its output went quiet, the bytes it wrote, and an estimate of
// the fewest bytes that could have brought the screen from what it showed
// before the step to what it showed after (from the screens of a terminal
// emulator, libvterm, fed with the program's output).
//
//   peer_drive [--rows N] [--cols N] [--quiet MS] [--step NAME=KEYS]...
//              [--quit KEYS] -- PROGRAM ARG...
//
// KEYS are bytes with the escapes \e \r \n \t \xHH. A step's time runs from
// the write of its keys to the last byte before MS milliseconds of quiet
// (the launch's from the fork). Steps whose name starts with '_' are sent
// but not reported (keys that only bring the program to where a measured
// step begins). --mark NAME=TEXT times step NAME also to the first output
// after which the screen shows TEXT (mark=F, -1 when it never did: a step
// whose output goes on after its result is shown, as a flashing hit).
// Output, one line a step:
//   STEP NAME ms=F bytes=N min=N [mark=F]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

uint64_t nowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ULL + static_cast<uint64_t>(ts.tv_nsec);
}

std::string unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 >= s.size()) {
      out += s[i];
      continue;
    }
    char c = s[++i];
    if (c == 'e') out += '\x1b';
    else if (c == 'r') out += '\r';
    else if (c == 'n') out += '\n';
    else if (c == 't') out += '\t';
    else if (c == 'x' && i + 2 < s.size()) {
      out += static_cast<char>(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else out += c;
  }
  return out;
}

// One cell as it looks: the character and the look that shows on it.
struct Look {
  uint32_t ch = ' ';
  uint32_t fg = 0, bg = 0;  // (kind << 24) | value
  uint8_t bold = 0, underline = 0, reverse = 0, blink = 0;
  bool blank() const { return ch == ' ' && !underline && !reverse; }
  // Two cells look the same: the same character and look; blanks only by
  // their background.
  bool same(const Look& o) const {
    if (blank() && o.blank()) return bg == o.bg;
    return ch == o.ch && fg == o.fg && bg == o.bg && bold == o.bold && underline == o.underline &&
           reverse == o.reverse && blink == o.blink;
  }
};

struct Screen {
  int rows = 0, cols = 0;
  std::vector<Look> cells;
  int curRow = 0, curCol = 0;
  bool cursorVisible = true;
  const Look& at(int r, int c) const { return cells[static_cast<size_t>(r) * cols + c]; }
};

uint32_t colorKey(const VTermColor& c) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return 0;
  if (VTERM_COLOR_IS_INDEXED(&c)) return 1u << 24 | c.indexed.idx;
  return 2u << 24 | uint32_t(c.rgb.red) << 16 | uint32_t(c.rgb.green) << 8 | c.rgb.blue;
}

struct Emu {
  VTerm* vt;
  VTermScreen* screen;
  int masterFd = -1;
  bool cursorVisible = true;
  Emu(int rows, int cols) {
    vt = vterm_new(rows, cols);
    vterm_set_utf8(vt, 1);
    screen = vterm_obtain_screen(vt);
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
    vterm_output_set_callback(vt, &Emu::answer, this);
    static VTermScreenCallbacks cbs{};
    cbs.settermprop = &Emu::prop;
    vterm_screen_set_callbacks(screen, &cbs, this);
  }
  ~Emu() { vterm_free(vt); }
  // Answers of the terminal (device attributes, cursor reports) go back.
  static void answer(const char* s, size_t len, void* self) {
    Emu* e = static_cast<Emu*>(self);
    if (e->masterFd >= 0) (void)!write(e->masterFd, s, len);
  }
  static int prop(VTermProp p, VTermValue* v, void* self) {
    if (p == VTERM_PROP_CURSORVISIBLE) static_cast<Emu*>(self)->cursorVisible = v->boolean;
    return 1;
  }
  void feed(const char* s, size_t n) { vterm_input_write(vt, s, n); }
  Screen snapshot() {
    Screen s;
    vterm_get_size(vt, &s.rows, &s.cols);
    s.cells.resize(static_cast<size_t>(s.rows) * s.cols);
    for (int r = 0; r < s.rows; ++r)
      for (int c = 0; c < s.cols; ++c) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen, VTermPos{r, c}, &cell);
        Look& l = s.cells[static_cast<size_t>(r) * s.cols + c];
        l.ch = cell.chars[0] == 0 ? ' ' : cell.chars[0];
        l.fg = colorKey(cell.fg);
        l.bg = colorKey(cell.bg);
        l.bold = cell.attrs.bold;
        l.underline = cell.attrs.underline != 0;
        l.reverse = cell.attrs.reverse;
        l.blink = cell.attrs.blink;
      }
    VTermPos p{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &p);
    s.curRow = p.row;
    s.curCol = p.col;
    s.cursorVisible = cursorVisible;
    return s;
  }
};

int digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

int utf8Len(uint32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

int colorCost(uint32_t key) {
  uint32_t kind = key >> 24, v = key & 0xFFFFFF;
  if (kind == 0) return 2;                  // 39 / 49
  if (kind == 1) return v < 16 ? (v < 8 ? 2 : 3) : 5 + digits(static_cast<int>(v));  // 3x, 9x, 38;5;n
  return 14;                                // 38;2;r;g;b
}

// Bytes of the shortest SGR that turns pen `from` into `to` (0 when equal).
int penCost(const Look& from, bool known, const Look& to) {
  auto params = [](const Look& a, const Look& b, bool all) {
    int n = 0, count = 0;
    auto add = [&](int cost) { n += cost; ++count; };
    if (all || a.bold != b.bold) { if (b.bold || !all) add(b.bold ? 1 : 2); }
    if (all || a.underline != b.underline) { if (b.underline || !all) add(b.underline ? 1 : 2); }
    if (all || a.reverse != b.reverse) { if (b.reverse || !all) add(b.reverse ? 1 : 2); }
    if (all || a.blink != b.blink) { if (b.blink || !all) add(b.blink ? 1 : 2); }
    if ((all && b.fg != 0) || (!all && a.fg != b.fg)) add(colorCost(b.fg));
    if ((all && b.bg != 0) || (!all && a.bg != b.bg)) add(colorCost(b.bg));
    return std::pair<int, int>{n, count};
  };
  // The pen the terminal has at the start of a change is the program's to
  // know: its first pen is free.
  if (!known) return 0;
  auto [fromAll, nAll] = params(to, to, true);
  int reset = 3 + fromAll + nAll;  // ESC [ 0 ; ... m
  auto [diff, nDiff] = params(from, to, false);
  if (nDiff == 0) return 0;
  return std::min(reset, 2 + diff + nDiff);
}

int moveCost(int fromRow, int fromCol, int row, int col) {
  if (fromRow == row && fromCol == col) return 0;
  int best = 4 + digits(row + 1) + (col > 0 ? 1 + digits(col + 1) : 0);  // CUP
  if (fromRow == row && col > fromCol) best = std::min(best, col - fromCol == 1 ? 3 : 3 + digits(col - fromCol));
  if (fromRow == row) best = std::min(best, col == 0 ? 1 : 3 + digits(col + 1));  // CR, CHA
  if (row == fromRow + 1 && col == 0) best = std::min(best, 2);                    // CR LF
  if (row == fromRow + 1 && col == fromCol) best = std::min(best, 1);              // LF
  return best;
}

// The fewest bytes, as estimated here, that turn screen a into screen b by
// writing cells: changed cells and the moves between them, a gap of up to
// three unchanged cells written again, a run of blanks erased (ECH, or EL to
// the end of the row) where that is shorter, pen changes as SGR.
int diffCost(const Screen& a, const Screen& b, bool penKnown0) {
  int cost = 0;
  int cr = a.curRow, cc = a.curCol;
  Look pen;
  bool penKnown = penKnown0;
  for (int r = 0; r < b.rows; ++r) {
    int c = 0;
    while (c < b.cols) {
      if (a.at(r, c).same(b.at(r, c))) {
        ++c;
        continue;
      }
      // A run of blanks of one background from c: erase or write.
      const Look& w = b.at(r, c);
      if (w.blank()) {
        int e = c;
        while (e < b.cols && b.at(r, e).blank() && b.at(r, e).bg == w.bg) ++e;
        int changed = 0;
        for (int i = c; i < e; ++i) changed += !a.at(r, i).same(b.at(r, i));
        bool toEnd = e == b.cols;
        int eraseCost = toEnd ? 3 : 4 + digits(e - c);
        Look erasePen = w;
        int pc = penCost(pen, penKnown, erasePen);
        // Writing the same run: each changed blank a byte (gaps inside it
        // written again too, at most the run's length).
        // Writing the same run costs at least a byte for each changed blank.
        int writeCost = pc + changed;
        if (eraseCost + pc < writeCost) {
          cost += moveCost(cr, cc, r, c) + pc + eraseCost;
          pen = erasePen;
          penKnown = true;
          cr = r;
          cc = c;  // erase leaves the cursor where it was
          c = e;
          continue;
        }
      }
      // Write cells from c while they differ, or up to three equal ones
      // between differing cells.
      cost += moveCost(cr, cc, r, c);
      int i = c;
      while (i < b.cols) {
        if (a.at(r, i).same(b.at(r, i))) {
          int j = i;
          while (j < b.cols && j - i < 4 && a.at(r, j).same(b.at(r, j))) ++j;
          if (j - i > 3 || j == b.cols) break;
          // Gap i..j-1 written again.
        }
        const Look& cell = b.at(r, i);
        if (!(cell.blank() && penKnown && pen.bg == cell.bg)) {
          cost += penCost(pen, penKnown, cell);
          pen = cell;
          penKnown = true;
        }
        cost += utf8Len(cell.ch);
        ++i;
      }
      cr = r;
      cc = std::min(i, b.cols - 1);
      c = i;
    }
  }
  if (b.cursorVisible) cost += moveCost(cr, cc, b.curRow, b.curCol);
  if (b.cursorVisible != a.cursorVisible) cost += 6;
  return cost;
}

// The estimate of the fewest bytes from a to b: plain writing, or the
// screen erased first (ED) in the commonest blank background, or one band
// of full rows scrolled by one to three lines first.
int minCost(const Screen& a, const Screen& b) {
  int best = diffCost(a, b, false);
  {
    // Erase all in the commonest blank background of b.
    std::vector<std::pair<uint32_t, int>> counts;
    for (const Look& l : b.cells)
      if (l.blank()) {
        auto it = std::find_if(counts.begin(), counts.end(), [&](auto& p) { return p.first == l.bg; });
        if (it == counts.end()) counts.emplace_back(l.bg, 1);
        else ++it->second;
      }
    if (!counts.empty()) {
      auto top = std::max_element(counts.begin(), counts.end(), [](auto& x, auto& y) { return x.second < y.second; });
      Screen blankScreen = a;
      Look blank;
      blank.bg = top->first;
      std::fill(blankScreen.cells.begin(), blankScreen.cells.end(), blank);
      Look pen = blank;
      best = std::min(best, penCost(pen, false, blank) + 4 + diffCost(blankScreen, b, true));
    }
  }
  for (int k = -3; k <= 3; ++k) {
    if (k == 0) continue;
    for (int top = 0; top < b.rows; ++top)
      for (int bottom = top + std::abs(k); bottom < b.rows; ++bottom) {
        Screen s = a;
        for (int r = top; r <= bottom; ++r) {
          int src = r + k;
          for (int c = 0; c < b.cols; ++c) {
            Look l;
            if (src >= top && src <= bottom) l = a.at(src, c);
            else l.bg = b.at(r, c).bg;  // brought in: blank in the erase colour
            s.cells[static_cast<size_t>(r) * b.cols + c] = l;
          }
        }
        // Region set and reset, a move to its edge, the index or reverse
        // index; the whole screen needs no region.
        int scroll = 6 + digits(top + 1) + digits(bottom + 1) + 4 + std::abs(k) * (k > 0 ? 1 : 2);
        if (top == 0 && bottom == b.rows - 1)
          scroll = moveCost(a.curRow, a.curCol, k > 0 ? bottom : 0, 0) + std::abs(k) * (k > 0 ? 1 : 2);
        int c = scroll + diffCost(s, b, false);
        best = std::min(best, c);
      }
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  int rows = 25, cols = 80, quietMs = 150;
  std::vector<std::pair<std::string, std::string>> steps;
  std::string quit;
  std::vector<std::pair<std::string, std::string>> marks;
  int i = 1;
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (i + 1 >= argc) return 2;
    if (a == "--rows") rows = std::atoi(argv[++i]);
    else if (a == "--cols") cols = std::atoi(argv[++i]);
    else if (a == "--quiet") quietMs = std::atoi(argv[++i]);
    else if (a == "--quit") quit = unescape(argv[++i]);
    else if (a == "--mark") {
      std::string m = argv[++i];
      size_t eq = m.find('=');
      if (eq == std::string::npos) return 2;
      marks.emplace_back(m.substr(0, eq), m.substr(eq + 1));
    } else if (a == "--step") {
      std::string s = argv[++i];
      size_t eq = s.find('=');
      if (eq == std::string::npos) return 2;
      steps.emplace_back(s.substr(0, eq), unescape(s.substr(eq + 1)));
    } else return 2;
  }
  if (i >= argc) {
    std::fprintf(stderr, "usage: peer_drive [--rows N] [--cols N] [--quiet MS] [--step NAME=KEYS]... [--quit KEYS] -- PROGRAM ARG...\n");
    return 2;
  }
  Emu emu(rows, cols);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  int master = -1;
  const uint64_t start = nowNs();
  pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) return 1;
  if (pid == 0) {
    execvp(argv[i], argv + i);
    _exit(127);
  }
  emu.masterFd = master;
  size_t total = 0;
  bool ended = false;
  // The text the current step waits to see, and when it was first seen.
  std::string markText;
  uint64_t markAt = 0;
  auto shows = [&](const std::string& text) {
    const Screen sc = emu.snapshot();
    for (int r = 0; r < sc.rows; ++r) {
      std::string line;
      for (int c = 0; c < sc.cols; ++c) {
        uint32_t ch = sc.at(r, c).ch;
        line += ch < 0x80 ? static_cast<char>(ch) : '?';
      }
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  };
  // Reads until quietMs pass without output; returns the time of the last byte.
  auto drain = [&](uint64_t since) {
    uint64_t last = since;
    for (;;) {
      pollfd p{master, POLLIN, 0};
      int n = poll(&p, 1, quietMs);
      if (n <= 0) break;
      char buf[65536];
      ssize_t got = read(master, buf, sizeof buf);
      if (got <= 0) {
        ended = true;
        break;
      }
      last = nowNs();
      total += static_cast<size_t>(got);
      if (std::getenv("PEER_DRIVE_RAW")) {
        std::string esc;
        for (ssize_t k = 0; k < got; ++k) {
          unsigned char ch = static_cast<unsigned char>(buf[k]);
          if (ch == 0x1b) esc += "\\e";
          else if (ch < 0x20) { char t[8]; std::snprintf(t, sizeof t, "\\x%02X", ch); esc += t; }
          else esc += static_cast<char>(ch);
        }
        std::fprintf(stderr, "RAW +%.3f ms %zd: %s\n", (last - since) / 1e6, got, esc.c_str());
      }
      emu.feed(buf, static_cast<size_t>(got));
      if (!markText.empty() && markAt == 0 && shows(markText)) markAt = last;
    }
    return last;
  };
  Screen before = emu.snapshot();
  size_t mark = total;
  uint64_t last = drain(start);
  Screen after = emu.snapshot();
  std::printf("STEP launch ms=%.3f bytes=%zu min=%d\n", (last - start) / 1e6, total - mark, minCost(before, after));
  for (const auto& [name, keys] : steps) {
    if (ended) break;
    before = after;
    mark = total;
    markText.clear();
    markAt = 0;
    for (const auto& [step, text] : marks)
      if (step == name) markText = text;
    const uint64_t t = nowNs();
    (void)!write(master, keys.data(), keys.size());
    last = drain(t);
    after = emu.snapshot();
    if (name.empty() || name[0] != '_') {
      std::printf("STEP %s ms=%.3f bytes=%zu min=%d", name.c_str(), (last - t) / 1e6, total - mark,
                  minCost(before, after));
      if (!markText.empty()) std::printf(" mark=%.3f", markAt ? (markAt - t) / 1e6 : -1.0);
      std::printf("\n");
    }
  }
  if (std::getenv("PEER_DRIVE_DUMP")) {
    for (int r = 0; r < after.rows; ++r) {
      std::string line;
      for (int c = 0; c < after.cols; ++c) {
        uint32_t ch = after.at(r, c).ch;
        line += ch < 0x80 ? static_cast<char>(ch) : '?';
      }
      std::fprintf(stderr, "|%s|\n", line.c_str());
    }
  }
  if (!quit.empty() && !ended) {
    (void)!write(master, quit.data(), quit.size());
    drain(nowNs());
  }
  int status = 0;
  for (int k = 0; k < 50; ++k) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      close(master);
      return 0;
    }
    usleep(20000);
  }
  kill(pid, SIGTERM);
  waitpid(pid, &status, 0);
  close(master);
  return 0;
}
