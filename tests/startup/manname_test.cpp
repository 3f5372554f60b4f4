// The forms a man page is named in on the command line.
#include "startup/manname.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "startup/import.h"

namespace {

// The index goes in at the "--man" word and comes out at the last word used, so a caller can go on
// with the word after it. For "--man -s 5 passwd" it moves from 0 to 3 and the page reads
// "passwd(5)".
TEST(ManName, TheFormsManTakes) {
  const struct {
    std::vector<std::string> words;  // from the "--man" word on
    const char* page;                // "" when none is named
    std::size_t last;                // the last word taken
  } cases[] = {
      {{"--man", "ls"}, "ls", 1},
      {{"--man=ls"}, "ls", 0},
      {{"--man", "5", "passwd"}, "passwd(5)", 2},
      {{"--man", "3p", "printf"}, "printf(3p)", 2},
      {{"--man", "-s", "5", "passwd"}, "passwd(5)", 3},
      {{"--man", "passwd(5)"}, "passwd(5)", 1},
      {{"--man", "8"}, "8", 1},                 // a lone section is a name
      {{"--man", "ls", "/Q"}, "ls", 1},         // a name is no section
      {{"--man", "n", "after"}, "after(n)", 2},
      {{"--man", "5", "--help"}, "5", 1},       // no page after the section
      {{"--man", "-s", "5"}, "-s", 1},          // -s without a page: the word itself
      {{"--man"}, "", 0},
      {{"--man="}, "", 0},
  };
  for (const auto& c : cases) {
    std::size_t i = 0;
    std::string page, error;
    const bool ok = startReadManPage(c.words, &i, &page, &error);
    // An empty page in the table stands for a refusal; the index and the page are then left
    // unchecked, and only the message counts.
    EXPECT_EQ(ok, c.page[0] != '\0') << c.words.back();
    if (ok) {
      EXPECT_EQ(page, c.page) << c.words.back();
      EXPECT_EQ(i, c.last) << c.words.back();
    } else {
      EXPECT_EQ(error, "--man needs the name of a man page");
    }
  }
}

TEST(ManName, AFileNameThatNamesNoFileIsThePageOfItsSection) {
  const struct {
    const char* written;
    const char* page;
  } cases[] = {
      {"passwd.5.gz", "passwd(5)"}, {"ls.1", "ls(1)"}, {"printf.3p.gz", "printf(3p)"},
      {"ls", "ls"},                 {"a.b.c", "a.b.c"}, {"./ls.1", "./ls.1"},  // a path stays a path
      {"tar.xz", "tar.xz"},         {".1", ".1"},
  };
  // "passwd.5.gz" loses ".gz", then its "5" becomes the section. "tar.xz" and "a.b.c" end in no
  // section and ".1" has no name before the dot, so these come back unchanged.
  for (const auto& c : cases) EXPECT_EQ(startManPageOfFileName(c.written), c.page) << c.written;
}

TEST(ManName, ManWidthWhenItIsAWidth) {
  EXPECT_EQ(startManWidthFrom("", 78), 78);
  EXPECT_EQ(startManWidthFrom("60", 78), 60);
  EXPECT_EQ(startManWidthFrom("20", 78), 20);
  EXPECT_EQ(startManWidthFrom("132", 78), 132);
  // 20 and 132 are the ends of the accepted range; a value outside it, or one with trailing
  // characters, gives the fallback of 78 and is not clamped.
  EXPECT_EQ(startManWidthFrom("19", 78), 78);
  EXPECT_EQ(startManWidthFrom("500", 78), 78);
  EXPECT_EQ(startManWidthFrom("60x", 78), 78);
}

TEST(ManName, APageOfASectionIsLookedForInThatSectionOnly) {
  const std::vector<std::string> files = {"/m/man1/passwd.1.gz", "/m/man5/passwd.5.gz",
                                          "/m/man3/printf.3p"};
  // The disk is not touched: a page is found only when the search builds exactly one of the listed
  // paths.
  const StartFileTest isFile = [&files](const std::string& f) {
    for (const std::string& have : files)
      if (have == f) return true;
    return false;
  };
  EXPECT_EQ(startFindManFile("passwd", "/m", isFile), "/m/man1/passwd.1.gz");
  EXPECT_EQ(startFindManFile("passwd(5)", "/m", isFile), "/m/man5/passwd.5.gz");
  // The folder takes just the digit, man3, while the file's suffix keeps the whole section, ".3p".
  EXPECT_EQ(startFindManFile("printf(3p)", "/m", isFile), "/m/man3/printf.3p");
  // Sections 1 and 5 both have a passwd page, yet neither stands in for the missing section 8.
  EXPECT_EQ(startFindManFile("passwd(8)", "/m", isFile), "");
}

}  // namespace
