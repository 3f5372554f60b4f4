#include "dos/heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "report_capture.h"

namespace {

// A heap over a region of a chosen size. The region starts on an even
// address, so the first block's payload is region + 4.
class HeapTest : public ::testing::Test {
 protected:
  void init(std::size_t bytes) { heapInit(heap_, region_, region_ + bytes); }
  void TearDown() override { heapReset(heap_); }

  std::uint16_t word(std::size_t offset) const {
    std::uint16_t w;
    std::memcpy(&w, region_ + offset, 2);
    return w;
  }
  void setWord(std::size_t offset, std::uint16_t w) { std::memcpy(region_ + offset, &w, 2); }
  std::size_t offsetOf(const void* p) const { return static_cast<const std::byte*>(p) - region_; }

  alignas(8) std::byte region_[kHeapSize + 8] = {};
  Heap heap_;
  ReportCapture reports_{heap_.reporter};
};

TEST_F(HeapTest, InitMakesOneFreeBlockWithMark) {
  init(104);  // valid up to 100: one block of (100 - 4) / 2 = 48 words
  EXPECT_EQ(word(0), 48);
  EXPECT_EQ(word(2), kHeapMark);
  EXPECT_EQ(heapLargest(heap_), 96u);
  heapInitDefault(heap_);
  EXPECT_EQ(heapLargest(heap_), kHeapSize - 8);
  EXPECT_EQ(reports_.count(), 0u);
}

TEST_F(HeapTest, HeaderLayoutAndSplitting) {
  // Free block of 4 words asked for 4 bytes: used whole. Free block of 5 words:
  // 2 words in use and a free block of 1 word behind.
  struct {
    std::size_t regionBytes;  // block words = (regionBytes - 8) / 2
    std::size_t ask;
    std::uint16_t usedWords;
    bool split;
  } cases[] = {
      {16, 4, 4, false},  // 4 words, 4 - 2 <= 2
      {18, 4, 2, true},   // 5 words: 2 used + header + 1 free
      {18, 1, 1, true},   // 1 byte takes one word
      {18, 3, 2, true},
      {16, 0, 0, true},   // 0 bytes: a block of no words, the rest split off
  };
  for (const auto& c : cases) {
    std::memset(region_, 0, sizeof region_);
    init(c.regionBytes);
    void* p = heapAlloc(heap_, c.ask);
    ASSERT_NE(p, nullptr) << c.ask;
    EXPECT_EQ(offsetOf(p), 4u);
    EXPECT_EQ(word(0), 0x8000 | c.usedWords) << c.ask;
    EXPECT_EQ(word(2), kHeapMark);
    const std::uint16_t total = static_cast<std::uint16_t>((c.regionBytes - 8) / 2);
    if (c.split) {
      const std::size_t next = 4 + 2 * std::size_t{c.usedWords};
      EXPECT_EQ(word(next), total - c.usedWords - 2) << c.ask;
      EXPECT_EQ(word(next + 2), kHeapMark);
    }
    EXPECT_EQ(heapBlockSize(heap_, p), 2u * c.usedWords);
  }
  EXPECT_EQ(reports_.count(), 0u);
}

TEST_F(HeapTest, FirstFitAndMergingOfNeighbours) {
  init(1000);
  void* a = heapAlloc(heap_, 10);
  void* b = heapAlloc(heap_, 20);
  void* c = heapAlloc(heap_, 30);
  void* d = heapAlloc(heap_, 8);
  ASSERT_TRUE(a && b && c && d);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  const std::size_t restBefore = heapLargest(heap_);
  heapFree(heap_, b);
  heapFree(heap_, c);
  // Two freed neighbours merge into their payloads plus one header.
  EXPECT_EQ(heapLargest(heap_), restBefore);  // the tail is still larger
  void* e = heapAlloc(heap_, 20 + 30 + 4);      // fits only into the merged hole
  EXPECT_EQ(e, b);
  heapFree(heap_, e);
  void* f = heapAlloc(heap_, 4);  // first fit takes the lowest free block
  EXPECT_EQ(f, b);
  EXPECT_EQ(reports_.count(), 0u);
}

TEST_F(HeapTest, LargestCountsMergedPayloadsPlusHeader) {
  init(8 + 2 * 20);  // one block of 20 words... then fill it exactly
  void* a = heapAlloc(heap_, 10);  // 5 words, rest 13 words
  void* b = heapAlloc(heap_, 26);  // 13 words: whole rest
  ASSERT_TRUE(a && b);
  EXPECT_EQ(heapLargest(heap_), 0u);
  heapFree(heap_, a);
  heapFree(heap_, b);
  EXPECT_EQ(heapLargest(heap_), 10u + 26u + 4u);
}

TEST_F(HeapTest, ExhaustionReportsOnceAndReturnsNull) {
  init(108);
  void* a = heapAlloc(heap_, 90);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(heapAlloc(heap_, 50), nullptr);
  ASSERT_EQ(reports_.count(), 1u);
  EXPECT_EQ(reports_.texts()[0], "Internal memory error. Please exit and start again.");
  heapReset(heap_);
  reports_.clear();
  EXPECT_EQ(heapAlloc(heap_, 4), nullptr);  // never set up: null, no report
  EXPECT_EQ(reports_.count(), 0u);
}

TEST_F(HeapTest, ReallocInPlaceGrowMoveAndFailure) {
  init(208);
  char* a = static_cast<char*>(heapAlloc(heap_, 20));
  std::memcpy(a, "0123456789abcdefghij", 20);
  // Shrinking stays in place and splits off the rest.
  EXPECT_EQ(heapRealloc(heap_, a, 8), a);
  EXPECT_EQ(heapBlockSize(heap_, a), 8u);
  // Growing into the free neighbour stays in place.
  EXPECT_EQ(heapRealloc(heap_, a, 40), a);
  EXPECT_EQ(heapBlockSize(heap_, a), 40u);
  EXPECT_EQ(std::memcmp(a, "01234567", 8), 0);
  // A neighbour in use forces a move; the contents come along.
  char* b = static_cast<char*>(heapAlloc(heap_, 10));
  ASSERT_NE(b, nullptr);
  char* moved = static_cast<char*>(heapRealloc(heap_, a, 60));
  ASSERT_NE(moved, nullptr);
  EXPECT_NE(moved, a);
  EXPECT_EQ(std::memcmp(moved, "01234567", 8), 0);
  EXPECT_EQ(heapAlloc(heap_, 40), a);  // the old place is free again
  EXPECT_EQ(reports_.count(), 0u);
  // No room: reported, null, the old block stays valid.
  EXPECT_EQ(heapRealloc(heap_, moved, 190), nullptr);
  EXPECT_EQ(reports_.count(), 1u);
  EXPECT_EQ(heapBlockSize(heap_, moved), 60u);
  EXPECT_EQ(std::memcmp(moved, "01234567", 8), 0);
}

TEST_F(HeapTest, BrokenMarkIsReportedByCheckFreeAndRealloc) {
  init(200);
  void* a = heapAlloc(heap_, 10);
  void* b = heapAlloc(heap_, 10);
  ASSERT_TRUE(a && b);
  heapCheck(heap_);
  EXPECT_EQ(reports_.count(), 0u);
  const std::size_t markOfB = offsetOf(b) - 2;
  setWord(markOfB, 0x1234);
  heapCheck(heap_);
  EXPECT_EQ(reports_.count(), 1u);
  heapFree(heap_, b);  // reported and left alone
  EXPECT_EQ(reports_.count(), 2u);
  EXPECT_EQ(word(offsetOf(b) - 4) & 0x8000, 0x8000);
  EXPECT_EQ(heapRealloc(heap_, b, 4), nullptr);
  EXPECT_EQ(reports_.count(), 3u);
  heapAlloc(heap_, 0);  // size 0 runs the check first
  EXPECT_GE(reports_.count(), 4u);
  setWord(markOfB, kHeapMark);
  reports_.clear();
  heapCheck(heap_);
  EXPECT_EQ(reports_.count(), 0u);
}

TEST_F(HeapTest, ForeignAndNullPointers) {
  init(200);
  heapFree(heap_, nullptr);
  EXPECT_EQ(reports_.count(), 0u);
  int outside = 0;
  heapFree(heap_, &outside);
  EXPECT_EQ(reports_.count(), 1u);
  EXPECT_EQ(outside, 0);
  void* p = heapRealloc(heap_, nullptr, 12);  // acts as an allocation
  EXPECT_NE(p, nullptr);
}

}  // namespace

// ---- a heap of its own, sized for the screen ----------------------------------

TEST(HeapOwned, MadeWithASizeItIsSetUpOverItsOwnRegion) {
  Heap h(1000);
  ReportCapture reports(h.reporter);
  EXPECT_EQ(heapLargest(h), 992u);  // one block: the region minus header and limit
  void* p = heapAlloc(h, 100);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(heapBlockSize(h, p), 100u);
  Heap moved = std::move(h);  // the region goes with it
  heapFree(moved, p);
  EXPECT_EQ(heapLargest(moved), 992u);
  EXPECT_EQ(heapAlloc(h, 10), nullptr);  // NOLINT(bugprone-use-after-move): it has no region now
  EXPECT_EQ(heapLargest(h), 0u);
  Heap none;
  EXPECT_EQ(heapAlloc(none, 10), nullptr);
  heapInitDefault(none);
  EXPECT_EQ(heapLargest(none), kHeapSize - 8);
  heapInitDefault(none, 5000);  // never smaller than the region it has
  EXPECT_EQ(heapLargest(none), kHeapSize - 8);
  EXPECT_EQ(reports.count(), 0u);
}

TEST(HeapOwned, ScreenSaveBytesAreTheWorstCaseUpToOneBlock) {
  EXPECT_EQ(heapScreenSaveBytes(25, 80), 8u + 2 * (2 * 2000 + 3));
  EXPECT_EQ(heapScreenSaveBytes(60, 200), 8u + 2 * (2 * 12000 + 3));
  EXPECT_EQ(heapScreenSaveBytes(255, 255), kHeapBlockMax);
  EXPECT_EQ(heapSizeFor(0, 0), heapSizeFor(1, 1));
  EXPECT_GT(heapSizeFor(60, 200), kHeapSize + kHeapScreenSaves * heapScreenSaveBytes(60, 200));
}

// What the other uses of a heap of kHeapSize bytes could hold: blocks of 200
// bytes until the next one does not fit.
std::size_t otherUses() { return (kHeapSize - 8 + 4) / (200 + 4); }

TEST(HeapOwned, SizedForAScreenItHoldsTheOtherUsesAndEveryNestedSave) {
  const int sizes[][2] = {{1, 1}, {25, 80}, {50, 132}, {60, 200}, {64, 255},
                          {100, 200}, {200, 255}, {255, 255}};
  for (const auto& size : sizes) {
    for (const bool screenFirst : {false, true}) {
      SCOPED_TRACE(std::to_string(size[0]) + " x " + std::to_string(size[1]) +
                   (screenFirst ? ", the screen under the viewer first" : ""));
      Heap h(heapSizeFor(size[0], size[1]));
      ReportCapture reports(h.reporter);
      const std::size_t saveBytes = heapScreenSaveBytes(size[0], size[1]);
      int saves = 0;
      if (screenFirst) {
        EXPECT_NE(heapAlloc(h, saveBytes), nullptr);
        ++saves;
      }
      for (std::size_t i = 0; i < otherUses(); ++i) ASSERT_NE(heapAlloc(h, 200), nullptr) << i;
      for (; saves < kHeapScreenSaves; ++saves) EXPECT_NE(heapAlloc(h, saveBytes), nullptr) << saves;
      EXPECT_EQ(reports.count(), 0u);
    }
  }
}

TEST(HeapOwned, TheFixedSizeHasNoRoomForABusyWideScreen) {
  // Why the heap is sized for the screen: a save of 200 x 60 cells whose
  // characters and attributes all differ from their neighbours takes 24,008
  // bytes, more than a heap of kHeapSize holds at all.
  Heap fixed(kHeapSize);
  ReportCapture reports(fixed.reporter);
  EXPECT_EQ(heapAlloc(fixed, 24008), nullptr);
  EXPECT_EQ(reports.count(), 1u);
  Heap sized(heapSizeFor(60, 200));
  ReportCapture sizedReports(sized.reporter);
  EXPECT_NE(heapAlloc(sized, 24008), nullptr);
  EXPECT_EQ(sizedReports.count(), 0u);
}
