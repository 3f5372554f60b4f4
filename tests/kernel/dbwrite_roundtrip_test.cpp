// Databases made by the writer, read back through the kernel: everything
// written comes back, compressed or not, in a heap of exactly the heap need.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kernel/db.h"
#include "kernel/dbwrite.h"
#include "example_db.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a picture record as raw bytes: eight 16-bit header words, low byte first, then one
// two-byte run for each plane of each row. A picture 100 wide, 20 high with 4 planes takes 16 + 20
// * 4 * 2 = 176 bytes. checkPage relies on the 16-byte header when it splits the record again.
Bytes picture(std::uint16_t code, int width, int height, int planes, std::uint8_t fill) {
  // Rounds up to whole bytes per row: a width of 100 gives 13, a width of 17 gives 3.
  int bpr = (width + 7) / 8;
  std::uint16_t words[8] = {code, 2, 3, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height),
                            static_cast<std::uint16_t>(planes), static_cast<std::uint16_t>(bpr), 0};
  Bytes out;
  for (std::uint16_t w : words) {
    out.push_back(static_cast<std::uint8_t>(w & 0xFF));
    out.push_back(static_cast<std::uint8_t>(w >> 8));
  }
  for (int r = 0; r < height; ++r) {
    for (int p = 0; p < planes; ++p) {
      // The run length shares its byte with the two top bits, so bpr has to stay below 64; 13
      // gives 0xCD.
      out.push_back(static_cast<std::uint8_t>(0xC0 | bpr));  // one run per plane row
      out.push_back(static_cast<std::uint8_t>(fill + r + p));
    }
  }
  return out;
}

// Appends whole pieces until a random target length is reached, so the result can be longer than
// maxLen. With maxLen 160 the target is at most 159, and a last run of 43 characters started at
// length 158 gives 201. maxLen must not be 0, as it is a divisor; a target of 0 gives an empty
// line.
std::string randomLine(std::mt19937& rng, int maxLen) {
  static const char* vocab[] = {"the", "database", "page", "Topic", "index", "link", "Viewer", "of",
                                "a", "hypertext", "manual", "screen", "Press", "key", "colour"};
  std::string line;
  int target = static_cast<int>(rng() % maxLen);
  while (static_cast<int>(line.size()) < target) {
    switch (rng() % 8) {
      case 0: line.append(4 + rng() % 40, "-=\xC4\xCD "[rng() % 5]); break;  // rules and gaps
      // The range 1 to 255 takes in the line codes 0x01 to 0x05 and 0xFF, which come back as text
      // only if the writer escapes them.
      case 1: line += static_cast<char>(1 + rng() % 255); break;           // any byte but NUL
      default: line += vocab[rng() % 15]; line += ' '; break;
    }
  }
  return line;
}

// A database that uses every part of the format.
DbwDatabase sample(std::uint32_t seed, int randomPages) {
  std::mt19937 rng(seed);
  DbwDatabase db;
  db.name = "Round Trip Manual";
  db.settings = {{"Colors", "1f,1e,70"}, {"ShortName", "RT"}, {"_bA", "Index,-7"}, {"DisableBeep", "1"}};

  DbwPage home;
  home.title = "Contents of the manual";
  home.lines = {"Welcome to the manual.", "", "  Topics:  Editing files   Printing   Index",
                "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xBB  boxes", std::string("codes \x01\x02\x03\x04\x05\xFF end")};
  // Given out of column order on purpose: 24 comes before 11, while checkPage expects the links
  // back as 11, 24, 37.
  home.links = {{2, 24, 8, 2, 0}, {2, 11, 13, 1, 0}, {2, 37, 5, -7, 0}};
  home.highlights = {{0, 0, 7, 1}, {4, 6, 6, 6}, {2, 11, 4, 3}};
  home.values = {{"Fill", "177"}};
  db.pages.push_back(home);

  DbwPage popup;  // no title, long lines, flags beyond the low byte
  popup.flags = dbwPageNoTitle | dbwPagePopup | 0x00010000;
  popup.w0 = 0xBEEF;
  popup.lines = {std::string(300, 'x'), randomLine(rng, 500), "short"};
  // The first link crosses the 132-column limit, so just its columns 130 and 131 are coloured. The
  // second has kind 7, which would index past the eight colours in checkPage; its column must stay
  // at 132 or above so that the colouring loop never runs for it.
  popup.links = {{0, 130, 10, 0, 0}, {1, 250, 5, -4, 7}};  // past what a cell line shows
  db.pages.push_back(popup);

  DbwPage pictures;
  pictures.title = "Title picture";
  pictures.flags = dbwPagePicture | dbwPageNoPrompt;
  pictures.lines = {"Text above the picture"};
  pictures.pictures = {picture('C' | ('C' << 8), 100, 20, 4, 0x10), picture('N' | ('N' << 8), 17, 3, 1, 0xF0)};
  db.pages.push_back(pictures);

  DbwPage index;
  index.title = "Index";
  for (int i = 0; i < 12; ++i) {
    index.lines.push_back("Entry " + std::to_string(i) + " of the index");
    index.links.push_back({i, 0, 8, i % 3, 0});
  }
  db.pages.push_back(index);

  DbwPage command;
  command.flags = dbwPageCommand;
  // This page has values but no lines. The empty value must still be found, and "Fill" also exists
  // on the first page with another value, so a lookup that strays to the wrong page shows up.
  command.values = {{"_rA", "edit readme.txt"}, {"_rB", "cls"}, {"Fill", ""}};
  db.pages.push_back(command);

  for (int p = 0; p < randomPages; ++p) {
    DbwPage page;
    page.title = randomLine(rng, 120);
    // The % binds tighter than the &, so a value from 0 to 255 is drawn first and the scrollable
    // bit is then cleared from it.
    page.flags = rng() % 256 & ~dbwPageScrollable;
    int lines = static_cast<int>(rng() % 120);
    for (int l = 0; l < lines; ++l) page.lines.push_back(randomLine(rng, 160));
    // A page without lines gets no links, since a mark needs a line to sit on and rng() % lines
    // would divide by zero. Columns reach 139 and lengths 30, so marks may overlap, run past their
    // text or start beyond the cell limit.
    for (int k = lines ? static_cast<int>(rng() % 30) : 0; k > 0; --k)
      page.links.push_back({static_cast<int>(rng() % lines), static_cast<int>(rng() % 140),
                            static_cast<int>(1 + rng() % 30), static_cast<int>(rng() % 9) - 4,
                            static_cast<int>(rng() % 2)});
    // Kinds 1 to 6 map to colours[2] to colours[7], which stays inside the table of eight.
    for (int k = lines ? static_cast<int>(rng() % 10) : 0; k > 0; --k)
      page.highlights.push_back({static_cast<int>(rng() % lines), static_cast<int>(rng() % 140),
                                 static_cast<int>(1 + rng() % 30), static_cast<int>(1 + rng() % 6)});
    if (rng() % 3 == 0) page.values = {{"Key" + std::to_string(p), "value " + std::to_string(rng())}};
    db.pages.push_back(page);
  }
  // The topics are unsorted and mix negative and positive numbers. Their pages are among the five
  // fixed ones, so they exist even when randomPages is 0.
  db.topics = {{-8, 0}, {-7, 3}, {5, 1}, {-10, 2}};
  return db;
}

// Gives the order in which checkPage expects marks back: by line, then by column. The sort is
// stable because marks at the same position keep the order they were added in, and where marks
// overlap the later one decides the colour. It works on a copy, so the database's own lists stay
// as written.
template <typename Mark>
std::vector<Mark> inFileOrder(std::vector<Mark> marks) {
  std::stable_sort(marks.begin(), marks.end(), [](const Mark& a, const Mark& b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
  });
  return marks;
}

// Holds one kernel and the paths of the files written for it. Tests may close the database
// themselves and TearDown closes it again, so dbClose has to accept a kernel with nothing open.
class DbWriteRoundTrip : public ::testing::Test {
 protected:
  void TearDown() override {
    dbClose(k);
    for (const std::string& p : paths_) unlink(p.c_str());
  }

  std::string write(const DbwDatabase& db, DbwStats& stats) {
    // The process id keeps parallel test runs apart, and the count of earlier paths numbers the
    // files within a test, from 0.
    std::string path = "/tmp/dbw-rt-" + std::to_string(getpid()) + "-" + std::to_string(paths_.size()) + ".tmb";
    // Recorded before writing, so that TearDown also removes a file left by a failed write.
    paths_.push_back(path);
    DbwError err;
    // An ASSERT would not compile here, because it returns without a value and this method returns
    // the path.
    EXPECT_EQ(dbwWriteFile(db, path.c_str(), err, &stats), dbwOk) << err.message;
    return path;
  }

  // Opens `path` in a heap of exactly its heap need and checks every page.
  void checkAll(const DbwDatabase& db, const DbwStats& stats, const std::string& path) {
    // dbProbe works from the path without a kernel, which lets the heap be sized before dbOpen.
    std::uint16_t need = 0;
    char name[dbNameRoom] = {};
    ASSERT_EQ(dbProbe(path.c_str(), &need, name), dbOk);
    EXPECT_EQ(need, stats.heapNeed);
    EXPECT_STREQ(name, db.name.c_str());

    std::vector<std::uint8_t> heap(need);  // exactly the heap need
    ASSERT_EQ(dbOpen(k, path.c_str(), heap), dbOk);
    DbInfo info;
    ASSERT_EQ(dbGetInfo(k, &info), dbOk);
    EXPECT_EQ(info.pageCount, db.pages.size());
    EXPECT_EQ(info.heapNeed, need);
    EXPECT_EQ(info.settingsCount, db.settings.size());
    EXPECT_STREQ(info.name, db.name.c_str());

    char value[256];
    for (const DbwKeyValue& kv : db.settings) {
      ASSERT_EQ(dbGetFileValue(k, value, kv.key.c_str(), sizeof value), dbOk) << kv.key;
      EXPECT_EQ(value, kv.value);
    }
    for (const DbwTopic& t : db.topics) {
      int page = -1;
      EXPECT_EQ(dbMapTopic(k, t.topic, &page), dbOk);
      EXPECT_EQ(page, t.page);
    }

    // Every page, in an order that is not the file's.
    std::vector<int> order(db.pages.size());
    // Counts down, then rotates by a third. With 25 pages the order is 16 down to 0, then 24 down
    // to 17, so each page is loaded once.
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(order.size() - 1 - i);
    std::rotate(order.begin(), order.begin() + order.size() / 3, order.end());
    for (int n : order) checkPage(db.pages[n], n);
  }

  void checkPage(const DbwPage& p, int n) {
    SCOPED_TRACE("page " + std::to_string(n));
    // The calls below name no page and answer for the loaded one, so this must come first.
    ASSERT_EQ(dbLoadPage(k, n), dbOk);
    PageInfo info;
    ASSERT_EQ(dbGetPageInfo(k, &info), dbOk);
    EXPECT_EQ(info.pageNumber, n);
    EXPECT_EQ(info.w0, p.w0);
    EXPECT_STREQ(info.title, p.title.c_str());
    EXPECT_EQ(info.flags, p.flags);
    EXPECT_EQ(info.lineCount, p.lines.size());
    EXPECT_EQ(info.linkCount, p.links.size());
    EXPECT_EQ(info.valueCount, p.values.size());
    EXPECT_EQ(info.pictureCount, p.pictures.size());

    // All eight attributes differ, so a cell coloured from the wrong entry is noticed. Entry 0 is
    // plain text and a mark of kind n uses entry n + 1.
    const std::uint8_t colours[8] = {0x07, 0x1F, 0x2E, 0x3D, 0x4C, 0x5B, 0x6A, 0x79};
    std::vector<DbwLink> links = inFileOrder(p.links);
    std::vector<DbwHighlight> highlights = inFileOrder(p.highlights);
    for (std::size_t l = 0; l < p.lines.size(); ++l) {
      const std::string& text = p.lines[l];
      char out[1024];
      ASSERT_EQ(dbGetLine(k, static_cast<int>(l), sizeof out, out), dbOk);
      EXPECT_EQ(std::string(out), text) << "line " << l;

      for (int limit : {80, 132}) {
        int width = limit;
        std::uint16_t cells[200] = {};
        ASSERT_EQ(dbGetLineCells(k, static_cast<int>(l), &width, cells, colours), dbOk);
        int shown = std::min<int>(static_cast<int>(text.size()), limit);
        ASSERT_EQ(width, shown) << "line " << l;
        // Rebuilds the expected attributes: plain first, then links, then highlights, so that a
        // highlight wins over a link. Swapping the two loops would break that. Inside the link
        // loop, k is a link and hides the kernel.
        std::vector<std::uint8_t> attr(limit, colours[0]);
        for (const DbwLink& k : links)
          if (k.line == static_cast<int>(l))
            for (int c = k.column; c < k.column + k.length && c < limit; ++c) attr[c] = colours[k.kind + 1];
        for (const DbwHighlight& h : highlights)
          if (h.line == static_cast<int>(l))
            for (int c = h.column; c < h.column + h.length && c < limit; ++c) attr[c] = colours[h.kind + 1];
        for (int c = 0; c < shown; ++c) {
          EXPECT_EQ(cells[c] & 0xFF, static_cast<std::uint8_t>(text[c])) << "line " << l << " col " << c;
          EXPECT_EQ(cells[c] >> 8, attr[c]) << "line " << l << " col " << c;
        }
      }
    }

    for (std::size_t li = 0; li < links.size(); ++li) {
      LinkRec rec;
      ASSERT_EQ(dbGetLink(k, static_cast<int>(li), &rec), dbOk);
      EXPECT_EQ(rec.line, links[li].line);
      EXPECT_EQ(rec.column, links[li].column);
      EXPECT_EQ(rec.length, links[li].length);
      EXPECT_EQ(rec.style, links[li].kind + 1);
      EXPECT_EQ(rec.target, links[li].target);
      char text[dbLinkTextRoom];
      ASSERT_EQ(dbGetLinkText(k, static_cast<int>(li), text), dbOk);
      // Link text comes from the line as cut to dbLineMax - 1 characters. A link starting at or
      // past that end yields an empty string; the column test also keeps substr from throwing.
      std::string shown = p.lines[links[li].line].substr(0, dbLineMax - 1);
      std::string expected = links[li].column < static_cast<int>(shown.size())
                                 ? shown.substr(links[li].column, links[li].length)
                                 : std::string();
      EXPECT_EQ(std::string(text), expected.substr(0, dbLinkTextRoom - 1)) << "link " << li;
    }
    LinkRec none;
    EXPECT_EQ(dbGetLink(k, static_cast<int>(links.size()), &none), dbNotFound);

    for (const DbwKeyValue& kv : p.values) {
      char value[256] = {};
      ASSERT_EQ(dbGetPageValue(k, value, kv.key.c_str(), sizeof value), dbOk) << kv.key;
      EXPECT_EQ(value, kv.value);
    }
    for (std::size_t i = 0; i < p.pictures.size(); ++i) {
      PictureInfo pic;
      ASSERT_EQ(dbGetPicture(k, static_cast<int>(i), &pic), dbOk);
      const Bytes& rec = p.pictures[i];
      for (int w = 0; w < 8; ++w) EXPECT_EQ(pic.header[w], rec[2 * w] | (rec[2 * w + 1] << 8));
      // Must stop on a mismatch, because the next line reads dataSize bytes from pic.data. The
      // bytes compared are the runs as stored, so the kernel hands picture data out undecoded.
      ASSERT_EQ(pic.dataSize, rec.size() - 16);
      EXPECT_EQ(Bytes(pic.data, pic.data + pic.dataSize), Bytes(rec.begin() + 16, rec.end()));
    }
  }

  std::vector<std::string> paths_;
  Kernel k;
};

TEST_F(DbWriteRoundTrip, EverythingComesBack) {
  struct Case {
    const char* what;
    bool compress;
    bool dictionary;
    const char* order;
    int randomPages;
  } cases[] = {
      {"plain", false, true, "VIDRSWCN", 20},
      {"compressed", true, true, "VIDRSWCN", 20},
      {"compressed, no dictionary, reversed header", true, false, "NCWSRDIV", 8},
      {"plain, no dictionary, names first", false, false, "NSRWDIV", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The same seed gives cases with equal page counts the same content, so they differ just in
    // the writer's options.
    DbwDatabase db = sample(42, c.randomPages);
    db.options.compress = c.compress;
    db.options.dictionary = c.dictionary;
    db.options.headerOrder = c.order;
    DbwStats stats;
    std::string path = write(db, stats);
    if (c.dictionary) {
      EXPECT_FALSE(stats.words.empty());
    }
    if (c.compress) {
      EXPECT_LT(stats.storedBytes, stats.recordBytes);
    }
    checkAll(db, stats, path);
    dbClose(k);
  }
}

TEST_F(DbWriteRoundTrip, LargestPagesFitTheNeedExactly) {
  // One page far larger than the others: the need is set by it, and for
  // compressed records it is loaded with a decode buffer smaller than the
  // stored record (refilled), in a heap of exactly the need.
  for (bool compress : {false, true}) {
    SCOPED_TRACE(compress ? "compressed" : "plain");
    DbwDatabase db = sample(7, 2);
    std::mt19937 rng(9);
    DbwPage big;
    big.title = "The big page";
    for (int l = 0; l < 350; ++l) big.lines.push_back(randomLine(rng, 150));
    // Becomes page 7 of 8. checkAll loads 5 down to 0, then 7, then 6, so the big page follows
    // smaller ones and a smaller one follows it in the same heap.
    db.pages.push_back(big);
    db.options.compress = compress;
    DbwStats stats;
    std::string path = write(db, stats);
    EXPECT_GT(stats.sizeA + stats.sizeB, 0);
    checkAll(db, stats, path);
    dbClose(k);
  }
}

TEST_F(DbWriteRoundTrip, ExampleDatabaseOpens) {
  const DbwDatabase db = exampleDatabase();
  DbwStats stats;
  std::string path = write(db, stats);
  checkAll(db, stats, path);
}

}  // namespace
