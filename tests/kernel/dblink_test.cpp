// Links of the current page: records, texts, the ten movement rules as a
// table of link layouts, and the search by name.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/db.h"
#include "kernel_testutil.h"

namespace {

using namespace ktest;

// A link placed in the page text: its line, column and text.
struct Placed {
  int line;
  int column;
  std::string text;
};

// The example database is opened only so that there is something to build a page in; page() then
// replaces the current page with one whose links a test has laid out. Link numbers follow the
// order of the list given, which the layouts keep in order of line and column.
class DbLink : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    ASSERT_EQ(openBytes(exampleDb()), dbOk);
  }
  // Makes the current page: lines of spaces with every link's text at its
  // place; link i leads to 100 + i.
  void page(const std::vector<Placed>& placed, int lineCount = 8) {
    std::vector<std::string> ls(static_cast<std::size_t>(lineCount));
    std::vector<LinkRec> links;
    for (std::size_t i = 0; i < placed.size(); ++i) {
      const Placed& p = placed[i];
      std::string& l = ls[static_cast<std::size_t>(p.line)];
      // The line grows only when the link reaches past its end, so several links can share one:
      // "aa" at column 5 makes it 7 long, then "bb" at 40 makes it 42, with spaces between.
      if (l.size() < p.column + p.text.size()) l.resize(p.column + p.text.size(), ' ');
      // Replaces as many characters as it puts in, so links already placed on the line keep their
      // columns.
      l.replace(static_cast<std::size_t>(p.column), p.text.size(), p.text);
      links.push_back({static_cast<std::int16_t>(p.line), static_cast<std::int16_t>(p.column),
                       static_cast<std::int16_t>(p.text.size()), 0, static_cast<std::int16_t>(100 + i)});
    }
    // A test may call page() many times; lines left from the last call would come before the new
    // ones and shift every link off its text.
    text_.clear();
    for (const std::string& l : ls) text_ += l + '\0';
    ASSERT_EQ(dbBuildPage(k, 0, "Links", static_cast<int>(links.size()), links.data(), 0, nullptr, lineCount,
                          text_.data()),
              dbOk);
  }
  // The lines of the latest page() call joined in order, each with its NUL.
  std::string text_;
};

TEST_F(DbLink, MovementRules) {
  const std::vector<Placed> one = {{0, 0, "Only"}};
  // Lines 2 (columns 5 and 40) and 6 (columns 10 and 30).
  const std::vector<Placed> grid = {{2, 5, "aa"}, {2, 40, "bb"}, {6, 10, "cc"}, {6, 30, "dd"}};
  // In this layout and the next, both candidates are 10 columns away (10 - 0 and 20 - 10). Moving
  // any of these links would turn the tie into an ordinary nearest case.
  const std::vector<Placed> tieDown = {{2, 10, "x"}, {6, 0, "y"}, {6, 20, "z"}};
  const std::vector<Placed> tieUp = {{2, 0, "p"}, {2, 20, "q"}, {6, 10, "r"}};
  // Column 4 holds links 0, 4 and 5, and column 20 holds 1 and 3, so the right answer is often not
  // the next number. "left" at column 3 is there to show that one column off is not a match.
  const std::vector<Placed> columns = {{0, 4, "top"},    {0, 20, "tr"},   {1, 3, "left"},
                                       {1, 20, "other"}, {2, 4, "bottom"}, {3, 4, "last"}};
  // "(Back" and "-x" can each be found by two characters, the mark in front and the letter after
  // it.
  const std::vector<Placed> letters = {{0, 0, "(Back"}, {1, 0, "BACK"}, {2, 0, "(paren"},
                                       {3, 0, "next"},  {4, 0, "123"},  {5, 0, "-x"}};
  struct Case {
    const char* layout;
    const std::vector<Placed>* links;
    // The starting link and the rule; -1 as the start means that no link is chosen yet.
    int from, type;
    char letter;
    int to;  // -1: fails with 7
  } cases[] = {
      {"one", &one, 0, dbMoveNext, 0, -1},
      {"one", &one, 0, dbMovePrev, 0, -1},
      {"one", &one, 0, dbMoveColumnUp, 0, -1},
      {"one", &one, 0, dbMoveColumnDown, 0, -1},
      {"one", &one, 0, dbMoveNearestDown, 0, -1},
      {"one", &one, 0, dbMoveNearestUp, 0, -1},
      {"one", &one, 0, dbMoveLeft, 0, -1},
      {"one", &one, 0, dbMoveRight, 0, -1},
      {"one", &one, -1, dbMoveNext, 0, 0},
      {"one", &one, -1, dbMoveNextLetter, 'o', 0},
      {"one", &one, -1, dbMoveNextLetter, 'x', -1},
      {"one", &one, -1, dbMovePrev, 0, -1},           // -1 only with types 0 and 2
      {"one", &one, -1, dbMovePrevLetter, 'o', -1},
      {"one", &one, -1, dbMoveNearestDown, 0, -1},
      {"one", &one, 1, dbMovePrev, 0, -1},            // n >= count
      {"one", &one, -2, dbMoveNext, 0, -1},           // n < -1
      {"one", &one, 0, 10, 0, -1},                    // no such rule
      {"one", &one, 0, -1, 0, -1},
      {"grid", &grid, 0, dbMoveNext, 0, 1},
      {"grid", &grid, 3, dbMoveNext, 0, -1},
      {"grid", &grid, 2, dbMovePrev, 0, 1},
      {"grid", &grid, 1, dbMoveNearestDown, 0, 3},    // column 40 -> 30
      {"grid", &grid, 0, dbMoveNearestDown, 0, 2},    // column 5 -> 10
      {"grid", &grid, 2, dbMoveNearestDown, 0, -1},   // the last line with links
      {"grid", &grid, 3, dbMoveNearestDown, 0, -1},
      {"grid", &grid, 3, dbMoveNearestUp, 0, 1},      // 30 -> 40
      {"grid", &grid, 2, dbMoveNearestUp, 0, 0},      // 10 -> 5
      {"grid", &grid, 1, dbMoveNearestUp, 0, -1},
      {"grid", &grid, 1, dbMoveLeft, 0, 0},
      {"grid", &grid, 0, dbMoveLeft, 0, -1},
      {"grid", &grid, 2, dbMoveLeft, 0, -1},          // link 1 is on another line
      {"grid", &grid, 0, dbMoveRight, 0, 1},
      {"grid", &grid, 1, dbMoveRight, 0, -1},
      {"grid", &grid, 2, dbMoveRight, 0, 3},
      {"grid", &grid, 0, dbMoveColumnDown, 0, -1},
      {"tie below", &tieDown, 0, dbMoveNearestDown, 0, 1},  // 0 and 20 from 10: leftmost
      {"tie above", &tieUp, 2, dbMoveNearestUp, 0, 1},      // 0 and 20 from 10: rightmost
      {"columns", &columns, 0, dbMoveColumnDown, 0, 4},     // column 3 does not count
      {"columns", &columns, 4, dbMoveColumnUp, 0, 0},
      {"columns", &columns, 5, dbMoveColumnUp, 0, 4},
      {"columns", &columns, 3, dbMoveColumnUp, 0, 1},       // passes over its own line
      {"columns", &columns, 1, dbMoveColumnDown, 0, 3},
      {"columns", &columns, 1, dbMoveColumnUp, 0, -1},
      {"columns", &columns, 2, dbMoveColumnUp, 0, -1},
      {"columns", &columns, 4, dbMoveColumnDown, 0, 5},
      {"columns", &columns, 5, dbMoveColumnDown, 0, -1},
      {"letters", &letters, -1, dbMoveNextLetter, 'b', 0},  // the parenthesis is skipped
      {"letters", &letters, 0, dbMoveNextLetter, 'b', 1},   // capitals match
      {"letters", &letters, 1, dbMoveNextLetter, 'b', -1},
      {"letters", &letters, -1, dbMoveNextLetter, 'B', 0},
      {"letters", &letters, -1, dbMoveNextLetter, '(', 0},  // not skipped for '('
      {"letters", &letters, 0, dbMoveNextLetter, '(', 2},
      {"letters", &letters, -1, dbMoveNextLetter, 'p', 2},
      {"letters", &letters, -1, dbMoveNextLetter, '1', 4},
      {"letters", &letters, -1, dbMoveNextLetter, 'x', 5},
      {"letters", &letters, -1, dbMoveNextLetter, '-', 5},
      {"letters", &letters, 5, dbMovePrevLetter, 'b', 1},
      {"letters", &letters, 5, dbMovePrevLetter, '(', 2},
      {"letters", &letters, 0, dbMovePrevLetter, 'b', -1},
      {"letters", &letters, 3, dbMovePrevLetter, 'n', -1},  // starts below n
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + " from " + std::to_string(c.from) + " type " +
                 std::to_string(c.type) + " letter " + std::string(1, c.letter ? c.letter : '0'));
    page(*c.links);
    // dbMoveLink takes the starting link in n and puts the result there. A failed move leaves -1,
    // not the old number, so a caller that wants to stay where it was must keep a copy.
    int n = c.from;
    EXPECT_EQ(dbMoveLink(k, &n, c.type, c.letter), c.to < 0 ? dbNotFound : dbOk);
    EXPECT_EQ(n, c.to);
  }
}

TEST_F(DbLink, RecordsAndTheirCache) {
  page({{1, 2, "first"}, {3, 0, "second"}});
  LinkRec a, b;
  ASSERT_EQ(dbGetLink(k, 1, &a), dbOk);
  EXPECT_EQ(a.line, 3);
  EXPECT_EQ(a.column, 0);
  EXPECT_EQ(a.length, 6);
  // page() puts 0 between the length and the target, yet the style is read back as 1.
  EXPECT_EQ(a.style, 1);
  EXPECT_EQ(a.target, 101);
  // Asks for the same link twice in a row, so the second answer may come from the cache and must
  // equal the first.
  ASSERT_EQ(dbGetLink(k, 1, &b), dbOk);
  EXPECT_EQ(b.target, a.target);
  EXPECT_EQ(b.line, a.line);
  // The page has links 0 and 1, so 2 is the first number past the end.
  EXPECT_EQ(dbGetLink(k, 2, &b), dbNotFound);
  EXPECT_EQ(dbGetLink(k, -1, &b), dbNotFound);
  // Another page: its link 1 is a different one, not the cached record.
  page({{0, 0, "x"}, {5, 7, "other"}});
  ASSERT_EQ(dbGetLink(k, 1, &b), dbOk);
  EXPECT_EQ(b.line, 5);
  EXPECT_EQ(b.column, 7);
  EXPECT_EQ(b.length, 5);
}

TEST_F(DbLink, LinkText) {
  const std::string longText(80, 'L');
  page({{0, 3, "Help"}, {1, 0, longText}});
  char out[dbLinkTextRoom];
  ASSERT_EQ(dbGetLinkText(k, 0, out), dbOk);
  EXPECT_STREQ(out, "Help");
  ASSERT_EQ(dbGetLinkText(k, 1, out), dbOk);
  EXPECT_EQ(std::string(out), std::string(63, 'L'));  // a 64-byte buffer
  // Room for three characters and the NUL.
  char small[4];
  ASSERT_EQ(dbGetLinkText(k, 1, small, sizeof small), dbOk);
  EXPECT_STREQ(small, "LLL");
  EXPECT_EQ(dbGetLinkText(k, 2, out), dbNotFound);
  // The buffer still held 63 letters from the call for link 1, so a failed call must empty it and
  // not just return an error.
  EXPECT_STREQ(out, "");

  // A link reaching past its line's text gives what is there; one on a line
  // that does not exist gives nothing.
  const char text[] = "abc\0";
  const LinkRec links[] = {{0, 1, 10, 0, 1}, {0, 5, 3, 0, 2}, {9, 0, 3, 0, 3}};
  ASSERT_EQ(dbBuildPage(k, 0, "", 3, links, 0, nullptr, 1, text), dbOk);
  ASSERT_EQ(dbGetLinkText(k, 0, out), dbOk);
  EXPECT_STREQ(out, "bc");
  ASSERT_EQ(dbGetLinkText(k, 1, out), dbOk);
  EXPECT_STREQ(out, "");
  ASSERT_EQ(dbGetLinkText(k, 2, out), dbOk);
  EXPECT_STREQ(out, "");
  int n = -1;
  // The link texts are "bc" and two empty ones. The line begins with 'a' but no link does, and an
  // empty text must not match a letter.
  EXPECT_EQ(dbMoveLink(k, &n, dbMoveNextLetter, 'a'), dbNotFound);
}

// The name has to be the beginning of a link's text, in either case, and the lowest link number
// wins. So "edit" gives link 1, "Editing files", although link 2 is exactly "Edit". An empty name
// begins any text and gives link 0, while a name longer than the text does not match.
TEST_F(DbLink, FindByName) {
  page({{0, 0, "Printing"}, {1, 0, "Editing files"}, {2, 0, "Edit"}, {3, 0, "EDITING FILES"}});
  struct Case {
    const char* name;
    int found;
  } cases[] = {
      {"edit", 1},
      {"EDIT", 1},
      {"editing files", 1},
      {"editing files and more", -1},
      {"print", 0},
      {"", 0},
      {"x", -1},
  };
  for (const Case& c : cases) {
    // 99 is no link of this page, so the check of n shows that a failed search writes -1.
    int n = 99;
    EXPECT_EQ(dbFindLinkByName(k, c.name, &n), c.found < 0 ? dbNotFound : dbOk) << c.name;
    EXPECT_EQ(n, c.found) << c.name;
  }
}

}  // namespace
