// Page loading (plain and compressed records), the page record's chunks,
// pictures, and pages built from memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kernel/db.h"
#include "kernel/dbwrite_huff.h"
#include "kernel/internal/dbcheck.h"
#include "kernel/internal/dbdecode.h"
#include "kernel/kheap.h"
#include "kernel_testutil.h"

namespace {

using namespace ktest;

using DbPage = KernelTest;

// Tests how a page gets into the kernel's heap: from a plain record, from a compressed record
// through the tree decoder, or from text passed in by the caller. The page tests open a database,
// load or build a page and read the result back through the query calls; lineOf() is their way to
// a decoded line and returns at most 1023 characters, the room of its buffer less the NUL. The
// decoder tests need no kernel and take the bit-by-bit walk as the reference for the table.
std::string lineOf(Kernel& k, int n) {
  char out[1024];
  EXPECT_EQ(dbGetLine(k, n, sizeof out, out), dbOk) << n;
  return out;
}

TEST_F(DbPage, RecordChunksFillTheDescriptor) {
  // Titles and lines are stored coded: the bytes 4 and 1 stand for word 1 of the word table with a
  // capital, so this title reads "Index of".
  const Bytes rec = record({pi(2, 0x000100C4, 0xBEEF), pn(B().raw({0x04, 0x01, ' ', 'o', 'f', 0})),
                            pt(lines({"first", "second"})), pl({{1, 0, 6, 0, 42}}),
                            ph({{0, 1, 2, 3, 0}}), ps({"Fill=177"})});
  ASSERT_EQ(openBytes(file(header(1), {rec})), dbOk);
  ASSERT_EQ(dbLoadPage(k, 0), dbOk);
  PageInfo info;
  ASSERT_EQ(dbGetPageInfo(k, &info), dbOk);
  EXPECT_EQ(info.w0, 0xBEEF);
  EXPECT_EQ(info.pageNumber, 0);
  EXPECT_EQ(info.lineCount, 2);
  EXPECT_STREQ(info.title, "Index of");
  EXPECT_EQ(info.flags, 0x000100C4u);
  EXPECT_EQ(info.valueCount, 1);
  EXPECT_EQ(info.pictureCount, 0);
  EXPECT_EQ(info.linkCount, 1);
  EXPECT_EQ(lineOf(k, 1), "second");
  char value[8];
  EXPECT_EQ(dbGetPageValue(k, value, "fill", sizeof value), dbOk);
  EXPECT_STREQ(value, "177");
}

TEST_F(DbPage, MissingChunksLeaveZeros) {
  // No PN: empty title; no PT with 0 lines; no PI at all.
  ASSERT_EQ(openBytes(file(header(2), {record({pi(0)}), record({})})), dbOk);
  for (int n : {0, 1}) {
    ASSERT_EQ(dbLoadPage(k, n), dbOk);
    PageInfo info;
    ASSERT_EQ(dbGetPageInfo(k, &info), dbOk);
    EXPECT_STREQ(info.title, "");
    EXPECT_EQ(info.lineCount, 0);
    EXPECT_EQ(info.linkCount, 0);
    EXPECT_EQ(info.pageNumber, n);
    char buf[8];
    // A loaded page without lines answers dbNotFound; dbNotOpen is for no page at all.
    EXPECT_EQ(dbGetLine(k, 0, sizeof buf, buf), dbNotFound);
    EXPECT_EQ(dbGetPageValue(k, buf, "Fill", sizeof buf), dbNotFound);
  }
}

TEST_F(DbPage, TitleIsCutTo132Characters) {
  // The stored title is a run: byte 1, the count 200, then the character. These 4 bytes, NUL
  // included, expand to 200 letters, so the cut to 132 applies to the decoded text.
  const Bytes rec = record({pi(0), pn(B().raw({0x01, 200, 't', 0}))});
  ASSERT_EQ(openBytes(file(header(1), {rec})), dbOk);
  ASSERT_EQ(dbLoadPage(k, 0), dbOk);
  PageInfo info;
  ASSERT_EQ(dbGetPageInfo(k, &info), dbOk);
  EXPECT_EQ(std::string(info.title), std::string(132, 't'));
}

TEST_F(DbPage, PicturesAtMostNine) {
  DbwDatabase db;
  DbwPage p;
  p.lines = {"a picture page"};
  p.values = {{"Fill", "x"}};
  for (int i = 0; i < 9; ++i) {
    // Eight header words and i bytes of data, so picture 0 has a header alone and must report a
    // data size of 0.
    Bytes pic(16 + i, 0);
    for (int w = 0; w < 8; ++w) pic[2 * w] = static_cast<std::uint8_t>(i * 10 + w);
    for (int d = 0; d < i; ++d) pic[16 + d] = static_cast<std::uint8_t>(0xA0 + d);
    p.pictures.push_back(pic);
  }
  p.extraChunks = {{'G', Bytes(20, 0x77)}};  // a tenth picture chunk
  db.pages = {p};
  ASSERT_EQ(openDb(db), dbOk);
  ASSERT_EQ(dbLoadPage(k, 0), dbOk);
  PageInfo info;
  ASSERT_EQ(dbGetPageInfo(k, &info), dbOk);
  EXPECT_EQ(info.pictureCount, 9);
  EXPECT_EQ(info.valueCount, 1);
  for (int i = 0; i < 9; ++i) {
    PictureInfo pic;
    ASSERT_EQ(dbGetPicture(k, i, &pic), dbOk);
    EXPECT_EQ(pic.header[0], i * 10);
    EXPECT_EQ(pic.header[7], i * 10 + 7);
    ASSERT_EQ(pic.dataSize, i);
    for (int d = 0; d < i; ++d) EXPECT_EQ(pic.data[d], 0xA0 + d);
  }
  PictureInfo pic;
  EXPECT_EQ(dbGetPicture(k, 9, &pic), dbNotFound);
  EXPECT_EQ(dbGetPicture(k, -1, &pic), dbNotFound);
  // Text and values are read once more because the surplus picture chunk must not have displaced
  // them.
  EXPECT_EQ(lineOf(k, 0), "a picture page");
  char value[4];
  EXPECT_EQ(dbGetPageValue(k, value, "Fill", sizeof value), dbOk);
  EXPECT_STREQ(value, "x");
}

TEST_F(DbPage, LoadingAnotherPageReleasesTheHeap) {
  DbwDatabase db;
  for (int i = 0; i < 3; ++i) {
    DbwPage p;
    p.title = "Page " + std::to_string(i);
    // 50, 100 and 150 lines: the loads go from the largest page to the smallest and on to the
    // middle one, so leftovers of a longer page would show.
    for (int l = 0; l < 50 * (i + 1); ++l) p.lines.push_back("text of page " + std::to_string(i));
    p.links = {{0, 0, 4, i, 0}};
    db.pages.push_back(p);
  }
  ASSERT_EQ(openDb(db), dbOk);
  const std::uint32_t avail = kheapAvail(dbHeap(k));
  for (int round = 0; round < 3; ++round) {
    for (int n : {2, 0, 1}) {
      ASSERT_EQ(dbLoadPage(k, n), dbOk);
      EXPECT_EQ(lineOf(k, 10), "text of page " + std::to_string(n));
      LinkRec link;
      ASSERT_EQ(dbGetLink(k, 0, &link), dbOk);
      EXPECT_EQ(link.target, n);
    }
  }
  // Back on page 1 (the middle one) nothing of the others is left.
  ASSERT_EQ(dbLoadPage(k, 0), dbOk);
  // Measured straight after the load: asking for a line first could build a line index on the heap
  // and lower the figure.
  const std::uint32_t afterSmall = kheapAvail(dbHeap(k));
  ASSERT_EQ(dbLoadPage(k, 2), dbOk);
  ASSERT_EQ(dbLoadPage(k, 0), dbOk);
  EXPECT_EQ(kheapAvail(dbHeap(k)), afterSmall);
  EXPECT_LT(afterSmall, avail);
}

// A compressed database with one large page, for the decoder's buffer cases.
DbwDatabase bigCompressed() {
  DbwDatabase db;
  db.name = "Packed";
  db.options.compress = true;
  // The fixed seed gives the same text on each run, so the sizes in the buffer cases do not vary.
  std::mt19937 rng(17);
  DbwPage p;
  p.title = "Large packed page";
  const char* words[] = {"alpha ", "beta ", "gamma ", "delta ", "\xC4\xC4", "x", "yz "};
  for (int l = 0; l < 120; ++l) {
    std::string line;
    while (line.size() < 70) line += words[rng() % 7];
    p.lines.push_back(line);
  }
  DbwPage small;
  small.lines = {"small"};
  db.pages = {small, p};
  return db;
}

TEST_F(DbPage, CompressedPageWithAnyWorkBuffer) {
  const DbwDatabase db = bigCompressed();
  DbwStats st;
  const Bytes bytes = build(db, &st);
  const std::uint32_t stored = static_cast<std::uint32_t>(bytes.size() - st.pageOffsets[1]);
  ASSERT_GT(stored, 1000u);
  // Loading releases to the page mark and takes the descriptor block again,
  // so the free heap before the page buffer is what dbOpen left; the buffer
  // takes D (the stored length word) bytes.
  ASSERT_EQ(openBytes(bytes), dbOk);
  const std::uint32_t openAvail = kheapAvail(dbHeap(k));
  // A compressed record starts with its decoded length, low byte first.
  const std::uint32_t decoded = bytes[st.pageOffsets[1]] | (bytes[st.pageOffsets[1] + 1] << 8);
  const std::uint32_t fullFree = openAvail - decoded;
  struct Case {
    const char* what;
    // What is left behind the page buffer serves as work buffer for the stored bytes. 127 bytes
    // are refused and 128 are enough; the larger sizes must give the same text, whether the record
    // fits at once or is read in parts.
    std::uint32_t freeAfterBuffer;
    int code;
  } cases[] = {
      {"whole record in one piece", stored + 40, dbOk},
      {"refilled work buffer", 300, dbOk},
      {"smallest work buffer", 128, dbOk},
      {"between stored and stored + 32", stored + 5, dbOk},
      {"127 bytes", 127, dbNoMemory},
      {"nothing", 0, dbNoMemory},
  };
  const std::vector<std::string> expected = db.pages[1].lines;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A smaller heap by the difference leaves exactly F bytes free.
    ASSERT_GT(fullFree, c.freeAfterBuffer);
    // Each byte less of heap is one byte less behind the page buffer. If 51000 bytes were free
    // there and 300 are wanted, the heap shrinks by 50700 to 14835. The assertion before this
    // keeps the unsigned subtraction from wrapping.
    const std::size_t size = 65535 - (fullFree - c.freeAfterBuffer);
    ASSERT_EQ(openBytes(bytes, size), dbOk);
    EXPECT_EQ(dbLoadPage(k, 1), c.code);
    if (c.code == dbOk) {
      for (std::size_t l = 0; l < expected.size(); ++l)
        ASSERT_EQ(lineOf(k, static_cast<int>(l)), expected[l]) << l;
      PageInfo info;
      ASSERT_EQ(dbGetPageInfo(k, &info), dbOk);
      EXPECT_STREQ(info.title, "Large packed page");
    }
    // A failed load leaves no page; the small page still loads.
    if (c.code != dbOk) {
      PageInfo info;
      EXPECT_EQ(dbGetPageInfo(k, &info), dbNotOpen);
      EXPECT_EQ(dbLoadPage(k, 0), dbOk);
      EXPECT_EQ(lineOf(k, 0), "small");
    }
  }
}

TEST(TreeDecoder, WalksTheTreeBitByBit) {
  // Root: bit 0 a leaf for 0x41, bit 1 a leaf for 0x42.
  const std::uint8_t tree[] = {0x41, 0x80, 0x42, 0x80};
  ASSERT_TRUE(dbCheckTree(tree, sizeof tree));
  // Bits are taken from the highest down: 0x6F is 0110 1111, and 0, 1, 1, 0 give 41 42 42 41. The
  // decoder stops at 4 bytes of output, in the middle of the input byte, and still counts that
  // byte as used.
  const std::uint8_t bits[] = {0x6F};  // 0110 then bits that are not used
  std::uint8_t out[4] = {};
  std::uint32_t produced = 0;
  TreeDecoder dec{tree};
  EXPECT_EQ(dec.run(bits, 1, out, &produced, 4), 1u);
  EXPECT_EQ(produced, 4u);
  EXPECT_EQ(Bytes(out, out + 4), (Bytes{0x41, 0x42, 0x42, 0x41}));

  // Two levels: 0 -> node 1 (00 'a', 01 'b'), 1 -> 'c'. Input fed byte by byte.
  const std::uint8_t deep[] = {4, 0, 0x63, 0x80, 0x61, 0x80, 0x62, 0x80};
  // In a node's two words the high bit marks a leaf with its byte below; otherwise the word is the
  // distance in bytes from itself to the child node. The 4 in the first word thus leads to the
  // second node.
  ASSERT_TRUE(dbCheckTree(deep, sizeof deep));
  const std::uint8_t stream[] = {0b01100011, 0b00000000};  // 01 1 00 01 1 | 00
  std::uint8_t text[6] = {};
  TreeDecoder d2{deep};
  produced = 0;
  d2.run(stream, 1, text, &produced, 6);
  // produced runs on across the calls: the first byte yields b, c, a, b, c, and the second appends
  // a.
  d2.run(stream + 1, 1, text, &produced, 6);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text), produced), "bcabca");
}

TEST(TreeDecoder, TableGivesTheBytesOfTheBitWalk) {
  std::mt19937 rng(23);
  for (int round = 0; round < 40; ++round) {
    // A tree from the writer for skewed counts over some bytes.
    std::array<std::uint64_t, 256> freq{};
    const int symbols = 1 + static_cast<int>(rng() % 256);
    // Weights of up to 32768 added at random places give uneven counts, and with them codes of
    // different lengths.
    for (int s = 0; s < symbols; ++s) freq[rng() % 256] += 1 + rng() % (1u << (rng() % 16));
    const DbwHuffman h = dbwHuffBuild(freq);
    ASSERT_TRUE(dbCheckTree(h.tree.data(), static_cast<std::uint32_t>(h.tree.size())));
    // Random bytes will do as input: each node has a way for 0 and for 1, so any bit sequence
    // decodes to something.
    Bytes stream(1 + rng() % 600);
    for (auto& b : stream) b = static_cast<std::uint8_t>(rng());
    // The count can lie above or below what the stream holds, so a round may end with the input
    // used up or with the output full.
    const std::uint32_t count = 1 + rng() % 3000;

    Bytes walked(count, 0);
    std::uint32_t walkedCount = 0;
    TreeDecoder bitwise{h.tree.data()};
    bitwise.run(stream.data(), stream.size(), walked.data(), &walkedCount, count);

    // The table, fed in pieces of random size (as refilled work buffers are).
    DecodeTable table;
    ASSERT_TRUE(table.use(h.tree.data(), static_cast<std::uint32_t>(h.tree.size())));
    Bytes fast(count, 0);
    // node keeps the place in the tree when a piece ends inside a code; without it the next piece
    // would start again at the root.
    std::uint32_t fastCount = 0, node = 0;
    std::size_t at = 0;
    while (at < stream.size() && fastCount < count) {
      const std::size_t piece = std::min<std::size_t>(1 + rng() % 50, stream.size() - at);
      const std::size_t used = table.run(stream.data() + at, piece, fast.data(), &fastCount, count, &node);
      ASSERT_LE(used, piece);
      at += used;
      if (used < piece) break;  // count reached
    }
    ASSERT_EQ(fastCount, walkedCount) << round;
    EXPECT_EQ(fast, walked) << round;
  }
}

TEST(TreeDecoder, CodesLongerThanOneLookUp) {
  // A comb: node i gives byte i for bit 0 and goes on to node i + 1 for
  // bit 1; the last node gives two bytes. Byte i has a code of i + 1 bits.
  const unsigned depth = 30;
  Bytes tree;
  for (unsigned i = 0; i < depth; ++i) {
    tree.push_back(static_cast<std::uint8_t>(i));
    tree.push_back(0x80);
    const bool last = i + 1 == depth;
    // The distance counts from the word itself: the second word lies 2 bytes into its 4-byte node,
    // so 2 leads to the next node.
    tree.push_back(last ? static_cast<std::uint8_t>(0xEE) : 2);
    tree.push_back(last ? 0x80 : 0);
  }
  ASSERT_TRUE(dbCheckTree(tree.data(), static_cast<std::uint32_t>(tree.size())));
  DecodeTable table;
  ASSERT_TRUE(table.use(tree.data(), static_cast<std::uint32_t>(tree.size())));
  std::mt19937 rng(8);
  for (int round = 0; round < 30; ++round) {
    // Mostly ones, so that codes run far past the look-up.
    Bytes stream(1 + rng() % 200);
    for (auto& b : stream) b = static_cast<std::uint8_t>(rng() % 5 == 0 ? rng() : 0xFF);
    const std::uint32_t count = 1 + rng() % 400;
    Bytes walked(count, 0);
    std::uint32_t walkedCount = 0;
    TreeDecoder bitwise{tree.data()};
    bitwise.run(stream.data(), stream.size(), walked.data(), &walkedCount, count);
    Bytes fast(count, 0);
    std::uint32_t fastCount = 0, node = 0;
    std::size_t at = 0;
    while (at < stream.size() && fastCount < count) {
      // Codes reach 30 bits, nearly 4 bytes, and a piece may be 1 byte, so a code can stretch over
      // several calls and node must carry it.
      const std::size_t piece = std::min<std::size_t>(1 + rng() % 9, stream.size() - at);
      const std::size_t used = table.run(stream.data() + at, piece, fast.data(), &fastCount, count, &node);
      at += used;
      if (used < piece) break;
    }
    ASSERT_EQ(fastCount, walkedCount) << round;
    EXPECT_EQ(fast, walked) << round;
  }
}

// A tree passes when it consists of whole 4-byte nodes and each child lies at the start of a later
// node inside it. In the first word, 8 points just behind a tree of 8 bytes, 2 into its own node
// and 6 between two nodes. 0x7FFC, in the backwards case, would be -4 if its 15 bits were read as
// signed.
TEST(TreeDecoder, TreeCheck) {
  struct Case {
    const char* what;
    Bytes tree;
    bool ok;
  } cases[] = {
      {"leaves only", {0x41, 0x80, 0x42, 0x80}, true},
      {"child one node ahead", {4, 0, 0x63, 0x80, 0x61, 0x80, 0x62, 0x80}, true},
      {"child from the second word", {0x63, 0x80, 2, 0, 0x61, 0x80, 0x62, 0x80}, true},
      {"child outside", {8, 0, 0x63, 0x80, 0x61, 0x80, 0x62, 0x80}, false},
      {"child on itself", {0, 0, 0x63, 0x80}, false},
      {"child inside its own node", {2, 0, 0x63, 0x80}, false},
      {"half a node ahead", {6, 0, 0x63, 0x80, 0x61, 0x80, 0x62, 0x80, 0x61, 0x80, 0x62, 0x80}, false},
      {"backwards", {4, 0, 0x63, 0x80, 0xFC, 0x7F, 0x62, 0x80}, false},
      {"odd size", {0x41, 0x80, 0x42}, false},
      {"six bytes", {0x41, 0x80, 0x42, 0x80, 0x43, 0x80}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dbCheckTree(c.tree.data(), static_cast<std::uint32_t>(c.tree.size())), c.ok) << c.what;
}

class DbBuild : public KernelTest {
 protected:
  // dbBuildPage needs an open database, and the built text can refer to its word table.
  void SetUp() override {
    KernelTest::SetUp();
    ASSERT_EQ(openBytes(exampleDb()), dbOk);
  }
};

TEST_F(DbBuild, NoLinksNoHighlights) {
  const char text[] = "one\0two\0three";
  // No byte count is passed, only the 3 lines; the NUL that ends the literal also ends the third
  // line.
  ASSERT_EQ(dbBuildPage(k, 7, "Built", 0, nullptr, 0, nullptr, 3, text), dbOk);
  PageInfo info;
  ASSERT_EQ(dbGetPageInfo(k, &info), dbOk);
  EXPECT_EQ(info.pageNumber, 7);
  EXPECT_STREQ(info.title, "Built");
  EXPECT_EQ(info.lineCount, 3);
  EXPECT_EQ(info.linkCount, 0);
  EXPECT_EQ(info.flags, 0u);
  EXPECT_EQ(info.pictureCount, 0);
  EXPECT_EQ(lineOf(k, 2), "three");
  LinkRec link;
  int n = -1;
  char buf[64];
  EXPECT_EQ(dbGetLink(k, 0, &link), dbNotFound);
  EXPECT_EQ(dbGetLinkText(k, 0, buf), dbNotFound);
  EXPECT_EQ(dbMoveLink(k, &n, dbMoveNext, 0), dbNotFound);
  EXPECT_EQ(dbFindLinkByName(k, "o", &n), dbNotFound);
  EXPECT_EQ(dbGetPageValue(k, buf, "Fill", sizeof buf), dbNotFound);
}

TEST_F(DbBuild, LinksTakeTheKindFromTheLowBits) {
  // The text goes through the coding: word 1 of the example is "index".
  const char text[] = "see \x04\x01 here\0\x01\x05-";
  // Columns and lengths count decoded characters: column 4, length 5 is "Index", stored as 2
  // bytes.
  const LinkRec links[] = {{0, 4, 5, 8 + 2, -7}, {1, 0, 5, 0, 300}};
  const LinkRec highlights[] = {{0, 10, 4, 3, 0}};
  ASSERT_EQ(dbBuildPage(k, 1, "", 2, links, 1, highlights, 2, text), dbOk);
  EXPECT_EQ(lineOf(k, 0), "see Index here");
  EXPECT_EQ(lineOf(k, 1), "-----");
  LinkRec l;
  ASSERT_EQ(dbGetLink(k, 0, &l), dbOk);
  EXPECT_EQ(l.style, 3);  // kind 2 (style 10 & 7), reported as kind + 1
  EXPECT_EQ(l.target, -7);
  ASSERT_EQ(dbGetLink(k, 1, &l), dbOk);
  EXPECT_EQ(l.target, 300);
  EXPECT_EQ(l.style, 1);
  char linkText[64];
  ASSERT_EQ(dbGetLinkText(k, 0, linkText), dbOk);
  EXPECT_STREQ(linkText, "Index");
  // Plain text takes entry 0. The link has kind 2 and the highlight style 3, and each uses the
  // entry one higher: 3, which is 0x30, and 4, which is 0x40.
  const std::uint8_t colours[8] = {0x07, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70};
  std::uint16_t cells[20];
  int width = 20;
  ASSERT_EQ(dbGetLineCells(k, 0, &width, cells, colours), dbOk);
  EXPECT_EQ(width, 14);
  EXPECT_EQ(cells[3] >> 8, 0x07);
  EXPECT_EQ(cells[4] >> 8, 0x30);
  EXPECT_EQ(cells[10] >> 8, 0x40);
}

TEST_F(DbBuild, AppendedTextFollowsTheOldLines) {
  const char text[] = "a0\0a1";
  ASSERT_EQ(dbBuildPage(k, 0, "T", 0, nullptr, 0, nullptr, 2, text), dbOk);
  EXPECT_EQ(lineOf(k, 1), "a1");  // builds the line index behind the text
  const char more[] = "b0\0b1\0b2";
  // 9 bytes: three lines of two characters and their NULs. The line index lay behind the old text,
  // where this text goes, so the reads below must not rely on it any more.
  ASSERT_EQ(dbAppendText(k, 3, more, sizeof more), dbOk);
  PageInfo info;
  ASSERT_EQ(dbGetPageInfo(k, &info), dbOk);
  EXPECT_EQ(info.lineCount, 5);
  EXPECT_EQ(lineOf(k, 4), "b2");
  EXPECT_EQ(lineOf(k, 0), "a0");
  EXPECT_EQ(lineOf(k, 2), "b0");
  ASSERT_EQ(dbAppendText(k, 0, "", 0), dbOk);
  EXPECT_EQ(lineOf(k, 4), "b2");
  // Bytes that do not hold the lines they claim are refused.
  EXPECT_EQ(dbAppendText(k, 2, "c0", 3), dbFileError);
  EXPECT_EQ(lineOf(k, 4), "b2");
  char buf[4];
  EXPECT_EQ(dbGetLine(k, 5, sizeof buf, buf), dbNotFound);
}

TEST_F(DbBuild, AppendFailsWhenTheHeapIsShort) {
  ASSERT_EQ(dbBuildPage(k, 0, "T", 0, nullptr, 0, nullptr, 1, "first"), dbOk);
  // One byte more than is free. The heap has at most 65,535 bytes and is partly in use, so the
  // size still fits the 16-bit length.
  std::vector<char> big(kheapAvail(dbHeap(k)) + 1, 'x');
  big.back() = 0;
  EXPECT_EQ(dbAppendText(k, 1, big.data(), static_cast<std::uint16_t>(big.size())), dbNoMemory);
  EXPECT_EQ(lineOf(k, 0), "first");
  // Exactly what is free fits (the line index built above is given back).
  std::vector<char> fits(kheapAvail(dbHeap(k)), 'y');
  fits.back() = 0;
  ASSERT_EQ(dbAppendText(k, 1, fits.data(), static_cast<std::uint16_t>(fits.size())), dbOk);
  // The heap is full now: the index of the first line request no longer
  // fits, and lines are found by walking.
  EXPECT_EQ(lineOf(k, 1), std::string(1023, 'y'));
  EXPECT_EQ(lineOf(k, 0), "first");
}

TEST_F(DbBuild, AppendOnlyToABuiltPage) {
  ASSERT_EQ(dbLoadPage(k, 0), dbOk);
  // A page loaded from the file takes no appended text, and the refusal leaves it current.
  EXPECT_EQ(dbAppendText(k, 1, "x", 2), dbNotOpen);
  EXPECT_EQ(lineOf(k, 0), "Index");
}

}  // namespace
