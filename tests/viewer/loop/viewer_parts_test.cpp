// The parts of a split page read as one: the scrolling keys run on from the
// end of one part into the top of the next and from the start of one into
// the end of the one before, without history entries; a page that names no
// parts, or names pages that do not exist, stays where it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer_fixture.h"

#include "platform/pc.h"
#include "viewer/loop/parts.h"

namespace {

using vloop::Page;
using vloop::ViewerLoop;

// A part of 40 lines (the window shows 21): a link on its first line and
// two near its end, the lines numbered "<name> line N".
DbwPage part(const std::string& name, int prev, int next) {
  Page p(name);
  p.link(name + " top link", 0);
  for (int i = 1; i < 36; ++i) p.line(name + " line " + std::to_string(i));
  p.link(name + " mid link", 0);
  p.line(name + " line 37");
  p.link(name + " end link", 0);
  p.line(name + " last line");
  if (prev >= 0) p.page.values.push_back({"PrevPart", std::to_string(prev)});
  if (next >= 0) p.page.values.push_back({"NextPart", next == 99 ? "99" : std::to_string(next)});
  return p.page;
}

class Parts : public ViewerLoop {
 protected:
  void SetUp() override {
    ViewerLoop::SetUp();
    DbwDatabase db;
    db.pages.push_back(part("One", -1, 1));
    db.pages.push_back(part("Two", 0, 2));
    db.pages.push_back(part("Three", 1, -1));
    db.pages.push_back(part("Alone", -1, -1));
    db.pages.push_back(part("Broken", -1, 99));  // names a page that is not there
    db.topics.push_back({dbTopicHome, 0});
    write(db);
  }
  void keys(std::initializer_list<int> codes) {
    for (int k : codes) screen.key(k);
  }
  int runToExit(int code) {
    screen.key(keyF10);
    const int rc = run(code);
    EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
    return rc;
  }
};

TEST(PartKeys, TheKeysThatRunOn) {
  const struct {
    int key, dir;
    bool page;
  } cases[] = {{keyDown, 1, false}, {keyPgDn, 1, true}, {'2', 1, false}, {'3', 1, true},
               {keyUp, -1, false},  {keyPgUp, -1, true}, {'8', -1, false}, {'9', -1, true},
               {keyEnd, 0, false},  {keyHome, 0, false}, {' ', 0, false},  {'j', 0, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(partDirection(c.key), c.dir) << c.key;
    EXPECT_EQ(partPageKey(c.key), c.page) << c.key;
  }
}

TEST_F(Parts, KeysPastTheEndsGoOnIntoTheNeighbouringParts) {
  const struct {
    const char* what;
    std::vector<int> keys;
    const char* title;   // the page shown at the end
    const char* shown;   // a line on screen
    const char* hidden;  // a line not on screen
  } cases[] = {
      {"Down past the end", {keyEnd, keyDown}, "Two", "Two top link", "Two last line"},
      {"PgDn at the end", {keyEnd, keyPgDn}, "Two", "Two top link", "Two last line"},
      {"PgDn at the end, the cursor above the last link", {keyEnd, keyUp, keyPgDn}, "Two", "Two top link",
       "Two last line"},
      {"PgDn that reaches the end stays", {keyPgDn}, "One", "One last line", "One top link"},
      {"on through three parts", {keyEnd, keyDown, keyEnd, keyPgDn}, "Three", "Three line 1", "Three last line"},
      {"Up before the start", {keyEnd, keyDown, keyUp}, "One", "One last line", "One top link"},
      {"PgUp at the top", {keyEnd, keyPgDn, keyPgUp}, "One", "One last line", "One top link"},
      {"Up at the top of the first part", {keyUp, keyPgUp}, "One", "One top link", "One last line"},
      {"Down at the end of the last part", {keyEnd, keyDown, keyEnd, keyDown, keyEnd, keyDown}, "Three",
       "Three last line", "Three top link"},
  };
  for (const auto& c : cases) {
    fresh();
    for (int k : c.keys) screen.key(k);
    EXPECT_EQ(runToExit(dbTopicHome), 0) << c.what;
    EXPECT_NE(titleRow().find(c.title), std::string::npos) << c.what << ": " << titleRow();
    EXPECT_TRUE(screenHas(c.shown)) << c.what << ": " << c.shown << "\n" << screen.chars();
    EXPECT_FALSE(screenHas(c.hidden)) << c.what << ": " << c.hidden << "\n" << screen.chars();
    // No part pushed an entry: the seeds and F10's push from the last page.
    EXPECT_EQ(historyCodes().size(), 3u) << c.what;
  }
}

TEST_F(Parts, APageWithoutPartsOrWithABrokenOneStays) {
  for (const int page : {3, 4}) {
    fresh();
    keys({keyEnd, keyDown, keyPgDn});
    EXPECT_EQ(runToExit(page), 0);
    EXPECT_NE(titleRow().find(page == 3 ? "Alone" : "Broken"), std::string::npos) << titleRow();
    EXPECT_TRUE(screenHas(page == 3 ? "Alone last line" : "Broken last line")) << screen.chars();
  }
}

}  // namespace
