// The file list: the text test, unique titles, search order along the search
// list and PATH, extensions, limits, and building once between clears.
#include <filesystem>
#include <string>
#include <vector>

#include <cerrno>

#include "dos/crit.h"
#include "dos/dos.h"
#include "dos/fault.h"
#include "features_testutil.h"
#include "platform/headless.h"

namespace {

using ftest::EnvGuard;
using ftest::FeatureTest;
using ftest::InDir;
using ftest::writeFile;
using Titles = std::vector<std::string>;

// ---- the text test ----------------------------------------------------------

struct TextCase {
  const char* what;
  std::string bytes;
  int result;
};

TEST_F(FeatureTest, TextTestTakesSmallFilesWithALineEndInTheirFirst255Bytes) {
  const std::string crlfAtEnd = std::string(253, 'x') + "\r\n";      // bytes 253, 254
  const std::string crlfTooLate = std::string(254, 'x') + "\r\n";    // bytes 254, 255
  const TextCase cases[] = {
      {"40000 bytes", "ab\r\n" + std::string(39996, 'x'), 0},
      {"40001 bytes", "ab\r\n" + std::string(39997, 'x'), 5},
      {"empty", "", 5},
      {"one line end", "\r\n", 0},
      {"CR LF at bytes 253 and 254", crlfAtEnd + "tail", 0},
      {"CR LF only from byte 254", crlfTooLate + "tail", 5},
      {"LF alone", "one\ntwo\n", 0},
      {"CR alone", "one\rtwo\r", 5},
      {"LF CR", "one\n\rtwo", 0},
      {"LF only from byte 255", std::string(255, 'x') + "\ntail", 5},
      {"a NUL before the line end", std::string("one\0two\r\n", 10), 5},
  };
  const std::string d = dir("t");
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(d + "f.txt", c.bytes);
    std::uint16_t need = 1;
    char title[kTextTitleRoom + 1] = "?";
    EXPECT_EQ(isTextFile((d + "f.txt").c_str(), &need, title), c.result);
    if (c.result == 0) {
      EXPECT_EQ(need, c.bytes.size() + c.bytes.size() / 16);
      EXPECT_STREQ(title, "f.txt (text)");
    }
  }
  EXPECT_EQ(isTextFile((d + "missing.txt").c_str(), nullptr, nullptr), 5);
}

TEST_F(FeatureTest, TextTitleCutsLongNamesSoTheMarkStays) {
  const std::string d = dir("t");
  const std::string name(50, 'n');
  writeText(d, name + ".txt");
  char title[kTextTitleRoom + 1];
  ASSERT_EQ(isTextFile((d + name + ".txt").c_str(), nullptr, title), 0);
  EXPECT_EQ(std::string(title), std::string(33, 'n') + " (text)");
}

// A text file's name is outside text: the title shows its control characters.
TEST_F(FeatureTest, TextTitleShowsControlCharactersOfTheName) {
  const std::string d = dir("t");
  writeText(d, "a\x1b[2Jb.txt");
  char title[kTextTitleRoom + 1];
  ASSERT_EQ(isTextFile((d + "a\x1b[2Jb.txt").c_str(), nullptr, title), 0);
  EXPECT_STREQ(title, "a\\033[2Jb.txt (text)");
}

// ---- entries ----------------------------------------------------------------

TEST_F(FeatureTest, AddKeepsTitlesUniqueRegardlessOfCase) {
  EXPECT_EQ(fileListAdd(f_.fileList, heap_, "Guide", "/a/guide.tmb", 100, fileKindDatabase), 0);
  EXPECT_EQ(fileListAdd(f_.fileList, heap_, "Notes", "/a/notes.tmb", 300, fileKindDatabase), 1);
  EXPECT_EQ(fileListAdd(f_.fileList, heap_, "GUIDE", "/b/guide.tmb", 900, fileKindDatabase), 0);
  EXPECT_EQ(fileListCount(f_.fileList), 2);
  EXPECT_STREQ(fileListPath(f_.fileList, 0), "/a/guide.tmb");
  EXPECT_EQ(fileListNeed(f_.fileList, 0), 100);
  EXPECT_EQ(fileListKind(f_.fileList, 1), fileKindDatabase);
  EXPECT_EQ(fileListTitle(f_.fileList, 2), nullptr);
  EXPECT_EQ(fileListPath(f_.fileList, -1), nullptr);
  EXPECT_EQ(fileListKind(f_.fileList, 5), 0);
}

TEST_F(FeatureTest, AddRefusesThe33rdEntryAndEntriesWithoutMemory) {
  for (int i = 0; i < kFileListMax; ++i) {
    const std::string t = "T" + std::to_string(i);
    ASSERT_EQ(fileListAdd(f_.fileList, heap_, t.c_str(), "/p", 1, fileKindText), i);
  }
  EXPECT_EQ(fileListAdd(f_.fileList, heap_, "one more", "/p", 1, fileKindText), -1);
  // An existing title still answers.
  EXPECT_EQ(fileListAdd(f_.fileList, heap_, "t5", "/q", 1, fileKindText), 5);
  fileListClear(f_.fileList, heap_);
  EXPECT_EQ(fileListCount(f_.fileList), 0);
  EXPECT_FALSE(fileListSearched(f_.fileList));

  // No working-heap memory for an entry's block.
  ftest::HeapHog hog(heap_);
  EXPECT_EQ(fileListAdd(f_.fileList, heap_, "A title that needs room", "/some/long/path", 1, fileKindText),
            -1);
  EXPECT_EQ(fileListCount(f_.fileList), 0);
}

TEST_F(FeatureTest, MaxNeedIsTheLargestOfAllEntries) {
  fileListAdd(f_.fileList, heap_, "a", "/a", 500, fileKindDatabase);
  fileListAdd(f_.fileList, heap_, "b", "/b", 42500, fileKindText);
  fileListAdd(f_.fileList, heap_, "c", "/c", 7000, fileKindDatabase);
  EXPECT_EQ(fileListMaxNeed(f_.fileList, config_, heap_, ui_), 42500);
}

// ---- building ---------------------------------------------------------------

TEST_F(FeatureTest, SearchFindsDatabasesAndTextFilesWithTheExtensionInAnyCase) {
  const std::string d = dir("docs");
  writeDb(d, "b.tmb", "Beta");
  writeDb(d, "a.TMB", "Alpha");
  writeText(d, "readme.tmb");                 // not a database, but text
  writeFile(d + "junk.tmb", "no line end");   // neither
  writeDb(d, "other.hlp", "Other");           // another extension
  fileSearchDir(f_.fileList, heap_, d.c_str(), "Tmb");
  EXPECT_EQ(titles(), (Titles{"Alpha", "Beta", "readme.tmb (text)"}));
  EXPECT_STREQ(fileListPath(f_.fileList, 0), (d + "a.TMB").c_str());
  EXPECT_EQ(fileListKind(f_.fileList, 0), fileKindDatabase);
  EXPECT_EQ(fileListKind(f_.fileList, 2), fileKindText);
  std::uint16_t need = 0;
  ASSERT_EQ(dbProbe((d + "b.tmb").c_str(), &need, nullptr), dbOk);
  EXPECT_EQ(fileListNeed(f_.fileList, 1), need);
}

// A found file is opened once to tell what it is, a database too (the
// database probe reads the file already open). With every open after a
// file's first one failing, a text file and a database are still listed.
TEST_F(FeatureTest, FoundFilesAreOpenedOnce) {
  struct Case {
    const char* file;
    std::string bytes;        // empty: a database named "Guide"
    const char* failing;      // the title listed while second opens fail (null: none)
    const char* ordinary;     // the title listed otherwise
  } const cases[] = {
      {"notes.txt", "Hello\r\nworld\r\n", "notes.txt (text)", "notes.txt (text)"},
      // Begins as a database, is none: text, from the bytes first read.
      {"magic.txt", "YqK!\r\nnot a database after all\r\n", "magic.txt (text)", "magic.txt (text)"},
      {"guide.txt", "", "Guide", "Guide"},
      {"binary.txt", std::string("ab\0\r\n", 5), nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string d = dir(std::string("once-") + c.file);
    if (c.bytes.empty())
      writeDb(d, c.file, "Guide");
    else
      writeFile(d + c.file, c.bytes);
    fileListClear(f_.fileList, heap_);
    {
      DosFaultScope faults;
      dosFaultInject(DosOp::Open, EIO, 100, 1);  // every open after the first fails
      fileSearchDir(f_.fileList, heap_, d.c_str(), "txt");
    }
    EXPECT_EQ(titles(), c.failing ? Titles{c.failing} : Titles{});
    fileListClear(f_.fileList, heap_);
    fileSearchDir(f_.fileList, heap_, d.c_str(), "txt");
    EXPECT_EQ(titles(), c.ordinary ? Titles{c.ordinary} : Titles{});
  }
}

TEST_F(FeatureTest, BuildFollowsTheExtensionOrderThenTheDirectoryOrder) {
  const std::string one = dir("one");
  const std::string two = dir("two");
  writeDb(two, "g.tmb", "Two guide");
  writeText(two, "notes.txt");
  writeDb(one, "g.tmb", "One guide");
  writeText(one, "list.txt");
  writeDb(one, "h.hlp", "Help file");
  fileSearchListSet(f_.fileList, (one + ";" + two).c_str());

  fileListBuild(f_.fileList, config_, heap_, ui_, false);
  EXPECT_EQ(titles(),
            (Titles{"One guide", "Two guide", "Help file", "list.txt (text)", "notes.txt (text)"}));

  fileListClear(f_.fileList, heap_);
  strCopy(config_.strings.manExtensions, "TXT,Tmb");
  fileListBuild(f_.fileList, config_, heap_, ui_, false);
  EXPECT_EQ(titles(), (Titles{"list.txt (text)", "notes.txt (text)", "One guide", "Two guide"}));
}

// One build reads each folder of the search list once, whatever the
// number of extensions looked for, and opens each file it lists once.
TEST_F(FeatureTest, ABuildReadsEachFolderOnceAndOpensEachFileOnce) {
  const std::string one = dir("reads-one");
  const std::string two = dir("reads-two");
  writeDb(one, "g.tmb", "One guide");
  writeText(one, "list.txt");
  writeDb(two, "h.hlp", "Help file");
  writeDb(two, "k.tmb", "Two guide");
  fileSearchListSet(f_.fileList, (one + ";" + two).c_str());
  strCopy(config_.strings.manExtensions, "TMB,HLP,TXT,DOC");
  DosFaultScope faults;
  fileListBuild(f_.fileList, config_, heap_, ui_, false);
  EXPECT_EQ(titles(), (Titles{"One guide", "Two guide", "Help file", "list.txt (text)"}));
  EXPECT_EQ(dosFaultCalls(DosOp::FindFirst), 2) << "folder reads";
  EXPECT_EQ(dosFaultCalls(DosOp::Open), 4) << "file opens";
}

TEST_F(FeatureTest, SameDatabaseOrSameNameIsListedOnceUnderTheFirstPath) {
  const std::string first = dir("first");
  const std::string cwd = dir("cwd");
  writeDb(first, "guide.tmb", "Guide");
  writeDb(cwd, "guide.tmb", "Guide");     // the same database in the current directory
  writeDb(cwd, "copy.tmb", "GUIDE");      // another file with the same name
  EnvGuard tambo("TAMBOPATH", first.substr(0, first.size() - 1).c_str());
  InDir in(cwd);
  fileSearchListBuild(f_.fileList, "");
  // Without the program's data directory, where another test may put a manual.
  fileSearchListSet(
      f_.fileList,
      std::string(fileSearchList(f_.fileList)).substr(0, first.size() + 1 + cwd.size()).c_str());
  fileListBuild(f_.fileList, config_, heap_, ui_, false);
  ASSERT_EQ(titles(), (Titles{"Guide"}));
  EXPECT_STREQ(fileListPath(f_.fileList, 0), (first + "guide.tmb").c_str());
}

TEST_F(FeatureTest, LongExtensionsAreSplitIntoPiecesOfFour) {
  const std::string d = dir("d");
  writeDb(d, "x.abcd", "Four");
  writeDb(d, "y.ef", "Rest");
  writeDb(d, "z.abcdef", "Whole");
  fileSearchListSet(f_.fileList, d.c_str());
  strCopy(config_.strings.manExtensions, "ABCDEF");
  fileListBuild(f_.fileList, config_, heap_, ui_, false);
  EXPECT_EQ(titles(), (Titles{"Four", "Rest"}));

  // Separators: a comma and spaces after each extension; stray separators
  // give no empty extension (which would match names without one).
  fileListClear(f_.fileList, heap_);
  writeDb(d, "noext", "Bare");
  strCopy(config_.strings.manExtensions, "EF , ABCD,,");
  fileListBuild(f_.fileList, config_, heap_, ui_, false);
  EXPECT_EQ(titles(), (Titles{"Rest", "Four"}));
}

TEST_F(FeatureTest, The33rdFileFoundIsNotListed) {
  const std::string d = dir("many");
  for (int i = 0; i < 33; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%02d.txt", i);
    writeText(d, name);
  }
  fileSearchListSet(f_.fileList, d.c_str());
  fileListBuild(f_.fileList, config_, heap_, ui_, false);
  ASSERT_EQ(fileListCount(f_.fileList), kFileListMax);
  EXPECT_STREQ(fileListTitle(f_.fileList, 31), "f31.txt (text)");
}

TEST_F(FeatureTest, PathIsSearchedOnlyWhileNothingWasFound) {
  const std::string list = dir("list");
  const std::string bin1 = dir("bin1");
  const std::string bin2 = dir("bin2");
  writeDb(bin1, "p.tmb", "On path");
  writeDb(bin2, "q.hlp", "Help on path");
  writeText(list, "local.txt");
  fileSearchListSet(f_.fileList, list.c_str());
  // Empty entries of PATH must not turn into the root directory.
  EnvGuard path("PATH", (":" + bin1 + "::" + bin2.substr(0, bin2.size() - 1)).c_str());

  // Nothing of Tmb along the search list: PATH gives one; from then on PATH
  // is not searched (Hlp is found only on PATH, so it stays out).
  fileListBuild(f_.fileList, config_, heap_, ui_, false);
  EXPECT_EQ(titles(), (Titles{"On path", "local.txt (text)"}));

  // When the search list has a database of the first extension, PATH is
  // never looked at.
  fileListClear(f_.fileList, heap_);
  writeDb(list, "l.tmb", "Local");
  fileListBuild(f_.fileList, config_, heap_, ui_, false);
  EXPECT_EQ(titles(), (Titles{"Local", "local.txt (text)"}));
}

TEST_F(FeatureTest, BuildingHappensOnceBetweenClears) {
  const std::string d = dir("d");
  writeDb(d, "a.tmb", "First");
  fileSearchListSet(f_.fileList, d.c_str());
  fileListBuild(f_.fileList, config_, heap_, ui_, false);
  EXPECT_TRUE(fileListSearched(f_.fileList));
  writeDb(d, "b.tmb", "Second");
  fileListBuild(f_.fileList, config_, heap_, ui_, false);
  EXPECT_EQ(titles(), (Titles{"First"}));
  fileListClear(f_.fileList, heap_);
  fileListBuild(f_.fileList, config_, heap_, ui_, false);
  EXPECT_EQ(titles(), (Titles{"First", "Second"}));
}

TEST_F(FeatureTest, IndexOfBuildsUnlessTheOnlyEntryMatches) {
  const std::string d = dir("d");
  writeDb(d, "a.tmb", "Alpha");
  writeDb(d, "b.tmb", "Beta");
  fileSearchListSet(f_.fileList, d.c_str());

  fileListAdd(f_.fileList, heap_, "Beta", (d + "b.tmb").c_str(), 1, fileKindDatabase);
  EXPECT_EQ(fileListIndexOf(f_.fileList, config_, heap_, ui_, "beta"), 0);
  EXPECT_FALSE(fileListSearched(f_.fileList));

  EXPECT_EQ(fileListIndexOf(f_.fileList, config_, heap_, ui_, "ALPHA"), 1);  // built now, behind the entry held
  EXPECT_TRUE(fileListSearched(f_.fileList));
  EXPECT_EQ(titles(), (Titles{"Beta", "Alpha"}));
  EXPECT_EQ(fileListIndexOf(f_.fileList, config_, heap_, ui_, "Gamma"), -1);
}

// The screen as it stood when the disk-error handler was asked.
std::string g_screenAtError;
int snapshotAndCancel(std::uint16_t, std::uint16_t, void* pc) {
  g_screenAtError = headlessChars(*static_cast<Pc*>(pc));
  return 0;
}

TEST_F(FeatureTest, SearchingBoxStandsWhileFilesAreOpenedAndUnreadableFilesAreSkipped) {
  const std::string d = dir("d");
  writeDb(d, "a.tmb", "Alpha");
  writeDb(d, "b.tmb", "Beta");
  fileSearchListSet(f_.fileList, d.c_str());
  g_screenAtError.clear();
  CritHandler crit;
  critInstall(crit, snapshotAndCancel, &pc_);
  {
    DosFaultScope faults;
    dosFaultInject(DosOp::Open, EIO, 1);  // the first file opened fails
    fileListBuild(f_.fileList, config_, heap_, ui_, true);
  }
  critRestore(crit);
  EXPECT_EQ(titles(), (Titles{"Beta"}));
  // The box, its text on its row 2 inside the frame.
  std::vector<std::string> rows;
  for (std::size_t at = 0; at < g_screenAtError.size();) {
    const std::size_t end = g_screenAtError.find('\n', at);
    rows.push_back(g_screenAtError.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(rows.size(), 25u);
  int textRow = -1;
  for (int r = 0; r < 25; ++r)
    if (rows[r].find(kSearchingText) != std::string::npos) textRow = r;
  ASSERT_GE(textRow, 2) << g_screenAtError;
  EXPECT_NE(rows[textRow].find(std::string("\xe2\x94\x82 ") + kSearchingText + " "),
            std::string::npos)
      << rows[textRow];
  EXPECT_NE(rows[textRow - 2].find("\xe2\x94\x8c"), std::string::npos);  // the frame's top
  EXPECT_FALSE(dlgIsOpen(ui_));
}

TEST_F(FeatureTest, SearchingBoxLeavesTheScreenAsItWas) {
  const std::string d = dir("d");
  writeDb(d, "a.tmb", "Alpha");
  fileSearchListSet(f_.fileList, d.c_str());
  for (int r = 0; r < 25; ++r) vidPutStr(ui_, "background", r, 30, 0x1E);
  const std::string before = screen_.chars();
  fileListBuild(f_.fileList, config_, heap_, ui_, true);
  EXPECT_EQ(fileListCount(f_.fileList), 1);
  EXPECT_EQ(screen_.chars(), before);
  EXPECT_FALSE(dlgIsOpen(ui_));
}

TEST_F(FeatureTest, MaxNeedBuildsTheListSilently) {
  const std::string d = dir("d");
  writeDb(d, "a.tmb", "Alpha");
  writeText(d, "big.txt", "x\r\n" + std::string(16000, 'y'));
  fileSearchListSet(f_.fileList, d.c_str());
  const std::string before = screen_.chars();
  EXPECT_EQ(fileListMaxNeed(f_.fileList, config_, heap_, ui_), 16003 + 16003 / 16);
  EXPECT_EQ(fileListCount(f_.fileList), 2);
  EXPECT_EQ(screen_.chars(), before);
}

// ---- the search list --------------------------------------------------------

TEST_F(FeatureTest, SearchListOrderAndNoDuplicates) {
  const std::string docs = dir("docs");
  const std::string more = dir("more");
  const std::string cwd = dir("cwd");
  const std::string man = dir("man");
  InDir in(cwd);

  // TAMBOPATH entries, separated by ';' or ':', each with a final '/'; the
  // current directory is not entered again when TAMBOPATH has it.
  const std::string tp = docs.substr(0, docs.size() - 1) + ";" + more + ":" +
                         cwd.substr(0, cwd.size() - 1);
  {
    EnvGuard tambo("TAMBOPATH", tp.c_str());
    fileSearchListBuild(f_.fileList, (man + "guide.tmb").c_str());
  }
  std::vector<std::string> entries;
  char entry[kDosPathMax];
  for (const char* p = fileSearchList(f_.fileList); *p != '\0';) {
    p += pathListNext(entry, p, sizeof entry - 1);
    entries.emplace_back(entry);
  }
  // Then the program's data directory, which another test decides.
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0], docs);
  EXPECT_EQ(entries[1], more);
  EXPECT_EQ(entries[2], cwd);
  EXPECT_EQ(entries[3], man);
}

// A TAMBOPATH of any length is taken whole: its last directory, the initial
// database's, the current one and the program's data directory all follow.
TEST_F(FeatureTest, LongTambopathKeepsEveryDirectory) {
  const std::string cwd = dir("cwd");
  const std::string man = dir("man");
  const std::string last = dir("last");
  InDir in(cwd);
  std::string tp;
  for (int i = 0; i < 1000; ++i) tp += "/no/such/directory/number/" + std::to_string(i) + ";";
  tp += last;
  {
    EnvGuard tambo("TAMBOPATH", tp.c_str());
    fileSearchListBuild(f_.fileList, (man + "guide.tmb").c_str());
  }
  std::vector<std::string> entries;
  char entry[kDosPathMax];
  for (const char* p = fileSearchList(f_.fileList); *p != '\0';) {
    p += pathListNext(entry, p, sizeof entry - 1);
    entries.emplace_back(entry);
  }
  ASSERT_EQ(entries.size(), 1004u);
  EXPECT_EQ(entries[0], "/no/such/directory/number/0/");
  EXPECT_EQ(entries[1000], last);
  EXPECT_EQ(entries[1001], man);
  EXPECT_EQ(entries[1002], cwd);
  EXPECT_FALSE(entries[1003].empty()) << "the program's data directory";

  // A list set whole is kept whole too.
  fileSearchListSet(f_.fileList, tp.c_str());
  EXPECT_EQ(std::string(fileSearchList(f_.fileList)), tp);
}

TEST_F(FeatureTest, SearchListTakesRelativeNamesFromTheCurrentDirectory) {
  const std::string cwd = dir("cwd");
  dir("cwd/sub");
  InDir in(cwd);
  EnvGuard tambo("TAMBOPATH", nullptr);
  fileSearchListBuild(f_.fileList, "sub/guide.tmb");
  const std::string list = fileSearchList(f_.fileList);
  EXPECT_EQ(list.rfind(cwd + "sub/;" + cwd + ";", 0), 0u) << list;

  // No initial database: the current directory once.
  fileSearchListBuild(f_.fileList, "");
  EXPECT_EQ(std::string(fileSearchList(f_.fileList)).rfind(cwd + ";", 0), 0u);
  EXPECT_EQ(std::string(fileSearchList(f_.fileList)).find(cwd, 1), std::string::npos);
}

// One test for both places of the bundled manual, so that no two tests put
// files beside the test program at the same time.
TEST_F(FeatureTest, BundledManualDecidesTheProgramsDataDirectory) {
  char prog[kDosPathMax];
  ASSERT_TRUE(progPath(prog, sizeof prog));
  char progDir[kDosPathMax];
  pathDir(progDir, prog);
  const std::string beside = std::string(progDir) + "tambo.tmb";
  const std::filesystem::path share =
      std::filesystem::path(prog).parent_path().parent_path() / "share";
  ASSERT_FALSE(std::filesystem::exists(beside));
  ASSERT_FALSE(std::filesystem::exists(share));
  const std::string cwd = dir("cwd");
  InDir in(cwd);

  // Installed: <prefix>/bin/tambo finds <prefix>/share/tambo/.
  const std::string data = (share / "tambo").string() + "/";
  std::filesystem::create_directories(data);
  writeDb(data, "tambo.tmb", "Bundled manual");
  fileSearchListBuild(f_.fileList, "");
  EXPECT_EQ(std::string(fileSearchList(f_.fileList)), cwd + ";" + data);

  // Beside the program (a build tree): that directory comes first.
  writeDb(progDir, "tambo.tmb", "Bundled manual");
  fileSearchListBuild(f_.fileList, "");
  EXPECT_EQ(std::string(fileSearchList(f_.fileList)), cwd + ";" + progDir);

  std::filesystem::remove(beside);
  std::filesystem::remove_all(share);
  fileSearchListBuild(f_.fileList, "");
  EXPECT_EQ(std::string(fileSearchList(f_.fileList)), cwd + ";" + fileDataDir());
}

}  // namespace
