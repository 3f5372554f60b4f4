// The directory page on dir files written here: more entries than one page
// holds, and a dir file too large to read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "viewer_fixture.h"

#include "support/env_guard.h"
#include "features/infodir.h"
#include "support/scratch_dir.h"
#include "ui/cmdcodes.h"
#include "ui/kbdkeys.h"

namespace {

using vloop::Page;
using vloop::ViewerLoop;

class Directory : public ViewerLoop {
 protected:
  void SetUp() override {
    ViewerLoop::SetUp();
    DbwDatabase db;
    db.pages.push_back(Page("Top").line("Home.").link("Directory", viewCmdDirectory).page);
    db.topics.push_back({dbTopicHome, 0});
    write(db);
    ASSERT_TRUE(info_.ok());
    std::filesystem::create_directories(info_.file("one"));
    std::filesystem::create_directories(info_.file("two"));
    infoPath_.set((info_.file("one") + ":" + info_.file("two")).c_str());
  }
  static std::string head() { return "\x1f\nFile: dir,\tNode: Top\n\n* Menu:\n\n"; }
  tsupport::ScratchDir info_{"tambo-dirpage"};
  tsupport::EnvGuard infoPath_{"INFOPATH", nullptr};
};

TEST_F(Directory, MoreEntriesThanAPageHoldsAreCounted) {
  {
    std::ofstream dir(info_.file("one/dir"));
    dir << head() << "Many\n";
    for (int i = 0; i < 1000; ++i) dir << "* Manual" << i << ": (manual" << i << ").   Number " << i << ".\n";
  }
  screen.key(keyEnter);
  screen.key(keyEnd);
  screen.key(keyF10);
  run(dbTopicHome);
  EXPECT_NE(titleRow().find("Directory of Manuals"), std::string::npos) << titleRow();
  EXPECT_TRUE(screenHas("Manual399")) << screen.chars();
  EXPECT_FALSE(screenHas("Manual400")) << screen.chars();
  // 600 of these and those of the machine's own dir file (/usr/share/info is
  // always read last).
  const int row = rowOf("more entries are not shown.");
  ASSERT_GE(row, 0) << screen.chars();
  const std::string line = screen.row(row);
  const std::size_t digits = line.find_first_of("0123456789");
  ASSERT_NE(digits, std::string::npos) << line;
  EXPECT_GE(std::stoi(line.substr(digits)), 600) << line;
}

TEST_F(Directory, ADirFileTooLargeIsNamedAndSkipped) {
  {
    std::ofstream big(info_.file("one/dir"));
    big << head() << "Big\n* Big: (big).   Never shown.\n" << std::string(kInfoDirFileMax, ' ') << "\n";
    std::ofstream ok(info_.file("two/dir"));
    ok << head() << "Fine\n* Fine: (fine).   Shown.\n";
  }
  screen.key(keyEnter);
  screen.key(keyF10);
  run(dbTopicHome);
  EXPECT_TRUE(screenHas("Fine                     Shown.")) << screen.chars();
  fresh();
  screen.key(keyEnter);
  screen.key(keyEnd);  // what was left out is named at the page's end
  screen.key(keyF10);
  run(dbTopicHome);
  EXPECT_TRUE(screenHas("Left out of the dir files:")) << screen.chars();
  EXPECT_TRUE(screenHas("larger than 1024 KB, skipped")) << screen.chars();
  EXPECT_FALSE(screenHas("Never shown.")) << screen.chars();
}

// A dir file of nothing but escape sequences: the page still comes, naming
// the first of them and counting the rest.
TEST_F(Directory, AFileOfEscapeSequencesIsCountedNotListed) {
  {
    std::ofstream dir(info_.file("one/dir"), std::ios::binary);
    dir << head() << "Bad\n";
    for (int i = 0; i < 5000; ++i) dir << "* E" << i << ": (e).  \x1b[31mred\x1b[0m\n";
  }
  screen.key(keyEnter);
  screen.key(keyEnd);
  screen.key(keyF10);
  run(dbTopicHome);
  EXPECT_NE(titleRow().find("Directory of Manuals"), std::string::npos) << titleRow();
  EXPECT_TRUE(screenHas("and 4980 more.")) << screen.chars();
  EXPECT_FALSE(screenHas("red")) << screen.chars();
}

}  // namespace
