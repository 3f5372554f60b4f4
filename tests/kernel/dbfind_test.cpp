// Searching the lines of the current page: the hit is the one a line-by-line
// search of dbGetLine's text gives, however the characters are coded.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kernel/db.h"
#include "kernel_testutil.h"

namespace {

using namespace ktest;

// Words 1..6 of the dictionary; "{ab" with a capital initial is "[ab".
const std::vector<std::string> kWords = {"index", "the", "", "x", "{ab", "quartz"};

// The string is built one char at a time so that zero bytes stay in it; a C string literal turned
// into a std::string would end at the first NUL, and cases such as FF 00 need one in the middle.
std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s += static_cast<char>(c);
  return s;
}

// The opened database supplies the dictionary that coded lines refer to. page() then replaces the
// current page, and find() and reference() both search that page, so a test calls page() before
// either of them.
class DbFind : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    // A failed ASSERT in SetUp makes gtest leave out the test body, so no test searches a database
    // that did not open.
    ASSERT_EQ(openBytes(file(header(1, kWords), {record({pi(0)})})), dbOk);
  }
  // Makes a page of the coded lines (each without its NUL).
  void page(const std::vector<std::string>& coded) {
    // Each line ends with a NUL, but a zero can also belong to a code inside a line (FF 00), so
    // the number of lines is passed separately and cannot be had by counting NULs.
    std::string text;
    for (const std::string& l : coded) text += l + '\0';
    ASSERT_EQ(dbBuildPage(k, 0, "", 0, nullptr, 0, nullptr, static_cast<int>(coded.size()), text.data()),
              dbOk);
  }
  // The search with ASCII letters of either case matching.
  int find(const std::string& text, int from, int* column) {
    // Only A-Z and a-z are changed, with no use of the locale, so a byte above 127 is the same in
    // both copies and matches only itself.
    std::string upper = text, lower = text;
    for (char& c : upper) if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
    for (char& c : lower) if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
    DbFindText t;
    dbFindPrepare(k, upper.c_str(), lower.c_str(), &t);
    return dbFindInPage(k, t, from, column);
  }
  // The same search line by line over dbGetLine's text.
  int reference(const std::string& text, int from, int* column) {
    // Serves as the expected result, so it stays a plain search over expanded text and shares no
    // search code with dbFindInPage. With no page or an empty text it gives -1 and leaves *column
    // alone.
    PageInfo info{};
    if (dbGetPageInfo(k, &info) != dbOk || text.empty()) return -1;
    // Folds the same 26 letters as find(); '{' and '[' also differ by 0x20 but must stay different
    // here.
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c; };
    for (int i = std::max(from, 0); i < info.lineCount; ++i) {
      char buf[dbLineMax];
      dbGetLine(k, i, sizeof buf, buf);
      // The text ends at its first NUL, so whatever follows an expanded NUL can never be a hit.
      const std::size_t len = std::strlen(buf);
      // Written as a sum because the sizes are unsigned: with len 2 and a text of 3, len -
      // text.size() would wrap to a huge number and the loop would read past the line.
      for (std::size_t pos = 0; pos + text.size() <= len; ++pos) {
        std::size_t j = 0;
        while (j < text.size() && fold(buf[pos + j]) == fold(text[j])) ++j;
        if (j == text.size()) {
          *column = static_cast<int>(pos);
          return i;
        }
      }
    }
    return -1;
  }
};

// In these cases 02 to 05 are followed by a word number counted from 1: 02 is the plain word, 03
// adds a space, 04 takes 0x20 off the initial, 05 does both. So '>' 03 02 "end" reads ">the end",
// with "THE END" at column 1. 01 is a count and a byte, and FF takes the next byte as it is.
TEST_F(DbFind, HitsHoweverTheTextIsCoded) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::string text;
    int from, line, column;
  } cases[] = {
      {"plain bytes", {"no", "a walrus here"}, "WALRUS", 0, 1, 2},
      {"a dictionary word", {"zz", bytes({'>', 0x03, 2, 'e', 'n', 'd'})}, "THE END", 0, 1, 1},
      {"a capital initial", {bytes({0x04, 1})}, "index", 0, 0, 0},
      {"a capital initial that is no letter", {bytes({'-', 0x05, 5})}, "[ab ", 0, 0, 1},
      {"the plain word is not the capital", {bytes({'-', 0x02, 5})}, "[ab", 0, -1, 0},
      {"an escaped byte", {bytes({'a', 0xFF, 'q', 'b'})}, "aqb", 0, 0, 0},
      {"a run", {bytes({'<', 0x01, 4, 'z', '>'})}, "zzz>", 0, 0, 2},
      {"a word and a literal together", {bytes({0x02, 6, 'y'})}, "tzy", 0, 0, 4},
      {"nothing after an escaped NUL", {bytes({'a', 0xFF, 0, 'w', 'a', 'l'})}, "wal", 0, -1, 0},
      {"nothing after a run of NULs", {bytes({'a', 0x01, 2, 0, 'w', 'a', 'l'})}, "wal", 0, -1, 0},
      {"the first of two in a line", {"x walrus walrus"}, "walrus", 0, 0, 2},
      {"a line before `from` is not searched", {"walrus", "no", "walrus"}, "walrus", 1, 2, 0},
      {"`from` past the last line", {"walrus"}, "walrus", 1, -1, 0},
      {"at the last of 132 columns", {std::string(131, '.') + "q"}, "q", 0, 0, 131},
      {"past column 132", {std::string(132, '.') + "q"}, "q", 0, -1, 0},
      {"a byte above 127 only as itself", {"caf\x82", "caf\x90"}, "caf\x90", 0, 1, 0},
      {"the empty text", {"abc"}, "", 0, -1, 0},
      {"a text longer than the line", {"ab"}, "abc", 0, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    page(c.lines);
    int column = -1, refColumn = -1;
    const int line = find(c.text, c.from, &column);
    EXPECT_EQ(line, c.line);
    if (c.line >= 0) {
      EXPECT_EQ(column, c.column);
    }
    // The line-by-line search agrees.
    EXPECT_EQ(reference(c.text, c.from, &refColumn), c.line);
    if (c.line >= 0) {
      EXPECT_EQ(refColumn, c.column);
    }
  }
}

TEST_F(DbFind, AgreesWithTheLineByLineSearchOnMixedCodes) {
  // The fixed seed gives the same lines and texts on each run, so the round printed by a failure
  // can be reached again. Adding or removing a call of rng() changes all that follows.
  std::mt19937 rng(5);
  auto codedLine = [&] {
    std::string l;
    for (int n = static_cast<int>(rng() % 30); n > 0; --n) {
      switch (rng() % 8) {
        // The count may be 0, a run that stands for no text.
        case 0: l += bytes({0x01, static_cast<int>(rng() % 4), "aZq{"[rng() % 4]}); break;
        // Word numbers go from 1 to 7 while the dictionary has six, so a number past its end is
        // met as well.
        case 1: l += bytes({0x02 + static_cast<int>(rng() % 4), 1 + static_cast<int>(rng() % 7)}); break;
        case 2: l += bytes({0xFF, static_cast<int>(rng() % 256)}); break;
        default: l += "abqzTHE [{x-"[rng() % 12]; break;
      }
    }
    return l;
  };
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> lines(1 + rng() % 6);
    for (auto& l : lines) l = codedLine();
    page(lines);
    // A piece of an expanded line in other cases, or letters at random.
    std::string text;
    char buf[dbLineMax];
    dbGetLine(k, static_cast<int>(rng() % lines.size()), sizeof buf, buf);
    const std::size_t len = std::strlen(buf);
    if (len > 0 && rng() % 4 != 0) {
      const std::size_t at = rng() % len;
      text.assign(buf + at, std::min<std::size_t>(1 + rng() % 5, len - at));
      // The cast is needed because isalpha is undefined for negative char values. Testing for a
      // letter first keeps the flip from turning '{' into '[', which would no longer match.
      for (char& c : text) if (std::isalpha(static_cast<unsigned char>(c)) && rng() % 2) c ^= 0x20;
    } else {
      for (int n = 1 + static_cast<int>(rng() % 3); n > 0; --n) text += "aqz[T"[rng() % 5];
    }
    // May equal the number of lines, a start past the last one, where both searches must miss.
    const int from = static_cast<int>(rng() % (lines.size() + 1));
    int column = -1, refColumn = -1;
    const int want = reference(text, from, &refColumn);
    ASSERT_EQ(find(text, from, &column), want) << round << " '" << text << "'";
    if (want >= 0) {
      ASSERT_EQ(column, refColumn) << round;
    }
  }
}

TEST_F(DbFind, NoPageNoHit) {
  dbClose(k);
  // The 7 shows that a miss leaves the caller's column unwritten.
  int column = 7;
  DbFindText t;
  dbFindPrepare(k, "A", "a", &t);
  EXPECT_EQ(dbFindInPage(k, t, 0, &column), -1);
  EXPECT_EQ(column, 7);
}

}  // namespace
