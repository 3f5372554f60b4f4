// Decompiling: the source written for a database compiles into a database
// with the same name, settings, topic map and pages, and decompiling that
// gives the same source again. Databases made by the writer (compressed and
// not, with chosen dictionaries), one made by hand, and the bundled manual.
#include <gtest/gtest.h>

#include <random>

#include "../kernel/kernel_testutil.h"
#include "dbread.h"
#include "decompile.h"
#include "picture.h"
#include "tb_testutil.h"

namespace {

using tbtest::Bytes;

// What a database holds, read through the kernel, pictures decoded.
struct PageData {
  std::string title;
  std::uint32_t flags = 0;
  std::uint16_t w0 = 0;
  std::vector<std::string> lines;
  // Each inner vector is one record as line, column, length and style, with the target last for
  // links, so the default comparison also checks the order of the records.
  std::vector<std::vector<int>> links, highlights;
  std::vector<std::string> values;
  std::vector<std::string> pictures;  // placement, size, planes and pixels as text
  bool operator==(const PageData&) const = default;
};
struct DbData {
  std::string name;
  std::vector<std::string> settings;
  std::vector<std::pair<int, int>> topics;
  std::vector<PageData> pages;
  bool operator==(const DbData&) const = default;
};

// Puts a stored picture back into the record pictureDecode reads: header words low byte first,
// then the run-length data. Pixels are compared rather than bytes because the same pixels can be
// coded differently: pictureRecord writes one code per byte, while pictureEncode joins equal
// neighbours into runs.
std::string describePicture(const PictureInfo& pic) {
  Bytes record;
  for (std::uint16_t h : pic.header) {
    record.push_back(static_cast<std::uint8_t>(h & 0xFF));
    record.push_back(static_cast<std::uint8_t>(h >> 8));
  }
  record.insert(record.end(), pic.data, pic.data + pic.dataSize);
  tb::Pixels px;
  tb::Placement where;
  std::string why;
  if (!tb::pictureDecode(record, px, where, why)) return "undecodable: " + why;
  std::string s = std::string(where.code, 2) + " " + std::to_string(where.row) + "," +
                  std::to_string(where.column) + " " + std::to_string(px.width) + "x" +
                  std::to_string(px.height) + "/" + std::to_string(px.planes) + ":";
  // Index 0 becomes 'a' and index 15 becomes 'p', one letter per pixel.
  for (std::uint8_t v : px.index) s += static_cast<char>('a' + v);
  return s;
}

// Copies the whole database into plain values, so that nothing in the result depends on the kernel
// after dbClose. It uses EXPECT_ throughout because a failing ASSERT_ returns without a value,
// which a function returning DbData cannot do.
DbData readAll(const std::string& path) {
  DbData d;
  std::string error;
  tb::Database db;
  EXPECT_TRUE(tb::openDatabase(db, path, error)) << error;
  Kernel& k = db.kernel;
  DbInfo info{};
  dbGetInfo(k, &info);
  d.name = info.name;
  tb::DbTables t = tb::dbrTables(k);
  d.settings = t.settings;
  d.topics = t.topics;
  for (int p = 0; p < info.pageCount; ++p) {
    // The page calls below take no page number and read the page loaded last, so the load has to
    // come first in each turn.
    EXPECT_EQ(dbLoadPage(k, p), dbOk) << p;
    PageInfo pi{};
    dbGetPageInfo(k, &pi);
    PageData pd;
    pd.title = pi.title;
    pd.flags = pi.flags;
    pd.w0 = pi.w0;
    pd.lines = tb::dbrLines(k);
    for (const LinkRec& l : tb::dbrLinks(k)) pd.links.push_back({l.line, l.column, l.length, l.style, l.target});
    for (const LinkRec& h : tb::dbrHighlights(k)) pd.highlights.push_back({h.line, h.column, h.length, h.style});
    pd.values = tb::dbrPageValues(k);
    for (int i = 0; i < pi.pictureCount; ++i) {
      PictureInfo pic{};
      EXPECT_EQ(dbGetPicture(k, i, &pic), dbOk);
      pd.pictures.push_back(describePicture(pic));
    }
    d.pages.push_back(std::move(pd));
  }
  dbClose(k);
  return d;
}

// The source without its first line, which names the file it came from.
std::string body(const std::string& source) { return source.substr(source.find('\n') + 1); }

struct RoundTrip {
  std::string source;     // the first decompiled source
  std::string again;      // the source of its recompiled database
  DbData original, recompiled;
};

RoundTrip roundTrip(const tbtest::TempDir& dir, const std::string& dbPath, bool compress) {
  RoundTrip r;
  std::string warnings, error;
  // An existing directory is no error here, which lets ForeignRoundTrip call this several times on
  // one TempDir.
  std::filesystem::create_directories(dir.path("one"));
  std::filesystem::create_directories(dir.path("two"));
  tb::DecompileOptions opt{dir.path("one"), "src"};
  EXPECT_TRUE(tb::decompileDatabase(dbPath, opt, r.source, warnings, error)) << error;
  EXPECT_EQ(warnings, "");
  std::string srcPath = dir.write("one/src.tbs", r.source);
  tbtest::Compiled c = tbtest::compileText(r.source, srcPath);
  EXPECT_TRUE(c.parsed) << c.parseError.text();
  EXPECT_TRUE(c.resolved);
  // Findings that are not errors are let through; each error is reported with its own text.
  for (const tb::Finding& f : c.findings)
    if (f.error) ADD_FAILURE() << f.diag.text();
  std::string rebuilt = dir.writeBytes("two/rebuilt.tmb", tbtest::build(c.db, compress));
  // The second pass gets its own picture directory, so its files do not replace the ones the first
  // source refers to.
  opt.pictureDir = dir.path("two");
  EXPECT_TRUE(tb::decompileDatabase(rebuilt, opt, r.again, warnings, error)) << error;
  r.original = readAll(dbPath);
  r.recompiled = readAll(rebuilt);
  return r;
}

// The page count is asserted before the loop because the loop indexes both vectors with the same
// number. A failed ASSERT_ leaves only this function; the calling test goes on.
void expectSame(const RoundTrip& r) {
  EXPECT_EQ(r.original.name, r.recompiled.name);
  EXPECT_EQ(r.original.settings, r.recompiled.settings);
  EXPECT_EQ(r.original.topics, r.recompiled.topics);
  ASSERT_EQ(r.original.pages.size(), r.recompiled.pages.size());
  for (std::size_t p = 0; p < r.original.pages.size(); ++p)
    EXPECT_TRUE(r.original.pages[p] == r.recompiled.pages[p]) << "page " << p;
  // The first lines differ by nature, as one database is for example writer.tmb and the other
  // rebuilt.tmb.
  EXPECT_EQ(body(r.source), body(r.again));
}

// Builds a picture record by hand: eight header words, then the bytes row by row, with the planes
// of a row one after another. The content is a pattern computed from fill, not a real image.
Bytes pictureRecord(char v, char h, int width, int height, int planes, std::uint8_t fill) {
  // Rounded up to whole bytes: 100 pixels take 13, 17 take 3 and 9 take 2.
  int bpr = (width + 7) / 8;
  std::uint16_t words[8] = {static_cast<std::uint16_t>(v | (h << 8)), 2, 3,
                            static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height),
                            static_cast<std::uint16_t>(planes), static_cast<std::uint16_t>(bpr), 0};
  Bytes out;
  for (std::uint16_t w : words) {
    out.push_back(static_cast<std::uint8_t>(w & 0xFF));
    out.push_back(static_cast<std::uint8_t>(w >> 8));
  }
  for (int r = 0; r < height; ++r)
    for (int p = 0; p < planes; ++p)
      for (int b = 0; b < bpr; ++b) {
        // The sum wraps at 256: with fill 0xF0, row 2, plane 0 and byte 2 give 240 + 14 + 2 = 256,
        // stored as 0.
        std::uint8_t x = static_cast<std::uint8_t>(fill + r * 7 + p * 3 + b);
        // A byte from 0xC0 up would be read as a run count, so it is written as a run of one: 0xF0
        // becomes C1 F0, while 0xAA stands alone.
        if (x >= 0xC0) out.push_back(0xC1);
        out.push_back(x);
      }
  return out;
}

// Mixes words, markup characters and arbitrary bytes. The target length is 0 to maxLen - 1, and
// since words go in whole the result can overshoot: maxLen 140 gives at most 145 characters.
// maxLen must not be 0, and the 14 below has to match the number of entries in vocab.
std::string randomText(std::mt19937& rng, int maxLen) {
  static const char* vocab[] = {"the", "page", "Topic", "index", "link", "of", "manual", "{", "}", "|",
                                "@", "1:", "&", "="};
  std::string s;
  int target = static_cast<int>(rng() % maxLen);
  while (static_cast<int>(s.size()) < target) {
    if (rng() % 5 == 0) s += static_cast<char>(1 + rng() % 255);  // any byte but NUL
    else { s += vocab[rng() % 14]; s += ' '; }
  }
  return s;
}

// A writer model that uses what the format can hold, including what the
// source markup cannot show inline.
DbwDatabase sample(std::uint32_t seed) {
  // The engine's sequence is fixed by the C++ standard and is reduced with % instead of a library
  // distribution, so a seed gives the same database everywhere.
  std::mt19937 rng(seed);
  DbwDatabase db;
  db.name = "Round \x82 Trip";
  db.settings = {{"ShortName", "RT"},
                 {"Colors", "1f,1e,7f,,,"},
                 {"_bA", "fff8 ffc4 4f 04 F2:Contents"},
                 {"_bB", "0003 002b 2b 00 +>>"},
                 {"_bC", "Index,-7"},               // not the fixed-column form
                 {"_mA", "    0    0 77  0Manual"},
                 {"_mB", "    3  104 72  0Help page"},
                 {"_mC", "    0    0  0  0-"},
                 {"_mD", "   12    0 81  5odd mark"},  // hot letter that is not at the mark
                 {"_cA", "About = line"},
                 {"(c)", "(c) \xB0 someone"},
                 {"DisableBeep", "1"}};
  DbwPage home;
  home.title = "Home {with} braces | and @";
  home.flags = dbwPageColumns;
  // Nearly every line would mean something else if copied into a source unchanged. The space after
  // \xFF also ends the escape, which would otherwise take in the 'e' of "end".
  home.lines = {"Welcome", "@starts with at", "@#not a comment", "{braces} and |bars|",
                "1:looks like a kind", std::string("codes \x01\x02\x03\x04\x05\xFF end"), "   ", ""};
  home.links = {{0, 0, 7, 3, 0}, {3, 0, 8, -4, 0}, {3, 13, 6, 2, 5}, {4, 0, 7, -7, 0}};
  home.highlights = {{1, 0, 6, 1}, {5, 6, 5, 6}, {5, 12, 3, 0}, {5, 15, 1, 7}};
  home.values = {{"Fill", "\xB1"}, {"odd", "a=b=c"}};
  db.pages.push_back(home);

  DbwPage overlap;  // entries that only @link / @highlight can say
  overlap.title = "";
  // The extra bit lies above the low sixteen, so the flags have to survive at more than 16 bits.
  overlap.flags = dbwPagePopup | 0x00010000;
  overlap.w0 = 0xBEEF;
  overlap.lines = {std::string(300, 'x'), "short"};
  // Columns 130 to 139 and 135 to 144 overlap, the highlight below lies inside the first link, and
  // the third link runs past the five characters of "short".
  overlap.links = {{0, 130, 10, 0, 0}, {0, 135, 10, 1, 1}, {1, 3, 20, -2, 7}};
  overlap.highlights = {{0, 131, 2, 4}};
  db.pages.push_back(overlap);

  DbwPage pictures;
  pictures.title = "Pictures";
  pictures.flags = dbwPagePicture | dbwPageNoPrompt | dbwPageAnnounce;
  pictures.lines = {"Text above"};
  // No width is a multiple of 8, so each row ends in unused bits: 100 pixels leave 4 of 104, 17
  // leave 7 of 24. Only the 0xF0 picture reaches bytes that need the run-of-one form.
  pictures.pictures = {pictureRecord('C', 'C', 100, 20, 4, 0x10), pictureRecord('N', 'N', 17, 3, 1, 0xF0),
                       pictureRecord('T', 'R', 9, 1, 1, 0)};
  db.pages.push_back(pictures);

  DbwPage help;
  help.title = "Help";
  help.lines = {"Help text"};
  db.pages.push_back(help);

  DbwPage command;
  command.flags = dbwPageCommand;
  command.values = {{"_rA", "Q echo hi"}, {"_rB", "A10 dir"}};
  db.pages.push_back(command);

  for (int p = 0; p < 12; ++p) {
    DbwPage page;
    page.title = randomText(rng, 100);
    page.flags = rng() % 256 & ~dbwPageScrollable;
    int lines = static_cast<int>(rng() % 40);
    for (int l = 0; l < lines; ++l) page.lines.push_back(randomText(rng, 140));
    // Without lines the loop must not run, as rng() % 0 is undefined. Columns up to 99 and lengths
    // up to 20 ignore the text, so entries may overlap or lie beyond the end of their line.
    for (int k = lines ? static_cast<int>(rng() % 12) : 0; k > 0; --k)
      page.links.push_back({static_cast<int>(rng() % lines), static_cast<int>(rng() % 100),
                            static_cast<int>(1 + rng() % 20), static_cast<int>(rng() % 30) - 15,
                            static_cast<int>(rng() % 8)});
    for (int k = lines ? static_cast<int>(rng() % 6) : 0; k > 0; --k)
      page.highlights.push_back({static_cast<int>(rng() % lines), static_cast<int>(rng() % 100),
                                 static_cast<int>(1 + rng() % 20), static_cast<int>(1 + rng() % 6)});
    if (rng() % 2) page.values = {{"Key" + std::to_string(p), randomText(rng, 40)}};
    db.pages.push_back(page);
  }
  // The second numbers are page positions in the order of the push_back calls above, so inserting
  // a page shifts them. Code -8 occurs twice and page 3 has two codes; the comparison expects this
  // list back in the same order.
  db.topics = {{-8, 0}, {-7, 3}, {-11, 3}, {5, 1}, {-10, 2}, {-8, 4}, {700, 6}};
  return db;
}

struct WriterCase {
  // Becomes the end of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  bool compress;
  bool dictionary;
  std::vector<std::string> words;
};

class WriterRoundTrip : public ::testing::TestWithParam<WriterCase> {};

// The dictionary options shape only the first file; the rebuild is told just whether to compress.
TEST_P(WriterRoundTrip, SameDatabaseAndStableSource) {
  const WriterCase& wc = GetParam();
  tbtest::TempDir dir;
  DbwDatabase db = sample(17);
  db.options.compress = wc.compress;
  db.options.dictionary = wc.dictionary;
  db.options.words = wc.words;
  Bytes bytes;
  DbwError err;
  ASSERT_EQ(dbwBuild(db, bytes, err), dbwOk) << err.message;
  RoundTrip r = roundTrip(dir, dir.writeBytes("writer.tmb", bytes), wc.compress);
  // Guards the indexing of pages 0 and 1 below, since a failure inside expectSame does not end
  // this test.
  ASSERT_EQ(r.original.pages.size(), db.pages.size());
  expectSame(r);
  // The original's texts are those of the model.
  EXPECT_EQ(r.original.pages[0].lines, db.pages[0].lines);
  EXPECT_EQ(r.original.pages[1].lines, db.pages[1].lines);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, WriterRoundTrip,
    ::testing::Values(WriterCase{"compressed", true, true, {}}, WriterCase{"plain", false, true, {}},
                      WriterCase{"no_dictionary", true, false, {}},
                      WriterCase{"chosen_words", false, false, {"page", "the", "index", "Topic"}}),
    [](const auto& info) { return std::string(info.param.name); });

class ForeignRoundTrip : public ktest::KernelTest {};

// A database the writer did not make: hand-built chunks, codes the writer
// does not use (runs, capitalised words), highlights and values.
TEST_F(ForeignRoundTrip, HandMadeDatabases) {
  using namespace ktest;
  Bytes page0 = record({pi(3, 0x01), pn(lines({"Start"})),
                        pt(B().raw({0x01, 5, '-'}).u8(0).raw({0x04, 0x01, 'x', 0x03, 0x02, 'y'}).u8(0)
                               .str("plain line").u8(0)),
                        pl({{1, 0, 5, 2, -7}, {2, 0, 5, 0, 1}}), ph({{2, 6, 4, 3, 0}}), ps({"Fill=*", "k=v"})});
  Bytes page1 = record({pi(1, 0x80), pt(lines({"pop"}))});
  // The qualification is needed: inside its own initialiser, plain file would already mean this
  // variable.
  Bytes file = ktest::file({fv(), fi(2), fw({"index", "word"}), fn("Hand"), fr({{-8, 0}, {-11, 1}}),
                            fs({"ShortName=H"})},
                           {page0, page1});
  tbtest::TempDir dir;
  for (const Bytes& bytes : {file, exampleDb()}) {
    RoundTrip r = roundTrip(dir, dir.writeBytes("hand.tmb", bytes), false);
    expectSame(r);
  }
  RoundTrip r = roundTrip(dir, dir.writeBytes("hand.tmb", file), true);
  ASSERT_EQ(r.original.pages.size(), 2u);
  EXPECT_EQ(r.original.pages[0].lines,
            (std::vector<std::string>{"-----", "Indexxword y", "plain line"}));
}

// The bundled manual: the recompiled file is the same, byte for byte.
TEST(ManualRoundTrip, RecompilesToTheSameBytes) {
  tbtest::TempDir dir;
  RoundTrip r = roundTrip(dir, TAMBO_MANUAL_FILE, true);
  expectSame(r);
  // Stricter than expectSame, because the bytes also depend on how the file was built; the
  // compress argument above therefore has to suit the bundled manual.
  EXPECT_EQ(tbtest::readBytes(dir.path("two/rebuilt.tmb")), tbtest::readBytes(TAMBO_MANUAL_FILE));
}

}  // namespace
