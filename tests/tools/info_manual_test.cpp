// Real Info manuals of the machine imported with `tambo-build --from-info`
// and checked against facts read from the Info files themselves: every node
// is a page titled with its name, every menu entry and cross-reference is a
// link to the page of the node it names, the home page is the Top node, and
// the index terms are found by the kernel's topic look-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "dbread.h"
#include "info_facts.h"
#include "tb_testutil.h"

namespace {

using infofacts::Manual;

struct Page {
  std::string title;
  std::vector<std::string> lines;
  std::vector<LinkRec> links;
  std::vector<std::string> linkTexts;
};

// The database opened in exactly the heap need it reports, every page read.
struct Imported {
  std::vector<Page> pages;
  std::map<int, int> topics;
  std::map<std::string, int> byTitle;
};

void readAll(const std::string& path, Imported& out, Kernel& k, std::vector<std::uint8_t>& heap) {
  std::uint16_t need = 0;
  char name[dbNameRoom];
  ASSERT_EQ(dbProbe(path.c_str(), &need, name), dbOk);
  ASSERT_GT(need, 0);
  heap.assign(need, 0);
  ASSERT_EQ(dbOpen(k, path.c_str(), heap.data(), heap.size()), dbOk);
  DbInfo info{};
  ASSERT_EQ(dbGetInfo(k, &info), dbOk);
  for (auto [topic, page] : tb::dbrTables(k).topics) out.topics[topic] = page;
  for (int p = 0; p < info.pageCount; ++p) {
    ASSERT_EQ(dbLoadPage(k, p), dbOk) << "page " << p << " does not load in the heap need";
    PageInfo pi{};
    ASSERT_EQ(dbGetPageInfo(k, &pi), dbOk);
    Page page;
    page.title = pi.title;
    page.lines = tb::dbrLines(k);
    page.links = tb::dbrLinks(k);
    for (int i = 0; i < pi.linkCount; ++i) {
      char text[dbLinkTextRoom * 3];
      dbGetLinkText(k, i, text, sizeof text);
      page.linkTexts.push_back(text);
    }
    out.byTitle.emplace(page.title, p);
    out.pages.push_back(std::move(page));
  }
}

std::string rtrim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
  return s;
}

// Curly quotes as the importer must show them: straight.
std::string straightQuotes(std::string s) {
  for (const char* q : {"\u2018", "\u2019"})
    for (std::size_t at; (at = s.find(q)) != std::string::npos;) s.replace(at, 3, "'");
  for (const char* q : {"\u201c", "\u201d"})
    for (std::size_t at; (at = s.find(q)) != std::string::npos;) s.replace(at, 3, "\"");
  return s;
}

// The part of a label before its first character that is not ASCII.
std::string asciiPrefix(const std::string& s) {
  std::size_t n = 0;
  while (n < s.size() && static_cast<unsigned char>(s[n]) < 0x80) ++n;
  return s.substr(0, n);
}

bool ascii(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

class InfoManualTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    path_ = std::string("/usr/share/info/") + GetParam();
    if (!std::filesystem::exists(path_))
      GTEST_SKIP() << path_ << " is not on this machine (Info manuals not installed or excluded by dpkg)";
    facts_ = infofacts::readManual(path_);
    ASSERT_FALSE(facts_.nodes.empty()) << "no node read from " << path_;
    ASSERT_TRUE(dir_.ok());
    out_ = dir_.path("manual.tmb");
    tbtest::Run r = tbtest::runTool({"--from-info", path_, "-o", out_}, dir_);
    ASSERT_EQ(r.status, 0) << r.err;
    readAll(out_, db_, kernel_, heap_);
  }
  void TearDown() override { dbClose(kernel_); }

  // The page a reference to `target` must lead to: its node's (an anchor's
  // holder's) page, or the page naming another manual's node.
  std::string expectedTitle(const std::string& target) const {
    std::string node = target;
    if (!target.empty() && target[0] == '(') {
      const std::size_t close = target.find(')');
      std::string file = target.substr(1, close - 1);
      node = infofacts::collapse(target.substr(close + 1));
      const std::string own = std::filesystem::path(path_).stem().stem().string();
      if (file != own) return "(" + file + ")" + (node.empty() ? "Top" : node);
    }
    if (node.empty()) node = "Top";
    if (auto a = facts_.anchorNode.find(node); a != facts_.anchorNode.end() &&
        std::none_of(facts_.nodes.begin(), facts_.nodes.end(), [&](const auto& n) { return n.name == node; }))
      return a->second;
    return node;
  }

  // The node's pages: the one titled with its name and its continuations.
  std::vector<const Page*> pagesOf(const std::string& node) const {
    std::vector<const Page*> out;
    auto it = db_.byTitle.find(node);
    if (it == db_.byTitle.end()) return out;
    for (std::size_t p = static_cast<std::size_t>(it->second); p < db_.pages.size(); ++p) {
      if (!out.empty() && db_.pages[p].title.find(" (part ") == std::string::npos) break;
      out.push_back(&db_.pages[p]);
    }
    return out;
  }

  std::string path_, out_;
  Manual facts_;
  tbtest::TempDir dir_{"tambo-info"};
  Imported db_;
  Kernel kernel_;
  std::vector<std::uint8_t> heap_;
};

TEST_P(InfoManualTest, EveryNodeIsAPageTitledWithItsName) {
  if (!facts_.tagNodes.empty()) {
    EXPECT_EQ(facts_.tagNodes.size(), facts_.nodes.size()) << "tag table vs. separators";
  }
  std::set<std::string> titles;
  for (const Page& p : db_.pages) titles.insert(p.title);
  for (const infofacts::Node& n : facts_.nodes) EXPECT_TRUE(titles.count(n.name)) << "no page for node '" << n.name << "'";
  EXPECT_GE(db_.pages.size(), facts_.nodes.size());
}

TEST_P(InfoManualTest, HomePageIsTheTopNode) {
  ASSERT_TRUE(db_.topics.count(dbTopicHome));
  const Page& home = db_.pages.at(static_cast<std::size_t>(db_.topics[dbTopicHome]));
  EXPECT_EQ(home.title, "Top");
  auto top = std::find_if(facts_.nodes.begin(), facts_.nodes.end(), [](const auto& n) { return n.name == "Top"; });
  ASSERT_NE(top, facts_.nodes.end());
  std::string first;
  for (std::size_t at = 0; at < top->body.size() && first.empty();) {
    std::size_t e = top->body.find('\n', at);
    first = straightQuotes(rtrim(top->body.substr(at, e - at)));
    at = e == std::string::npos ? top->body.size() : e + 1;
  }
  ASSERT_TRUE(ascii(first)) << first;
  // Line 0 carries the pointers; the node's text follows.
  std::string shown;
  for (std::size_t i = 1; i < home.lines.size() && shown.empty(); ++i) shown = rtrim(home.lines[i]);
  EXPECT_EQ(shown, first);
}

TEST_P(InfoManualTest, EveryMenuEntryAndCrossReferenceLinksToItsNode) {
  ASSERT_FALSE(facts_.refs.empty());
  // Each node's links: their texts and the titles of the pages they open.
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> linksOf;
  for (const infofacts::Node& n : facts_.nodes)
    for (const Page* p : pagesOf(n.name))
      for (std::size_t i = 0; i < p->links.size(); ++i) {
        const int target = p->links[i].target;
        if (target >= 0 && target < static_cast<int>(db_.pages.size()))
          linksOf[n.name].emplace_back(infofacts::collapse(p->linkTexts[i]),
                                       db_.pages[static_cast<std::size_t>(target)].title);
      }
  std::size_t checked = 0;
  for (const infofacts::Ref& ref : facts_.refs) {
    const std::string want = expectedTitle(ref.target);
    // Up to the label's first character that is not ASCII, the link shows
    // the label (the first line of it, when it runs over two).
    const std::string label = asciiPrefix(ref.label);
    bool found = false;
    for (const auto& [linkText, title] : linksOf[ref.node]) {
      const std::string text = linkText.substr(0, label.size());
      if (text.empty() != label.empty() || label.compare(0, text.size(), text) != 0) continue;
      if ((found = title == want)) break;
    }
    EXPECT_TRUE(found) << "in node '" << ref.node << "': '" << ref.label << "' -> '" << ref.target
                       << "' is no link to a page titled '" << want << "'";
    ++checked;
  }
  EXPECT_GT(checked, 10u);
}

TEST_P(InfoManualTest, PointersAreLinksOnTheFirstLine) {
  for (const infofacts::Node& n : facts_.nodes) {
    const std::vector<const Page*> pages = pagesOf(n.name);
    ASSERT_FALSE(pages.empty()) << n.name;
    for (const Page* p : pages) {
      ASSERT_FALSE(p->lines.empty());
      EXPECT_TRUE(p->lines[0].find("Next: ") != std::string::npos || p->lines[0].find("Prev: ") != std::string::npos ||
                  p->lines[0].find("Up: ") != std::string::npos)
          << n.name << ": " << p->lines[0];
    }
  }
}

TEST_P(InfoManualTest, IndexTermsAreFoundByTheTopicLookUp) {
  // The index nodes' "* term: node." entries, read from the Info text.
  std::vector<std::pair<std::string, std::string>> entries;
  const std::regex entry("\\n\\* ([^:\\n\\x7f]+?):[ \\t]+([^.,\\t\\n\\x7f]+)\\.[ \\t\\n]+\\(line +[0-9]+\\)");
  for (const infofacts::Node& n : facts_.nodes) {
    if (n.body.find(std::string("\0\b[index\0\b]", 11)) == std::string::npos) continue;
    for (auto it = std::sregex_iterator(n.body.begin(), n.body.end(), entry); it != std::sregex_iterator(); ++it)
      entries.emplace_back(infofacts::collapse((*it)[1].str()), infofacts::collapse((*it)[2].str()));
  }
  if (entries.empty()) GTEST_SKIP() << path_ << " has no marked index node";
  // The look-up compares every byte with bit 5 set on both sides ('A' is
  // 'a', and '[' is '{').
  auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(c | 0x20);
    return s;
  };
  // A term that no other term begins with must lead to its own node.
  std::size_t looked = 0;
  for (const auto& [term, node] : entries) {
    const std::string t = lower(term);
    const bool unique = std::count_if(entries.begin(), entries.end(), [&](const auto& e) {
                          return lower(e.first).compare(0, t.size(), t) == 0;
                        }) == 1;
    if (!unique || !ascii(term)) continue;
    int target = -1;
    ASSERT_EQ(dbIndexLookup(kernel_, term.c_str(), &target), dbOk) << "term '" << term << "'";
    ASSERT_GE(target, 0);
    ASSERT_LT(target, static_cast<int>(db_.pages.size()));
    EXPECT_EQ(db_.pages[static_cast<std::size_t>(target)].title, expectedTitle(node)) << "term '" << term << "'";
    ++looked;
  }
  EXPECT_GT(looked, 0u);
}

INSTANTIATE_TEST_SUITE_P(Machine, InfoManualTest,
                         ::testing::Values("grep.info.gz", "sed.info.gz", "find.info.gz", "gzip.info.gz",
                                           "gnupg.info.gz", "bash.info.gz", "coreutils.info.gz"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           std::string s = p.param;
                           return s.substr(0, s.find('.'));
                         });

// The split manual really is split: its nodes come from both parts.
TEST(InfoSplitManual, NodesOfEveryPartArePages) {
  const std::string main = "/usr/share/info/find.info.gz", part2 = "/usr/share/info/find.info-2.gz";
  if (!std::filesystem::exists(main) || !std::filesystem::exists(part2))
    GTEST_SKIP() << "the split manual find.info*.gz is not on this machine";
  const std::string second = infofacts::readInfoFile(part2);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(second, m, std::regex("\\x1f\\nFile: [^,]+,  Node: ([^,\\n]+)")));
  tbtest::TempDir dir("tambo-info");
  tbtest::Run r = tbtest::runTool({"--from-info", main, "-o", dir.path("find.tmb")}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  Imported db;
  Kernel k;
  std::vector<std::uint8_t> heap;
  readAll(dir.path("find.tmb"), db, k, heap);
  dbClose(k);
  EXPECT_TRUE(db.byTitle.count(m[1].str())) << "node '" << m[1].str() << "' of the second part";
}

}  // namespace
