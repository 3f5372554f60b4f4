// Saving and restoring screen rectangles, plain or run-length compressed.
//
// A compressed block holds two streams, characters then attributes, one byte
// per cell, row by row. In a stream FFh is always an escape: FFh FFh is one
// literal FFh, FFh n v (n from 1 to 254) is n copies of v. Runs of up to 4
// equal bytes are written as literals; longer ones, and always the last run
// of a stream, in the three-byte form.
#include <cstring>
#include <vector>

#include "dos/heap.h"
#include "ui/kbd.h"
#include "ui/mou.h"
#include "ui/ui.h"
#include "ui/vid.h"
#include "ui/vidstate.h"

namespace {

// A count byte of 255 would read as the literal FFh FFh, so a run stops one short of it.
constexpr int kMaxRun = 254;

// Collects the output of one stream, or only counts it when out is null.
struct StreamOut {
  uint8_t* out = nullptr;
  size_t size = 0;
  void put(uint8_t b) {
    if (out) out[size] = b;
    ++size;
  }
  // A short run costs one byte per cell, or two when the value is FFh, since each literal FFh is
  // doubled. The last run takes the three-byte form even for a single cell: five 41h and then one
  // 42h give FFh 05h 41h FFh 01h 42h.
  void run(int count, uint8_t value, bool last) {
    if (count <= 4 && !last) {
      for (int i = 0; i < count; ++i) {
        put(value);
        if (value == 0xFF) put(0xFF);
      }
    } else {
      put(0xFF);
      put(static_cast<uint8_t>(count));
      put(value);
    }
  }
};

struct Geometry {
  VidRect rect;
  int width = 0;
  int height = 0;
  long cells() const { return static_cast<long>(width) * height; }
};

// The edges are inclusive, so columns 0 to 79 give width 80. Reversed edges such as left 5 and
// right 3 would give -1 and are clamped to 0, which makes cells() 0.
Geometry geometryOf(const VidRect& r) {
  Geometry g{r, r.right - r.left + 1, r.bottom - r.top + 1};
  if (g.width < 0) g.width = 0;
  if (g.height < 0) g.height = 0;
  return g;
}

// Cell i counts row by row from the top left corner: with width 80, cell 85 is row top + 1, column
// left + 5. The width must not be 0.
uint16_t cellAt(Ui& ui, const Geometry& g, long i) {
  return vidCellLoad(ui, g.rect.top + static_cast<int>(i / g.width), g.rect.left + static_cast<int>(i % g.width));
}

// One pass over the characters (high = false) or the attributes.
size_t encode(Ui& ui, const Geometry& g, bool high, uint8_t* out) {
  StreamOut s{out};
  long n = g.cells();
  // With no cells, byteAt(0) below could divide by a zero width.
  if (n == 0) return 0;
  auto byteAt = [&](long i) {
    uint16_t c = cellAt(ui, g, i);
    return static_cast<uint8_t>(high ? c >> 8 : c & 0xFF);
  };
  uint8_t cur = byteAt(0);
  int count = 1;
  for (long i = 1; i < n; ++i) {
    uint8_t b = byteAt(i);
    // A full run is closed and a new one begun, so 300 equal bytes become runs of 254 and 46.
    if (b == cur && count < kMaxRun) {
      ++count;
      continue;
    }
    s.run(count, cur, false);
    cur = b;
    count = 1;
  }
  s.run(count, cur, true);
  return s.size;
}

// Sizing and saving both ask this, so the size computed and the format written agree. A non-zero
// snow gives a plain block even when compression is asked for.
bool compressing(Ui& ui, int compress) { return compress == 1 && ui.vid.snow == 0; }

uint16_t get16(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

void put16(std::span<uint8_t> b, size_t at, size_t v) {
  b[at] = static_cast<uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<uint8_t>(v >> 8 & 0xFF);
}

// Reads one stream; fails (ok = false) instead of reading past its end.
struct StreamIn {
  std::span<const uint8_t> data;
  size_t pos = 0;
  int repeat = 0;
  uint8_t last = 0;
  // Stays false once set, while next() goes on returning values, so the caller can decode every
  // cell and check it once at the end.
  bool ok = true;
  uint8_t next() {
    if (repeat > 0) {
      --repeat;
      return last;
    }
    if (pos >= data.size()) {
      ok = false;
      return 0;
    }
    uint8_t b = data[pos++];
    if (b != 0xFF) return last = b;
    if (pos >= data.size()) {
      ok = false;
      return 0;
    }
    uint8_t n = data[pos++];
    if (n == 0xFF) return last = 0xFF;
    if (pos >= data.size() || n == 0) {
      ok = false;
      return 0;
    }
    last = data[pos++];
    // This call delivers the first copy itself: FFh 05h 41h returns 41h and leaves four to come.
    repeat = n - 1;
    return last;
  }
};

}  // namespace

void vidSavePutRect(std::span<uint8_t> save, const VidRect& rect) {
  if (save.size() < 4) return;
  save[0] = rect.left;
  save[1] = rect.top;
  save[2] = rect.right;
  save[3] = rect.bottom;
}

VidRect vidSaveGetRect(std::span<const uint8_t> save) {
  if (save.size() < 4) return VidRect{};
  return VidRect{save[0], save[1], save[2], save[3]};
}

// The result leaves out the header, so callers add vidSaveHeader. A plain 80 x 25 screen gives
// 4000; a compressed size depends on what is on the screen and takes a counting pass over both
// streams.
int vidSaveSize(Ui& ui, const VidRect& rect, int compress) {
  vidState(ui);
  Geometry g = geometryOf(rect);
  if (!compressing(ui, compress)) return static_cast<int>(g.cells() * 2);
  mouHide(ui);
  size_t n = encode(ui, g, false, nullptr) + encode(ui, g, true, nullptr);
  mouShow(ui);
  return static_cast<int>(n);
}

// The rectangle must already be in the block (vidSavePutRect), because the area to save is read
// from there. A block too small for header and data is left as it was.
void vidSaveRect(Ui& ui, std::span<uint8_t> save, int compress) {
  if (save.size() < vidSaveHeader) return;
  Geometry g = geometryOf(vidSaveGetRect(save));
  size_t need = static_cast<size_t>(vidSaveSize(ui, g.rect, compress));
  if (save.size() < vidSaveHeader + need) return;
  mouHide(ui);
  uint8_t* data = save.data() + vidSaveHeader;
  if (compressing(ui, compress)) {
    size_t chars = encode(ui, g, false, data);
    size_t attrs = encode(ui, g, true, data + chars);
    put16(save, 4, chars);
    put16(save, 6, chars + attrs);
  } else {
    for (long i = 0; i < g.cells(); ++i) {
      uint16_t c = cellAt(ui, g, i);
      data[2 * i] = static_cast<uint8_t>(c & 0xFF);
      data[2 * i + 1] = static_cast<uint8_t>(c >> 8);
    }
    // A character length of 0 marks a plain block; a compressed stream of at least one cell is
    // never shorter than three bytes.
    put16(save, 4, 0);
    put16(save, 6, static_cast<size_t>(g.cells() * 2));
  }
  mouShow(ui);
}

void vidRestoreRect(Ui& ui, std::span<const uint8_t> save) {
  if (save.size() < vidSaveHeader) return;
  vidState(ui);
  Geometry g = geometryOf(vidSaveGetRect(save));
  size_t charLen = get16(save, 4), total = get16(save, 6);
  if (vidSaveHeader + total > save.size() || charLen > total) return;
  std::span<const uint8_t> data = save.subspan(vidSaveHeader, total);
  // All cells are decoded here before the first is stored, so a block that is cut short or
  // malformed leaves the screen unchanged.
  std::vector<uint16_t> cells(static_cast<size_t>(g.cells()));
  if (charLen == 0) {
    if (total < cells.size() * 2) return;
    for (size_t i = 0; i < cells.size(); ++i)
      cells[i] = static_cast<uint16_t>(data[2 * i] | data[2 * i + 1] << 8);
  } else {
    StreamIn ch{data.first(charLen)}, at{data.subspan(charLen)};
    for (auto& c : cells) {
      uint8_t a = ch.next(), b = at.next();
      c = static_cast<uint16_t>(b << 8 | a);
    }
    if (!ch.ok || !at.ok) return;
  }
  mouHide(ui);
  for (size_t i = 0; i < cells.size(); ++i)
    vidCellStore(ui, g.rect.top + static_cast<int>(i / g.width), g.rect.left + static_cast<int>(i % g.width),
                 cells[i]);
  mouShow(ui);
}

int vidSaveScreen(Ui& ui) {
  VidModule& m = ui.vid;
  vidState(ui);
  // Only one screen is kept. The earlier save goes first, so when the allocation below fails,
  // vidRestoreScreen has nothing to put back and returns at once.
  if (m.screenSave) {
    heapFree(ui.heap, m.screenSave);
    m.screenSave = nullptr;
  }
  VidRect whole{0, 0, static_cast<uint8_t>(vidCols(ui) - 1), static_cast<uint8_t>(vidRows(ui) - 1)};
  size_t size = static_cast<size_t>(vidSaveSize(ui, whole, 1)) + vidSaveHeader;
  auto* block = static_cast<uint8_t*>(heapAlloc(ui.heap, size));
  if (!block) return 4;
  std::span<uint8_t> save(block, size);
  vidSavePutRect(save, whole);
  vidSaveRect(ui, save, 1);
  m.screenSave = block;
  vidGetCursor(ui, &m.screenCursorShape, &m.screenCursorPos);
  m.screenBlinkOff = vidBlinkOff(ui);
  return 0;
}

void vidRestoreScreen(Ui& ui, int full) {
  VidModule& m = ui.vid;
  if (!m.screenSave) return;
  // The block's length is not stored beside the pointer, so it is worked out from the total at
  // byte 6 of the header. The block stays allocated and can be restored again.
  std::span<const uint8_t> save(m.screenSave, vidSaveHeader + get16({m.screenSave, 8}, 6));
  vidRestoreRect(ui, save);
  if (full) {
    vidRestoreCursor(ui, m.screenCursorShape, m.screenCursorPos);
    vidSetBlink(ui, m.screenBlinkOff);
  }
}
