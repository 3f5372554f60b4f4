/*
 * Checks searching for files by DOS patterns: the matching itself, walking a folder with
 * dosFindFirst and dosFindNext, and asking for a single name. A search leaves each hit in the
 * current DTA, which dosSetDta can swap for one of the caller's, so a name has to be copied before
 * the next step overwrites it. The last test counts folder reads through the FindFirst fault
 * counter.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/fault.h"
#include "support/scratch_dir.h"

namespace {

TEST(DosWildMatch, DosPatternsWithoutCase) {
  // Name and extension are matched apart, split at the last dot: * alone asks for an empty
  // extension, so it takes noext but not has.ext. Whatever follows a * within its part is ignored,
  // so A*Z.TXT takes ABC.TXT, and a ? at the end may stand for no character, so AB?.TXT takes
  // AB.TXT.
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

std::vector<std::string> findAll(const std::string& pattern) {
  std::vector<std::string> names;
  // Any nonzero result ends the walk, so a failed search and one without hits both give an empty
  // list.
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
  // Byte order puts M before g; the dot file and the directory are left out although their names
  // end in .tmb.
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
  // Detach mine before it goes out of scope, or a later search would write into it.
  dosSetDta(nullptr);
  EXPECT_NE(dosGetDta(), &mine);
}

// A file looked for by its own name is one look at that name, not a read of
// its folder (a man page section holds some 20,000 names): dosFileExists
// reads the folder only for a name not there as written (another case may
// be), and dosFileNamed never.
TEST(DosFind, ANameAsWrittenIsLookedAtWithoutReadingItsFolder) {
  tsupport::ScratchDir tmp;
  tmp.write("page.1.gz", "1");
  tmp.write(".hidden", "1");
  std::filesystem::create_directory(tmp.file("dir.1"));
  // The .hidden row sets the two calls apart: dosFileNamed accepts a dot file, dosFileExists does
  // not.
  struct Case {
    const char* name;
    int exists, named;  // dosFileExists, dosFileNamed
    int folderReads;    // of dosFileExists
  } cases[] = {
      {"page.1.gz", 1, 1, 0}, {"PAGE.1.GZ", 1, 0, 1}, {"page.1", 0, 0, 1},
      {"dir.1", 0, 0, 1},     {".hidden", 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = tmp.dir() + c.name;
    // A new scope per case starts the counts at zero again.
    DosFaultScope faults;
    EXPECT_EQ(dosFileExists(path.c_str()), c.exists);
    EXPECT_EQ(dosFaultCalls(DosOp::FindFirst), c.folderReads);
    EXPECT_EQ(dosFileNamed(path.c_str()), c.named);
    EXPECT_EQ(dosFaultCalls(DosOp::FindFirst), c.folderReads) << "dosFileNamed reads no folder";
  }
}

}  // namespace
