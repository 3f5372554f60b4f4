// Pages of an imported manual that stand for another manual's node: the
// viewer's page that says why one cannot be followed, the refusal of a step
// from manual to manual that goes on into a manual again, and the search
// for a node's page by its title.
#include <gtest/gtest.h>

#include <string>

#include "viewer_fixture.h"

#include "support/env_guard.h"
#include "ui/kbdkeys.h"
#include "viewer/loop/cmd.h"
#include "viewer/pages/othermanual.h"

namespace {

using vloop::Page;
using vloop::ViewerLoop;

// A page that stands for node of manual, as the importer writes it.
DbwPage otherPage(const std::string& manual, const std::string& node) {
  DbwPage p = Page("(" + manual + ")" + node).line("This node is in another manual.").page;
  p.values = {{"OtherManual", manual}, {"OtherNode", node}};
  return p;
}

class OtherManual : public ViewerLoop {
 protected:
  void SetUp() override {
    ViewerLoop::SetUp();
    DbwDatabase db;
    db.name = "Other test";
    db.pages.push_back(Page("Top")
                           .line("References:")
                           .link("Outside", 1)
                           .link("Nothing", 2)
                           .link("Rules", 3)
                           .page);
    db.pages.push_back(otherPage("../../x", "Top"));
    db.pages.push_back(otherPage("nosuch", "Top"));
    db.pages.push_back(otherPage("make", "Rules"));
    db.pages.push_back(otherPage("second letter", "Top"));  // titled "(second letter)Top"
    db.pages.push_back(Page("Second Letter").line("The node.").page);
    db.pages.push_back(Page("(second letter)Top").line("A node of that very name.").page);
    db.pages.push_back(Page("THIRD").line("Another node.").page);
    db.topics.push_back({dbTopicHome, 0});
    path_ = write(db);
  }
  std::string path_;
  // No Info directory holds any manual the pages name.
  tsupport::EnvGuard infoPath_{"INFOPATH", "/nonexistent-info-dir"};
};

TEST_F(OtherManual, ReferencesThatCannotBeFollowedShowWhy) {
  const struct {
    int tabs;           // from the first link
    const char* title;  // of the page shown
    const char* line;
  } cases[] = {
      {0, "Reference Not Followed", "../../x"},
      {1, "Manual Not Installed", "To read it, install the manual 'nosuch'."},
      {2, "Manual Not Installed", "On Debian it comes with the package make-doc."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    fresh();
    for (int i = 0; i < c.tabs; ++i) screen.key(keyTab);
    screen.key(keyEnter);
    screen.key(keyF10);
    run(dbTopicHome);
    EXPECT_NE(titleRow().find(c.title), std::string::npos) << titleRow();
    EXPECT_TRUE(screenHas(c.line)) << screen.chars();
    // Nothing else was opened.
    EXPECT_STREQ(s.features.current.path, path_.c_str());
  }
}

TEST_F(OtherManual, GoingBackLeavesThePageThatSaysWhy) {
  screen.key(keyTab);
  screen.key(keyEnter);
  screen.key(keyEsc);
  screen.key(keyF10);
  run(dbTopicHome);
  EXPECT_NE(titleRow().find("Top"), std::string::npos) << titleRow();
  EXPECT_TRUE(screenHas("References:")) << screen.chars();
}

// Reached by a step into another manual, a page that leads into a manual
// again is refused (a loop), whatever manual it names.
TEST_F(OtherManual, AStepFromManualToManualIsNotFollowedTwice) {
  ASSERT_EQ(init(), 0);
  ASSERT_EQ(cmdLoadCode(s, 3), dbOk);
  screen.key(keyEsc);
  const OtherStep step = viewOtherManual(s, 3, true);
  EXPECT_EQ(step.kind, OtherStep::shown);
  EXPECT_EQ(step.next, viewCmdBack);
  EXPECT_TRUE(screenHas("Reference Not Followed")) << screen.chars();
  EXPECT_TRUE(screenHas("leads on into the manual 'make'")) << screen.chars();
  EXPECT_STREQ(s.features.current.path, path_.c_str());
  // Not reached so, the same page is the one of a manual not installed.
  ASSERT_EQ(cmdLoadCode(s, 3), dbOk);
  screen.key(keyEsc);
  EXPECT_EQ(viewOtherManual(s, 3, false).kind, OtherStep::shown);
  EXPECT_TRUE(screenHas("Manual Not Installed")) << screen.chars();
  // A node page is none of these.
  ASSERT_EQ(cmdLoadCode(s, 5), dbOk);
  EXPECT_EQ(viewOtherManual(s, 5, true).kind, OtherStep::none);
}

TEST_F(OtherManual, ANodesPageIsFoundByItsTitle) {
  ASSERT_EQ(init(), 0);
  const struct {
    const char* node;
    int page;
  } cases[] = {
      {"Top", 0},
      {"Second Letter", 5},
      {"second letter", 5},         // letter case ignored when nothing matches exactly
      {"(second letter)Top", 6},    // never a page of another manual
      {"third", 7},
      {"Fourth", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(viewFindNodePage(s, c.node), c.page) << c.node;
}

}  // namespace
