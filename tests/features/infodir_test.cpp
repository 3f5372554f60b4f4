// Reading the dir files of the Info directories: sections, entries with
// their descriptions, and the lines of a damaged or hostile file skipped
// with a message.
#include <gtest/gtest.h>

#include <string>

#include "features/infodir.h"

namespace {

// Feeds dir file text to infoDirParse and compares what it leaves in an InfoDirectory. kHead
// supplies a preamble, the dir node and the start of its menu, with a decoy entry before the menu
// that must not turn up in a result; the tests append their own menu lines to it. entriesOf
// flattens the sections into one string, so a whole result is checked at once. Parsing adds to the
// directory it is given, which the last test uses to merge two files.
const std::string kHead =
    "This is the file .../info/dir.\n\n\x1f\nFile: dir,\tNode: Top\tThis is the top\n\n"
    "  Not part of the menu: * Fake: (fake).\n\n* Menu:\n\n";

// One line per section, in stored order, such as "[One] {A|a|Top|First.}". A section without
// entries still gives its bare "[One]" line.
std::string entriesOf(const InfoDirectory& d) {
  std::string out;
  for (const InfoDirSection& s : d.sections) {
    out += "[" + s.name + "]";
    for (const InfoDirEntry& e : s.entries)
      out += " {" + e.title + "|" + e.manual + "|" + e.node + "|" + e.description + "}";
    out += "\n";
  }
  return out;
}

TEST(InfoDir, MenuLinesBecomeSectionsAndEntries) {
  const struct {
    const char* name;
    std::string menu;
    std::string entries;
  } cases[] = {
      {"a manual's Top", "Basics\n* Grep: (grep).        Print lines.\n",
       "[Basics] {Grep|grep|Top|Print lines.}\n"},
      {"a node", "Basics\n* Common options: (coreutils)Common options.\n",
       "[Basics] {Common options|coreutils|Common options|}\n"},
      {"a description that goes on",
       "Basics\n* File permissions: (coreutils)File permissions.\n                    Access modes.\n",
       "[Basics] {File permissions|coreutils|File permissions|Access modes.}\n"},
      {"two sections", "One\n* A: (a).  First.\n\nTwo\n* B: (b).  Second.\n",
       "[One] {A|a|Top|First.}\n[Two] {B|b|Top|Second.}\n"},
      {"entries before any section", "* A: (a).  First.\n", "[] {A|a|Top|First.}\n"},
      {"an entry twice", "One\n* A: (a).  First.\n* A: (a).  Again.\n", "[One] {A|a|Top|First.}\n"},
      {"a period inside the node name",
       "One\n* bzip2 and libbzip2, version 1.0.8: (manual).\n       A program.\n",
       "[One] {bzip2 and libbzip2, version 1.0.8|manual|Top|A program.}\n"},
      {"no manual named", "One\n* Local::  A node of dir.\n* Broken: grep.\n", ""},
      {"CR LF line ends", "One\r\n* A: (a).  First.\r\n", "[One] {A|a|Top|First.}\n"},
  };
  for (const auto& c : cases) {
    InfoDirectory d;
    infoDirParse(kHead + c.menu, "dir", d);
    // Sections left without entries do not count here.
    std::string got = entriesOf(d);
    std::string kept;
    // entriesOf ends each section with a newline, so find always has one to hit and the loop moves
    // on. A line without a brace is a section with no entries and is dropped.
    for (std::size_t at = 0; at < got.size();) {
      const std::size_t end = got.find('\n', at);
      const std::string line = got.substr(at, end - at + 1);
      if (line.find('{') != std::string::npos) kept += line;
      at = end + 1;
    }
    EXPECT_EQ(kept, c.entries) << c.name;
    EXPECT_TRUE(d.problems.empty()) << c.name;
  }
}

TEST(InfoDir, HostileLinesAreSkippedWithAMessage) {
  const std::string menu = "One\n* A: (a).  First.\n"
                           "* Evil: (evil).  \x1b]0;owned\x07 title change\n"
                           "* Huge: (huge).  " + std::string(500, 'x') + "\n"
                           "* B: (b).  Second.\n";
  InfoDirectory d;
  infoDirParse(kHead + menu, "/i/dir", d);
  EXPECT_EQ(entriesOf(d), "[One] {A|a|Top|First.} {B|b|Top|Second.}\n");
  ASSERT_EQ(d.problems.size(), 2u);
  EXPECT_EQ(d.problems[0].where, "/i/dir");
  EXPECT_EQ(d.problems[0].what, "line 12 holds control characters, skipped");
  EXPECT_EQ(d.problems[1].what, "line 13 is longer than 400 characters, skipped");
  // The message must not carry the control bytes it reports. The cast keeps bytes from 0x80 up
  // from counting as negative where char is signed.
  for (const InfoDirProblem& p : d.problems)
    for (const char c : p.what) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << p.what;
}

TEST(InfoDir, SectionsOfSeveralFilesBecomeOne) {
  InfoDirectory d;
  infoDirParse(kHead + "One\n* A: (a).  First.\n", "dir1", d);
  // "One" keeps its place from dir1 although "Two" comes first here; B joins it and the repeated A
  // is dropped, which leaves three entries.
  infoDirParse(kHead + "Two\n* C: (c).  Third.\n\nOne\n* B: (b).  Second.\n* A: (a).  First.\n", "dir2", d);
  EXPECT_EQ(entriesOf(d), "[One] {A|a|Top|First.} {B|b|Top|Second.}\n[Two] {C|c|Top|Third.}\n");
  EXPECT_EQ(infoDirCount(d), 3u);
}

}  // namespace
