// The bundled manual as the viewer sees it: the pages the viewer asks for
// by topic code exist and have the right kind, the index lists every topic
// in order, every page can be reached, and the text fits the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "dbread.h"
#include "decompile.h"
#include "tb_testutil.h"

namespace {

// One page copied out of the kernel. The low byte of flags tells the page's kind, values holds its
// "Key=value" settings, and planes has one entry per picture.
struct Page {
  int number = 0;
  std::string title;
  std::uint32_t flags = 0;
  std::vector<std::string> lines;
  std::vector<LinkRec> links, highlights;
  std::vector<std::string> values;
  std::vector<int> planes;
};

// The manual is read once for the whole suite into static members, and the tests work on these
// copies. Only the index look-up opens the file again.
class Manual : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    tb::Database db;
    ASSERT_TRUE(tb::openDatabase(db, TAMBO_MANUAL_FILE, error)) << error;
    Kernel& k = db.kernel;
    DbInfo info{};
    dbGetInfo(k, &info);
    tb::DbTables t = tb::dbrTables(k);
    settings_ = t.settings;
    for (auto [topic, page] : t.topics) topics_[topic] = page;
    for (int p = 0; p < info.pageCount; ++p) {
      // The readers below take no page number and give the contents of the page loaded last, so
      // everything is copied before the next one is loaded.
      ASSERT_EQ(dbLoadPage(k, p), dbOk);
      PageInfo pi{};
      dbGetPageInfo(k, &pi);
      Page page;
      page.number = p;
      page.title = pi.title;
      page.flags = pi.flags;
      page.lines = tb::dbrLines(k);
      page.links = tb::dbrLinks(k);
      page.highlights = tb::dbrHighlights(k);
      page.values = tb::dbrPageValues(k);
      for (int i = 0; i < pi.pictureCount; ++i) {
        PictureInfo pic{};
        dbGetPicture(k, i, &pic);
        page.planes.push_back(pic.header[5]);
      }
      pages_.push_back(std::move(page));
    }
    dbClose(k);
  }
  // An unknown code gives an empty page, so a test fails on its expectations instead of reading
  // outside the list. That empty page also has number 0, like the contents, which is why the first
  // test checks separately that the codes exist.
  static const Page& topic(int code) {
    static Page none;
    auto it = topics_.find(code);
    if (it == topics_.end() || it->second >= static_cast<int>(pages_.size())) return none;
    return pages_[it->second];
  }
  static std::string linkText(const Page& p, const LinkRec& l) {
    return p.lines[l.line].substr(l.column, l.length);
  }
  static inline std::vector<std::string> settings_;
  static inline std::map<int, int> topics_;
  static inline std::vector<Page> pages_;
};

TEST_F(Manual, TopicCodesLeadToTheRightKindOfPage) {
  for (int code : {-8, -7, -11, -9, -10, -13, -14}) EXPECT_TRUE(topics_.count(code)) << code;
  EXPECT_EQ(topic(-8).number, 0);
  EXPECT_EQ(topic(-8).flags & 0xFF, dbPageColumns) << "the contents' links stand in columns";
  EXPECT_EQ(topic(-11).title, "Using this Viewer");
  EXPECT_EQ(topic(-9).flags & 0xFF, dbPageAnnounce) << "the text title page";
  EXPECT_TRUE(topic(-9).planes.empty());
  EXPECT_EQ(topic(-10).flags & 0xFF, dbPageAnnounce | dbPagePicture);
  // Four planes give 2 to the power of 4, that is 16 colours; the monochrome pictures counted
  // below have one plane.
  EXPECT_EQ(topic(-10).planes, std::vector<int>{4}) << "the logo has 16 colours";
  EXPECT_EQ(topic(-13).title, "Topic Not Found");
  EXPECT_EQ(topic(-14).title, "Graphics Needed");
  int popups = 0, monoPictures = 0;
  for (const Page& p : pages_) {
    popups += (p.flags & dbPagePopup) != 0;
    monoPictures += std::count(p.planes.begin(), p.planes.end(), 1);
    if (!p.planes.empty()) {
      EXPECT_TRUE(p.flags & dbPagePicture) << p.title;
    }
  }
  EXPECT_GE(popups, 3);
  EXPECT_GE(monoPictures, 1);
  EXPECT_GE(pages_.size(), 30u);
}

TEST_F(Manual, ContentsFitOneWindowWithLinksInColumns) {
  const Page& home = topic(-8);
  EXPECT_LE(home.lines.size(), 21u) << "the contents fit a full-screen window";
  std::set<int> columns;
  for (const LinkRec& l : home.links)
    if (l.line < static_cast<int>(home.lines.size()) - 1) columns.insert(l.column);
  EXPECT_EQ(columns, (std::set<int>{3, 28, 53}));
}

TEST_F(Manual, IndexListsEveryTopicInOrder) {
  const Page& index = topic(-7);
  std::set<int> listed;
  std::string previous;
  for (const LinkRec& l : index.links) {
    listed.insert(l.target);
    std::string text = linkText(index, l);
    std::string folded = text;
    // The cast matters: tolower is undefined for negative values, which characters above 127 have
    // where char is signed.
    for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Equal neighbours are allowed, and the empty start value lets the first entry pass.
    EXPECT_LE(previous, folded) << "index out of order at " << text;
    previous = folded;
  }
  for (const Page& p : pages_) {
    // The index itself, pop-ups and title pages need no entry; every other page does.
    if (p.number == index.number || (p.flags & (dbPagePopup | dbPageAnnounce)) != 0) continue;
    EXPECT_TRUE(listed.count(p.number)) << "not in the index: " << p.title;
  }
  // The index serves the topic look-up: a beginning of an entry finds it.
  std::string error;
  // The set-up closed its kernel after copying, so the look-up needs the database open once more.
  tb::Database db;
  ASSERT_TRUE(tb::openDatabase(db, TAMBO_MANUAL_FILE, error)) << error;
  Kernel& k = db.kernel;
  int target = 0;
  EXPECT_EQ(dbIndexLookup(k, "book", &target), dbOk);
  EXPECT_EQ(pages_.at(target).title, "Bookmarks");
  EXPECT_EQ(dbIndexLookup(k, "tambo.ini", &target), dbOk);
  EXPECT_EQ(pages_.at(target).title, "The TAMBO.INI File");
  dbClose(k);
}

TEST_F(Manual, EveryPageIsReachableAndEveryLinkLeadsSomewhere) {
  // Negative targets that stand for commands, not pages; they lead nowhere the walk has to follow.
  std::set<int> commands = {-2, -4, -5, -6, -17, -18, -19, -20, -21, -22, -23, -28, -29};
  std::set<int> seen = {0};
  std::vector<int> todo = {0};
  // Pages with a topic code count as reachable from the start, because the viewer can ask for them
  // without a link.
  for (auto [code, page] : topics_) {
    if (seen.insert(page).second) todo.push_back(page);
  }
  while (!todo.empty()) {
    const Page& p = pages_[todo.back()];
    todo.pop_back();
    for (const LinkRec& l : p.links) {
      int t = l.target;
      if (t < 0) {
        if (commands.count(t)) continue;
        ASSERT_TRUE(topics_.count(t)) << p.title << ": link to unmapped code " << t;
        t = topics_[t];
      }
      ASSERT_LT(t, static_cast<int>(pages_.size())) << p.title;
      // A page is queued only when first seen, so pages that link to each other in a circle don't
      // keep the walk going.
      if (seen.insert(t).second) todo.push_back(t);
    }
  }
  for (const Page& p : pages_) EXPECT_TRUE(seen.count(p.number)) << "unreachable: " << p.title;
}

TEST_F(Manual, TextFitsTheWindow) {
  for (const Page& p : pages_) {
    // 76 columns beside a scroll bar; pop-up boxes have the screen width - 7.
    std::size_t room = (p.flags & dbPagePopup) ? 73 : 76;
    for (const std::string& l : p.lines) EXPECT_LE(l.size(), room) << p.title << ": " << l;
    EXPECT_FALSE(p.title.empty()) << "page " << p.number;
  }
}

TEST_F(Manual, ShowsEveryHighlightKindAndTheDatabaseExtras) {
  std::set<int> kinds;
  bool fill = false;
  for (const Page& p : pages_) {
    // Kinds are gathered over the whole manual, so no single page has to show all six.
    for (const LinkRec& h : p.highlights) kinds.insert(h.style);
    for (const std::string& v : p.values) fill |= v.rfind("Fill=", 0) == 0;
  }
  for (int k = 1; k <= 6; ++k) EXPECT_TRUE(kinds.count(k)) << "highlight kind " << k;
  EXPECT_TRUE(fill);
  // True if a database setting begins with the given text; the keys are passed with their equals
  // sign so that a longer key can't match.
  auto has = [&](const std::string& prefix) {
    return std::any_of(settings_.begin(), settings_.end(),
                       [&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
  };
  for (const char* key : {"ShortName=", "_bA=", "_bI=", "_mA=", "_mB=", "_cA=", "(c)="})
    EXPECT_TRUE(has(key)) << key;
}

}  // namespace
