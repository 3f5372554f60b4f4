// A resident copy of a manual that has a menu of its own, as a user meets
// it in tmux: each way of installing it, then a pop-up that shows the
// manual with its menu on the bar and leaves with F10; and the error box
// of a pop-up, which ends on any key.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "copy_fixture.h"
#include "kernel/dbwrite.h"
#include "support/tmux_session.h"

namespace {

using tsupport::TmuxSession;

// A home page linking to a second page, and a menu of its own: a title and
// five items, each a text the viewer keeps while the database is open.
DbwDatabase menuManual(const std::string& name) {
  DbwDatabase db;
  db.name = name;
  DbwPage home;
  home.title = name + " home";
  home.lines = {"  Second page"};
  home.links = {{0, 2, 11, 1, 0}};
  DbwPage second;
  second.title = "The second page";
  second.lines = {"Text of the second page."};
  db.pages = {home, second};
  db.topics = {{-8, 0}};
  db.settings = {{"_mA", "    0    0 84  0Tools"},      {"_mB", "    1    0 83  0Second page"},
                 {"_mC", "    1    0 65  0Also second"}, {"_mD", "    0    0  0  0-"},
                 {"_mE", "    1    0 84  0Third item"},  {"_mF", "    1    0  0  0Fourth item"}};
  return db;
}

class PopUpMenuE2E : public rtest::CopyFixture {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    CopyFixture::SetUp();
  }
  std::unique_ptr<TmuxSession> pane() const {
    auto t = std::make_unique<TmuxSession>(80, 25, "env PS1='$ ' bash --norc --noprofile", "rpm");
    t->waitFor("$");
    return t;
  }
  void type(const TmuxSession& t, const std::string& line) const {
    t.raw(line);
    t.keys("Enter");
  }
  void writeManual(const std::string& file, const std::string& name) const {
    DbwError err;
    ASSERT_EQ(dbwWriteFile(menuManual(name), (dir_ + file).c_str(), err), dbwOk) << err.message;
  }
};

struct Install {
  const char* args;     // the install command's arguments
  bool showsViewer;     // the viewer comes up once before the copy is installed
  const char* manual;   // the name of the manual the pop-up shows
};

class InstallKinds : public PopUpMenuE2E, public ::testing::WithParamInterface<Install> {};

TEST_P(InstallKinds, PopUpShowsTheManualAndItsMenuAndLeavesWithF10) {
  const Install k = GetParam();
  // The manual found on the search path, and one named on the command line.
  writeManual("docs/guide.tmb", "Found Guide");
  writeManual("named.tmb", "Named Guide");
  const auto t = pane();
  type(*t, "clear; " + command(k.args) + "; echo INSTALL-RC=$?");
  if (k.showsViewer) {
    ASSERT_TRUE(t->waitFor(std::string(k.manual) + " home")) << t->screen();
    t->keys("F10");
  }
  ASSERT_TRUE(t->waitFor("INSTALL-RC=0")) << t->screen();
  const int copy = copyPid();
  ASSERT_GT(copy, 0);

  for (int round = 1; round <= 2; ++round) {
    const std::string mark = "POPUP" + std::to_string(round) + "-RC=";
    type(*t, "clear; echo FOREGROUND-MARK; " + command("--pop-up") + "; echo " + mark + "$?");
    ASSERT_TRUE(t->waitFor(std::string(k.manual) + " home")) << t->screen();
    EXPECT_EQ(t->screen().find("Internal Error"), std::string::npos) << t->screen();
    EXPECT_NE(t->row(0).find("Tools"), std::string::npos) << t->screen();
    t->keys("F10");
    ASSERT_TRUE(t->waitFor(mark + "0")) << t->screen();
    EXPECT_NE(t->screen().find("FOREGROUND-MARK"), std::string::npos) << t->screen();
    EXPECT_EQ(t->flag("alternate_on"), "0");
  }

  type(*t, command("/U") + "; echo REMOVE-RC=$?");
  ASSERT_TRUE(t->waitFor("REMOVE-RC=0")) << t->screen();
  EXPECT_TRUE(waitGone(copy));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, InstallKinds,
    ::testing::Values(Install{"/I /Q", false, "Found Guide"}, Install{"/I", true, "Found Guide"},
                      Install{"/ID /Q", false, "Found Guide"}, Install{"/IX /Q", false, "Found Guide"},
                      Install{"/I /Q named.tmb", false, "Named Guide"},
                      Install{"/I named.tmb", true, "Named Guide"}),
    [](const auto& info) {
      std::string name;
      for (const char* c = info.param.args; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
      return name;
    });

// The box a pop-up shows when its viewer cannot start ends on whatever key
// is pressed, and the pop-up with it.
TEST_F(PopUpMenuE2E, APopUpsErrorBoxEndsOnAnyKey) {
  writeManual("docs/guide.tmb", "Found Guide");
  ASSERT_EQ(tambo("/I /Q").rc, 0);
  std::filesystem::remove(dir_ + "docs/guide.tmb");
  const auto t = pane();
  for (const char* key : {"x", "Escape", "Enter", "F10"}) {
    const std::string mark = std::string("AFTER-") + key + "-RC=";
    type(*t, "clear; " + command("--pop-up") + "; echo " + mark + "$?");
    ASSERT_TRUE(t->waitFor("initializing Viewer.")) << key << "\n" << t->screen();
    EXPECT_NE(t->screen().find("Press any key..."), std::string::npos) << t->screen();
    t->keys(key);
    ASSERT_TRUE(t->waitFor(mark + "1")) << key << "\n" << t->screen();
    EXPECT_EQ(t->screen().find("Press any key..."), std::string::npos) << t->screen();
    EXPECT_EQ(t->flag("alternate_on"), "0");
  }
}

}  // namespace
