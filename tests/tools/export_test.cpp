// The text and HTML exports: the text of every page comes back exactly as
// the kernel gives its lines, and every link and picture of the HTML pages
// names a file that was written.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <set>

#include "cp437.h"
#include "decompile.h"
#include "export.h"
#include "picture.h"
#include "tb_testutil.h"

namespace {

using tbtest::TempDir;

// A database made by the writer: box-drawing and accented characters, a
// link through the topic map, a command link, highlights and a picture.
DbwDatabase sampleDatabase() {
  DbwDatabase db;
  db.name = "Export sample";
  DbwPage home;
  home.title = "Contents";
  home.lines = {" \xC9\xCD\xCD\xBB  Caf\x82 & <tags>", "  First page   Second page", "  Leave",
                "", "  \x10 bullet \xF8 degree"};
  home.links = {{1, 2, 10, 1, 0}, {1, 15, 11, 5, 0}, {2, 2, 5, -2, 0}};
  home.highlights = {{0, 7, 4, 1}, {4, 2, 1, 3}};
  DbwPage first;
  first.title = "First page";
  first.lines = {"Back to the contents.", "Again: \"quoted\" text"};
  first.links = {{0, 12, 8, -8, 0}};
  DbwPage second;
  second.title = "Second page";
  second.lines = {"A picture and a link to the first page."};
  second.links = {{0, 28, 10, 1, 2}};
  tb::Pixels px;
  px.width = 16;
  px.height = 8;
  px.planes = 1;
  px.index.assign(16 * 8, 0);
  for (int i = 0; i < 8; ++i) px.index[i * 16 + i] = 1;
  std::vector<std::uint8_t> rec;
  std::string why;
  EXPECT_TRUE(tb::pictureEncode(px, tb::Placement{}, rec, why)) << why;
  second.pictures.push_back(rec);
  second.flags = dbwPagePicture;
  db.pages = {home, first, second};
  // Page number 5 stands for the second page through the topic map.
  db.topics = {{-8, 0}, {5, 2}};
  return db;
}

// The export split at its page headings: page number -> lines.
std::map<int, std::vector<std::string>> splitText(const std::string& text,
                                                  std::vector<std::string>& headings) {
  std::map<int, std::vector<std::string>> pages;
  std::vector<std::string>* current = nullptr;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t nl = text.find('\n', at);
    EXPECT_NE(nl, std::string::npos) << "the text must end in a new line";
    if (nl == std::string::npos) break;
    std::string line = text.substr(at, nl - at);
    at = nl + 1;
    if (!line.empty() && line[0] == '\f') {
      headings.push_back(line);
      int n = std::atoi(line.c_str() + std::strlen("\f--- page "));
      current = &pages[n];
      continue;
    }
    EXPECT_NE(current, nullptr) << "text before the first page heading";
    if (current) current->push_back(line);
  }
  return pages;
}

// UTF-8 text back into code page 437 bytes; a character without a byte
// becomes '\x01' so that it cannot compare equal.
std::string toCp437(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    tb::Utf8Char c = tb::utf8Decode(utf8, i);
    i += c.size;
    int b = tb::unicodeToCp437(c.value);
    out += b > 0 ? static_cast<char>(b) : '\x01';
  }
  return out;
}

// Exports the database at `path` as text and checks it against the kernel's
// own lines for every page; the number of pages checked.
int checkTextRoundTrip(const std::string& path) {
  std::string text, error;
  EXPECT_TRUE(tb::exportText(path, text, error)) << error;
  std::vector<std::string> headings;
  auto pages = splitText(text, headings);

  tb::Database db;
  EXPECT_TRUE(tb::openDatabase(db, path, error)) << error;
  Kernel& k = db.kernel;
  DbInfo info{};
  dbGetInfo(k, &info);
  EXPECT_EQ(headings.size(), info.pageCount);
  EXPECT_EQ(pages.size(), info.pageCount);
  for (int p = 0; p < info.pageCount; ++p) {
    EXPECT_EQ(dbLoadPage(k, p), dbOk);
    PageInfo pi{};
    dbGetPageInfo(k, &pi);
    const std::vector<std::string>& got = pages[p];
    EXPECT_EQ(got.size(), pi.lineCount) << "page " << p;
    for (int n = 0; n < pi.lineCount && n < static_cast<int>(got.size()); ++n)
      EXPECT_EQ(toCp437(got[n]), tbtest::line(k, n)) << "page " << p << " line " << n;
    if (p < static_cast<int>(headings.size())) {
      EXPECT_EQ(headings[p][0], '\f');
      EXPECT_EQ(toCp437(headings[p].substr(1)), "--- page " + std::to_string(p) +
                                                    (*pi.title ? std::string(": ") + pi.title : "") + " ---");
    }
  }
  dbClose(k);
  return info.pageCount;
}

// Every href and src of every HTML file in `dir` names a file in `dir`; the
// number of references checked.
int checkReferences(const std::string& dir) {
  const std::regex ref(R"re((?:href|src)="([^"]*)")re");
  int checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".html") continue;
    const std::string html = tbtest::readText(entry.path().string());
    for (auto it = std::sregex_iterator(html.begin(), html.end(), ref); it != std::sregex_iterator();
         ++it) {
      const std::string target = (*it)[1];
      EXPECT_TRUE(std::filesystem::is_regular_file(dir + "/" + target))
          << entry.path().filename() << " refers to " << target << ", which was not written";
      ++checked;
    }
  }
  return checked;
}

TEST(ExportText, EveryLineOfEveryPageAsTheKernelGivesIt) {
  TempDir dir;
  for (bool compress : {false, true}) {
    const std::string path = dir.writeBytes("sample.tmb", tbtest::build(sampleDatabase(), compress));
    EXPECT_EQ(checkTextRoundTrip(path), 3);
  }
}

TEST(ExportText, CodePage437BecomesUtf8) {
  TempDir dir;
  const std::string path = dir.writeBytes("sample.tmb", tbtest::build(sampleDatabase(), false));
  std::string text, error;
  ASSERT_TRUE(tb::exportText(path, text, error)) << error;
  // C9 CD CD BB: a double box corner, two lines and the other corner; 82h
  // is e acute; 10h the right-pointing triangle; F8h the degree sign.
  EXPECT_NE(text.find(" \u2554\u2550\u2550\u2557  Caf\u00e9 & <tags>\n"), std::string::npos);
  EXPECT_NE(text.find("  \u25BA bullet \u00B0 degree\n"), std::string::npos);
  EXPECT_EQ(text.rfind("\f--- page 0: Contents ---\n", 0), 0u);
  EXPECT_NE(text.find("\n\f--- page 2: Second page ---\n"), std::string::npos);
}

TEST(ExportText, TheToolWritesTheSameText) {
  TempDir dir;
  const std::string path = dir.writeBytes("sample.tmb", tbtest::build(sampleDatabase(), true));
  std::string text, error;
  ASSERT_TRUE(tb::exportText(path, text, error)) << error;
  tbtest::Run r = tbtest::runTool({"--text", path}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, text);
  r = tbtest::runTool({"--text", path, "-o", dir.path("out.txt")}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(tbtest::readText(dir.path("out.txt")), text);
  r = tbtest::runTool({"--text", dir.path("missing.tmb")}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("missing.tmb"), std::string::npos) << r.err;
  const std::string junk = dir.write("junk.tmb", "not a database at all");
  r = tbtest::runTool({"--text", junk}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(r.err.empty());
}

TEST(ExportHtml, LinksLeadToWrittenPagesAndStylesMarkTheKinds) {
  TempDir dir;
  const std::string path = dir.writeBytes("sample.tmb", tbtest::build(sampleDatabase(), true));
  const std::string out = dir.path("html");
  std::string warnings, error;
  ASSERT_TRUE(tb::exportHtml(path, out, warnings, error)) << error;
  for (const char* name : {"index.html", "page-0.html", "page-1.html", "page-2.html", "page-2-1.png"})
    EXPECT_TRUE(std::filesystem::is_regular_file(out + "/" + name)) << name;
  EXPECT_GT(checkReferences(out), 10);

  const std::string home = tbtest::readText(out + "/page-0.html");
  EXPECT_NE(home.find("<a class=\"k0\" href=\"page-1.html\">First page</a>"), std::string::npos) << home;
  // Page 5 is the second page through the topic map.
  EXPECT_NE(home.find("<a class=\"k0\" href=\"page-2.html\">Second page</a>"), std::string::npos);
  // -2 leaves the viewer: no page to go to.
  EXPECT_NE(home.find("<span class=\"command k0\">Leave</span>"), std::string::npos);
  EXPECT_NE(home.find("<span class=\"k1\">Caf\u00e9</span> &amp; &lt;tags&gt;"), std::string::npos);
  EXPECT_NE(home.find("<span class=\"k3\">\u25BA</span>"), std::string::npos);
  // The viewer's default colours: highlight kind 3 is entry 5 (10h: black
  // on blue), links entry 1 (1Eh: yellow on blue).
  EXPECT_NE(home.find(".k3 { color: #000000; background-color: #0000aa; }"), std::string::npos) << home;
  EXPECT_NE(home.find(".k0 { color: #ffff55; background-color: #0000aa; }"), std::string::npos);
  EXPECT_NE(warnings.find("1 links"), std::string::npos) << warnings;

  const std::string first = tbtest::readText(out + "/page-1.html");
  EXPECT_NE(first.find("<a class=\"k0\" href=\"page-0.html\">contents</a>"), std::string::npos);
  EXPECT_NE(first.find("&quot;quoted&quot;"), std::string::npos);
  const std::string second = tbtest::readText(out + "/page-2.html");
  EXPECT_NE(second.find("<a class=\"k2\" href=\"page-1.html\">first page</a>"), std::string::npos);
  EXPECT_NE(second.find("<img src=\"page-2-1.png\" width=\"16\" height=\"8\""), std::string::npos);
  tb::Pixels px;
  std::string why;
  ASSERT_TRUE(tb::pngRead(out + "/page-2-1.png", px, why)) << why;
  EXPECT_EQ(px.width, 16);
  EXPECT_EQ(px.height, 8);
  EXPECT_EQ(px.index[3 * 16 + 3], 1);
  EXPECT_EQ(px.index[3 * 16 + 4], 0);

  tbtest::Run r = tbtest::runTool({"--html", dir.path("html2"), path}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(tbtest::readText(dir.path("html2") + "/page-0.html"), home);
  r = tbtest::runTool({"--html", dir.path("html3")}, dir);
  EXPECT_EQ(r.status, 2);
}

TEST(ExportHtml, TheDatabaseColoursBecomeTheStyles) {
  DbwDatabase db = sampleDatabase();
  // Entry 0 plain text 07h, entry 1 links 4Eh, entry 3 highlight 1 1Dh,
  // entry 8 highlight 6 an empty field (0).
  db.settings = {{"Colors", "07,4e,7f,1d,1c,10,3e,30,,1f"}};
  TempDir dir;
  const std::string path = dir.writeBytes("c.tmb", tbtest::build(db, false));
  std::string warnings, error;
  ASSERT_TRUE(tb::exportHtml(path, dir.path("h"), warnings, error)) << error;
  const std::string html = tbtest::readText(dir.path("h") + "/page-0.html");
  EXPECT_NE(html.find("body { font-family: monospace; color: #aaaaaa; background-color: #000000; }"),
            std::string::npos) << html;
  EXPECT_NE(html.find(".k0 { color: #ffff55; background-color: #aa0000; }"), std::string::npos);
  EXPECT_NE(html.find(".k1 { color: #ff55ff; background-color: #0000aa; }"), std::string::npos);
  EXPECT_NE(html.find(".k6 { color: #000000; background-color: #000000; }"), std::string::npos);
}

// The bundled manual: every page's text round-trips, and every link of its
// HTML pages (the index page's included) leads to a written file.
TEST(ExportManual, TextRoundTripsAndHtmlLinksResolve) {
  if (!std::filesystem::is_regular_file(TAMBO_MANUAL_FILE))
    GTEST_SKIP() << "the bundled manual " << TAMBO_MANUAL_FILE << " was not built";
  EXPECT_GT(checkTextRoundTrip(TAMBO_MANUAL_FILE), 20);
  TempDir dir;
  std::string warnings, error;
  ASSERT_TRUE(tb::exportHtml(TAMBO_MANUAL_FILE, dir.path("html"), warnings, error)) << error;
  EXPECT_GT(checkReferences(dir.path("html")), 500);

  // The index page (topic -7) is a page like any other, each of its links
  // a link to the page written for its target.
  tb::Database db;
  ASSERT_TRUE(tb::openDatabase(db, TAMBO_MANUAL_FILE, error)) << error;
  int index = -1;
  ASSERT_EQ(dbMapTopic(db.kernel, dbTopicIndex, &index), dbOk);
  ASSERT_EQ(dbLoadPage(db.kernel, index), dbOk);
  PageInfo pi{};
  dbGetPageInfo(db.kernel, &pi);
  const std::string html = tbtest::readText(dir.path("html") + "/" + tb::exportHtmlName(index));
  int pageLinks = 0;
  for (int n = 0; n < pi.linkCount; ++n) {
    LinkRec l{};
    ASSERT_EQ(dbGetLink(db.kernel, n, &l), dbOk);
    int page = l.target;
    dbMapTopic(db.kernel, l.target, &page);
    char text[dbLinkTextRoom];
    ASSERT_EQ(dbGetLinkText(db.kernel, n, text), dbOk);
    if (page < 0) continue;
    ++pageLinks;
    EXPECT_NE(html.find("href=\"" + tb::exportHtmlName(page) + "\">" + tb::cp437ToUtf8(text) + "</a>"),
              std::string::npos)
        << text;
  }
  EXPECT_GT(pageLinks, 20);
  dbClose(db.kernel);
}

}  // namespace
