// Topic map, the settings block and page value lists, and the index lookup.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kernel/db.h"
#include "kernel_testutil.h"

namespace {

using namespace ktest;

// Checks three lookups on an open database: topic number to page, key to text value, and typed
// name to index target. SetUp writes a ten-page database with settings, topic pairs and an index
// page, and opens it in the kernel k that the fixture's tests query. The index lookup builds on
// the topic map, since topic -7 leads it to page 2. The last test does without the fixture and
// opens a file that has no topic map and a settings count of 0.
class DbLookup : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    DbwDatabase db;
    db.name = "Lookup";
    db.settings = {{"Colors", "1f,1e"}, {"ShortName", "LK"}, {"Empty", ""}, {"Window", "123456789"}};
    // -8 is listed twice, with pages 3 and 1, so a test can tell which duplicate wins; -7 makes
    // page 2 the index.
    db.topics = {{-8, 3}, {5, 9}, {-7, 2}, {-8, 1}};
    for (int i = 0; i < 10; ++i) {
      DbwPage p;
      p.lines = {"page " + std::to_string(i)};
      db.pages.push_back(p);
    }
    // The index page: its links are the entries.
    DbwPage& index = db.pages[2];
    index.lines = {"Editing", "Install disks", "install", "Installation", "Printing"};
    index.links = {{0, 0, 7, 4, 0}, {1, 0, 13, 6, 0}, {2, 0, 7, 7, 0}, {3, 0, 12, 8, 0}, {4, 0, 8, -11, 0}};
    db.pages[4].values = {{"Fill", "177"}, {"_rA", "run this"}};
    ASSERT_EQ(openDb(db), dbOk);
  }
};

TEST_F(DbLookup, TopicMap) {
  struct Case {
    int number;
    int code;
    int page;
  } cases[] = {
      {-8, dbOk, 3},       // the first entry wins
      {5, dbOk, 9},        // links to page 5 go to page 9
      {-7, dbOk, 2},
      {4, dbNotFound, 4},  // not a key: the number itself
      {-13, dbNotFound, -13},
  };
  for (const Case& c : cases) {
    // Preset to a value no case expects, so a miss shows that the number itself was written: 4
    // comes back as 4.
    int page = 12345;
    EXPECT_EQ(dbMapTopic(k, c.number, &page), c.code) << c.number;
    EXPECT_EQ(page, c.page) << c.number;
  }
}

TEST_F(DbLookup, FileValues) {
  struct Case {
    const char* key;
    std::size_t room;
    int code;
    const char* value;
  } cases[] = {
      {"colors", 64, dbOk, "1f,1e"},
      {"COLORS", 64, dbOk, "1f,1e"},
      {"Color", 64, dbNotFound, nullptr},
      {"Colorsx", 64, dbNotFound, nullptr},
      {"shortname", 3, dbOk, "LK"},     // room - 1 characters fit
      {"shortname", 2, dbNoRoom, nullptr},
      {"Window", 10, dbOk, "123456789"},
      {"Window", 9, dbNoRoom, nullptr},
      {"Empty", 1, dbOk, ""},
      {"Empty", 0, dbNoRoom, nullptr},
      {"", 64, dbNotFound, nullptr},
      {"Fill", 64, dbNotFound, nullptr},  // a page value, not a file value
  };
  for (const Case& c : cases) {
    char out[64];
    // The # filling shows whether a refused call wrote anything; the zero put in the last byte
    // keeps the buffer a valid string.
    std::memset(out, '#', sizeof out);
    out[63] = 0;
    EXPECT_EQ(dbGetFileValue(k, out, c.key, c.room), c.code) << c.key << " " << c.room;
    if (c.value) EXPECT_STREQ(out, c.value) << c.key;
    else EXPECT_EQ(out[0], '#') << c.key;  // untouched
  }
}

TEST_F(DbLookup, PageValues) {
  char out[32];
  EXPECT_EQ(dbGetPageValue(k, out, "Fill", sizeof out), dbNotOpen);  // no page yet
  ASSERT_EQ(dbLoadPage(k, 4), dbOk);
  ASSERT_EQ(dbGetPageValue(k, out, "fill", sizeof out), dbOk);
  EXPECT_STREQ(out, "177");
  ASSERT_EQ(dbGetPageValue(k, out, "_RA", sizeof out), dbOk);
  EXPECT_STREQ(out, "run this");
  // Eight characters and the NUL need 9 bytes, so 8 is one short.
  EXPECT_EQ(dbGetPageValue(k, out, "_rA", 8), dbNoRoom);
  EXPECT_EQ(dbGetPageValue(k, out, "_rB", sizeof out), dbNotFound);
  EXPECT_EQ(dbGetPageValue(k, out, "Colors", sizeof out), dbNotFound);
  ASSERT_EQ(dbLoadPage(k, 5), dbOk);
  EXPECT_EQ(dbGetPageValue(k, out, "Fill", sizeof out), dbNotFound);
}

TEST_F(DbLookup, IndexLookup) {
  struct Case {
    const char* name;
    int code;
    int target;
  } cases[] = {
      {"inst", dbOk, 6},           // the first entry in link order
      {"install", dbOk, 6},
      {"installa", dbOk, 8},
      {"INSTALL DISKS", dbOk, 6},
      {"print", dbOk, -11},
      {"editor", dbNotFound, 0},
  };
  for (const Case& c : cases) {
    int target = 0;
    EXPECT_EQ(dbIndexLookup(k, c.name, &target), c.code) << c.name;
    EXPECT_EQ(target, c.target) << c.name;
    PageInfo info;
    // The test loads no page itself: the lookup brings in page 2, also when it finds nothing.
    ASSERT_EQ(dbGetPageInfo(k, &info), dbOk);
    EXPECT_EQ(info.pageNumber, 2) << c.name;  // the index stays current
  }
}

TEST(DbLookupBare, MissingTablesAreNotFound) {
  Kernel k;
  TempDir tmp;
  // No FR, and an FS whose count is 0 although it holds a string.
  const Bytes bytes = file({fv(), fi(1), fw({}), fn("bare"), B().chunk('F', 'S', B().u16(0).strz("Colors=1").u8(0))},
                           {record({pi(0)})});
  const std::string path = tmp.write("bare.tmb", bytes);
  std::vector<std::uint8_t> heap(4000);
  ASSERT_EQ(dbOpen(k, path.c_str(), heap), dbOk);
  int page = 0;
  EXPECT_EQ(dbMapTopic(k, -8, &page), dbNotFound);
  EXPECT_EQ(page, -8);
  char out[16];
  EXPECT_EQ(dbGetFileValue(k, out, "Colors", sizeof out), dbNotFound);
  int target = 0;
  EXPECT_EQ(dbIndexLookup(k, "x", &target), dbNotFound);  // -7 is not a page
}

}  // namespace
