// Probe, open, close and the database record: result codes, heap need and
// the kernel's state after every outcome.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/db.h"
#include "kernel/internal/dbcheck.h"
#include "kernel/internal/kstate.h"
#include "kernel/internal/reader.h"
#include "kernel/kheap.h"
#include "kernel_testutil.h"

namespace {

using namespace ktest;

// Checks what the kernel reports and keeps when a database file is probed, opened, replaced or
// closed. Byte images are written to temporary files, which then go through dbProbe, which takes
// no kernel and yields the heap need and the name, through dbReadChunks on a heap set up by hand,
// or through dbOpen. Running one image through all three shows where a fault is told apart, since
// dbOpen reports a refused probe as dbNoMemory. After a failed open or a close, the queries must
// find nothing of an earlier database.
class DbOpen : public KernelTest {
 protected:
  // dbProbe of the bytes: result code, heap need and name.
  int probe(const Bytes& bytes, std::uint16_t* need, char* name = nullptr) {
    // The counter gives each image its own file name within a test, so a probe does not overwrite
    // an earlier file.
    const std::string p = tmp_.write("probe" + std::to_string(++files_) + ".tmb", bytes);
    return dbProbe(p.c_str(), need, name);
  }
  // The chunk reading alone, on a fresh heap.
  int readChunks(const Bytes& bytes) {
    const std::string p = tmp_.write("chunks" + std::to_string(++files_) + ".tmb", bytes);
    // This replaces the heap's contents under the kernel, so a database opened before can no
    // longer be used; the caller resets the kernel before it opens another.
    heap_.assign(65535, 0);
    kheapInit(dbHeap(k), heap_);
    // The header record's block is taken before the chunks are read, so that the tables they fill
    // do not land on it.
    kheapAlloc(dbHeap(k), dbHeaderRecordBytes);
    const int h = rdOpen(kernelState(k).reader, p.c_str());
    if (h < 0) return -1;
    const int rc = dbReadChunks(kernelState(k), h, rdFileSize(h));
    rdClose(kernelState(k).reader, h);
    return rc;
  }
  // A one-page database with the given header chunks before FD.
  static Bytes withHeader(const std::vector<Bytes>& header) {
    return file(header, {record({pi(1), pt(lines({"x"}))})});
  }
};

TEST_F(DbOpen, ExampleDatabase) {
  std::uint16_t need = 0;
  char name[dbNameRoom];
  ASSERT_EQ(probe(exampleDb(), &need, name), dbOk);
  EXPECT_EQ(need, 387);
  EXPECT_STREQ(name, "Demo");

  // The heap has exactly the reported need, so the page load below shows that the need covers this
  // page as well as the header.
  ASSERT_EQ(openBytes(exampleDb(), 387), dbOk);
  DbInfo info;
  // Filled beforehand, so the zero checks on reserved show that dbGetInfo writes these fields.
  std::memset(&info, 0x55, sizeof info);
  ASSERT_EQ(dbGetInfo(k, &info), dbOk);
  // The two characters "00" of the FV chunk, read as one word.
  EXPECT_EQ(info.version, 0x3030);
  EXPECT_EQ(info.pageCount, 1);
  EXPECT_EQ(info.heapNeed, 387);
  EXPECT_EQ(info.settingsCount, 0);
  EXPECT_EQ(info.reserved[0], 0);
  EXPECT_EQ(info.reserved[1], 0);
  EXPECT_STREQ(info.name, "Demo");
  EXPECT_EQ(info.path, path_);

  ASSERT_EQ(dbLoadPage(k, 0), dbOk);
  PageInfo page;
  ASSERT_EQ(dbGetPageInfo(k, &page), dbOk);
  EXPECT_STREQ(page.title, "");
  EXPECT_EQ(page.lineCount, 1);
  char line[dbLineMax];
  ASSERT_EQ(dbGetLine(k, 0, sizeof line, line), dbOk);
  EXPECT_STREQ(line, "Index");
  int home = -1;
  EXPECT_EQ(dbMapTopic(k, dbTopicHome, &home), dbOk);
  EXPECT_EQ(home, 0);
}

TEST_F(DbOpen, LastPageRunsToTheEndOfTheFile) {
  // Bytes after the last record belong to it (the walk stops at PZ) ...
  Bytes longer = exampleDb();
  longer.insert(longer.end(), {1, 2, 3});
  ASSERT_EQ(openBytes(longer, 387), dbOk);
  EXPECT_EQ(dbLoadPage(k, 0), dbOk);
  // ... and a record cut by the end of the file has no PZ: a bad record.
  Bytes cut = exampleDb();
  cut.pop_back();
  ASSERT_EQ(openBytes(cut, 387), dbOk);
  EXPECT_EQ(dbLoadPage(k, 0), dbFileError);
}

TEST_F(DbOpen, ProbeAndChunkCodes) {
  const Bytes good = withHeader(header(1));
  Bytes badMagic = good;
  badMagic[3] = '?';
  Bytes notF = withHeader({fv(), fi(1), B().chunk('G', 'W', B().u16(0)), fn("x")});
  // dbProbe and dbOpen have one code each for a refused image here, dbFileError and dbNoMemory.
  // The chunk reader tells the causes apart: dbFileError for a bad start or a file that ends too
  // early, dbBadHeader for a wrong tag, letter or FI size, dbBadVersion for version 01.
  struct Case {
    const char* what;
    Bytes bytes;
    int probe;   // dbProbe's result (need 0 whenever it is 5)
    int chunks;  // chunk reading
    int open;    // dbOpen
  } cases[] = {
      {"good", good, dbOk, dbOk, dbOk},
      {"bad magic", badMagic, dbFileError, dbFileError, dbNoMemory},
      {"short file", Bytes{0x59, 0x71, 0x4B}, dbFileError, dbFileError, dbNoMemory},
      {"letter E", withHeader({fv(), fi(1), B().chunk('F', 'E', B().u16(0)), fn("x")}), dbFileError,
       dbBadHeader, dbNoMemory},
      {"letter B", withHeader({fv(), fi(1), B().chunk('F', 'B', B().u16(0)), fn("x")}), dbFileError,
       dbBadHeader, dbNoMemory},
      {"tag not F", notF, dbFileError, dbBadHeader, dbNoMemory},
      {"FI of 10", withHeader({fv(), B().chunk('F', 'I', Bytes(10)), fn("x")}), dbFileError, dbBadHeader,
       dbNoMemory},
      {"version 01", withHeader({fv(0x3130), fi(1), fn("x")}), dbFileError, dbBadVersion, dbNoMemory},
      {"no FZ", Bytes{0x59, 0x71, 0x4B, 0x21, 0, 0, 'F', 'V', 2, 0, '0', '0'}, dbFileError, dbFileError,
       dbNoMemory},
      {"chunk past the end", Bytes{0x59, 0x71, 0x4B, 0x21, 0, 0, 'F', 'S', 200, 0, 1, 0, 'F', 'Z'},
       dbFileError, dbFileError, dbNoMemory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Not 0, so the check for 0 shows that a refused probe clears it.
    std::uint16_t need = 1234;
    EXPECT_EQ(probe(c.bytes, &need), c.probe);
    if (c.probe == dbOk) EXPECT_GT(need, 0);
    else EXPECT_EQ(need, 0);
    EXPECT_EQ(readChunks(c.bytes), c.chunks);
    // readChunks worked on the kernel's heap and state without an open, so the kernel is reset
    // before dbOpen is tried.
    dbReset(k);
    EXPECT_EQ(openBytes(c.bytes), c.open);
    DbInfo info;
    EXPECT_EQ(dbGetInfo(k, &info), c.open == dbOk ? dbOk : dbNotOpen);
  }
}

TEST_F(DbOpen, MissingFile) {
  std::uint16_t need = 77;
  EXPECT_EQ(dbProbe(tmp_.path("none.tmb").c_str(), &need, nullptr), dbFileError);
  std::vector<std::uint8_t> heap(1000);
  // A missing file is told apart from a refused one: dbFileError, not dbNoMemory.
  EXPECT_EQ(dbOpen(k, tmp_.path("none.tmb").c_str(), heap), dbFileError);
  DbInfo info;
  EXPECT_EQ(dbGetInfo(k, &info), dbNotOpen);
}

// The need is 383 + a + b + 4 for each word, and 65500 is the most that is accepted. 383 + 65000 +
// 117 is 65500 and passes; 118 makes 65501, so the probe fails and gives 0. With one word, b must
// be 4 smaller: 383 + 65000 + 113 + 4 is 65500 again.
TEST_F(DbOpen, HeapNeedLimit) {
  struct Case {
    unsigned a, b;
    std::vector<std::string> words;
    std::uint16_t need;
  } cases[] = {
      {0, 0, {}, 383},
      {65000, 117, {}, 65500},      // exactly the limit
      {65000, 118, {}, 0},          // one above
      {65000, 113, {"a"}, 65500},   // 4 per word
      {0, 0, {"a", "b", "c"}, 395},
  };
  for (const Case& c : cases) {
    std::uint16_t need = 1;
    const Bytes f = withHeader({fv(), fi(1, c.a, c.b), fw(c.words), fn("x")});
    EXPECT_EQ(probe(f, &need), c.need ? dbOk : dbFileError) << c.a << "+" << c.b;
    EXPECT_EQ(need, c.need) << c.a << "+" << c.b;
  }
  // Every FI counts; 4 * N is taken modulo 65536.
  std::uint16_t need = 0;
  // The sizes of both FI chunks are added: 383 + 100 + 20 = 503.
  EXPECT_EQ(probe(withHeader({fv(), fi(1, 100, 0), fi(1, 0, 20), fn("x")}), &need), dbOk);
  EXPECT_EQ(need, 503);
  // The chunk claims 16384 words but has a single zero byte behind the count; the probe goes by
  // the count, and 4 * 16384 = 65536 wraps to 0, leaving 383.
  Bytes manyWords = B().chunk('F', 'W', B().u16(16384).u8(0));
  EXPECT_EQ(probe(withHeader({fv(), fi(1), manyWords, fn("x")}), &need), dbOk);
  EXPECT_EQ(need, 383);
  // A need above the limit makes dbOpen fail with "not enough memory".
  EXPECT_EQ(openBytes(withHeader({fv(), fi(1, 65000, 118), fn("x")})), dbNoMemory);
}

TEST_F(DbOpen, NameIsCutToTheProbeBuffer) {
  const std::string longName(60, 'n');
  char name[dbNameRoom];
  std::memset(name, 'X', sizeof name);
  std::uint16_t need = 0;
  ASSERT_EQ(probe(withHeader({fv(), fi(1), fn(longName)}), &need, name), dbOk);
  // 43 characters are kept, then the NUL; the X filling would show a missing end.
  EXPECT_EQ(std::string(name), std::string(43, 'n'));
  // A name chunk without a NUL inside its length stops at the length.
  ASSERT_EQ(probe(withHeader({fv(), fi(1), B().chunk('F', 'N', B().str("abc")), fn("zz")}), &need, name),
            dbOk);
  EXPECT_STREQ(name, "zz");  // the later chunk wins, as the scan reads each
  ASSERT_EQ(probe(withHeader({fv(), fi(1), B().chunk('F', 'N', B().str("abc"))}), &need, name), dbOk);
  EXPECT_STREQ(name, "abc");
  // The open kernel keeps a terminated copy, too.
  ASSERT_EQ(openBytes(withHeader({fv(), fi(1), B().chunk('F', 'N', B().str("abc"))})), dbOk);
  DbInfo info;
  ASSERT_EQ(dbGetInfo(k, &info), dbOk);
  EXPECT_STREQ(info.name, "abc");
}

TEST_F(DbOpen, ProbeLeavesTheOpenDatabaseAlone) {
  DbwDatabase db;
  db.name = "Open one";
  DbwPage p;
  for (int i = 0; i < 40; ++i) p.lines.push_back("line number " + std::to_string(i));
  db.pages = {p, p};
  ASSERT_EQ(openDb(db), dbOk);
  ASSERT_EQ(dbLoadPage(k, 1), dbOk);
  std::uint16_t need = 0;
  char name[dbNameRoom];
  // A page is loaded at this point, so the checks below cover the header, the text in the heap
  // and, with the last load, reading from the file.
  ASSERT_EQ(probe(exampleDb(), &need, name), dbOk);
  EXPECT_STREQ(name, "Demo");
  DbInfo info;
  ASSERT_EQ(dbGetInfo(k, &info), dbOk);
  EXPECT_STREQ(info.name, "Open one");
  char line[dbLineMax];
  ASSERT_EQ(dbGetLine(k, 39, sizeof line, line), dbOk);
  EXPECT_STREQ(line, "line number 39");
  EXPECT_EQ(dbLoadPage(k, 0), dbOk);
}

TEST_F(DbOpen, HeapThatDoesNotFit) {
  DbwDatabase db;
  db.name = "Tables";
  // The long value makes the tables big enough that 420 bytes, more than the 383 of a bare
  // database, still do not suffice.
  db.settings = {{"Colors", std::string(300, 'c')}};
  DbwPage p;
  p.lines = {"one", "two"};
  db.pages = {p};
  DbwStats st;
  const Bytes bytes = build(db, &st);
  // Too small for the header record, for the tables, or just enough.
  for (std::size_t size : {std::size_t{0}, std::size_t{10}, std::size_t{200}, std::size_t{420}}) {
    EXPECT_EQ(openBytes(bytes, size), dbNoMemory) << size;
    DbInfo info;
    EXPECT_EQ(dbGetInfo(k, &info), dbNotOpen) << size;
    EXPECT_EQ(dbLoadPage(k, 0), dbNotOpen) << size;
  }
  // The need reported by the writer must be enough for the open and for a page.
  ASSERT_EQ(openBytes(bytes, st.heapNeed), dbOk);
  EXPECT_EQ(dbLoadPage(k, 0), dbOk);
  // A heap larger than 65,535 bytes is used up to that size.
  ASSERT_EQ(openBytes(bytes, 100000), dbOk);
  // Used and free bytes add up to the heap's size, 65,535 and not 100,000.
  EXPECT_EQ(kheapAvail(dbHeap(k)) + kheapTop(dbHeap(k)), 65535u);
}

TEST_F(DbOpen, EveryQueryAfterCloseIsNotOpen) {
  ASSERT_EQ(openBytes(exampleDb()), dbOk);
  ASSERT_EQ(dbLoadPage(k, 0), dbOk);
  EXPECT_EQ(dbClose(k), dbOk);
  EXPECT_EQ(dbClose(k), dbOk);
  char buf[64];
  DbInfo info;
  PageInfo page;
  PictureInfo pic;
  LinkRec link;
  int n = 0, width = 10;
  std::uint16_t cells[16];
  const std::uint8_t colours[8] = {};
  EXPECT_EQ(dbGetInfo(k, &info), dbNotOpen);
  EXPECT_EQ(dbLoadPage(k, 0), dbNotOpen);
  EXPECT_EQ(dbGetPageInfo(k, &page), dbNotOpen);
  EXPECT_EQ(dbGetPicture(k, 0, &pic), dbNotOpen);
  EXPECT_EQ(dbGetLine(k, 0, sizeof buf, buf), dbNotOpen);
  EXPECT_EQ(dbGetLineCells(k, 0, &width, cells, colours), dbNotOpen);
  EXPECT_EQ(dbGetLink(k, 0, &link), dbNotOpen);
  EXPECT_EQ(dbGetLinkText(k, 0, buf), dbNotOpen);
  EXPECT_EQ(dbMoveLink(k, &n, dbMoveNext, 0), dbNotOpen);
  EXPECT_EQ(dbFindLinkByName(k, "x", &n), dbNotOpen);
  EXPECT_EQ(dbMapTopic(k, -8, &n), dbNotOpen);
  EXPECT_EQ(dbGetFileValue(k, buf, "x", sizeof buf), dbNotOpen);
  EXPECT_EQ(dbGetPageValue(k, buf, "x", sizeof buf), dbNotOpen);
  EXPECT_EQ(dbIndexLookup(k, "x", &n), dbNotOpen);
  EXPECT_EQ(dbBuildPage(k, 0, "t", 0, nullptr, 0, nullptr, 0, ""), dbNotOpen);
  // lineOffset has no result code; with nothing open it gives 0.
  EXPECT_EQ(lineOffset(k, 0), 0);
}

TEST_F(DbOpen, OpenBeforeAnyPageHasNoPage) {
  ASSERT_EQ(openBytes(exampleDb()), dbOk);
  PageInfo page;
  char buf[8];
  EXPECT_EQ(dbGetPageInfo(k, &page), dbNotOpen);
  EXPECT_EQ(dbGetLine(k, 0, sizeof buf, buf), dbNotOpen);
  // The example has page 0 only, so 1 and -1 are just outside both ends; with a database open that
  // is dbNotFound, not dbNotOpen.
  EXPECT_EQ(dbLoadPage(k, 1), dbNotFound);
  EXPECT_EQ(dbLoadPage(k, -1), dbNotFound);
  // A second open replaces the first; a failed one leaves nothing open.
  ASSERT_EQ(openBytes(exampleDb()), dbOk);
  ASSERT_EQ(dbLoadPage(k, 0), dbOk);
  Bytes bad = exampleDb();
  bad[0] = 0;
  EXPECT_EQ(openBytes(bad), dbNoMemory);  // the probe refuses it
  // The database and page of the earlier open are gone, though the new file got no further than
  // the probe.
  EXPECT_EQ(dbGetPageInfo(k, &page), dbNotOpen);
  EXPECT_EQ(dbLoadPage(k, 0), dbNotOpen);
}

}  // namespace
