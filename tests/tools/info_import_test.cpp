// The Info importer on small manuals written here and on damaged input:
// text conversion, a node larger than a page, images, references into other
// manuals, the index, and clear errors for what is not a readable manual.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "dbread.h"
#include "info_convert.h"
#include "info_read.h"
#include "info_text.h"
#include "tb_testutil.h"

namespace {

using namespace std::string_literals;

// gzip data of `text` (one member), made with zlib.
std::string gzipOf(const std::string& text) {
  // Zero-filled, so zlib uses its own allocator: it reads zalloc, zfree and opaque at
  // deflateInit2.
  z_stream zs{};
  // Window bits 15 ask for the largest window; the added 16 asks for a gzip header and trailer in
  // place of zlib's.
  EXPECT_EQ(deflateInit2(&zs, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound needs the initialised stream, as the bound depends on its settings. The room must
  // hold the whole result, because deflate is called just once and must reach Z_STREAM_END.
  std::string out(deflateBound(&zs, text.size()) + 64, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  zs.avail_in = static_cast<uInt>(text.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// `pointers` goes straight behind the name, so it is empty or starts with its own comma:
// node("Top", ",  Up: (dir)", "x\n") has the header "File: t.info,  Node: Top,  Up: (dir)". The
// body should end with a newline, so that the 1Fh of a following node starts a line.
std::string node(const std::string& name, const std::string& pointers, const std::string& body) {
  return "\x1f\nFile: t.info,  Node: " + name + pointers + "\n\n" + body;
}

const std::string kPreamble = "This is t.info, produced by hand.\n\n";

// For texts in one piece: the null argument stands where a reader for the parts of a split manual
// would go. A failed parse is reported but does not stop the test.
tb::InfoManual parse(const std::string& text) {
  tb::InfoManual m;
  m.file = "t";
  std::string error;
  EXPECT_TRUE(tb::infoParse(text, "t.info", nullptr, m, error)) << error;
  return m;
}

// The destructor's body runs before the members are destroyed, so the kernel is closed while its
// heap and the directory of its file still exist.
struct Opened {
  tbtest::TempDir dir{"tambo-info"};
  Kernel kernel;
  std::vector<std::uint8_t> heap;
  int pageCount = 0;
  ~Opened() { dbClose(kernel); }
};

// Builds the manual and opens it in exactly its heap need.
void buildAndOpen(const tb::InfoManual& m, Opened& o, tb::InfoStats* stats = nullptr) {
  // The ASSERT_ macros return from the function they stand in, which must therefore be void;
  // results go out through `o` and `stats`.
  std::vector<std::uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(tb::infoBuild(m, true, bytes, stats, error)) << error;
  const std::string path = o.dir.writeBytes("t.tmb", bytes);
  std::uint16_t need = 0;
  ASSERT_EQ(dbProbe(path.c_str(), &need, nullptr), dbOk);
  // With no byte to spare, each later dbLoadPage in a test also checks that the need reported by
  // dbProbe is enough for that page.
  o.heap.assign(need, 0);
  ASSERT_EQ(dbOpen(o.kernel, path.c_str(), o.heap.data(), o.heap.size()), dbOk);
  DbInfo info{};
  dbGetInfo(o.kernel, &info);
  o.pageCount = info.pageCount;
}

// Tells the title of the page loaded last, so dbLoadPage has to come first.
std::string title(Kernel& k) {
  PageInfo pi{};
  dbGetPageInfo(k, &pi);
  return pi.title;
}

TEST(InfoText, StandInsForWhatCodePage437Lacks) {
  struct Case {
    const char* utf8;
    const char* cp437;
  } cases[] = {
      {"plain", "plain"},
      {"\u2018quoted\u2019", "'quoted'"},
      {"\u201cdouble\u201d", "\"double\""},
      {"a\u2013b\u2014c\u2212d", "a-b-c-d"},
      {"\u2022 item", "\x07 item"},
      {"caf\u00e9 \u00fc \u00df", "caf\x82 \x81 \xe1"},
      {"\u00b0 \u00b1 \u00bd", "\xf8 \xf1 \xab"},
      {"snow \u2603 face \U0001F600", "snow ? face ?"},
      {"\tx", "        x"},
      {"ab\tc", "ab      c"},
      {"bad \xff byte", "bad ? byte"},
      {"cut \xe2\x80", "cut ??"},
      {"\x7fquoted\x7f", "quoted"},
  };
  for (const Case& c : cases) EXPECT_EQ(tb::infoLineToCp437(c.utf8, false), c.cp437) << c.utf8;
  // With the second argument true the bytes are taken as Latin-1, where E9h alone is a whole
  // character; as UTF-8 it would be a broken sequence.
  EXPECT_EQ(tb::infoLineToCp437("caf\xe9", true), "caf\x82");
  // The vector gives the output column for each input byte, plus one entry for the end: three
  // bytes of quote, 'a', tab and 'b' make six, hence seven entries. The quote shrinks to one
  // column, so 'a' is in column 1, and the tab runs from column 2 to 8.
  std::vector<int> col;
  tb::infoLineToCp437("\u2018a\tb", false, &col);
  ASSERT_EQ(col.size(), 7u);
  EXPECT_EQ(col[3], 1);  // 'a' after the three bytes of the quote
  EXPECT_EQ(col[5], 8);  // 'b' after the tab
}

// Every page of a node names the first pages of its Next, Prev and Up nodes
// in its values; the database asks for an Info reader's keys and no zoom.
TEST(InfoImport, NodePointersAreValuesOfEveryPageOfTheNode) {
  std::string big;
  for (int i = 0; i < 6000; ++i) big += "Line " + std::to_string(i) + " of a long node that needs several pages.\n";
  const tb::InfoManual m = parse(kPreamble + node("Top", ",  Next: Big,  Up: (dir)", "The top.\n") +
                                 node("Big", ",  Next: Last,  Prev: Top,  Up: Top", big) +
                                 node("Last", ",  Prev: Big,  Up: Top", "The end.\n"));
  Opened o;
  buildAndOpen(m, o);
  // The first page of each node by its title.
  std::map<std::string, int> first;
  std::vector<std::string> titles;
  for (int p = 0; p < o.pageCount; ++p) {
    ASSERT_EQ(dbLoadPage(o.kernel, p), dbOk);
    std::string t = title(o.kernel);
    titles.push_back(t);
    if (const auto at = t.find(" (part "); at != std::string::npos) t.resize(at);
    first.emplace(t, p);
  }
  ASSERT_TRUE(first.count("Top") && first.count("Big") && first.count("Last"));
  auto value = [&](const char* key) {
    char v[16] = "";
    return dbGetPageValue(o.kernel, v, key, sizeof v) == dbOk ? std::string(v) : std::string("none");
  };
  int bigPages = 0;
  for (int p = 0; p < o.pageCount; ++p) {
    SCOPED_TRACE(titles[p]);
    ASSERT_EQ(dbLoadPage(o.kernel, p), dbOk);
    if (titles[p].rfind("Big", 0) != 0) continue;
    ++bigPages;
    EXPECT_EQ(value("Next"), std::to_string(first["Last"]));
    EXPECT_EQ(value("Prev"), std::to_string(first["Top"]));
    EXPECT_EQ(value("Up"), std::to_string(first["Top"]));
  }
  EXPECT_GT(bigPages, 1) << "the node is split";
  ASSERT_EQ(dbLoadPage(o.kernel, first["Last"]), dbOk);
  EXPECT_EQ(value("Next"), "none");
  EXPECT_EQ(value("Prev"), std::to_string(first["Big"]));
  char v[16] = "";
  ASSERT_EQ(dbGetFileValue(o.kernel, v, "Keys", sizeof v), dbOk);
  EXPECT_STREQ(v, "info");
  ASSERT_EQ(dbGetFileValue(o.kernel, v, "DisableZoom", sizeof v), dbOk);
  EXPECT_STREQ(v, "1");
}

// The index page's value Lines says where each entry's "(line N)" lies:
// the page of the node holding that line, counted from the node's first
// (the entry's link still leads to the node), and the line on it.
TEST(InfoImport, IndexEntriesKeepTheirLines) {
  std::string big;
  for (int i = 0; i < 6000; ++i) big += "Line " + std::to_string(i) + " of a long node that needs several pages.\n";
  // Line 1 of a node is its header line, line 2 the blank line after it:
  // "Line K" is line K + 3.
  const std::string index = std::string("\0\b[index\0\b]\n* Menu:\n\n", 11 + 10) +
                            "* early:                Big.                 (line 12)\n"
                            "* late:                 Big.                 (line 5002)\n"
                            "* none:                 Big.\n";
  const tb::InfoManual m = parse(kPreamble + node("Top", ",  Next: Big,  Up: (dir)", "The top.\n") +
                                 node("Big", ",  Next: Index,  Prev: Top,  Up: Top", big) +
                                 node("Index", ",  Prev: Big,  Up: Top", index));
  Opened o;
  buildAndOpen(m, o);
  int first = -1;
  for (int p = 0; p < o.pageCount && first < 0; ++p) {
    ASSERT_EQ(dbLoadPage(o.kernel, p), dbOk);
    if (title(o.kernel) == "Big") first = p;
  }
  ASSERT_GE(first, 0);
  const struct {
    const char* term;
    const char* text;  // the text of the line the entry names
  } cases[] = {{"early", "Line 9 of"}, {"late", "Line 4999 of"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term);
    int target = -1;
    ASSERT_EQ(dbIndexLookup(o.kernel, c.term, &target), dbOk);
    EXPECT_EQ(target, first);
    // The entry's link on the index page and its place in Lines.
    int n = -1;
    ASSERT_EQ(dbFindLinkByName(o.kernel, c.term, &n), dbOk);
    std::vector<char> value(0x10000);
    ASSERT_EQ(dbGetPageValue(o.kernel, value.data(), "Lines", value.size()), dbOk);
    std::vector<std::string> fields;
    std::string f;
    for (const char* p = value.data();; ++p) {
      if (*p == ',' || *p == '\0') {
        fields.push_back(f);
        f.clear();
        if (*p == '\0') break;
      } else {
        f += *p;
      }
    }
    ASSERT_LT(static_cast<std::size_t>(n), fields.size());
    const std::string at = fields[static_cast<std::size_t>(n)];
    const auto colon = at.find(':');
    const int pages = colon == std::string::npos ? 0 : std::stoi(at.substr(0, colon));
    const int line = std::stoi(colon == std::string::npos ? at : at.substr(colon + 1));
    ASSERT_EQ(dbLoadPage(o.kernel, first + pages), dbOk);
    char text[200] = "";
    ASSERT_EQ(dbGetLine(o.kernel, line, sizeof text, text), dbOk);
    EXPECT_EQ(std::string(text).rfind(c.text, 0), 0u) << text;
    ASSERT_EQ(dbMapTopic(o.kernel, dbTopicIndex, &target), dbOk);
    ASSERT_EQ(dbLoadPage(o.kernel, target), dbOk);
  }
  // The entry without a line points at the top of the node.
  int n = -1;
  ASSERT_EQ(dbFindLinkByName(o.kernel, "none", &n), dbOk);
  std::vector<char> value(0x10000);
  ASSERT_EQ(dbGetPageValue(o.kernel, value.data(), "Lines", value.size()), dbOk);
  std::string fields = std::string(",") + value.data() + ",";
  std::size_t at = 0;
  for (int i = 0; i <= n; ++i) at = fields.find(',', at) + 1;
  EXPECT_EQ(fields.substr(at, fields.find(',', at) - at), "0");
}

TEST(InfoImport, NodeLargerThanAPageBecomesJoinedPages) {
  std::vector<std::string> lines;
  std::string body;
  // About 390,000 bytes in all. The number in each line makes a lost, repeated or misplaced line
  // show up in the final comparison.
  for (int i = 0; i < 6000; ++i) {
    lines.push_back("Line " + std::to_string(i) + " of a very long node, written so that it fills the page.");
    body += lines.back() + "\n";
  }
  const tb::InfoManual m = parse(kPreamble + node("Top", ",  Up: (dir)", body));
  Opened o;
  buildAndOpen(m, o);
  // The node's pages stand first, one after the other; together they hold
  // its lines in order, each page joined to the next by a link.
  std::vector<std::string> seen;
  // Declared outside the loop because it is used afterwards: the loop breaks at the first page not
  // titled "Top (part ...", which leaves the number of the node's pages here.
  int page = 0;
  for (; page < o.pageCount; ++page) {
    ASSERT_EQ(dbLoadPage(o.kernel, page), dbOk);
    const std::string t = title(o.kernel);
    if (page > 0 && t.find("Top (part ") != 0) break;
    std::vector<std::string> text = tb::dbrLines(o.kernel);
    std::vector<LinkRec> links = tb::dbrLinks(o.kernel);
    // The first page has nothing before it, so its way back counts as present.
    bool forward = false, back = page == 0;
    for (const LinkRec& l : links) {
      if (l.target == page + 1) forward = true;
      if (l.target == page - 1) back = true;
    }
    EXPECT_TRUE(back) << "page " << page << " has no link back";
    // Searching backwards from position 0 can match only at the start, so pointer and link lines
    // of the page are left out.
    for (const std::string& l : text)
      if (l.rfind("Line ", 0) == 0) seen.push_back(l);
    // As long as lines are missing, another part must follow. The page that completes them must
    // not link onward, even if some other page stands next in the file.
    if (seen.size() < lines.size()) {
      EXPECT_TRUE(forward) << "page " << page << " has no link to the next";
    } else {
      EXPECT_FALSE(forward);
    }
  }
  EXPECT_GT(page, 2);
  EXPECT_EQ(seen, lines);
}

TEST(InfoImport, ImagesAreLeftOutWithANote) {
  // The s suffix keeps the NUL bytes of the image mark; as a plain C string the body would end
  // after "Before".
  const tb::InfoManual m = parse(kPreamble + node("Top", "", "Before\n\0\b[image src=\"fig.png\" alt=\"A figure\" text=\"[x]\"\0\b]\nAfter\n"s));
  Opened o;
  tb::InfoStats st;
  buildAndOpen(m, o, &st);
  EXPECT_EQ(st.pictures, 1u);
  ASSERT_EQ(dbLoadPage(o.kernel, 0), dbOk);
  std::vector<std::string> text = tb::dbrLines(o.kernel);
  // The node's own text starts at index 2, so its three lines need at least five.
  ASSERT_GE(text.size(), 5u);
  EXPECT_EQ(text[2], "Before");
  EXPECT_EQ(text[3], "[image left out: fig.png]");
  EXPECT_EQ(text[4], "After");
}

TEST(InfoImport, ReferencesIntoOtherManualsLeadToAPageNamingThem) {
  const std::string body =
      "See *note the ls command: (coreutils)ls invocation. and *note Other::.\n\n"
      "* Menu:\n\n* Other::   The other node.\n* Gone::    A node that is not there.\n";
  const tb::InfoManual m = parse(kPreamble + node("Top", ",  Next: Other,  Up: (dir)", body) +
                                 node("Other", ",  Prev: Top,  Up: Top", "Other text.\n"));
  Opened o;
  buildAndOpen(m, o);
  int home = -1;
  ASSERT_EQ(dbMapTopic(o.kernel, dbTopicHome, &home), dbOk);
  ASSERT_EQ(dbLoadPage(o.kernel, home), dbOk);
  // Keyed by link text, so a later link replaces an earlier one with the same text. "Other" is
  // named by both the cross-reference and the menu, and either will do, since both lead to the
  // same node.
  std::map<std::string, int> byText;
  for (int i = 0; i < static_cast<int>(tb::dbrLinks(o.kernel).size()); ++i) {
    char text[200];
    LinkRec l{};
    dbGetLinkText(o.kernel, i, text, sizeof text);
    dbGetLink(o.kernel, i, &l);
    byText[text] = l.target;
  }
  ASSERT_TRUE(byText.count("the ls command"));
  ASSERT_TRUE(byText.count("Other"));
  ASSERT_TRUE(byText.count("Gone"));
  // This one comes from the Up pointer in the header, not from the body.
  ASSERT_TRUE(byText.count("(dir)"));
  ASSERT_EQ(dbLoadPage(o.kernel, byText["Other"]), dbOk);
  EXPECT_EQ(title(o.kernel), "Other");
  ASSERT_EQ(dbLoadPage(o.kernel, byText["the ls command"]), dbOk);
  EXPECT_EQ(title(o.kernel), "(coreutils)ls invocation");
  std::string all;
  for (const std::string& l : tb::dbrLines(o.kernel)) all += l + "\n";
  EXPECT_NE(all.find("coreutils"), std::string::npos);
  EXPECT_NE(all.find("ls invocation"), std::string::npos);
  // A menu entry whose node does not exist still gets a page, titled with the missing name.
  ASSERT_EQ(dbLoadPage(o.kernel, byText["Gone"]), dbOk);
  EXPECT_EQ(title(o.kernel), "Gone");
}

TEST(InfoImport, IndexNodesBecomeTheIndexPage) {
  // The NUL and backspace mark makes this an index node rather than an ordinary menu. The terms
  // are neither in alphabetical order nor all in lower case, so the look-up cannot lean on the
  // order in which they are written.
  const std::string index = "\0\b[index\0\b]\n* Menu:\n\n"s +
                            "* zebra:                        Other.               (line 3)\n"
                            "* apple:                        Top.                 (line 1)\n"
                            "* Mango tree:                   Other.               (line 5)\n";
  const tb::InfoManual m = parse(kPreamble + node("Top", ",  Next: Other", "Top text.\n") +
                                 node("Other", ",  Next: Index,  Prev: Top", "Other text.\n") +
                                 node("Index", ",  Prev: Other", index));
  Opened o;
  tb::InfoStats st;
  buildAndOpen(m, o, &st);
  EXPECT_EQ(st.indexTerms, 3u);
  // The look-up takes the start of a term and ignores case: "mango" finds "Mango tree" and "ZEB"
  // finds "zebra".
  struct Case {
    const char* word;
    const char* node;
  } cases[] = {{"apple", "Top"}, {"mango", "Other"}, {"ZEB", "Other"}};
  for (const Case& c : cases) {
    int target = -1;
    ASSERT_EQ(dbIndexLookup(o.kernel, c.word, &target), dbOk) << c.word;
    ASSERT_EQ(dbLoadPage(o.kernel, target), dbOk);
    EXPECT_EQ(title(o.kernel), c.node) << c.word;
  }
  int target = -1;
  EXPECT_EQ(dbIndexLookup(o.kernel, "kiwi", &target), dbNotFound);
}

TEST(InfoImport, IndexTooLargeForOnePageGoesOnOverSeveral) {
  std::string index = "\0\b[index\0\b]\n* Menu:\n\n"s;
  // Counting from 100000 keeps every number at six digits, so no term is the beginning of another
  // and the look-up below fits exactly one.
  for (int i = 0; i < 6000; ++i)
    index += "* term number " + std::to_string(100000 + i) + " of a long index:   Top.   (line 1)\n";
  const tb::InfoManual m = parse(kPreamble + node("Top", ",  Next: Index", "Top text.\n") +
                                 node("Index", ",  Prev: Top", index));
  Opened o;
  tb::InfoStats st;
  buildAndOpen(m, o, &st);
  EXPECT_EQ(st.indexTerms, 6000u);
  EXPECT_GT(st.indexPages, 1u);
  EXPECT_LE(o.heap.size(), 65280u);  // the viewer's kernel block
  int target = -1;
  ASSERT_EQ(dbIndexLookup(o.kernel, "term number 100000", &target), dbOk);
  // Page 0 is Top, the first node and the one every entry names.
  EXPECT_EQ(target, 0);
  for (int p = 0; p < o.pageCount; ++p) ASSERT_EQ(dbLoadPage(o.kernel, p), dbOk) << p;
}

// An index too large for the viewer's kernel block at the first layout (a
// large manual: many pages, so large tables beside it) is laid out smaller
// by as much as it is too large: one more build, not a build for every
// small step (each build tunes the dictionary and codes every page again),
// whatever the manual's size.
TEST(InfoImport, AnIndexTooLargeIsSizedInOneMoreBuild) {
  for (int nodes : {4000, 6000, 8000}) {
    SCOPED_TRACE(nodes);
    std::string index = "\0\b[index\0\b]\n* Menu:\n\n"s, text;
    for (int i = 0; i < nodes; ++i) {
      const std::string name = "Section " + std::to_string(i);
      text += node(name, "", "The text of " + name + ".\n");
      index += "* term number " + std::to_string(100000 + i) + " of a long index:   " + name + ".   (line 1)\n";
      index += "* another term " + std::to_string(100000 + i) + " of the index:   " + name + ".   (line 1)\n";
    }
    const tb::InfoManual m = parse(kPreamble + node("Top", ",  Next: Index", "Top text.\n") + text +
                                   node("Index", ",  Prev: Top", index));
    Opened o;
    tb::InfoStats st;
    buildAndOpen(m, o, &st);
    EXPECT_EQ(st.indexTerms, static_cast<std::size_t>(2 * nodes));
    EXPECT_LT(st.layout.indexBytes, tb::InfoLayout{}.indexBytes) << "the first layout was too large";
    EXPECT_LE(st.builds, 2u);
    EXPECT_LE(o.heap.size(), 65280u);
    for (int p = 0; p < o.pageCount; ++p) ASSERT_EQ(dbLoadPage(o.kernel, p), dbOk) << p;
  }
}

TEST(InfoImport, Latin1ManualsAndAnchors) {
  // The coding line at the end is what makes E9h a Latin-1 letter. In the tag table the anchor's
  // offset 150 lies past the 120 given for Second, so Second holds it. The literals are split
  // after \x7f because a hex escape would swallow the digits that follow.
  const std::string text = kPreamble + node("Top", ",  Next: Second", "Caf\xe9 *note the place: spot.\n") +
                           node("Second", ",  Prev: Top", "Text.\n") +
                           "\x1f\nTag Table:\nNode: Top\x7f" "35\nNode: Second\x7f" "120\nRef: spot\x7f" "150\n\x1f\nEnd Tag Table\n"
                           "\x1f\nLocal Variables:\ncoding: iso-8859-1\nEnd:\n";
  const tb::InfoManual m = parse(text);
  EXPECT_TRUE(m.latin1);
  ASSERT_EQ(m.anchors.count("spot"), 1u);
  EXPECT_EQ(m.anchors.at("spot"), "Second");
  Opened o;
  buildAndOpen(m, o);
  ASSERT_EQ(dbLoadPage(o.kernel, 0), dbOk);
  std::vector<std::string> text437 = tb::dbrLines(o.kernel);
  ASSERT_GE(text437.size(), 3u);
  // The reference stays in the text as written; only the accented letter changes.
  EXPECT_EQ(text437[2], "Caf\x82 *note the place: spot.");
  std::vector<LinkRec> links = tb::dbrLinks(o.kernel);
  ASSERT_EQ(links.size(), 2u);  // Next, and the reference to the anchor
  ASSERT_EQ(dbLoadPage(o.kernel, links[1].target), dbOk);
  EXPECT_EQ(title(o.kernel), "Second");
}

// Damaged input: a clear message, never a crash.
TEST(InfoErrors, MalformedTextIsRefused) {
  struct Case {
    std::string text;
    const char* message;
  } cases[] = {
      {"", "no node found"},
      {"just some text\nwithout nodes\n", "no node found"},
      {kPreamble + "\x1f\nFile: t.info,  Next: x\n\ntext\n", "t.info:4: node header without a node name"},
      {kPreamble + "\x1f\nIndirect:\nt.info-1: 100\n\x1f\nTag Table:\n(Indirect)\n", "cannot read the part 't.info-1'"},
      {kPreamble + "\x1f\nIndirect:\n../x: 100\n", "bad entry in the indirect table"},
  };
  for (const Case& c : cases) {
    tb::InfoManual m;
    std::string error;
    // A part reader that always fails. The table with "t.info-1" reaches it, while "../x" must be
    // refused for its form, with a message of its own.
    auto noPart = [](const std::string&, std::string&, std::string& why) {
      why = "absent";
      return false;
    };
    EXPECT_FALSE(tb::infoParse(c.text, "t.info", noPart, m, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

TEST(InfoErrors, DamagedGzipIsRefused) {
  const std::string text = kPreamble + node("Top", "", std::string(20000, 'x') + "\n");
  const std::string gz = gzipOf(text);
  std::string out, error;
  ASSERT_TRUE(tb::infoInflate(gz, out, error)) << error;
  EXPECT_EQ(out, text);
  ASSERT_TRUE(tb::infoInflate(gz + gz, out, error)) << error;
  EXPECT_EQ(out, text + text);  // two members
  // The cuts fall inside the ten-byte gzip header, right behind it, halfway through, and one byte
  // short of the trailer's end.
  for (std::size_t cut : {std::size_t{3}, std::size_t{10}, gz.size() / 2, gz.size() - 1}) {
    EXPECT_FALSE(tb::infoInflate(gz.substr(0, cut), out, error)) << cut;
    EXPECT_NE(error.find("gzip"), std::string::npos) << error;
    // `out` still held text from the earlier calls, so a failure must clear it and hand over no
    // partial result.
    EXPECT_TRUE(out.empty());
  }
  std::string bad = gz;
  // Starts behind the ten-byte header, so the file is still recognised as gzip and the error has
  // to come from the compressed data. The XOR value is not zero, so each of the 28 bytes really
  // changes.
  for (std::size_t i = 12; i < 40; ++i) bad[i] = static_cast<char>(bad[i] ^ 0x5a);
  EXPECT_FALSE(tb::infoInflate(bad, out, error));
  EXPECT_NE(error.find("gzip data"), std::string::npos) << error;
  EXPECT_FALSE(tb::infoInflate(gz + "junk", out, error));
  EXPECT_NE(error.find("after the end of the gzip data"), std::string::npos) << error;
}

TEST(InfoErrors, ToolReportsAndWritesNothing) {
  tbtest::TempDir dir("tambo-info");
  const std::string text = kPreamble + node("Top", "", "Some text.\n");
  const std::string gz = gzipOf(text);
  dir.write("cut.info.gz", gz.substr(0, gz.size() / 2));
  dir.write("good.info.gz", gz);
  tbtest::Run r = tbtest::runTool({"--from-info", dir.path("cut.info.gz"), "-o", dir.path("out.tmb")}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cut.info.gz: the gzip data ends early"), std::string::npos) << r.err;
  // Has to be checked before the last run, which writes to the same path.
  EXPECT_FALSE(std::filesystem::exists(dir.path("out.tmb")));
  r = tbtest::runTool({"--from-info", dir.path("absent.info"), "-o", dir.path("out.tmb")}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot open"), std::string::npos) << r.err;
  // The manual itself is good here, so status 2 is about the arguments: no output is named, and in
  // the next run --check does not make up for it. Status 1 above stands for input that cannot be
  // read.
  r = tbtest::runTool({"--from-info", dir.path("good.info.gz")}, dir);
  EXPECT_EQ(r.status, 2);
  r = tbtest::runTool({"--from-info", dir.path("good.info.gz"), "--check"}, dir);
  EXPECT_EQ(r.status, 2);
  r = tbtest::runTool({"--from-info", dir.path("good.info.gz"), "-o", dir.path("out.tmb"), "-v"}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("1 nodes"), std::string::npos) << r.out;
  EXPECT_TRUE(std::filesystem::exists(dir.path("out.tmb")));
}

// A FIFO named as the manual is refused at once, as the viewer refuses it,
// instead of waiting for a writer that never comes.
TEST(InfoErrors, AFifoIsRefusedAtOnce) {
  tbtest::TempDir dir("tambo-info");
  const std::string fifo = dir.path("pipe.info");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string cmd = std::string("timeout 10 '") + TAMBO_BUILD_EXE + "' --from-info '" + fifo + "' -o '" +
                          dir.path("out.tmb") + "' </dev/null 2>'" + dir.path("stderr.txt") + "'";
  const int rc = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(rc));
  EXPECT_EQ(WEXITSTATUS(rc), 1) << "124: still waiting after 10 s";
  EXPECT_EQ(tbtest::readText(dir.path("stderr.txt")), "tambo-build: '" + fifo + "' is not a regular file\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path("out.tmb")));
}

// A real manual cut anywhere is read as far as it goes or refused with a
// message; what is built always opens and every page loads.
TEST(InfoErrors, TruncatedManualNeverCrashes) {
  std::string text;
  {
    std::string raw = tbtest::readText("/usr/share/info/grep.info.gz"), error;
    // Falls back to a two-node manual when the real one is absent or does not inflate, so the test
    // runs on every machine.
    if (raw.empty() || !tb::infoInflate(raw, text, error))
      text = kPreamble + node("Top", ",  Next: A", "* Menu:\n\n* A::\n") + node("A", ",  Prev: Top", "*note Top::\n");
  }
  // Gives about 60 cuts at most; the lower limit of 1 keeps the loop moving when the text is
  // shorter than 60 bytes.
  const std::size_t step = std::max<std::size_t>(1, text.size() / 60);
  // The remainder varies the stride so that cuts do not keep to a fixed grid: with a step of 100
  // they fall at 0, 100, 202 and 308. The first cut is the empty text.
  for (std::size_t cut = 0; cut < text.size(); cut += step + cut % 7) {
    tb::InfoManual m;
    m.file = "grep";
    std::string error;
    if (!tb::infoParse(text.substr(0, cut), "grep.info", nullptr, m, error)) {
      EXPECT_FALSE(error.empty()) << cut;
      continue;
    }
    // Made anew for each cut, so the kernel is closed before the next database is opened.
    Opened o;
    buildAndOpen(m, o);
    for (int p = 0; p < o.pageCount; ++p) ASSERT_EQ(dbLoadPage(o.kernel, p), dbOk) << "cut " << cut << " page " << p;
  }
}

}  // namespace

// The short name on the menu bar is the manual's name: an imported manual
// is kept in the cache under a made-up file name.
TEST(InfoImport, TheManualsNameIsTheShortName) {
  const tb::InfoManual m = parse(kPreamble + node("Top", "", "Text\n"));
  Opened o;
  buildAndOpen(m, o);
  // The expected "t" is the name that parse() puts into m.file.
  EXPECT_EQ(tbtest::fileValue(o.kernel, "ShortName"), "t");
}

// A page standing for another manual's node names that manual and node in
// its page values, for the viewer to open it there; a missing node of this
// manual names none. An imported manual asks for the viewer's own help.
TEST(InfoImport, PagesOfOtherManualsNameTheirManualAndNode) {
  const std::string body =
      "See *note Process Substitution: (bash)Process Substitution. and\n"
      "*note (grep)::, and *note Gone::.\n";
  const tb::InfoManual m = parse(kPreamble + node("Top", ",  Up: (dir)", body));
  Opened o;
  buildAndOpen(m, o);
  EXPECT_EQ(tbtest::fileValue(o.kernel, "ViewerHelp"), "1");
  int home = -1;
  ASSERT_EQ(dbMapTopic(o.kernel, dbTopicHome, &home), dbOk);
  ASSERT_EQ(dbLoadPage(o.kernel, home), dbOk);
  std::map<std::string, int> byText;
  for (int i = 0; i < static_cast<int>(tb::dbrLinks(o.kernel).size()); ++i) {
    char text[200];
    LinkRec l{};
    dbGetLinkText(o.kernel, i, text, sizeof text);
    dbGetLink(o.kernel, i, &l);
    byText[text] = l.target;
  }
  const struct {
    const char* link;
    const char* manual;  // "<missing>": no such value
    const char* node;
  } cases[] = {
      {"Process Substitution", "bash", "Process Substitution"},
      {"(grep)", "grep", "Top"},
      {"(dir)", "dir", "Top"},
      {"Gone", "<missing>", "<missing>"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(byText.count(c.link)) << c.link;
    ASSERT_EQ(dbLoadPage(o.kernel, byText[c.link]), dbOk) << c.link;
    EXPECT_EQ(tbtest::pageValue(o.kernel, "OtherManual"), c.manual) << c.link;
    EXPECT_EQ(tbtest::pageValue(o.kernel, "OtherNode"), c.node) << c.link;
  }
}
