// Picture pages in graphics (viewer/picture.h).
#include "viewer/pages/picture.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "features/visited.h"
#include "kernel/db.h"
#include "ui/kbd.h"
#include "ui/kbdkeys.h"
#include "ui/mou.h"
#include "ui/tmr.h"
#include "ui/vid.h"
#include "viewer/window/buttons.h"
#include "viewer/loop/cmd.h"
#include "viewer/window/layout.h"
#include "viewer/loop/session.h"
#include "viewer/loop/viewer.h"
#include "viewer/loop/viewstate.h"

namespace {

// Draws a database page in a graphics mode and leads the user from it to the next command code.
// The display loop hides the mouse and saves the text screen, then for each page picks a mode from
// the pictures' plane counts and draws the text lines, the pictures over them and the bars last.
// Picture rows pass from the run-length decoder through one row buffer to video memory, plane by
// plane. Browsing goes round the same loop without returning to text. Once the screen is saved,
// the loop is left by break, not by return, so that the saved screen and the mouse come back.
constexpr char kContinue[] = " Press any key to continue... ";
constexpr int kTimedMs = 1500;
constexpr int kBarChar = 219;     // the full block the bars are filled with
constexpr int kTextAttr = 15;
constexpr int kBarTextAttr = 0x8F;  // exclusive-or: dark on the bar
constexpr int kScreenWidth = 640;
// One bit per pixel in a plane: 640 / 8 = 80 bytes to a screen row.
constexpr int kRowBytes = 80;
constexpr int kLineRoom = 133;
// The topic code of the page that says graphics are needed.
// Header words.
constexpr int kCode = 0, kRow = 1, kCol = 2, kWidth = 3, kHeight = 4, kPlanes = 5, kBytes = 6;

// A picture whose record cannot be read is left out of planes, so it has no say in the mode
// chosen.
int pagePlanes(Session& s, const PageInfo& info, std::vector<int>& planes) {
  planes.clear();
  for (int i = 0; i < info.pictureCount; ++i) {
    PictureInfo pic{};
    if (dbGetPicture(s.kernel, i, &pic) == dbOk) planes.push_back(pic.header[kPlanes]);
  }
  return static_cast<int>(planes.size());
}

// One decoded row written at (x, y): write mode 0, the bits beyond the
// width cleared in each plane's last byte, each plane through a map mask of
// that plane alone, then the map mask back to all four planes.
void writeRow(Session& s, std::span<uint8_t> row, int planes, int bytes, int width, int x, int y) {
  // A width of 13 takes (13 + 7) / 8 = 2 bytes in each plane.
  const int count = (width + 7) / 8;
  vidGfxSetWriteMode(s.ui, 0);
  // The row must fit both one screen row and its own plane's share of the buffer; otherwise
  // nothing of it is written.
  if (count <= kRowBytes && count <= bytes) {
    const int rest = width % 8;
    for (int p = 0; p < planes; ++p) {
      uint8_t* plane = row.data() + static_cast<size_t>(p) * bytes;
      // For width 13, rest is 5 and the mask 0xF8 keeps the five leftmost pixels of the last byte,
      // so padding bits do not show.
      if (rest != 0) plane[count - 1] &= static_cast<uint8_t>(0xFF << (8 - rest));
      vidGfxSetMapMask(s.ui, 1 << p);
      // Writing starts on a whole byte: x = 270 gives byte 34, which is pixel 272.
      const long offset = static_cast<long>(y) * kRowBytes + (x + 7) / 8;
      // A picture taller than its room can start above the screen; rows with a negative offset are
      // skipped, as are those past 16 bits.
      if (offset >= 0 && offset <= 0xFFFF)
        vidGfxWrite(s.ui, static_cast<uint16_t>(offset), std::span<const uint8_t>(plane, static_cast<size_t>(count)));
    }
  }
  vidGfxSetMapMask(s.ui, 0x0F);
}

// Draws picture i; false when its row cannot be held (the display ends).
bool drawPicture(Session& s, int i, const PictureScreen& screen) {
  PictureInfo pic{};
  // An unreadable picture counts as done, so the ones after it are still drawn.
  if (dbGetPicture(s.kernel, i, &pic) != dbOk) return true;
  const int planes = pic.header[kPlanes], bytes = pic.header[kBytes];
  const int width = pic.header[kWidth], height = pic.header[kHeight];
  // Only one- and four-plane pictures exist; a record that says otherwise
  // is not drawn.
  if ((planes != 1 && planes != 4) || bytes == 0) return true;
  std::vector<uint8_t> row;
  try {
    row.assign(static_cast<size_t>(planes) * bytes + 20, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  const PicturePos at = picturePlace(pic.header, screen);
  // The last pixel row a picture may use: with 480 rows and a 16-row prompt bar, 480 - 1 - 16 =
  // 463.
  const int last = screen.height - 1 - (screen.prompt ? screen.charHeight : 0);
  const std::span<const uint8_t> data(pic.data, pic.dataSize);
  size_t pos = 0;
  const std::span<uint8_t> decoded(row.data(), static_cast<size_t>(planes) * bytes);
  for (int r = 0; r < height && at.y + r <= last; ++r) {
    // Rows differ in coded length, so pos carries on from row to row and each row has to be
    // decoded in turn, even one that lands off the screen.
    pictureDecodeRow(data, pos, decoded);
    writeRow(s, decoded, planes, bytes, width, at.x, at.y + r);
  }
  return true;
}

// A bar: the row filled with the block in colour 15, the text centred on it
// in the exclusive-or attribute.
void drawBar(Session& s, int row, int cols, const char* text) {
  vidGfxPutChar(s.ui, row, 0, kBarChar, kTextAttr, cols);
  // Text longer than the row is cut; the 30 characters of the prompt on 80 columns start at column
  // 25.
  const int len = std::min(static_cast<int>(std::strlen(text)), cols);
  const int left = (cols - len) / 2;
  for (int i = 0; i < len; ++i) vidGfxPutChar(s.ui, row, left + i, static_cast<uint8_t>(text[i]), kBarTextAttr, 1);
}

// The page's lines in attribute 15, as many as the rows between the bars
// hold, each cut to the screen's columns.
void drawLines(Session& s, const PageInfo& info, int rows, int cols, const PictureScreen& screen) {
  const int first = screen.title ? 1 : 0;
  const int room = rows - first - (screen.prompt ? 1 : 0);
  // Only the character byte of each cell is used below, so the colours asked for do not matter.
  static constexpr uint8_t kColours[8] = {};
  std::vector<uint16_t> cells(kLineRoom + 1);
  for (int i = 0; i < std::min<int>(info.lineCount, room); ++i) {
    int width = std::min(cols, kLineRoom);
    if (dbGetLineCells(s.kernel, i, &width, cells.data(), kColours) != dbOk) break;
    for (int c = 0; c < std::clamp(width, 0, cols); ++c) {
      const int ch = cells[static_cast<size_t>(c)] & 0xFF;
      // Blanks are not drawn and leave the background as it is.
      if (ch != ' ') vidGfxPutChar(s.ui, first + i, c, ch, kTextAttr, 1);
    }
  }
}

// The screen as it was before graphics: mode and state, cells, cursor.
struct SavedScreen {
  VidState state;
  // Row after row, state.cols cells to each, character in the low byte and attribute in the high
  // one.
  std::vector<uint16_t> cells;
};

SavedScreen saveScreen(Session& s) {
  SavedScreen saved;
  saved.state = vidState(s.ui);
  vidQueryState(s.ui, &saved.state);
  const int rows = saved.state.rows, cols = saved.state.cols;
  // Cells start as blanks in attribute 7.
  saved.cells.assign(static_cast<size_t>(rows) * cols, 0x0720);
  for (int r = 0; r < rows; ++r) vidReadCells(s.ui, r, 0, cols, saved.cells.data() + static_cast<size_t>(r) * cols);
  return saved;
}

void restoreScreen(Session& s, const SavedScreen& saved) {
  vidRestoreMode(s.ui, saved.state);
  VidState now{};
  vidQueryState(s.ui, &now);
  // The restored mode may have another size, so only the part common to both is put back; the step
  // between rows stays the saved column count.
  const int rows = std::min<int>(saved.state.rows, now.rows), cols = std::min<int>(saved.state.cols, now.cols);
  for (int r = 0; r < rows; ++r)
    vidPutCells(s.ui, r, 0, cols, saved.cells.data() + static_cast<size_t>(r) * saved.state.cols);
  vidRestoreCursor(s.ui, saved.state.cursorShape, saved.state.cursorPos);
}

int currentPage(Session& s) {
  PageInfo info{};
  if (dbGetPageInfo(s.kernel, &info) != dbOk) return -1;
  // The viewer's own pages have negative codes stored in 16 bits unsigned; the cast brings the
  // sign back, 0xFFE8 becoming -24.
  return static_cast<int16_t>(info.pageNumber);
}

}  // namespace

// The low byte of the code word is the vertical letter, the high byte the horizontal one. Each
// vertical case also checks which horizontal letters may follow it, so "TR" is unknown while "TT"
// is top right.
PicturePos picturePlace(const uint16_t header[8], const PictureScreen& screen) {
  const char v = static_cast<char>(header[kCode] & 0xFF), hz = static_cast<char>(header[kCode] >> 8);
  const int w = header[kWidth], h = header[kHeight], c = screen.charHeight;
  const int bars = (screen.title ? c : 0) + (screen.prompt ? c : 0);
  PicturePos p;
  bool known = true;
  switch (v) {
    case 'T':
      known = hz == 'L' || hz == 'C' || hz == 'T';
      p.y = screen.title ? c : 0;
      break;
    case 'C':
      known = hz == 'L' || hz == 'C' || hz == 'R';
      p.y = (screen.height - bars - h) / 2 + (screen.title ? c : 0) - (screen.prompt ? c : 0);
      break;
    case 'B':
      known = hz == 'L' || hz == 'C' || hz == 'R';
      // A height of 100 on 480 rows with a 16-row prompt bar gives 480 - 100 - 16 = 364.
      p.y = screen.height - h - (screen.prompt ? c : 0);
      break;
    case 'N':
      known = hz == 'N';
      // Text row 3 under a title bar of 16 rows starts at 3 * 16 + 16 = 64.
      p.y = header[kRow] * c + (screen.title ? c : 0);
      break;
    default:
      known = false;
  }
  if (!known) return PicturePos{};
  switch (hz) {
    case 'L':
      p.x = 0;
      break;
    case 'C':
      p.x = kScreenWidth / 2 - w / 2;
      break;
    case 'T':  // top right: "TT"
    case 'R':
      p.x = kScreenWidth - w;
      break;
    case 'N':
      p.x = header[kCol] * 8;
      break;
  }
  // This also catches negative values: a width of 700, centred, gives 320 - 350 = -30 and becomes
  // 0.
  if (p.x < 8) p.x = 0;
  return p;
}

// The bytes C5 FF 12 fill a six-byte row with five FF and one 12, and pos moves by 3. A plain
// value of 0xC0 or more has to be coded as a run of one, such as C1 FF.
void pictureDecodeRow(std::span<const uint8_t> data, size_t& pos, std::span<uint8_t> row) {
  size_t n = 0;
  while (n < row.size() && pos < data.size()) {
    const uint8_t b = data[pos++];
    if (b >= 0xC0) {
      const size_t count = b & 0x3F;
      const uint8_t value = pos < data.size() ? data[pos] : 0;
      // The value byte is consumed even when the count is 0 or the row fills up before the run
      // ends, so the next row starts at a fresh code.
      if (pos < data.size()) ++pos;
      for (size_t k = 0; k < count && n < row.size(); ++k) row[n++] = value;
    } else {
      row[n++] = b;
    }
  }
  std::fill(row.begin() + static_cast<long>(n), row.end(), uint8_t{0});
}

int pictureMode(int adapter, std::span<const int> planes) {
  if (adapter == 4) return 0x10;
  if (adapter != 5) return 0;
  // An empty list counts as one-plane, so a VGA page with no readable picture gets mode 11h.
  const bool onePlane = std::all_of(planes.begin(), planes.end(), [](int p) { return p == 1; });
  return onePlane ? 0x11 : 0x12;
}

int pictureShow(Session& s, int code, bool timed, bool announce) {
  const int adapter = vidAdapter(s.ui);
  // Checked before the screen or the mouse is touched, so there is nothing to put back here.
  if (adapter != 4 && adapter != 5) return dbTopicNoGraphics;
  const SavedScreen saved = saveScreen(s);
  mouHide(s.ui);
  int modeSet = 0;
  int result = viewCmdBack;
  std::vector<int> planes;
  for (bool again = true; again;) {
    again = false;
    PageInfo info{};
    if (dbGetPageInfo(s.kernel, &info) != dbOk) break;
    PictureScreen screen;
    screen.title = !(info.flags & dbPageNoTitle) && !announce;
    screen.prompt = !(info.flags & dbPageNoPrompt) && !(announce && timed);
    pagePlanes(s, info, planes);
    const int mode = pictureMode(adapter, planes);
    // Setting a mode only when it changes keeps browsing between like pages in the mode already
    // on.
    if (mode != modeSet) {
      vidSetMode(s.ui, mode);
      modeSet = mode;
    }
    VidState g{};
    vidQueryState(s.ui, &g);
    screen.charHeight = g.charHeight;
    screen.height = g.rows * g.charHeight;

    drawLines(s, info, g.rows, g.cols, screen);
    bool memory = true;
    for (int i = 0; i < info.pictureCount && memory; ++i) memory = drawPicture(s, i, screen);
    if (!memory) break;
    // The bars come after the pictures, so a picture reaching into a bar's row is covered by it.
    if (screen.title) drawBar(s, 0, g.cols, info.title ? info.title : "");
    if (screen.prompt) drawBar(s, g.rows - 1, g.cols, kContinue);

    if (timed) {
      tmrDelay(s.ui, kTimedMs);
      break;
    }
    int key = kbdWaitKeyOrClick(s.ui);
    while (key == keyResize) key = kbdWaitKeyOrClick(s.ui);  // the presenter shows it anew
    if (key == 0) break;  // a click
    const int cmd = btnLookup(s, key);
    if (cmd != viewCmdBrowseNext && cmd != viewCmdBrowsePrev) break;
    // The page being left is recorded and pushed before browsing loads another one in its place.
    visitedAdd(s.features, s.heap, code, info.title ? info.title : "");
    viewPush(s, code, -1, 0, viewKindPlain);
    const int next = cmd == viewCmdBrowseNext ? browseNext(s) : browsePrev(s);
    // Browsing that gives back the same page found nowhere to go, so the entry just pushed must
    // come off again.
    if (next == currentPage(s) && next == code) {
      // No page to browse to (it beeped): the page is shown again.
      viewPop(s);
      result = code;
      break;
    }
    PageInfo nextInfo{};
    if (dbGetPageInfo(s.kernel, &nextInfo) == dbOk && (nextInfo.flags & dbPagePicture)) {
      // The next round records and pushes under code, so it has to follow the page now loaded.
      code = next;
      s.view.code = code;
      // The mode may stay the same and then is not set again, so the old page has to be cleared
      // here.
      vidGfxClear(s.ui);
      again = true;
      continue;
    }
    result = next;
  }
  restoreScreen(s, saved);
  mouShow(s.ui);
  return result;
}
