// Saving and restoring screen rectangles: the compressed format, byte for
// byte where it matters, and round trips.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "dos/heap.h"
#include "dos/report.h"
#include "platform/pc.h"
#include "support/headless_screen.h"
#include "ui/vid.h"

namespace {

std::vector<uint8_t> save(Ui& ui, const VidRect& r, int compress) {
  std::vector<uint8_t> block(static_cast<size_t>(vidSaveSize(ui, r, compress)) + vidSaveHeader);
  vidSavePutRect(block, r);
  vidSaveRect(ui, block, compress);
  return block;
}

std::vector<uint8_t> payload(const std::vector<uint8_t>& block) { return {block.begin() + 8, block.end()}; }

int len16(const std::vector<uint8_t>& b, int at) { return b[at] | b[at + 1] << 8; }

TEST(VidSave, OneCellOfFFhIsARunOfOne) {
  HeadlessScreen screen;
  vidPutCell(screen.ui, 0xFFFF, 0, 0);
  VidRect r{0, 0, 0, 0};
  EXPECT_EQ(vidSaveSize(screen.ui, r, 1), 6);
  std::vector<uint8_t> b = save(screen.ui, r, 1);
  EXPECT_EQ(len16(b, 4), 3);
  EXPECT_EQ(len16(b, 6), 6);
  EXPECT_EQ(payload(b), (std::vector<uint8_t>{0xFF, 0x01, 0xFF, 0xFF, 0x01, 0xFF}));
  vidPutCell(screen.ui, 0x0720, 0, 0);
  vidRestoreRect(screen.ui, b);
  EXPECT_EQ(vidGetCell(screen.ui, 0, 0), 0xFFFF);
}

TEST(VidSave, StreamsEscapeFFhAndCutLongRuns) {
  HeadlessScreen screen;
  // Characters: a b FF FF FF c (and one more a, so the FF run is inside).
  const uint8_t chars[] = {'a', 'b', 0xFF, 0xFF, 0xFF, 'c', 'a'};
  for (int i = 0; i < 7; ++i) vidPutChar(screen.ui, chars[i], 0, i, 0x1F);
  std::vector<uint8_t> b = save(screen.ui, VidRect{0, 0, 6, 0}, 1);
  std::vector<uint8_t> charStream(b.begin() + 8, b.begin() + 8 + len16(b, 4));
  EXPECT_EQ(charStream, (std::vector<uint8_t>{'a', 'b', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'c', 0xFF, 1, 'a'}));
  std::vector<uint8_t> attrStream(b.begin() + 8 + len16(b, 4), b.end());
  EXPECT_EQ(attrStream, (std::vector<uint8_t>{0xFF, 7, 0x1F}));

  // 600 equal attributes at the end of a stream, across row boundaries.
  HeadlessScreen wide(screen.ui, 25, 100);
  vidFillRect(screen.ui, VidRect{0, 0, 99, 5}, vidCell('z', 0x4E));
  std::vector<uint8_t> w = save(screen.ui, VidRect{0, 0, 99, 5}, 1);
  std::vector<uint8_t> attrs(w.begin() + 8 + len16(w, 4), w.end());
  EXPECT_EQ(attrs, (std::vector<uint8_t>{0xFF, 0xFE, 0x4E, 0xFF, 0xFE, 0x4E, 0xFF, 0x5C, 0x4E}));
  vidClearScreen(screen.ui, 0x07);
  vidRestoreRect(screen.ui, w);
  EXPECT_EQ(wide.row(5), std::string(100, 'z'));
  EXPECT_EQ(wide.attrRow(3, 0, 1), "4E4E");
}

TEST(VidSave, RunsOfUpToFourAreLiterals) {
  HeadlessScreen screen;
  const char* text = "aaaabbbbbc";
  vidPutStr(screen.ui, text, 0, 0, 0x07);
  std::vector<uint8_t> b = save(screen.ui, VidRect{0, 0, 9, 0}, 1);
  std::vector<uint8_t> chars(b.begin() + 8, b.begin() + 8 + len16(b, 4));
  EXPECT_EQ(chars, (std::vector<uint8_t>{'a', 'a', 'a', 'a', 0xFF, 5, 'b', 0xFF, 1, 'c'}));
}

TEST(VidSave, SnowControlSavesPlainCells) {
  HeadlessScreen screen(25, 80, 3);
  vidPutStr(screen.ui, "Ab", 1, 1, 0x1F);
  vidSetSnow(screen.ui, 1);
  VidRect r{1, 1, 2, 1};
  EXPECT_EQ(vidSaveSize(screen.ui, r, 1), 4);
  std::vector<uint8_t> b = save(screen.ui, r, 1);
  EXPECT_EQ(len16(b, 4), 0);
  EXPECT_EQ(len16(b, 6), 4);
  EXPECT_EQ(payload(b), (std::vector<uint8_t>{'A', 0x1F, 'b', 0x1F}));
  vidSetSnow(screen.ui, 0);
  EXPECT_EQ(vidSaveSize(screen.ui, r, 0), 4);  // compress 0: plain as well
}

TEST(VidSave, RandomScreensComeBackExactly) {
  HeadlessScreen screen;
  std::mt19937 rng(5);
  for (int round = 0; round < 50; ++round) {
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c) {
        uint8_t ch = rng() % 3 ? ' ' : static_cast<uint8_t>(rng());
        uint8_t at = rng() % 4 ? 0x1F : static_cast<uint8_t>(rng() % 2 ? 0xFF : rng());
        vidPutCell(screen.ui, vidCell(ch, at), r, c);
      }
    std::vector<uint16_t> before(25 * 80);
    for (int r = 0; r < 25; ++r) vidReadCells(screen.ui, r, 0, 80, &before[static_cast<size_t>(r) * 80]);
    auto l = static_cast<uint8_t>(rng() % 80), t = static_cast<uint8_t>(rng() % 25);
    VidRect rect{l, t, static_cast<uint8_t>(l + rng() % (80 - l)), static_cast<uint8_t>(t + rng() % (25 - t))};
    int compress = static_cast<int>(rng() % 2);
    std::vector<uint8_t> b = save(screen.ui, rect, compress);
    vidClearScreen(screen.ui, 0x00);
    vidRestoreRect(screen.ui, b);
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c) {
        bool inside = vidInRect(rect, c, r);
        ASSERT_EQ(vidGetCell(screen.ui, r, c), inside ? before[static_cast<size_t>(r) * 80 + c] : 0x0020) << r << "," << c;
      }
  }
}

TEST(VidSave, BrokenBlocksAreIgnored) {
  HeadlessScreen screen;
  vidPutStr(screen.ui, "keep", 0, 0, 0x07);
  std::vector<uint8_t> b = save(screen.ui, VidRect{0, 0, 3, 0}, 1);
  vidPutStr(screen.ui, "same", 0, 0, 0x07);
  std::vector<uint8_t> cut(b.begin(), b.end() - 2);  // shorter than its lengths say
  vidRestoreRect(screen.ui, cut);
  std::vector<uint8_t> bad = b;
  bad[4] = 0xFF;  // character stream longer than the data
  vidRestoreRect(screen.ui, bad);
  std::vector<uint8_t> tiny(3);
  vidRestoreRect(screen.ui, tiny);
  EXPECT_EQ(screen.row(0, 0, 3), "same");
  std::vector<uint8_t> small(8);  // no room for the data: nothing written
  vidSavePutRect(small, VidRect{0, 0, 3, 0});
  vidSaveRect(screen.ui, small, 1);
  EXPECT_EQ(len16(small, 6), 0);
}

TEST(VidSave, WholeScreenWithCursorAndBlink) {
  HeadlessScreen screen;
  heapInitDefault(screen.ui.heap);
  vidPutStr(screen.ui, "foreground", 0, 0, 0x1E);
  vidSetCursor(screen.ui, 4, 2);
  vidSetBlink(screen.ui, 1);  // the foreground program had bright backgrounds
  vidInit(screen.ui);
  EXPECT_EQ(vidSaveScreen(screen.ui), 0);
  EXPECT_EQ(vidSaveScreen(screen.ui), 0);  // again: the first block is given back
  vidClearScreen(screen.ui, 0x70);
  vidHideCursor(screen.ui);
  vidSetBlink(screen.ui, 0);
  vidRestoreScreen(screen.ui, 0);
  EXPECT_EQ(screen.row(0, 0, 9), "foreground");
  EXPECT_EQ(pcGetCursorShape(screen.ui.pc), 0x2000) << "full = 0 leaves cursor and blink";
  vidRestoreScreen(screen.ui, 1);
  EXPECT_EQ(pcGetCursorPos(screen.ui.pc), 0x0402);
  EXPECT_EQ(pcGetCursorShape(screen.ui.pc), 0x0607);
  EXPECT_EQ(pcVideoInfo(screen.ui.pc).blinkEnabled, 0) << "the blink bit was already off and stays off";
}

TEST(VidSave, WithoutMemoryNothingIsSavedOrRestored) {
  HeadlessScreen screen;
  heapReset(screen.ui.heap);
  vidPutStr(screen.ui, "here", 0, 0, 0x07);
  EXPECT_EQ(vidSaveScreen(screen.ui), 4);
  vidPutStr(screen.ui, "now ", 0, 0, 0x07);
  vidRestoreScreen(screen.ui, 1);
  EXPECT_EQ(screen.row(0, 0, 3), "now ");
  heapInitDefault(screen.ui.heap);
}

// ---- screen saves in a working heap sized for the screen ------------------------

// The screen's working heap made of regionBytes while it lives; afterwards a
// fresh one of kHeapSize bytes again. Internal-error reports are counted
// instead of shown.
struct SizedHeap {
  SizedHeap(Heap& heap, std::size_t regionBytes) : heap_(heap) {
    heap_ = Heap(regionBytes);
    reportSetHook(heap_.reporter, [](const char*, void* ctx) { ++*static_cast<int*>(ctx); }, &reports);
  }
  ~SizedHeap() {
    for (void* p : blocks) heapFree(heap_, p);
    reportSetHook(heap_.reporter, nullptr);
    heap_ = Heap();
    heapInitDefault(heap_);
  }
  SizedHeap(const SizedHeap&) = delete;
  SizedHeap& operator=(const SizedHeap&) = delete;

  // The viewer's other uses: as many blocks of 200 bytes as a heap of
  // kHeapSize bytes holds.
  void takeOtherUses() {
    for (std::size_t i = 0; i < (kHeapSize - 4) / 204; ++i) {
      void* p = heapAlloc(heap_, 200);
      ASSERT_NE(p, nullptr) << i;
      blocks.push_back(p);
    }
  }

  // A save of the whole screen in a heap block, as a menu or a dialog makes
  // it; null when there is no room.
  uint8_t* saveWhole(Ui& ui) {
    const VidRect whole{0, 0, static_cast<uint8_t>(vidCols(ui) - 1), static_cast<uint8_t>(vidRows(ui) - 1)};
    const size_t size = static_cast<size_t>(vidSaveSize(ui, whole, 1)) + vidSaveHeader;
    auto* block = static_cast<uint8_t*>(heapAlloc(heap_, size));
    if (block == nullptr) return nullptr;
    blocks.push_back(block);
    std::span<uint8_t> save(block, size);
    vidSavePutRect(save, whole);
    vidSaveRect(ui, save, 1);
    return block;
  }

  Heap& heap_;  // the screen's working heap
  int reports = 0;
  std::vector<void*> blocks;
};

std::span<const uint8_t> saved(const uint8_t* block) {
  return {block, vidSaveHeader + static_cast<size_t>(block[6] | block[7] << 8)};
}

// Every character and every attribute differs from its left neighbour, so
// nothing compresses.
void fillBusy(Ui& ui, int rows, int cols) {
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      vidPutCell(ui, vidCell(static_cast<uint8_t>(0x21 + (r * 7 + c) % 94),
                         static_cast<uint8_t>(0x10 + (r * 5 + c) % 0x70)),
                 r, c);
}

// A page of text: words in links and highlights over the first 200 columns
// of every row, blanks behind them.
void fillPage(Ui& ui, int rows, int cols) {
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const bool text = c < 200 && c % 6 != 5;
      const uint8_t ch = text ? static_cast<uint8_t>('a' + (r + c) % 26) : ' ';
      const uint8_t attr = c % 40 < 8 ? 0x1E : 0x1F;
      vidPutCell(ui, vidCell(ch, attr), r, c);
    }
}

// Saves the screen under the viewer, then takes the other uses and the
// nested saves over it (a menu bar, a pull-down, a submenu, a dialog and an
// error box, each saving the whole screen at worst); each save restores the
// screen as it was.
void saveNested(HeadlessScreen& screen, SizedHeap& heap) {
  const std::string before = screen.chars() + screen.attrs();
  ASSERT_EQ(vidSaveScreen(screen.ui), 0);
  heap.takeOtherUses();
  std::vector<uint8_t*> nested;
  for (int i = 1; i < kHeapScreenSaves; ++i) {
    uint8_t* block = heap.saveWhole(screen.ui);
    ASSERT_NE(block, nullptr) << "nested save " << i;
    nested.push_back(block);
  }
  EXPECT_EQ(heap.reports, 0);
  for (const uint8_t* block : nested) {
    vidClearScreen(screen.ui, 0x70);
    vidRestoreRect(screen.ui, saved(block));
    EXPECT_EQ(screen.chars() + screen.attrs(), before);
  }
  vidClearScreen(screen.ui, 0x70);
  vidRestoreScreen(screen.ui, 0);
  EXPECT_EQ(screen.chars() + screen.attrs(), before);
}

TEST(VidSave, BusyWideScreenNeedsTheHeapSizedForIt) {
  HeadlessScreen screen(60, 200);
  fillBusy(screen.ui, 60, 200);
  const VidRect whole{0, 0, 199, 59};
  const int bytes = vidSaveSize(screen.ui, whole, 1) + vidSaveHeader;
  EXPECT_EQ(bytes, 8 + 2 * 12000 + 4);  // every byte a literal; each last run 3 bytes, not 1
  EXPECT_LE(static_cast<size_t>(bytes), heapScreenSaveBytes(60, 200));
  {
    SizedHeap fixed(screen.ui.heap, kHeapSize);  // the fixed heap of before
    EXPECT_EQ(vidSaveScreen(screen.ui), 4);
    EXPECT_EQ(fixed.reports, 1);
  }
  SizedHeap heap(screen.ui.heap, heapSizeFor(60, 200));
  saveNested(screen, heap);
}

TEST(VidSave, LargestScreenSavesAPageOfTextWithEveryNestedSave) {
  // The video memory holds at most 255 x 255 cells. One save is one heap
  // block of at most 65,534 bytes, so a screen this large saves when its
  // cells compress to that, as a page of text does.
  HeadlessScreen screen(255, 255);
  ASSERT_EQ(vidRows(screen.ui), 255);
  ASSERT_EQ(vidCols(screen.ui), 255);
  fillPage(screen.ui, 255, 255);
  const int bytes = vidSaveSize(screen.ui, VidRect{0, 0, 254, 254}, 1) + vidSaveHeader;
  EXPECT_GT(bytes, 40000);
  EXPECT_LE(static_cast<size_t>(bytes), heapScreenSaveBytes(255, 255));
  SizedHeap heap(screen.ui.heap, heapSizeFor(255, 255));
  saveNested(screen, heap);
}

}  // namespace
