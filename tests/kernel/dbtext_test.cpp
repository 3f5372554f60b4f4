// Coded lines: expansion with the dictionary, line access with and without
// the line index, and lines as coloured cells.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <random>
#include <vector>

#include "kernel/db.h"
#include "kernel/internal/dbtext.h"
#include "kernel/kheap.h"
#include "kernel_testutil.h"

namespace {

using namespace ktest;

class DbText : public KernelTest {
 protected:
  // A database whose dictionary is "index", "the", "", "x" (words 1..4).
  void SetUp() override {
    KernelTest::SetUp();
    ASSERT_EQ(openBytes(file(header(1, {"index", "the", "", "x"}), {record({pi(0)})})), dbOk);
  }
};

std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s += static_cast<char>(c);
  return s;
}

TEST_F(DbText, ExpandLineCodes) {
  struct Case {
    const char* what;
    std::string coded;  // without its closing NUL
    std::uint16_t max;
    std::string text;
  } cases[] = {
      {"run", bytes({0x01, 5, '-'}), 133, "-----"},
      {"run of 0", bytes({'a', 0x01, 0, 'z', 'b'}), 133, "ab"},
      {"run of 0 NUL bytes", bytes({'a', 0x01, 0, 0, 'b'}), 133, "ab"},
      {"word", bytes({0x02, 1}), 133, "index"},
      {"word and space", bytes({0x03, 1}), 133, "index "},
      {"capital word", bytes({0x04, 1}), 133, "Index"},
      {"capital word and space", bytes({0x05, 1, 'o', 'f'}), 133, "Index of"},
      {"escape of a code", bytes({0xFF, 0x02, 0xFF, 0xFF}), 133, "\x02\xFF"},
      {"plain bytes", "abc \xB3\xC4", 133, "abc \xB3\xC4"},
      {"word above the count", bytes({'<', 0x02, 5, 0x02, 200, '>'}), 133, "<>"},
      {"word above the count, space kept", bytes({0x03, 9, 'y'}), 133, " y"},
      {"empty word", bytes({0x04, 3, 0x02, 2}), 133, "the"},
      {"word 0", bytes({0x02, 0, 'q'}), 133, "q"},
      {"limit inside a run", bytes({0x01, 200, '='}), 11, std::string(10, '=')},
      {"limit inside a word", bytes({'a', 'b', 0x05, 1}), 5, "abIn"},
      {"limit at the space", bytes({0x03, 2, 'z'}), 4, "the"},
      {"max 1", bytes({'a', 'b'}), 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string src = c.coded + '\0' + "after";
    char out[200];
    std::memset(out, '#', sizeof out);
    const std::uint16_t used = expandLine(k, src.data(), out, c.max);
    EXPECT_EQ(used, c.coded.size() + 1);
    EXPECT_EQ(std::string(out), c.text);
  }
}

TEST_F(DbText, ExpandLineEdges) {
  char out[200];
  // The example: five hyphens from four source bytes.
  EXPECT_EQ(expandLine(k, "\x01\x05-", out, sizeof out), 4);
  EXPECT_STREQ(out, "-----");
  // max 0: an empty string, 0 returned.
  out[0] = 'x';
  EXPECT_EQ(expandLine(k, "abc", out, 0), 0);
  EXPECT_EQ(out[0], 0);
  // A 100-character line cut at 81 still counts all its source bytes.
  const std::string hundred(100, 'h');
  EXPECT_EQ(expandLine(k, hundred.c_str(), out, 81), 101);
  EXPECT_EQ(std::string(out), std::string(80, 'h'));
  // An operand cut by the end of the source is the end of the line.
  const std::uint8_t cut[] = {'a', 0x01, 3};
  EXPECT_EQ(expandLineIn(k, cut, sizeof cut, out, 100), 3);
  EXPECT_STREQ(out, "a");
  const std::uint8_t noNul[] = {'a', 'b'};
  EXPECT_EQ(expandLineIn(k, noNul, sizeof noNul, out, 100), 2);
  EXPECT_STREQ(out, "ab");
  EXPECT_EQ(codedLineSize(noNul, sizeof noNul), 0u);
  const std::uint8_t escNul[] = {0xFF, 0, 0x01, 0, 0, 0};
  EXPECT_EQ(codedLineSize(escNul, sizeof escNul), 6u);
}

TEST_F(DbText, WithoutADatabaseWordsExpandToNothing) {
  dbClose(k);
  char out[32];
  EXPECT_EQ(expandLine(k, "a\x02\x01z", out, sizeof out), 5);
  EXPECT_STREQ(out, "az");
}

// Line ends counted over long coded texts agree with a walk code by code,
// whatever bytes the operands are.
TEST(CodedWalk, CountsAsTheWalkCodeByCode) {
  std::mt19937 rng(17);
  auto size = [](std::uint8_t b) -> std::size_t { return b == 0x01 ? 3 : (b >= 0x02 && b <= 0x05) || b == 0xFF ? 2 : 1; };
  for (int round = 0; round < 400; ++round) {
    std::vector<std::uint8_t> text(1 + rng() % 700);
    // Few or many codes; operands of any value, often codes themselves.
    const unsigned density = 1 + rng() % 6;
    for (auto& b : text) {
      const unsigned r = rng() % 16;
      b = r < density ? static_cast<std::uint8_t>(std::array<int, 7>{0, 1, 2, 3, 4, 5, 0xFF}[rng() % 7])
                      : static_cast<std::uint8_t>(r < 8 ? 'a' + rng() % 26 : rng());
    }
    std::vector<std::size_t> ends;  // position after each end of line
    for (std::size_t i = 0; i < text.size(); i += size(text[i]))
      if (text[i] == 0) ends.push_back(i + 1);
    const std::uint32_t want = static_cast<std::uint32_t>(rng() % (ends.size() + 3));
    EXPECT_EQ(countLines(text.data(), text.size(), want), std::min<std::size_t>(want, ends.size())) << round;
    EXPECT_EQ(codedLineSize(text.data(), text.size()), ends.empty() ? 0 : ends[0]) << round;
  }
}

class DbLines : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    DbwDatabase db;
    db.options.words = {"line"};
    DbwPage p;
    for (int i = 0; i < 12; ++i) p.lines.push_back("Line " + std::to_string(i) + std::string(i, '*'));
    db.pages = {p};
    ASSERT_EQ(openDb(db), dbOk);
    ASSERT_EQ(dbLoadPage(k, 0), dbOk);
  }
  static std::string expect(int i) { return "Line " + std::to_string(i) + std::string(i, '*'); }
  std::string line(int n) {
    char out[64];
    EXPECT_EQ(dbGetLine(k, n, sizeof out, out), dbOk);
    return out;
  }
};

TEST_F(DbLines, IndexIsBuiltOnTheFirstRequest) {
  const std::uint32_t before = kheapAvail(dbHeap(k));
  const std::uint32_t cost = 24 + (kheapTop(dbHeap(k)) & 1);  // two bytes a line, at an even offset
  EXPECT_EQ(line(5), expect(5));
  EXPECT_EQ(kheapAvail(dbHeap(k)), before - cost);
  for (int n : {11, 0, 7, 3}) EXPECT_EQ(line(n), expect(n));
  EXPECT_EQ(kheapAvail(dbHeap(k)), before - cost);
  // Offsets point at each line's coded text, in order.
  std::uint16_t prev = 0;
  for (int n = 0; n < 12; ++n) {
    const std::uint16_t off = lineOffset(k, n);
    ASSERT_GT(off, prev);
    char out[64];
    expandLine(k, reinterpret_cast<const char*>(kheapPtr(dbHeap(k), off)), out, sizeof out);
    EXPECT_EQ(std::string(out), expect(n));
    prev = off;
  }
  EXPECT_EQ(lineOffset(k, 12), 0);
  EXPECT_EQ(lineOffset(k, -1), 0);
}

TEST_F(DbLines, WalkingWithoutRoomForTheIndex) {
  kheapAlloc(dbHeap(k), kheapAvail(dbHeap(k)) - 23);  // one byte short of the index
  ASSERT_LT(kheapAvail(dbHeap(k)), 24u);
  // Forward from the cache, then backwards (a walk from line 0).
  for (int n : {9, 7, 8, 8, 11, 0, 3, 2}) EXPECT_EQ(line(n), expect(n)) << n;
  std::vector<std::uint16_t> offsets;
  for (int n = 11; n >= 0; --n) offsets.push_back(lineOffset(k, n));
  for (int n = 0; n < 12; ++n) EXPECT_EQ(lineOffset(k, n), offsets[11 - n]);
}

TEST_F(DbLines, GetLineCodes) {
  char out[8] = "xxxxxxx";
  EXPECT_EQ(dbGetLine(k, 12, sizeof out, out), dbNotFound);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(dbGetLine(k, -1, sizeof out, out), dbNotFound);
  ASSERT_EQ(dbGetLine(k, 11, sizeof out, out), dbOk);
  EXPECT_STREQ(out, "Line 11");  // cut to max - 1
}

// Cells of one built line with links and highlights.
class DbCells : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    ASSERT_EQ(openBytes(exampleDb()), dbOk);
  }
  static constexpr std::uint8_t colours[8] = {0x07, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
  // Attributes of line n with a buffer prefilled with 0xEEEE.
  std::vector<std::uint16_t> cellsOf(int n, int* width) {
    std::vector<std::uint16_t> cells(200, 0xEEEE);
    EXPECT_EQ(dbGetLineCells(k, n, width, cells.data(), colours), dbOk);
    return cells;
  }
};

TEST_F(DbCells, HighlightWinsOverALink) {
  const char text[] = "line zero\0line one\0line two\0abcdefghijklmnop";
  const LinkRec links[] = {{1, 0, 3, 1, 0}, {3, 4, 6, 0, 0}};
  const LinkRec highlights[] = {{3, 8, 4, 2, 0}};
  ASSERT_EQ(dbBuildPage(k, 0, "", 2, links, 1, highlights, 4, text), dbOk);
  int width = 80;
  const auto cells = cellsOf(3, &width);
  EXPECT_EQ(width, 16);
  for (int c = 0; c < 16; ++c) {
    EXPECT_EQ(cells[c] & 0xFF, static_cast<unsigned>('a' + c));
    const std::uint8_t want = c >= 8 && c < 12 ? colours[3] : c >= 4 && c < 8 ? colours[1] : colours[0];
    EXPECT_EQ(cells[c] >> 8, want) << c;
  }
  EXPECT_EQ(cells[16], 0xEEEE);
  // Line 1's link is kind 1: colours[2]; line 0 has none.
  width = 80;
  const auto one = cellsOf(1, &width);
  EXPECT_EQ(one[0] >> 8, colours[2]);
  EXPECT_EQ(one[3] >> 8, colours[0]);
  width = 80;
  const auto zero = cellsOf(0, &width);
  for (int c = 0; c < width; ++c) EXPECT_EQ(zero[c] >> 8, colours[0]);
}

TEST_F(DbCells, MarksPastTheTextStopAtTheWidth) {
  const char text[] = "short";
  const LinkRec links[] = {{0, 3, 40, 0, 0}};
  const LinkRec highlights[] = {{0, 100, 50, 7, 0}};  // kind 7 keeps the plain colour
  ASSERT_EQ(dbBuildPage(k, 0, "", 1, links, 1, highlights, 1, text), dbOk);
  int width = 10;
  const auto cells = cellsOf(0, &width);
  EXPECT_EQ(width, 5);
  for (int c = 3; c < 5; ++c) EXPECT_EQ(cells[c], static_cast<std::uint16_t>(text[c] | colours[1] << 8));
  // Past the text the link colours the caller's cells up to width 10 only.
  for (int c = 5; c < 10; ++c) EXPECT_EQ(cells[c], 0x11EE) << c;
  for (int c = 10; c < 200; ++c) EXPECT_EQ(cells[c], 0xEEEE) << c;
  width = 150;
  const auto wide = cellsOf(0, &width);
  for (int c = 100; c < 150; ++c) EXPECT_EQ(wide[c], 0x07EE) << c;
  EXPECT_EQ(wide[150], 0xEEEE);
}

TEST_F(DbCells, AtMost132Characters) {
  const std::string text = std::string(1, '\x01') + "\xC8" + "x";  // 200 'x'
  ASSERT_EQ(dbBuildPage(k, 0, "", 0, nullptr, 0, nullptr, 1, text.c_str()), dbOk);
  for (int asked : {0, 1, 80, 132, 133, 500}) {
    int width = asked;
    std::vector<std::uint16_t> cells(600, 0xEEEE);
    ASSERT_EQ(dbGetLineCells(k, 0, &width, cells.data(), colours), dbOk);
    EXPECT_EQ(width, std::min(asked, 132)) << asked;
    EXPECT_EQ(cells[width], 0xEEEE) << asked;
  }
  int width = 10;
  std::uint16_t cells[10];
  EXPECT_EQ(dbGetLineCells(k, 1, &width, cells, colours), dbNotFound);
}

}  // namespace
