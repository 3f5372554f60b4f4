// Capturing the terminal multiplexer pane the program runs in, and putting
// a captured picture into video memory.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "platform/machine.h"
#include "platform/screenimage.h"

namespace {

// More than any pane of 255 x 255 cells with an escape before every cell
// gives; a larger answer is not a capture.
constexpr std::size_t kMaxOutput = 4u << 20;

// Runs the multiplexer's client with args (no shell between) and gives its
// standard output; false when it cannot be run, fails or says too much.
// Its error output goes nowhere: the screen still belongs to the user.
bool runTmux(const std::vector<std::string>& args, std::string& output) {
  std::vector<std::string> argv;
  argv.reserve(args.size() + 1);
  argv.emplace_back("tmux");
  argv.insert(argv.end(), args.begin(), args.end());
  int status = -1;
  bool tooMuch = false;
  if (dosRunCapture(argv, {}, &output, &status, kMaxOutput, &tooMuch) != 0) return false;
  return !tooMuch && status == 0;
}

// The pane names the multiplexer gives: "%" and a number.
bool isPaneName(std::string_view s) {
  if (s.size() < 2 || s.size() > 12 || s[0] != '%') return false;
  for (char c : s.substr(1))
    if (c < '0' || c > '9') return false;
  return true;
}

// Reads up to max numbers separated by single spaces, ending at a line
// end; how many were read (0 when the text is anything else).
int readNumbers(std::string_view s, int* v, int max) {
  std::size_t i = 0;
  int k = 0;
  for (; k < max && i < s.size() && s[i] != '\n' && s[i] != '\r'; ++k) {
    if (k > 0) {
      if (s[i] != ' ') return 0;
      ++i;
    }
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return 0;
    long n = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      n = n * 10 + (s[i] - '0');
      if (n > 100000) return 0;
      ++i;
    }
    v[k] = static_cast<int>(n);
  }
  while (i < s.size() && (s[i] == '\n' || s[i] == '\r')) ++i;
  return i == s.size() ? k : 0;
}

}  // namespace

bool pcCapturePane(ScreenImage& out) {
  const char* tmux = std::getenv("TMUX");
  const char* pane = std::getenv("TMUX_PANE");
  if (tmux == nullptr || *tmux == '\0' || pane == nullptr || !isPaneName(pane)) return false;
  // In copy mode the user sees the lines the mode shows (scroll_position
  // lines up in the history) with the mode's own cursor: that is the
  // screen, not the program's screen under it.
  std::string size, text;
  if (!runTmux({"display", "-p", "-t", pane,
                "#{pane_width} #{pane_height} #{cursor_x} #{cursor_y}"
                "#{?#{==:#{pane_mode},copy-mode}, #{copy_cursor_x} #{copy_cursor_y} #{scroll_position},}"},
               size))
    return false;
  int v[7];
  const int got = readNumbers(size, v, 7);
  if (got != 4 && got != 7) return false;
  const int cols = v[0], rows = v[1];
  int cursorCol = v[2], cursorRow = v[3], top = 0;
  if (got == 7) {
    cursorCol = v[4];
    cursorRow = v[5];
    top = -v[6];
  }
  if (!runTmux({"capture-pane", "-p", "-e", "-t", pane, "-S", std::to_string(top), "-E",
                std::to_string(top + rows - 1)},
               text))
    return false;
  ScreenImage image;
  if (!pcParsePaneCapture(text, rows, cols, image)) return false;
  image.cursorCol = std::min(cursorCol, cols - 1);
  image.cursorRow = std::min(cursorRow, rows - 1);
  out = std::move(image);
  return true;
}

void pcLoadScreen(Pc& pc, const ScreenImage& image) {
  PcMachine& m = pcMachine(pc);
  const std::size_t want = static_cast<std::size_t>(m.rows) * m.cols;
  if (m.cells.size() != want) m.cells.assign(want, 0x0720);
  // A screen of its own: nothing an earlier, larger screen cut off belongs
  // to it.
  pcForgetKept(m);
  for (int r = 0; r < m.rows; ++r) {
    for (int c = 0; c < m.cols; ++c) {
      uint16_t cell = 0x0720;
      if (r < image.rows && c < image.cols) {
        const std::size_t at = static_cast<std::size_t>(r) * image.cols + c;
        if (at < image.cells.size()) cell = image.cells[at];
      }
      m.cells[static_cast<std::size_t>(r) * m.cols + c] = cell;
    }
  }
  // The source goes along where it is the picture's own at this very size.
  const bool sourced = image.rows == m.rows && image.cols == m.cols && image.source.size() == want &&
                       image.cells.size() == want;
  if (sourced || !m.source.empty()) {
    m.source.clear();
    if (sourced)
      for (std::size_t i = 0; i < want; ++i) {
        TermSourceCell cell = image.source[i];
        cell.cell = image.cells[i];
        if (!termSourceCellValid(cell)) cell = TermSourceCell{};  // shown as the cell alone
        m.source.push_back(std::move(cell));
      }
    ++m.sourceSerial;
  }
  if (image.rows > 0 && image.cols > 0) {
    const int row = std::clamp(image.cursorRow, 0, m.rows - 1);
    const int col = std::clamp(image.cursorCol, 0, m.cols - 1);
    m.cursorPos = static_cast<uint16_t>(row << 8 | col);
  }
}
