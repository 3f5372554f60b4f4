// The manual a reference names: which names are taken as manuals' names,
// where the manual is looked for (the Info directories only) and which
// Debian package is named for one that is not installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "features/manimport.h"
#include "support/env_guard.h"
#include "support/scratch_dir.h"

namespace {

TEST(ManualName, OnlyPlainNamesAreManualsNames) {
  const struct {
    std::string name;
    bool usable;
  } cases[] = {
      {"bash", true},
      {"gnupg.info", true},
      {"find-maint", true},
      {"", false},
      {".", false},
      {"..", false},
      {"../../x", false},
      {"/etc/passwd", false},
      {"a/b", false},
      {"esc\x1b[2Jape", false},
      {"tab\tname", false},
      {"del\x7f", false},
      {std::string(100, 'm'), true},
      {std::string(101, 'm'), false},
  };
  for (const auto& c : cases) EXPECT_EQ(manualNameUsable(c.name), c.usable) << c.name;
}

TEST(ManualName, TheDebianPackageWhenItIsNamedOtherwise) {
  const struct {
    const char* manual;
    const char* package;
  } cases[] = {
      {"bash", "bash-doc"}, {"Bash", "bash-doc"},   {"make", "make-doc"},
      {"find", "findutils"}, {"emacs", "emacs-common-non-dfsg"},
      {"bash.info", "bash-doc"}, {"grep", ""},      {"nosuch", ""},
      {"bash-doc", ""},
  };
  for (const auto& c : cases) EXPECT_STREQ(manualDebianPackage(c.manual), c.package) << c.manual;
}

// A scratch Info directory (INFOPATH) and cache, and a current folder that
// holds a manual of the same name: only the Info directory's counts.
class ManualJob : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.ok());
    std::filesystem::create_directories(scratch_.file("info"));
    std::filesystem::create_directories(scratch_.file("here"));
    std::ofstream(scratch_.file("info/beta.info.gz")) << "x";
    std::ofstream(scratch_.file("here/alpha.info")) << "x";
    std::ofstream(scratch_.file("here/beta")) << "x";
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(scratch_.file("here"));
  }
  void TearDown() override { std::filesystem::current_path(old_); }

  tsupport::ScratchDir scratch_{"tambo-manjob"};
  tsupport::EnvGuard infoPath_{"INFOPATH", nullptr};
  tsupport::EnvGuard cache_{"XDG_CACHE_HOME", nullptr};
  std::filesystem::path old_;
};

TEST_F(ManualJob, TheManualIsLookedForInTheInfoDirectoriesOnly) {
  infoPath_.set(scratch_.file("info").c_str());
  cache_.set(scratch_.file("cache").c_str());
  const struct {
    const char* name;
    ManualResult result;
    const char* source;  // on manualOk
  } cases[] = {
      {"beta", manualOk, "info/beta.info.gz"},
      {"beta.info", manualOk, "info/beta.info.gz"},
      {"alpha", manualNotInstalled, ""},       // only in the current folder
      {"alpha.info", manualNotInstalled, ""},
      {"../here/alpha.info", manualBadName, ""},
      {"..", manualBadName, ""},
  };
  for (const auto& c : cases) {
    StartImportJob job;
    std::string error;
    EXPECT_EQ(manualInfoJob(c.name, 76, &job, &error), c.result) << c.name;
    if (c.result != manualOk) continue;
    EXPECT_EQ(job.source, scratch_.file(c.source)) << c.name;
    EXPECT_FALSE(job.man);
    EXPECT_TRUE(job.quiet);
    EXPECT_EQ(job.width, 76);
    // In the cache, named as the start-up names the same manual.
    EXPECT_EQ(job.database.rfind(scratch_.file("cache/tambo/beta-"), 0), 0u) << job.database;
    StartImportJob same;
    same.source = same.sourceFile = job.source;
    same.width = 76;
    startNameDatabase(same, scratch_.file("cache/tambo/"));
    EXPECT_EQ(job.database, same.database);
  }
}

TEST_F(ManualJob, WithoutACacheDirectoryNothingIsImported) {
  infoPath_.set(scratch_.file("info").c_str());
  const tsupport::EnvGuard home("HOME", nullptr);
  StartImportJob job;
  std::string error;
  EXPECT_EQ(manualInfoJob("beta", 76, &job, &error), manualFailed);
  EXPECT_NE(error.find("no cache directory"), std::string::npos) << error;
}

// A database named before the viewer relied on the make-up it has now
// (its identity the source and the width alone) is never the one used.
TEST(ManualJobName, ADatabaseOfAnEarlierMakeUpIsNotReused) {
  StartImportJob job;
  job.source = job.sourceFile = "/usr/share/info/grep.info.gz";
  job.width = 76;
  startNameDatabase(job, "/c/");
  EXPECT_EQ(job.database.rfind("/c/grep-", 0), 0u) << job.database;
  EXPECT_NE(job.database, startCacheName("/c/", job.sourceFile, job.sourceFile + "\n76", false));
  StartImportJob wider = job;
  wider.width = 100;
  startNameDatabase(wider, "/c/");
  EXPECT_NE(wider.database, job.database);
}

}  // namespace
