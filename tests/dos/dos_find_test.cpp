/*
 * Checks how names are matched against wildcard patterns and how a directory is searched with
 * them. A search is one first call followed by next calls until the result is not 0. Each hit
 * lands in the current DTA, which the caller may replace with its own, so the tests read the names
 * from there.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "support/scratch_dir.h"

namespace {

// A lone * refuses has.ext, while *.* takes even noext. A ? before the dot may stand for no
// character, so AB?.TXT takes AB.TXT.
TEST(DosWildMatch, DosPatternsWithoutCase) {
  struct {
    const char* pattern;
    const char* name;
    int match;
  } cases[] = {
      {"*.Tmb", "MANUAL.TMB", 1},  {"*.Tmb", "manual.tmb", 1}, {"*.tmb", "manual.tmbx", 0},
      {"*.*", "anything.x", 1},    {"*.*", "noext", 1},        {"*", "noext", 1},
      {"*", "has.ext", 0},         {"*.", "noext", 1},         {"MAN?AL.TMB", "manual.tmb", 1},
      {"AB?.TXT", "AB.TXT", 1},    {"AB?.TXT", "ABCD.TXT", 0}, {"A*Z.TXT", "ABC.TXT", 1},
      {"*.K!", "help.k!", 1},      {"*.hlp", "a.b.HLP", 1},    {"readme", "README", 1},
      {"readme", "readme2", 0},    {"\x81*.txt", "\x9a.txt", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(dosWildMatch(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
}

// Each name is copied out at once, because the next hit overwrites the same DTA.
std::vector<std::string> findAll(const std::string& pattern) {
  std::vector<std::string> names;
  for (int rc = dosFindFirst(pattern.c_str()); rc == 0; rc = dosFindNext()) names.emplace_back(dosGetDta()->name);
  return names;
}

TEST(DosFind, CaseInsensitiveNormalFilesInNameOrder) {
  tsupport::ScratchDir tmp;
  tmp.write("MANUAL.TMB", "12345");
  tmp.write("guide.tmb", "1");
  tmp.write("notes.txt", "1");
  tmp.write(".hidden.tmb", "1");
  std::filesystem::create_directory(tmp.file("dir.tmb"));
  // M sorts before g by character code. The hidden file and the directory are left out although
  // their names end in .tmb.
  EXPECT_EQ(findAll(tmp.dir() + "*.Tmb"), (std::vector<std::string>{"MANUAL.TMB", "guide.tmb"}));
  EXPECT_EQ(findAll(tmp.dir() + "*.none"), std::vector<std::string>{});
  EXPECT_EQ(dosFindFirst((tmp.dir() + "missing/*.*").c_str()), -1);

  ASSERT_EQ(dosFindFirst((tmp.dir() + "manual.tmb").c_str()), 0);
  const DosDta* dta = dosGetDta();
  EXPECT_STREQ(dta->name, "MANUAL.TMB");
  EXPECT_EQ(dta->size, 5u);
  EXPECT_NE(dta->date, 0);
}

TEST(DosFind, OwnDtaAndFileExists) {
  tsupport::ScratchDir tmp;
  tmp.write("a.txt", "1");
  tmp.write("b.txt", "1");
  DosDta mine;
  dosSetDta(&mine);
  ASSERT_EQ(dosFindFirst((tmp.dir() + "*.txt").c_str()), 0);
  EXPECT_STREQ(mine.name, "a.txt");
  // dosFileExists uses a DTA of its own: the search in `mine` goes on.
  EXPECT_EQ(dosFileExists((tmp.dir() + "B.TXT").c_str()), 1);
  EXPECT_EQ(dosFileExists((tmp.dir() + "c.txt").c_str()), 0);
  EXPECT_EQ(dosGetDta(), &mine);
  ASSERT_EQ(dosFindNext(), 0);
  EXPECT_STREQ(mine.name, "b.txt");
  EXPECT_EQ(dosFindNext(), -1);
  // mine is a local, so the DTA must be switched away from it before the test returns.
  dosSetDta(nullptr);
  EXPECT_NE(dosGetDta(), &mine);
}

}  // namespace
