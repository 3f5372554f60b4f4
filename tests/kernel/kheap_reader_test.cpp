// The kernel heap (bump allocator with mark and release) and the buffered
// reader with its 128-byte buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kernel/internal/reader.h"
#include "kernel/kheap.h"
#include "kernel_testutil.h"

namespace {

using ktest::Bytes;
using ktest::KernelTest;

// A heap of its own, outside any kernel.
class KHeap : public ::testing::Test {
 protected:
  // A new fixture object is built for each test, so the heap starts with no region;
  // NoHeapNoAllocation depends on that, and the other tests call kheapInit first.
  KHeapState heap;
};

// The last byte of a region is never handed out, though it still has an address: with base 1000
// and 100 bytes, allocation stops at top 1099, while kheapPtr still maps 1099 and gives null from
// 1100 on.
TEST_F(KHeap, AvailIsOneLessThanTheSize) {
  std::vector<std::uint8_t> region(100);
  kheapInit(heap, region, 1000);
  EXPECT_EQ(kheapAvail(heap), 99u);
  EXPECT_EQ(kheapAlloc(heap, 99), 1000);
  EXPECT_EQ(kheapAvail(heap), 0u);
  EXPECT_EQ(kheapAlloc(heap, 1), 0);
  EXPECT_EQ(kheapPtr(heap, 1000), region.data());
  EXPECT_EQ(kheapPtr(heap, 1099), region.data() + 99);
  EXPECT_EQ(kheapPtr(heap, 1100), nullptr);
  EXPECT_EQ(kheapPtr(heap, 999), nullptr);
}

TEST_F(KHeap, OddTopCostsOneAlignmentByte) {
  std::vector<std::uint8_t> region(100);
  kheapInit(heap, region, 1001);  // top starts odd
  // Blocks start at even offsets. Top 1001 is rounded to 1002 and the 10 bytes end at 1012, so the
  // call uses 11 bytes.
  EXPECT_EQ(kheapAlloc(heap, 10), 1002);
  EXPECT_EQ(kheapTop(heap), 1012);
  EXPECT_EQ(kheapAvail(heap), 99u - 11u);

  // Exactly 10 bytes free with an odd top: 10 plus the alignment byte fails.
  std::vector<std::uint8_t> small(12);
  kheapInit(heap, small, 1001);  // end 1012, avail 11
  EXPECT_EQ(kheapAlloc(heap, 1), 1002);  // top 1003
  EXPECT_EQ(kheapAvail(heap), 9u);
  EXPECT_EQ(kheapAlloc(heap, 9), 0);  // 9 + alignment > 9
  EXPECT_EQ(kheapAlloc(heap, 8), 1004);
  EXPECT_EQ(kheapAvail(heap), 0u);
}

// A request for 0 bytes succeeds with a nonzero offset, since 0 means failure. It still rounds the
// top up but reserves nothing, so the next block gets the same offset. After the 3 bytes at 2 the
// top is 5, which the last call rounds to 6.
TEST_F(KHeap, ZeroBytesGiveTheEvenTop) {
  std::vector<std::uint8_t> region(64);
  kheapInit(heap, region, 1);
  EXPECT_EQ(kheapAlloc(heap, 0), 2);
  EXPECT_EQ(kheapAlloc(heap, 0), 2);
  EXPECT_EQ(kheapAlloc(heap, 3), 2);
  EXPECT_EQ(kheapAlloc(heap, 0), 6);
}

TEST_F(KHeap, ReleaseToAMarkFreesEverythingAfterIt) {
  std::vector<std::uint8_t> region(200);
  kheapInit(heap, region, 1000);
  const std::uint16_t a = kheapAlloc(heap, 20);
  // This block's own offset, 1020, serves as the mark; releasing to it frees this block too, along
  // with the 40 bytes after it.
  const std::uint16_t mark = kheapAlloc(heap, 30);
  kheapAlloc(heap, 40);
  const std::uint32_t availAtMark = 199u - 20u - 30u;
  kheapRelease(heap, mark);
  EXPECT_EQ(kheapTop(heap), mark);
  EXPECT_EQ(kheapAvail(heap), 199u - 20u);
  EXPECT_EQ(kheapAlloc(heap, 30), mark);  // the same block again
  EXPECT_EQ(kheapAvail(heap), availAtMark);
  // Marks that are 0, below the base or above the top change nothing.
  const std::uint16_t top = kheapTop(heap);
  for (std::uint16_t bad : {std::uint16_t{0}, std::uint16_t{999}, std::uint16_t(top + 2)}) {
    kheapRelease(heap, bad);
    EXPECT_EQ(kheapTop(heap), top) << bad;
    EXPECT_EQ(kheapAvail(heap), availAtMark) << bad;
  }
  // The first block's offset equals the base, the lowest mark that is accepted, so the whole heap
  // is free again.
  kheapRelease(heap, a);
  EXPECT_EQ(kheapAvail(heap), 199u);
}

TEST_F(KHeap, NoHeapNoAllocation) {
  EXPECT_EQ(kheapAlloc(heap, 0), 0);
  EXPECT_EQ(kheapAlloc(heap, 1), 0);
  EXPECT_EQ(kheapAvail(heap), 0u);
  // A region that would pass offset 65535 is not set up.
  std::vector<std::uint8_t> region(65535);
  // From base 2 the last of 65535 bytes would be at offset 65536, which 16 bits cannot hold. From
  // base 1 it is at 65535, which fits.
  kheapInit(heap, region, 2);
  EXPECT_EQ(kheapAlloc(heap, 1), 0);
  kheapInit(heap, region, 1);
  EXPECT_EQ(kheapAvail(heap), 65534u);
  EXPECT_EQ(kheapAlloc(heap, 65534), 0);  // the odd first offset costs one byte more
  // Starting at 2, 65533 bytes bring the top to exactly 65535, the highest it can go here.
  EXPECT_EQ(kheapAlloc(heap, 65533), 2);
}

// ---- reader ----

class Reader : public KernelTest {
 protected:
  // The state holds the position and the buffered bytes, while the file is named by a separate
  // handle; rdTell needs the state alone.
  ReaderState reader;
  // A file whose byte i is (i * 7 + 3) & 0xFF.
  int openPattern(std::size_t size) {
    content_.resize(size);
    for (std::size_t i = 0; i < size; ++i) content_[i] = static_cast<std::uint8_t>(i * 7 + 3);
    path_ = tmp_.write("r.bin", content_);
    handle_ = rdOpen(reader, path_.c_str());
    return handle_;
  }
  // A handle of -1 means nothing is open. A test that closes its file early must store a new
  // handle here, or the old one is closed twice.
  void TearDown() override {
    if (handle_ >= 0) rdClose(reader, handle_);
    KernelTest::TearDown();
  }
  // The range is not checked: from + n must not pass the size given to openPattern.
  Bytes slice(std::size_t from, std::size_t n) const {
    return Bytes(content_.begin() + static_cast<long>(from), content_.begin() + static_cast<long>(from + n));
  }
  Bytes content_;
  int handle_ = -1;
};

TEST_F(Reader, TwoBytesAcrossTheBufferEnd) {
  ASSERT_GE(openPattern(400), 0);
  std::uint8_t skip[127];
  ASSERT_EQ(rdRead(reader, handle_, 127, skip), 127);
  EXPECT_EQ(Bytes(skip, skip + 127), slice(0, 127));
  std::uint8_t two[2];
  // One byte is left of the first 128, so this read takes byte 127 from the buffer and byte 128
  // after a refill.
  ASSERT_EQ(rdRead(reader, handle_, 2, two), 2);
  EXPECT_EQ(Bytes(two, two + 2), slice(127, 2));
  EXPECT_EQ(rdTell(reader), 129u);
}

// The 10-byte read fills the buffer, which leaves the file itself further on than byte 10. The
// large read must still begin at 10, and the next small one at 210.
TEST_F(Reader, LargeReadStartsAtTheLogicalPosition) {
  ASSERT_GE(openPattern(600), 0);
  std::uint8_t ten[10];
  ASSERT_EQ(rdRead(reader, handle_, 10, ten), 10);
  std::vector<std::uint8_t> big(200);
  ASSERT_EQ(rdRead(reader, handle_, 200, big.data()), 200);
  EXPECT_EQ(big, slice(10, 200));
  std::uint8_t next[3];
  ASSERT_EQ(rdRead(reader, handle_, 3, next), 3);
  EXPECT_EQ(Bytes(next, next + 3), slice(210, 3));
}

TEST_F(Reader, SkipsInsideAndBeyondTheBuffer) {
  ASSERT_GE(openPattern(1000), 0);
  std::uint8_t b;
  EXPECT_EQ(rdSkip(reader, handle_, 0), 0);
  ASSERT_EQ(rdSkip(reader, handle_, 5), 5);  // empty buffer: a seek
  ASSERT_EQ(rdRead(reader, handle_, 1, &b), 1);
  EXPECT_EQ(b, content_[5]);
  // The buffer was filled from byte 5 and reaches byte 132. The position is 6 after the one-byte
  // read, so this skip lands on 106.
  ASSERT_EQ(rdSkip(reader, handle_, 100), 100);  // inside the buffer
  ASSERT_EQ(rdRead(reader, handle_, 1, &b), 1);
  EXPECT_EQ(b, content_[106]);
  ASSERT_EQ(rdSkip(reader, handle_, 300), 300);  // past the buffer
  ASSERT_EQ(rdRead(reader, handle_, 1, &b), 1);
  EXPECT_EQ(b, content_[407]);
  ASSERT_EQ(rdSeek(reader, handle_, 990), 0);
  ASSERT_EQ(rdRead(reader, handle_, 1, &b), 1);
  EXPECT_EQ(b, content_[990]);
}

TEST_F(Reader, ReadsPastTheEndFail) {
  ASSERT_GE(openPattern(130), 0);
  std::uint8_t buf[200];
  ASSERT_EQ(rdRead(reader, handle_, 128, buf), 128);
  EXPECT_EQ(rdRead(reader, handle_, 3, buf), -1);  // two bytes are left
  // The position after a failed read is not checked, so each further step seeks to a known place
  // first.
  ASSERT_EQ(rdSeek(reader, handle_, 128), 0);
  EXPECT_EQ(rdRead(reader, handle_, 2, buf), 2);
  EXPECT_EQ(rdRead(reader, handle_, 1, buf), -1);
  ASSERT_EQ(rdSeek(reader, handle_, 0), 0);
  EXPECT_EQ(rdRead(reader, handle_, 131, buf), -1);  // a large read that runs out
  EXPECT_EQ(rdFileSize(handle_), 130u);
}

// Unlike rdRead, rdReadAt accepts a short result: it returns 0 with the count in got, and -1 only
// when there is nothing at the offset. The cases share one open file and their order matters,
// because each starts with the window the one before it left.
TEST_F(Reader, ReadsAtAnOffsetThroughTheWindow) {
  const std::size_t size = 2 * rdWindowSize + 500;
  ASSERT_GE(openPattern(size), 0);
  struct Case {
    const char* what;
    std::uint32_t offset;
    std::size_t n;
    int rc;
    std::size_t got;
  } cases[] = {
      {"from the start", 0, 100, 0, 100},
      {"inside the window", 5000, 300, 0, 300},
      {"across the window's end", rdWindowSize - 10, 40, 0, 40},
      {"back before the window", 20, 2, 0, 2},
      {"larger than a window", 7, rdWindowSize + 1, 0, rdWindowSize + 1},
      {"up to the end of the file", size - 30, 30, 0, 30},
      {"past the end: what is there", size - 30, 100, 0, 30},
      {"again from the window at the end", size - 10, 100, 0, 10},
      {"at the end", size, 4, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> out(c.n, 0xEE);
    // The 99 shows whether got is written at all; it must become 0 even when the call fails.
    std::size_t got = 99;
    EXPECT_EQ(rdReadAt(reader, handle_, c.offset, out.data(), c.n, &got), c.rc);
    EXPECT_EQ(got, c.got);
    if (c.got > 0) {
      EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<long>(c.got)), slice(c.offset, c.got));
    }
  }
  // The header reads go on from where they are asked for.
  std::uint8_t two[2];
  // The window reads may have moved the file, so the seek has to make the buffered read start at
  // 300 again.
  ASSERT_EQ(rdSeek(reader, handle_, 300), 0);
  ASSERT_EQ(rdRead(reader, handle_, 2, two), 2);
  EXPECT_EQ(Bytes(two, two + 2), slice(300, 2));
}

TEST_F(Reader, AnotherFileEmptiesTheWindow) {
  ASSERT_GE(openPattern(1000), 0);
  std::uint8_t b[4];
  std::size_t got = 0;
  ASSERT_EQ(rdReadAt(reader, handle_, 10, b, 4, &got), 0);
  ASSERT_EQ(rdClose(reader, handle_), 0);
  const std::string other = tmp_.write("other.bin", Bytes(1000, 0x5A));
  handle_ = rdOpen(reader, other.c_str());
  ASSERT_GE(handle_, 0);
  // Same offset and same file size as before, so only the content tells the files apart: a window
  // kept from the first file would give 49h, its byte 10, instead of 5Ah.
  ASSERT_EQ(rdReadAt(reader, handle_, 10, b, 4, &got), 0);
  EXPECT_EQ(Bytes(b, b + 4), Bytes(4, 0x5A));
}

TEST_F(Reader, OpenOfAMissingFileFails) {
  // The result is not stored in handle_, which stays -1, so TearDown has nothing to close.
  EXPECT_EQ(rdOpen(reader, tmp_.path("missing.tmb").c_str()), -1);
}

}  // namespace
