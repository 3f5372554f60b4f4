// Man pages as databases: the formatter's bold and underline become
// highlights, characters code page 437 lacks get readable stand-ins, and
// real man pages of this machine (ls, grep, bash, ...) come out with every
// SEE ALSO reference to a page of the same database a link to it, large
// pages split at the sections of their source, and an index page the topic
// look-up finds their names in. The facts checked are read from the man
// pages' roff sources, not from the importer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <span>

#include "dbread.h"
#include "decompile.h"
#include "export.h"
#include "man_format.h"
#include "man_import.h"
#include "man_main.h"
#include "man_text.h"
#include "tb_testutil.h"

namespace {

using tbtest::TempDir;

// ---- Formatter output ----

TEST(ManText, OverstrikesAreBoldAndUnderline) {
  // A character, a backspace and the same character again mean bold; an underscore, a backspace
  // and a character mean underline. The style vector runs parallel to the text, one entry for each
  // character: 0 plain, 1 bold, 2 underline. The two spaces that end the second input line must
  // not reach the text, so it has 11 characters and 11 styles.
  std::vector<tb::ManLine> lines = tb::manParseOutput("N\bNA\bAM\bME\bE\n  l\bls\bs [_\bF_\bI_\bL_\bE]  \n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "NAME");
  EXPECT_EQ(lines[0].style, std::vector<std::uint8_t>(4, tb::manBold));
  EXPECT_EQ(lines[1].text, "  ls [FILE]");
  EXPECT_EQ(lines[1].style, (std::vector<std::uint8_t>{0, 0, 1, 1, 0, 0, 2, 2, 2, 2, 0}));
}

TEST(ManText, SgrEscapesAreBoldAndUnderline) {
  // The same two styles come here as escapes: 1 and 4 switch them on, 22 and 24 switch them off
  // one by one, 0 resets. The hyperlink escape between x and y, closed by ESC and a backslash,
  // must vanish with its address, so that the two letters end up side by side as "xy".
  std::vector<tb::ManLine> lines =
      tb::manParseOutput("\x1b[1mNAME\x1b[0m\n  \x1b[1mgrep\x1b[22m \x1b[4mfile\x1b[24m x\x1b]8;;http://a\x1b\\y\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "NAME");
  EXPECT_EQ(lines[0].style, std::vector<std::uint8_t>(4, tb::manBold));
  EXPECT_EQ(lines[1].text, "  grep file xy");
  EXPECT_EQ(lines[1].style, (std::vector<std::uint8_t>{0, 0, 1, 1, 1, 1, 0, 2, 2, 2, 2, 0, 0, 0}));
}

TEST(ManText, TabsAndControlCharacters) {
  // The literal is in two pieces because a hex escape takes every hex digit that follows: "\x01c"
  // would be the one byte 0x1C. The tab fills up to column 8, which is seven spaces after the "a";
  // the control byte shows as "?" and the carriage return leaves nothing.
  std::vector<tb::ManLine> lines = tb::manParseOutput("a\tb\x01" "c\r\n");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "a       b?c");
}

TEST(ManText, StandInsForWhatCodePage437Lacks) {
  // Curly quotes, hyphen, en and em dash, minus, bullet, e acute, box
  // line, l with stroke, a combining acute accent, a CJK character.
  EXPECT_EQ(tb::manToCp437("\u2018a\u2019 \u201Cb\u201D x\u2010y \u2013 \u2014 \u2212"),
            "'a' \"b\" x-y - - -");
  // A character code page 437 has becomes its single byte (0x82 for e acute, 0xC4 for the box
  // line, 0x07 for the bullet). One it lacks becomes a single "?", however many UTF-8 bytes it
  // took, and a combining accent disappears, leaving its plain letter.
  EXPECT_EQ(tb::manToCp437("\u2022 caf\u00e9 \u2500 \u0142 e\u0301 \u4e2d"), "\x07 caf\x82 \xC4 ? e ?");
  // Malformed UTF-8 is never an error.
  EXPECT_EQ(tb::manToCp437("a\xff\xc3z"), "a??z");
}

// ---- Real man pages ----

bool haveFormatter() { return tb::manHasProgram("man") || tb::manHasProgram("groff"); }

// The file of a section-1 man page of this machine, "" when it has none.
std::string pageFile(const std::string& name) {
  // The first file found wins, so a page present in several forms is used once, the gzip form
  // before the plain one.
  for (const char* ext : {".1.gz", ".1", ".1.xz", ".1.bz2"}) {
    std::string p = "/usr/share/man/man1/" + name + ext;
    if (std::filesystem::is_regular_file(p)) return p;
  }
  return {};
}

// The roff source of a man page file, decompressed.
std::string roffSource(const std::string& path) {
  // The length test keeps the subtraction from wrapping round for very short paths. A gzip that
  // can't start or that fails gives an empty source, in which the readers below find no headings
  // and no references.
  if (path.size() > 3 && path.compare(path.size() - 3, 3, ".gz") == 0) {
    tb::ManRun r = tb::manRun({"gzip", "-dc", "--", path});
    return r.started && r.status == 0 ? r.out : std::string();
  }
  return tbtest::readText(path);
}

// The .SH headings of a roff source, quotes and font changes taken off.
std::vector<std::string> roffSections(const std::string& roff) {
  std::vector<std::string> out;
  std::istringstream in(roff);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(".SH", 0) != 0) continue;
    // The bracket and parenthesis forms of a font change stand before the single character in the
    // pattern; the other way round, \f[B] would lose only "\f[" and leave "B]" in the heading.
    std::string t = std::regex_replace(line.substr(3), std::regex(R"(\\f(\[[^\]]*\]|\(..|.))"), "");
    t = std::regex_replace(t, std::regex("\""), "");
    t = std::regex_replace(t, std::regex(R"(\\-)"), "-");
    // Trimming comes last, since taking the quotes off can bare more blanks: .SH "SEE ALSO" is
    // first cut to a blank and the quoted words, then loses the quotes, then the blank, and ends
    // as SEE ALSO.
    t = std::regex_replace(t, std::regex(R"(^\s+|\s+$)"), "");
    if (!t.empty()) out.push_back(t);
  }
  return out;
}

// Every "name(section)" reference in the SEE ALSO section of a roff source.
std::vector<std::string> roffSeeAlso(const std::string& roff) {
  std::istringstream in(roff);
  std::string text;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(".SH", 0) == 0) {
      // Each heading sets the flag anew, so the next .SH ends the section that was being
      // collected.
      inside = line.find("SEE ALSO") != std::string::npos;
      continue;
    }
    if (!inside) continue;
    line = std::regex_replace(line, std::regex(R"(\\f(\[[^\]]*\]|\(..|.))"), "");
    line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
    // The request name has to go, or it could pass for a page name: ".B ls" followed by ".RB (1)"
    // would read "ls .RB (1)" and yield RB(1). Without it the joined text is "ls (1)", which
    // yields ls(1).
    line = std::regex_replace(line, std::regex(R"(^\.[A-Za-z]+\s*)"), "");
    // Lines are joined with a blank so that a name and its section may stand on neighbouring
    // source lines.
    text += line + " ";
  }
  std::vector<std::string> refs;
  // Blanks are allowed before the parenthesis, because a macro such as .BR prints its arguments
  // without the space the source has between them; the results are put together without it, in the
  // form of the keys used below.
  const std::regex ref(R"(([A-Za-z0-9_][A-Za-z0-9_.+-]*)\s*\(([0-9][a-z0-9]*)\))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), ref); it != std::sregex_iterator(); ++it)
    refs.push_back((*it)[1].str() + "(" + (*it)[2].str() + ")");
  return refs;
}

// A copy of what the kernel holds for one page, kept so that the tests can look at all pages after
// the database is closed. Links and highlights use the same record: line, column and length mark a
// stretch of `lines`, which textOf cuts out.
struct DbPage {
  std::string title;
  std::vector<std::string> lines;
  std::vector<LinkRec> links, highlights;
};

// The database as the kernel reads it.
struct Loaded {
  std::vector<DbPage> pages;
  // Topic number to page index; the tests use it to find the home page and the index page.
  std::map<int, int> topics;
  std::uint16_t heapNeed = 0;
  std::vector<std::string> settings;
};

Loaded load(const std::string& path) {
  Loaded out;
  tb::Database db;
  std::string error;
  // EXPECT and not ASSERT here, because the fatal assertions of GoogleTest return without a value
  // and so can't be used in a function that returns one.
  EXPECT_TRUE(tb::openDatabase(db, path, error)) << error;
  Kernel& k = db.kernel;
  DbInfo info{};
  dbGetInfo(k, &info);
  out.heapNeed = info.heapNeed;
  for (auto [topic, page] : tb::dbrTables(k).topics) out.topics[topic] = page;
  out.settings = tb::dbrTables(k).settings;
  for (int p = 0; p < info.pageCount; ++p) {
    // The calls below take no page number: they read the page loaded last. The load must therefore
    // come first in each round, and everything must be copied before the next one.
    EXPECT_EQ(dbLoadPage(k, p), dbOk) << p;
    PageInfo pi{};
    dbGetPageInfo(k, &pi);
    DbPage page;
    page.title = pi.title;
    page.lines = tb::dbrLines(k);
    page.links = tb::dbrLinks(k);
    page.highlights = tb::dbrHighlights(k);
    out.pages.push_back(std::move(page));
  }
  dbClose(k);
  return out;
}

std::string textOf(const DbPage& p, const LinkRec& l) {
  // A line number outside the page gives a text that matches no expected name, so a bad record
  // shows up as a failed comparison and not as a read past the vector. The column must still lie
  // within the line, as substr throws otherwise; a length that is too great is cut at the line's
  // end.
  if (l.line < 0 || l.line >= static_cast<int>(p.lines.size())) return "<bad line>";
  return p.lines[l.line].substr(l.column, l.length);
}

// The first page whose title begins with "key " or is "key".
int firstPageOf(const Loaded& db, const std::string& key) {
  for (int p = 0; p < static_cast<int>(db.pages.size()); ++p) {
    const std::string& t = db.pages[p].title;
    if (t == key || t.rfind(key + " ", 0) == 0) return p;
  }
  return -1;
}

// Looks a name up through the kernel's own index look-up on a freshly opened database. Any result
// code but dbOk becomes -1, the same value firstPageOf gives for a missing page.
int lookUp(const std::string& path, const char* name) {
  tb::Database db;
  std::string error;
  EXPECT_TRUE(tb::openDatabase(db, path, error)) << error;
  int target = -1;
  int rc = dbIndexLookup(db.kernel, name, &target);
  dbClose(db.kernel);
  return rc == dbOk ? target : -1;
}

// Formatting the pages is done once for the whole suite; the tests share the loaded result and
// only read it. SetUpTestSuite notes a reason to skip or a failed run, and SetUp then applies it
// to each test, so no test looks at an empty database.
class RealManPages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!haveFormatter()) {
      skip_ = "neither man nor groff is installed (scripts/install-deps.sh installs man-db and groff-base)";
      return;
    }
    // These three are required because tests name them directly; the others in the longer list
    // below are added only if the machine has them.
    for (const char* name : {"ls", "grep", "bash"})
      if (pageFile(name).empty()) {
        skip_ = std::string("this machine has no man page ") + name +
                "(1) (Debian images may leave /usr/share/man out)";
        return;
      }
    // The three pages and those of their SEE ALSO that this machine has.
    std::vector<std::string> args = {"--from-man"};
    // The order matters: ls is the first argument and so becomes page 0, which several tests take
    // for granted.
    for (const char* name : {"ls", "grep", "bash", "dircolors", "find", "sed", "sort", "xargs", "awk", "cmp", "diff"}) {
      std::string file = pageFile(name);
      if (file.empty()) continue;
      args.push_back(file);
      files_[std::string(name) + "(1)"] = file;
    }
    dir_ = std::make_unique<TempDir>();
    path_ = dir_->path("man.tmb");
    args.push_back("-o");
    args.push_back(path_);
    run_ = tbtest::runTool(args, *dir_);
    // After a failed run there is nothing to load; the error text stays in run_ for SetUp to show.
    if (run_.status == 0) db_ = load(path_);
  }
  // Lets the directory go when the suite ends instead of at program exit, when the statics are
  // destroyed.
  static void TearDownTestSuite() { dir_.reset(); }
  void SetUp() override {
    if (!skip_.empty()) GTEST_SKIP() << skip_;
    ASSERT_EQ(run_.status, 0) << run_.err;
  }
  // SetUpTestSuite is a static function and GoogleTest makes a new fixture object for each test,
  // so what they share has to be static too.
  static inline std::string skip_, path_;
  static inline std::unique_ptr<TempDir> dir_;
  static inline tbtest::Run run_;
  static inline Loaded db_;
  static inline std::map<std::string, std::string> files_;  // key -> file
};

TEST_F(RealManPages, EveryManPageHasItsPagesAndTheHomePageIsTheFirst) {
  for (const auto& [key, file] : files_) EXPECT_GE(firstPageOf(db_, key), 0) << key << " has no page";
  EXPECT_EQ(db_.topics.at(dbTopicHome), 0);
  EXPECT_EQ(firstPageOf(db_, "ls(1)"), 0) << db_.pages[0].title;
  EXPECT_GT(db_.heapNeed, 0);
  for (const DbPage& p : db_.pages)
    for (const LinkRec& l : p.links) {
      int to = l.target;
      EXPECT_TRUE(to >= 0 && to < static_cast<int>(db_.pages.size())) << p.title << " links to " << to;
    }
}

// The viewer reads the database with a pager's keys and changes pages at
// once, without the zoom.
TEST_F(RealManPages, TheDatabaseAsksForThePagerKeysAndNoZoom) {
  for (const char* setting : {"Keys=man", "DisableZoom=1"})
    EXPECT_NE(std::find(db_.settings.begin(), db_.settings.end(), setting), db_.settings.end()) << setting;
}

TEST_F(RealManPages, SeeAlsoReferencesToPagesOfTheDatabaseAreLinks) {
  // Counts the references compared. Without the check at the end, a machine whose pages never name
  // one another would pass with nothing tested.
  int checked = 0;
  for (const auto& [key, file] : files_) {
    const int first = firstPageOf(db_, key);
    ASSERT_GE(first, 0);
    // The page of this man page that holds its SEE ALSO heading.
    int seeAlso = -1;
    // The parts of one man page are neighbours and their titles all begin with its key, so the
    // walk ends at the first title of another page.
    for (int p = first; p < static_cast<int>(db_.pages.size()) && db_.pages[p].title.rfind(key, 0) == 0; ++p)
      for (const std::string& line : db_.pages[p].lines)
        if (line == "SEE ALSO") seeAlso = p;
    for (const std::string& ref : roffSeeAlso(roffSource(file))) {
      // A reference to a page that was not imported has nothing to link to, and a page's reference
      // to itself is left out.
      if (!files_.count(ref) || ref == key) continue;
      ASSERT_GE(seeAlso, 0) << key << " has no SEE ALSO heading but its source refers to " << ref;
      const DbPage& page = db_.pages[seeAlso];
      bool found = false;
      // Text and target must both fit in the same link: the right words leading to a wrong page
      // don't count.
      for (const LinkRec& l : page.links)
        if (textOf(page, l) == ref && l.target == firstPageOf(db_, ref)) found = true;
      EXPECT_TRUE(found) << key << ": SEE ALSO " << ref << " is not a link to its page";
      ++checked;
    }
  }
  // grep's SEE ALSO names find, sed, sort and xargs; ls's names dircolors.
  EXPECT_GT(checked, 0) << "no SEE ALSO reference of one page named another page of the database";
}

TEST_F(RealManPages, LargePagesAreSplitAtTheirSections) {
  const int first = firstPageOf(db_, "bash(1)");
  ASSERT_GE(first, 0);
  std::vector<std::string> headings;
  int parts = 0;
  for (int p = first; p < static_cast<int>(db_.pages.size()) && db_.pages[p].title.rfind("bash(1)", 0) == 0; ++p) {
    ++parts;
    EXPECT_LE(db_.pages[p].lines.size(), 300u + 60u) << "page " << p;
    // The formatter indents body text, so a line that starts in column 0 is taken for a section
    // heading.
    for (const std::string& line : db_.pages[p].lines)
      if (!line.empty() && line[0] != ' ') headings.push_back(line);
  }
  EXPECT_GT(parts, 5) << "bash(1) is far too large for one page";
  // The whole vectors are compared, so a section that is lost, repeated or out of order fails. So
  // would a running header or footer left in the text, or a contents list that isn't indented,
  // since those lines would be collected as headings as well.
  EXPECT_EQ(headings, roffSections(roffSource(files_.at("bash(1)"))));
  // The first part lists the sections, each a link to the part that holds it.
  const DbPage& contents = db_.pages[first];
  int sectionLinks = 0;
  // The first part can hold other links too, such as references to other man pages; those whose
  // text is no heading are passed over.
  for (const LinkRec& l : contents.links) {
    const std::string name = textOf(contents, l);
    if (std::find(headings.begin(), headings.end(), name) == headings.end()) continue;
    ++sectionLinks;
    const DbPage& to = db_.pages.at(l.target);
    EXPECT_NE(std::find(to.lines.begin(), to.lines.end(), name), to.lines.end())
        << name << " is not on the page its link leads to";
  }
  EXPECT_GT(sectionLinks, 5);
}

TEST_F(RealManPages, BoldAndUnderlinedTextAreHighlights) {
  const DbPage& ls = db_.pages[0];
  std::set<std::string> bold, underlined;
  // Each highlight is put in one of two sets by its kind; whatever is not bold counts as
  // underlined.
  for (const LinkRec& h : ls.highlights)
    (h.style == tb::manBoldKind ? bold : underlined).insert(textOf(ls, h));
  EXPECT_TRUE(bold.count("NAME")) << "section headings are bold";
  EXPECT_TRUE(bold.count("SYNOPSIS"));
  EXPECT_TRUE(bold.count("SEE ALSO")) << "one highlight over the space between bold words";
  EXPECT_TRUE(bold.count("ls")) << "the command in the synopsis is bold";
  EXPECT_FALSE(underlined.empty());
  for (const std::string& line : ls.lines) EXPECT_LE(line.size(), 78u) << line;
}

TEST_F(RealManPages, TheTopicLookUpFindsThePageNames) {
  const int index = db_.topics.at(dbTopicIndex);
  EXPECT_EQ(db_.pages[index].title, "Index");
  // Every page has to be found both by its bare name and by the name with its section, for example
  // "grep" and "grep(1)", and both must lead to its first part.
  for (const auto& [key, file] : files_) {
    const std::string name = key.substr(0, key.find('('));
    EXPECT_EQ(lookUp(path_, name.c_str()), firstPageOf(db_, key)) << name;
    EXPECT_EQ(lookUp(path_, key.c_str()), firstPageOf(db_, key)) << key;
  }
  // "ls" must not find "lsblk" or the like first; upper case finds it too.
  EXPECT_EQ(lookUp(path_, "LS"), 0);
  EXPECT_EQ(lookUp(path_, "no-such-page-here"), -1);
}

TEST_F(RealManPages, TheHtmlExportLinksEveryReferenceToAWrittenPage) {
  TempDir out;
  std::string warnings, error;
  ASSERT_TRUE(tb::exportHtml(path_, out.path("html"), warnings, error)) << error;
  std::size_t links = 0, hrefs = 0;
  for (const DbPage& p : db_.pages) links += p.links.size();
  // The raw string needs the delimiter "re" because the pattern itself holds a parenthesis
  // followed by a quote, which would end a plain R"( literal.
  const std::regex href(R"re(<a class="k0" href="([^"]*)")re");
  for (int p = 0; p < static_cast<int>(db_.pages.size()); ++p) {
    const std::string html = tbtest::readText(out.path("html") + "/" + tb::exportHtmlName(p));
    for (auto it = std::sregex_iterator(html.begin(), html.end(), href); it != std::sregex_iterator(); ++it) {
      // The link is taken relative to the export folder, so a target page for which no file was
      // written is caught here.
      EXPECT_TRUE(std::filesystem::is_regular_file(out.path("html") + "/" + (*it)[1].str())) << (*it)[1];
      ++hrefs;
    }
  }
  // The totals catch what the loop can't see: a link that was dropped on the way leaves no href to
  // check.
  EXPECT_EQ(hrefs, links) << "every link of every page is a link of its HTML file";
  EXPECT_TRUE(warnings.empty()) << warnings;
}

// ---- The tool on folders, names and bad input ----

TEST(ManTool, AFolderOfManPagesBecomesOneDatabase) {
  if (!haveFormatter()) GTEST_SKIP() << "neither man nor groff is installed";
  const std::string ls = pageFile("ls"), grep = pageFile("grep"), dircolors = pageFile("dircolors");
  if (ls.empty() || grep.empty() || dircolors.empty())
    GTEST_SKIP() << "this machine lacks the man page of ls, grep or dircolors";
  TempDir dir;
  const std::string man1 = dir.path("man1");
  std::filesystem::create_directories(man1);
  // copy_file follows symbolic links, so the folder gets three regular files even where the
  // system's page is itself a link. The link made below is then the only one.
  for (const std::string& f : {ls, grep, dircolors})
    std::filesystem::copy_file(f, man1 + "/" + std::filesystem::path(f).filename().string());
  const std::string grepCopy = man1 + "/" + std::filesystem::path(grep).filename().string();
  std::filesystem::create_symlink(grepCopy, man1 + "/other-grep.1.gz");
  dir.write("man1/README", "not a man page");
  tbtest::Run r = tbtest::runTool({"--from-man", man1, "-o", dir.path("section.tmb")}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  // The folder has five entries but three man pages: the link is counted as a further name of
  // grep's page, and README is no man page.
  EXPECT_NE(r.err.find("formatted 3 of 3 man pages"), std::string::npos) << r.err;
  Loaded db = load(dir.path("section.tmb"));
  const std::string path = dir.path("section.tmb");
  const int grepPage = firstPageOf(db, "grep(1)");
  EXPECT_GE(grepPage, 0);
  EXPECT_GE(firstPageOf(db, "dircolors(1)"), 0);
  EXPECT_EQ(lookUp(path, "other-grep"), grepPage) << "the link is another name of grep's page";
  EXPECT_EQ(lookUp(path, "dircolors"), firstPageOf(db, "dircolors(1)"));
  // A page named by the folder's files only: the pages come in file order.
  EXPECT_EQ(db.topics.at(dbTopicHome), 0);
}

TEST(ManTool, StandInsThroughTheRealFormatter) {
  if (!haveFormatter()) GTEST_SKIP() << "neither man nor groff is installed";
  TempDir dir;
  // A roff escape of the form \(xx takes exactly two characters, so "a\(emb" is a, an em dash and
  // b, and "c\(enD" is c, an en dash and D. Both dashes come out as "-".
  const std::string file = dir.write(
      "quotes.7",
      ".TH QUOTES 7\n.SH NAME\nquotes \\- stand-ins\n.SH DESCRIPTION\n"
      "\\(lqdouble\\(rq \\(oqsingle\\(cq a\\(emb c\\(enD\n.PP\n\\(bu item\n.PP\nSee\n.BR ls (1).\n");
  tbtest::Run r = tbtest::runTool({"--from-man", file, "-o", dir.path("q.tmb")}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  Loaded db = load(dir.path("q.tmb"));
  // Even a single man page makes two pages, its own and the index.
  ASSERT_GE(db.pages.size(), 2u);
  std::string all;
  for (const std::string& line : db.pages[0].lines) all += line + "\n";
  EXPECT_NE(all.find("\"double\" 'single' a-b c-D"), std::string::npos) << all;
  EXPECT_NE(all.find("\x07 item"), std::string::npos) << all;
  EXPECT_TRUE(db.pages[0].links.empty()) << "ls(1) is not in this database";
  EXPECT_EQ(db.pages[0].title, "quotes(7) - stand-ins");
}

TEST(ManTool, MissingAndBrokenInputGiveClearErrors) {
  TempDir dir;
  // Status 1 stands for input that could not be turned into a database, status 2 for a command
  // line that is wrong in itself. The second kind is tested with no output file and with a width
  // of 5.
  tbtest::Run r = tbtest::runTool({"--from-man", "no-such-man-page-anywhere", "-o", dir.path("x.tmb")}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no-such-man-page-anywhere"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir.path("x.tmb")));

  r = tbtest::runTool({"--from-man", "ls"}, dir);
  EXPECT_EQ(r.status, 2) << "no output file";
  r = tbtest::runTool({"--from-man", "--width", "5", "ls", "-o", dir.path("x.tmb")}, dir);
  EXPECT_EQ(r.status, 2);

  // The skip comes only here because the checks above don't depend on an installed formatter.
  if (!haveFormatter()) GTEST_SKIP() << "neither man nor groff is installed";
  // A compressed page cut short, and bytes that are no roff at all: an
  // error or a database the kernel reads, never a crash.
  const std::string grep = pageFile("grep");
  if (!grep.empty() && grep.size() > 3 && grep.compare(grep.size() - 3, 3, ".gz") == 0) {
    tbtest::Bytes bytes = tbtest::readBytes(grep);
    // The first third keeps the gzip header, so the file is still recognised as compressed and the
    // data breaks off in the middle.
    bytes.resize(bytes.size() / 3);
    const std::string cut = dir.writeBytes("cut.1.gz", bytes);
    r = tbtest::runTool({"--from-man", cut, "-o", dir.path("cut.tmb")}, dir);
    if (r.status == 0) EXPECT_FALSE(load(dir.path("cut.tmb")).pages.empty());
    else EXPECT_NE(r.err.find("cut.1.gz"), std::string::npos) << r.err;
  }
  tbtest::Bytes junk(4000);
  // The bytes are the same on every run: 13, 252, 235 and so on. The step is odd, so any 256 in a
  // row hold each byte value once, zero and newline among them.
  for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<std::uint8_t>((i * 7919 + 13) % 256);
  const std::string bad = dir.writeBytes("junk.1", junk);
  r = tbtest::runTool({"--from-man", bad, "-o", dir.path("junk.tmb")}, dir);
  // Either outcome is accepted, but it must be complete: status 0 with a database that loads and
  // has pages, or status 1 with a message.
  EXPECT_TRUE(r.status == 0 || r.status == 1) << r.status << " " << r.err;
  if (r.status == 0) EXPECT_FALSE(load(dir.path("junk.tmb")).pages.empty());
  else EXPECT_FALSE(r.err.empty());
}

TEST(ManTool, GroffFormatsWhenManIsMissing) {
  // A PATH with groff and the programs it runs, but no man.
  std::vector<std::string> needed = {"groff", "troff", "grotty", "tbl", "gzip"};
  // Links to missing programs would make the run fail for a reason that has nothing to do with the
  // importer, so the test is skipped instead.
  for (const std::string& p : needed)
    if (!std::filesystem::exists("/usr/bin/" + p)) GTEST_SKIP() << "/usr/bin/" << p << " is not installed";
  const std::string ls = pageFile("ls"), dircolors = pageFile("dircolors");
  if (ls.empty() || dircolors.empty()) GTEST_SKIP() << "this machine lacks the man page of ls or dircolors";
  TempDir dir;
  const std::string bin = dir.path("bin");
  std::filesystem::create_directories(bin);
  for (const std::string& p : needed) std::filesystem::create_symlink("/usr/bin/" + p, bin + "/" + p);
  // The command goes through the shell so that the changed PATH holds for this one run and not for
  // the test program. The tool is named by its full path, as the new PATH doesn't lead to it, and
  // the single quotes keep blanks in paths together.
  const std::string cmd = "PATH='" + bin + "' '" + TAMBO_BUILD_EXE + "' --from-man '" + ls + "' '" +
                          dircolors + "' -o '" + dir.path("g.tmb") + "' 2>'" + dir.path("err.txt") + "'";
  int rc = std::system(cmd.c_str());
  // std::system gives a wait status, not an exit code, so WIFEXITED has to hold before WEXITSTATUS
  // means anything.
  ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << tbtest::readText(dir.path("err.txt"));
  Loaded db = load(dir.path("g.tmb"));
  ASSERT_EQ(firstPageOf(db, "ls(1)"), 0) << db.pages[0].title;
  const DbPage& page = db.pages[0];
  std::set<std::string> bold;
  for (const LinkRec& h : page.highlights)
    if (h.style == tb::manBoldKind) bold.insert(textOf(page, h));
  EXPECT_TRUE(bold.count("SYNOPSIS")) << "groff's SGR escapes give the bold headings";
  bool linked = false;
  for (const LinkRec& l : page.links)
    linked = linked || (textOf(page, l) == "dircolors(1)" && l.target == firstPageOf(db, "dircolors(1)"));
  EXPECT_TRUE(linked);
  for (const std::string& line : page.lines) EXPECT_LE(line.size(), 78u) << line;
  // A name needs man to be found.
  const std::string cmd2 = "PATH='" + bin + "' '" + TAMBO_BUILD_EXE + "' --from-man ls -o '" +
                           dir.path("n.tmb") + "' 2>'" + dir.path("err2.txt") + "'";
  // With the same PATH, a bare name instead of a file must fail: groff can format a page but has
  // no way to search for one.
  rc = std::system(cmd2.c_str());
  EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 1);
  EXPECT_NE(tbtest::readText(dir.path("err2.txt")).find("man program is not installed"), std::string::npos);
}

TEST(ManTool, PerDatabaseSplitsTheManPagesIntoSeveralDatabases) {
  if (!haveFormatter()) GTEST_SKIP() << "neither man nor groff is installed";
  const std::string ls = pageFile("ls"), grep = pageFile("grep"), dircolors = pageFile("dircolors");
  if (ls.empty() || grep.empty() || dircolors.empty())
    GTEST_SKIP() << "this machine lacks the man page of ls, grep or dircolors";
  TempDir dir;
  // Three pages at two to a database make one of two and one of one. The first gets the name
  // given, the second the same name with "-2" before the extension; ls and dircolors go into the
  // first because the order of the arguments is kept.
  tbtest::Run r = tbtest::runTool(
      {"--from-man", "--per-database", "2", ls, dircolors, grep, "-o", dir.path("set.tmb")}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("wrote 2 databases"), std::string::npos) << r.err;
  Loaded first = load(dir.path("set.tmb")), second = load(dir.path("set-2.tmb"));
  EXPECT_EQ(firstPageOf(first, "ls(1)"), 0);
  EXPECT_GE(firstPageOf(first, "dircolors(1)"), 0);
  EXPECT_EQ(firstPageOf(first, "grep(1)"), -1);
  EXPECT_EQ(firstPageOf(second, "grep(1)"), 0);
  EXPECT_EQ(lookUp(dir.path("set-2.tmb"), "grep"), 0);
  EXPECT_EQ(lookUp(dir.path("set-2.tmb"), "ls"), -1) << "ls is in the other database";
}

// A section of 3,000 small man pages, page10000(1) to page12999(1), each
// naming the next (the last the first): more than one database holds.
std::vector<tb::ManPage> largeSection() {
  std::vector<tb::ManPage> pages;
  // Starting at 10000 gives every name five digits, so sorting by name and by number agree. The
  // remainder closes the ring: for i = 2999 it is 3000 % 3000 = 0, and page12999 names page10000.
  for (int i = 0; i < 3000; ++i) {
    tb::ManPage m;
    m.name = "page" + std::to_string(10000 + i);
    m.section = "1";
    m.lines = tb::manParseOutput("NAME\n       " + m.name + " - a page of a large section\n\nSEE ALSO\n       page" +
                                 std::to_string(10000 + (i + 1) % 3000) + "(1)\n");
    pages.push_back(std::move(m));
  }
  return pages;
}

TEST(ManModel, TooManyManPagesForOneDatabaseMakeSeveral) {
  const std::vector<tb::ManPage> pages = largeSection();
  std::vector<tb::ManVolume> volumes;
  std::string error;
  ASSERT_TRUE(tb::manBuildVolumes(pages, tb::ManOptions{}, true, 0, volumes, error)) << error;
  ASSERT_GE(volumes.size(), 2u);
  std::size_t total = 0;
  TempDir dir;
  for (std::size_t v = 0; v < volumes.size(); ++v) {
    // `total` still counts the pages of the earlier volumes here, so it is the index of this
    // volume's first page; it must be raised only after both names are read. With these names the
    // full title has 13 + 12 + 4 + 12 = 41 characters, so the cut to 40 takes the last
    // parenthesis.
    const std::string first = pages[total].name, last = pages[total + volumes[v].manPages - 1].name;
    total += volumes[v].manPages;
    // Database names hold at most 40 characters.
    EXPECT_EQ(volumes[v].db.name, ("Manual pages " + first + "(1) to " + last + "(1)").substr(0, 40));
    const std::string path = dir.writeBytes("v" + std::to_string(v) + ".tmb", volumes[v].bytes);
    Loaded db = load(path);
    EXPECT_EQ(db.pages.size(), volumes[v].manPages + 1) << "one page each and the index";
    // Page numbers start again at 0 in each volume. With n man pages they take 0 to n - 1 and the
    // index follows them as page n.
    EXPECT_EQ(lookUp(path, first.c_str()), 0);
    EXPECT_EQ(lookUp(path, last.c_str()), static_cast<int>(volumes[v].manPages) - 1);
  }
  EXPECT_EQ(total, pages.size());
}

TEST(ManModel, EachDatabaseGoesToTheSinkAsSoonAsItIsDone) {
  const std::vector<tb::ManPage> pages = largeSection();
  std::vector<tb::ManVolume> whole;
  std::string error;
  ASSERT_TRUE(tb::manBuildVolumes(pages, tb::ManOptions{}, true, 0, whole, error)) << error;
  // Two volumes at least are needed for the case below in which the sink fails at volume 1.
  ASSERT_GE(whole.size(), 2u);
  auto keyOf = [&](std::size_t i) { return tb::manKey(pages[i].name, pages[i].section); };
  // The pages made ready as copies, as the importer does from packed text.
  auto sliceOf = [&](std::size_t from, std::size_t to, std::vector<tb::ManPage>& scratch) {
    // The range is half open, `from` included and `to` not. The span returned points into
    // `scratch`, which belongs to the caller, so it holds only until that vector is filled again
    // or destroyed.
    scratch.assign(pages.begin() + static_cast<std::ptrdiff_t>(from), pages.begin() + static_cast<std::ptrdiff_t>(to));
    return std::span<const tb::ManPage>(scratch);
  };
  // stopAt: the volume whose sink fails (none: every one is taken).
  for (std::size_t stopAt : {std::size_t{99}, std::size_t{0}, std::size_t{1}}) {
    std::vector<std::size_t> seen;
    std::vector<std::vector<std::uint8_t>> bytes;
    auto sink = [&](std::size_t volume, tb::ManVolume&& v, std::string& why) {
      seen.push_back(volume);
      bytes.push_back(std::move(v.bytes));
      // The reason is set before the sink returns false; the builder must hand it on unchanged as
      // its own error.
      if (volume == stopAt) why = "disk full";
      return volume != stopAt;
    };
    error.clear();
    const bool ok = tb::manBuildVolumesFrom(pages.size(), keyOf, sliceOf, tb::ManOptions{}, true, 0, sink, error);
    // A sink that fails at volume 0 has been called once, at volume 1 twice. 99 lies beyond the
    // number of volumes, so there no call fails and all of them are seen.
    const std::size_t expected = stopAt < whole.size() ? stopAt + 1 : whole.size();
    EXPECT_EQ(ok, stopAt >= whole.size()) << stopAt;
    EXPECT_EQ(error, ok ? "" : "disk full");
    ASSERT_EQ(seen.size(), expected) << "nothing is built after a sink fails";
    for (std::size_t v = 0; v < expected; ++v) {
      EXPECT_EQ(seen[v], v);
      EXPECT_EQ(bytes[v], whole[v].bytes) << "volume " << v << " is the same file as built all at once";
    }
  }
}

// ---- The database model ----

TEST(ManModel, SplitsKeepEveryLineAndLinkOnlyKnownPages) {
  tb::ManPage a, b;
  a.name = "alpha";
  a.section = "1";
  b.name = "beta";
  b.section = "8";
  // The running header, the blank line after it and the blank line at the end must all go: page 0
  // below has just the two lines that are left.
  a.lines = tb::manParseOutput("ALPHA(1)   General   ALPHA(1)\n\nNAME\n       alpha - first\n\n");
  std::string body = "NAME\n       beta - second\n\nDESCRIPTION\n";
  // Each of these 50 lines names one page that is in the database and one that isn't. With the
  // reference under SEE ALSO that makes the 51 links to alpha expected below, and none to gamma.
  for (int i = 0; i < 50; ++i) body += "       line " + std::to_string(i) + " see alpha(1) and gamma(1)\n";
  body += "\nSEE ALSO\n       alpha(1)\n";
  b.lines = tb::manParseOutput(body);
  tb::ManOptions opt;
  opt.pageLines = 20;
  DbwDatabase db = tb::manBuildDatabase({a, b}, opt);
  // Without its blank lines beta still has 55 lines, and a part holds at most 26, so it needs
  // three parts or more; alpha and the index make five.
  ASSERT_GE(db.pages.size(), 5u);
  EXPECT_EQ(db.pages[0].title, "alpha(1) - first");
  EXPECT_EQ(db.pages[0].lines, (std::vector<std::string>{"NAME", "       alpha - first"}));
  int lineCount = 0, links = 0;
  // The bounds leave out page 0, which is alpha, and the last page, which is the index, so only
  // beta's parts are looked at.
  for (std::size_t p = 1; p + 1 < db.pages.size(); ++p) {
    EXPECT_LE(db.pages[p].lines.size(), 20u + 6u);
    // The comparison adds 1 or 0. The sum must come to 50, so no line was lost or doubled where
    // the text was split.
    for (const std::string& l : db.pages[p].lines) lineCount += l.rfind("       line ", 0) == 0;
    for (const DbwLink& l : db.pages[p].links)
      if (db.pages[p].lines[l.line].substr(l.column, l.length) == "alpha(1)") {
        EXPECT_EQ(l.target, 0);
        ++links;
      } else {
        EXPECT_NE(db.pages[p].lines[l.line].substr(l.column, l.length), "gamma(1)");
      }
  }
  EXPECT_EQ(lineCount, 50);
  EXPECT_EQ(links, 51);
  std::vector<DbwTopic> topics = {{dbTopicHome, 0}, {dbTopicIndex, static_cast<int>(db.pages.size()) - 1}};
  ASSERT_EQ(db.topics.size(), 2u);
  EXPECT_EQ(db.topics[1].page, topics[1].page);
  std::vector<std::uint8_t> bytes;
  // The model must also be one the writer accepts, not only one that looks right in memory.
  DbwError err;
  EXPECT_EQ(dbwBuild(db, bytes, err), dbwOk) << err.message;
}

// The parts of a split man page name the part before and after them, so
// that scrolling runs on; a page of one part names none.
TEST(ManModel, ThePartsOfASplitPageNameTheirNeighbours) {
  tb::ManPage a, b;
  a.name = "alpha";
  a.section = "1";
  a.lines = tb::manParseOutput("NAME\n       alpha - first\n");
  b.name = "beta";
  b.section = "1";
  std::string body = "NAME\n       beta - second\n";
  // Each section takes 17 lines with its blank line and heading, so two of them, 34 lines, are too
  // many for a part of about 20.
  for (int s = 0; s < 4; ++s) {
    body += "\nSECTION" + std::to_string(s) + "\n";
    for (int i = 0; i < 15; ++i) body += "       text " + std::to_string(i) + "\n";
  }
  b.lines = tb::manParseOutput(body);
  tb::ManOptions opt;
  opt.pageLines = 20;
  const DbwDatabase db = tb::manBuildDatabase({a, b}, opt);
  auto value = [&](std::size_t page, const std::string& key) {
    for (const DbwKeyValue& v : db.pages[page].values)
      if (v.key == key) return v.value;
    return std::string("<none>");
  };
  EXPECT_EQ(value(0, "PrevPart"), "<none>");
  EXPECT_EQ(value(0, "NextPart"), "<none>");
  const std::size_t parts = db.pages.size() - 2;  // alpha and the index besides
  // Three parts are the least that give one with a neighbour on both sides.
  ASSERT_GE(parts, 3u);
  for (std::size_t p = 1; p <= parts; ++p) {
    // The values are page numbers in the database, not part numbers. They agree with p only
    // because alpha fills page 0 and beta starts at page 1: with five parts, page 1 has no part
    // before it and names 2 as the next, and page 5 names 4 and has none after it.
    EXPECT_EQ(value(p, "PrevPart"), p > 1 ? std::to_string(p - 1) : "<none>") << p;
    EXPECT_EQ(value(p, "NextPart"), p < parts ? std::to_string(p + 1) : "<none>") << p;
  }
}

}  // namespace
