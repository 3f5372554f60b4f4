// Opening Info manuals and man pages directly: how a word finds its manual,
// where the database goes in the cache, and when the cache is built again.
// The compiler runs as the real program of the build tree.
#include "startup/import.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "kernel/db.h"
#include "kernel/kernel.h"
#include "startup/startup.h"
#include "support/env_guard.h"
#include "support/scratch_dir.h"
#include "viewer/loop/session.h"

namespace {

namespace fs = std::filesystem;
using tsupport::EnvGuard;
using tsupport::ScratchDir;

// A small Info manual of two nodes; `title` goes into the Top node's text.
std::string smallInfo(const std::string& file, const std::string& title) {
  return "This is " + file + ".\n\n\037\nFile: " + file +
         ",  Node: Top,  Next: Second,  Up: (dir)\n\n" + title +
         "\n************\n\n* Menu:\n\n* Second::     The second node.\n\n\037\nFile: " + file +
         ",  Node: Second,  Prev: Top,  Up: Top\n\nThe second node.\n";
}

std::int64_t fileTime(const std::string& name) {
  std::int64_t t = -1;
  EXPECT_EQ(dosFileTime(name.c_str(), &t), 0) << name;
  return t;
}

// Moves a file's time by the given seconds.
void shiftTime(const std::string& name, int seconds) {
  fs::last_write_time(name, fs::last_write_time(name) + std::chrono::seconds(seconds));
}

bool isDatabase(const std::string& name) {
  std::uint16_t need = 0;
  return dbProbe(name.c_str(), &need, nullptr) == 0 && need != 0;
}

// Every name in a folder, hidden ones included.
std::set<std::string> namesIn(const std::string& dir) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) names.insert(e.path().filename().string());
  return names;
}

TEST(StartInfoDirs, InfopathFirstThenTheSystemFolder) {
  EXPECT_EQ(startInfoDirs(""), std::vector<std::string>({"/usr/share/info/"}));
  EXPECT_EQ(startInfoDirs("/a:/b/::/a/:/usr/share/info"),
            std::vector<std::string>({"/a/", "/b/", "/usr/share/info/"}));
}

TEST(StartInfoWords, OnlyInfoNamesAreImported) {
  EXPECT_TRUE(startLooksLikeInfo("grep.info"));
  EXPECT_TRUE(startLooksLikeInfo("/usr/share/info/grep.info.gz"));
  EXPECT_FALSE(startLooksLikeInfo("grep"));
  EXPECT_FALSE(startLooksLikeInfo("find.info-1.gz"));
  EXPECT_FALSE(startLooksLikeInfo("guide.tmb"));
  EXPECT_FALSE(startLooksLikeInfo("/B"));
}

TEST(StartFindInfo, FoldersInOrderWithOrWithoutSuffixes) {
  ScratchDir first("tinfo1"), second("tinfo2");
  ASSERT_TRUE(first.ok() && second.ok());
  const std::vector<std::string> dirs = {first.dir(), second.dir()};
  auto isFile = [](const std::string& w) { return fs::is_regular_file(w); };
  // Only in the second folder: found there.
  second.write("grep.info.gz", "x");
  EXPECT_EQ(startFindInfo("grep.info", dirs, isFile), second.file("grep.info.gz"));
  EXPECT_EQ(startFindInfo("grep.info.gz", dirs, isFile), second.file("grep.info.gz"));
  // A folder earlier in the list wins, whatever suffix its file has.
  first.write("grep", "x");
  EXPECT_EQ(startFindInfo("grep.info", dirs, isFile), first.file("grep"));
  EXPECT_EQ(startFindInfo("grep.info.gz", dirs, isFile), first.file("grep"));
  // In one folder the name as written comes first.
  first.write("grep.info", "x");
  EXPECT_EQ(startFindInfo("grep.info", dirs, isFile), first.file("grep.info"));
  EXPECT_EQ(startFindInfo("grep.info.gz", dirs, isFile), first.file("grep.info"));
  second.write("sed.info", "x");
  EXPECT_EQ(startFindInfo("sed.info.gz", dirs, isFile), second.file("sed.info"));
  // Nothing of that name; a path is never searched for.
  EXPECT_EQ(startFindInfo("nothing.info", dirs, isFile), "");
  EXPECT_EQ(startFindInfo("sub/grep.info", dirs, isFile), "");
  // A word that names a file is that file.
  EXPECT_EQ(startFindInfo(second.file("sed.info"), dirs, isFile), second.file("sed.info"));
}

TEST(StartFindManFile, ManpathThenTheSystemFolders) {
  ScratchDir man("tman");
  ASSERT_TRUE(man.ok());
  fs::create_directories(man.file("man1"));
  fs::create_directories(man.file("man8"));
  auto isFile = [](const std::string& w) { return fs::is_regular_file(w); };
  man.write("man8/zzpage.8", "x");
  EXPECT_EQ(startFindManFile("zzpage", man.path(), isFile), man.file("man8/zzpage.8"));
  man.write("man1/zzpage.1.gz", "x");
  EXPECT_EQ(startFindManFile("zzpage", man.path(), isFile), man.file("man1/zzpage.1.gz"));
  EXPECT_EQ(startFindManFile("zzpage", "", isFile), "");
  EXPECT_EQ(startFindManFile("a/b", man.path(), isFile), "");
}

TEST(StartCacheDir, XdgCacheHomeElseHome) {
  EXPECT_EQ(startCacheDir("/x/cache", "/home/u"), "/x/cache/tambo/");
  EXPECT_EQ(startCacheDir("/x/cache/", "/home/u"), "/x/cache/tambo/");
  // A relative value does not count.
  EXPECT_EQ(startCacheDir("cache", "/home/u"), "/home/u/.cache/tambo/");
  EXPECT_EQ(startCacheDir("", "/home/u/"), "/home/u/.cache/tambo/");
  EXPECT_EQ(startCacheDir("", ""), "");
}

TEST(StartCacheName, BaseNameAndAHashOfThePath) {
  const std::string a = startCacheName("/c/", "/one/grep.info.gz", "/one/grep.info.gz", false);
  const std::string b = startCacheName("/c/", "/two/grep.info.gz", "/two/grep.info.gz", false);
  EXPECT_EQ(a.rfind("/c/grep-", 0), 0u) << a;
  EXPECT_EQ(b.rfind("/c/grep-", 0), 0u) << b;
  EXPECT_NE(a, b);
  EXPECT_EQ(a, startCacheName("/c/", "/one/grep.info.gz", "/one/grep.info.gz", false));
  EXPECT_EQ(a.substr(a.size() - 4), ".tmb");
  const std::string m = startCacheName("/c/", "ls", "/usr/share/man/man1/ls.1.gz", true);
  EXPECT_EQ(m.rfind("/c/man-ls-", 0), 0u) << m;
  EXPECT_EQ(startCacheName("/c/", "a b", "x", true).find(' '), std::string::npos);
}

TEST(StartManWidth, ThePageWindowInsideItsFrame) {
  const struct {
    int cols, width;
  } cases[] = {{80, 78}, {60, 58}, {100, 98}, {22, 20}, {10, 20}, {134, 132}, {300, 132}};
  for (const auto& c : cases) EXPECT_EQ(startManWidth(c.cols), c.width) << c.cols;
}

TEST(StartFindImporter, BesideTheProgramOrInTheBuildTree) {
  std::set<std::string> files;
  auto isFile = [&files](const std::string& w) { return files.count(w) != 0; };
  EXPECT_EQ(startFindImporter("/b/src/startup/tambo", isFile), "");
  files.insert("/b/src/startup/../../tools/tambo-build/tambo-build");
  EXPECT_EQ(startFindImporter("/b/src/startup/tambo", isFile),
            "/b/src/startup/../../tools/tambo-build/tambo-build");
  files.insert("/b/src/startup/tambo-build");
  EXPECT_EQ(startFindImporter("/b/src/startup/tambo", isFile), "/b/src/startup/tambo-build");
  files = {"/usr/local/bin/tambo-build"};
  EXPECT_EQ(startFindImporter("/usr/local/bin/tambo", isFile), "/usr/local/bin/tambo-build");
  EXPECT_EQ(startFindImporter("", isFile), "");
}

// The start-up step on real files: the compiler of the build tree imports
// into a cache of the test's own.
class StartImportWords : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.ok());
    fs::create_directories(scratch_.file("info"));
    cache_.emplace("XDG_CACHE_HOME", scratch_.file("cache").c_str());
    infoPath_.emplace("INFOPATH", scratch_.file("info").c_str());
    s_.progName = "tambo";
  }

  // The step on the words; its exit code (0 when it went on) and the words
  // after it, with what it wrote on standard error in *err.
  int run(std::vector<std::string>& words, std::string* err) {
    ::testing::internal::CaptureStderr();
    const std::optional<int> rc = startImportWords(s_, words);
    *err = ::testing::internal::GetCapturedStderr();
    return rc.value_or(0);
  }

  std::string cacheDir() const { return scratch_.file("cache/tambo"); }

  ScratchDir scratch_{"timport"};
  std::optional<EnvGuard> cache_, infoPath_;
  Session s_;
};

TEST_F(StartImportWords, OtherWordsAreLeftAlone) {
  std::vector<std::string> words = {"/B", "topic", "guide.tmb", "find.info-1.gz"};
  const std::vector<std::string> before = words;
  std::string err;
  EXPECT_EQ(run(words, &err), 0);
  EXPECT_EQ(words, before);
  EXPECT_EQ(err, "");
  EXPECT_FALSE(fs::exists(cacheDir()));
}

// A word written as an Info manual's name that names none is no look-up
// word: it says so, and the start ends with 1.
TEST_F(StartImportWords, AnInfoManualThatIsNotThereIsSaidSo) {
  const struct {
    const char* word;
    const char* said;
  } cases[] = {
      {"grpe.info", "no Info manual 'grpe'"},
      {"nosuch.info.gz", "no Info manual 'nosuch'"},
      {"/nowhere/x.info", "no Info manual 'x'"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words = {"/Q", c.word};
    std::string err;
    EXPECT_EQ(run(words, &err), 1) << c.word;
    EXPECT_NE(err.find(c.said), std::string::npos) << c.word << ": " << err;
    EXPECT_FALSE(fs::exists(cacheDir()));
  }
}

// A path to an Info manual that is kept compressed beside it is the
// compressed one, as the Info reader takes it.
TEST_F(StartImportWords, APathFindsTheCompressedManualBesideIt) {
  const std::string plain = scratch_.write("info/small.info", smallInfo("small.info", "Small one"));
  ASSERT_EQ(std::system(("gzip '" + plain + "'").c_str()), 0);  // small.info.gz only
  ASSERT_FALSE(fs::exists(plain));
  std::vector<std::string> words = {plain};
  std::string err;
  ASSERT_EQ(run(words, &err), 0) << err;
  ASSERT_EQ(words.size(), 1u);
  EXPECT_TRUE(isDatabase(words[0])) << words[0];
}

TEST_F(StartImportWords, BuiltOnceReusedAndRebuiltWhenTheSourceIsNewer) {
  const std::string source = scratch_.write("info/small.info", smallInfo("small.info", "Small one"));
  std::vector<std::string> words = {"/Q", "small.info"};
  std::string err;
  ASSERT_EQ(run(words, &err), 0) << err;
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0], "/Q");
  const std::string db = words[1];
  EXPECT_EQ(db.rfind(cacheDir() + "/small-", 0), 0u) << db;
  ASSERT_TRUE(isDatabase(db)) << db;
  EXPECT_EQ(namesIn(cacheDir()), std::set<std::string>({fs::path(db).filename().string()}));

  // Reused: a database newer than its source is not written again.
  shiftTime(db, 5);
  const std::int64_t built = fileTime(db);
  words = {"small.info"};
  ASSERT_EQ(run(words, &err), 0) << err;
  EXPECT_EQ(words, std::vector<std::string>({db}));
  EXPECT_EQ(fileTime(db), built);

  // Rebuilt: the source changed after the database was made.
  scratch_.write("info/small.info", smallInfo("small.info", "Small two"));
  shiftTime(source, 60);
  words = {"small.info"};
  ASSERT_EQ(run(words, &err), 0) << err;
  EXPECT_EQ(words, std::vector<std::string>({db}));
  EXPECT_NE(fileTime(db), built);
  EXPECT_TRUE(isDatabase(db));
  EXPECT_EQ(namesIn(cacheDir()).size(), 1u);
}

TEST_F(StartImportWords, AFailingImportLeavesNoFileAndSaysWhatFailed) {
  const std::string bad = scratch_.write("info/bad.info", "This is no Info manual at all.\n");
  std::vector<std::string> words = {bad};
  std::string err;
  EXPECT_EQ(run(words, &err), startExitFail);
  // The compiler's own message, then what could not be done.
  EXPECT_NE(err.find("tambo-build: "), std::string::npos) << err;
  EXPECT_NE(err.find("tambo: cannot import the Info manual '" + bad + "'"), std::string::npos)
      << err;
  EXPECT_TRUE(namesIn(cacheDir()).empty());

  // A database made before stays as it was when its source turns bad.
  const std::string good = scratch_.write("info/good.info", smallInfo("good.info", "Good"));
  words = {good};
  ASSERT_EQ(run(words, &err), 0) << err;
  const std::string db = words[0];
  const std::int64_t built = fileTime(db);
  scratch_.write("info/good.info", "broken now\n");
  shiftTime(good, 60);
  words = {good};
  EXPECT_EQ(run(words, &err), startExitFail);
  EXPECT_EQ(fileTime(db), built);
  EXPECT_TRUE(isDatabase(db));
  EXPECT_EQ(namesIn(cacheDir()), std::set<std::string>({fs::path(db).filename().string()}));
}

// A name that holds control characters reaches the terminal only in its
// showable form, whichever message names it.
TEST_F(StartImportWords, NamesInFailuresAreShownWithoutTheirControls) {
  fs::create_directories(scratch_.file("info/\x1B]0;PWNED\x07"));
  const std::string bad = scratch_.write("info/\x1B]0;PWNED\x07/x\x9B" "2J.info", "This is no Info manual at all.\n");
  const std::string fifo = scratch_.file("pipe\x1B[2J");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    const char* name;
    std::vector<std::string> words;
    std::string shown;  // part of the message, as it shows the name
  } cases[] = {
      {"an Info manual", {bad}, "tambo: cannot import the Info manual '" + scratch_.file("info/") +
                                    "\\033]0;PWNED\\007/x\\2332J.info'"},
      {"a man page", {"--man", "no\x1B]0;PWNED\x07page"}, "tambo: cannot import the man page 'no\\033]0;PWNED\\007page'"},
      {"a man page that is a FIFO", {"--man", fifo},
       "tambo: cannot import the man page '" + scratch_.file("pipe\\033[2J") + "': it is not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> words = c.words;
    std::string err;
    EXPECT_EQ(run(words, &err), startExitFail);
    EXPECT_NE(err.find(c.shown), std::string::npos) << err;
    for (const char control : {'\x1B', '\x07', '\x9B'}) EXPECT_EQ(err.find(control), std::string::npos) << err;
  }
}

TEST_F(StartImportWords, SameNameInTwoFoldersGivesTwoDatabases) {
  fs::create_directories(scratch_.file("other"));
  const std::string a = scratch_.write("info/twin.info", smallInfo("twin.info", "Twin A"));
  const std::string b = scratch_.write("other/twin.info", smallInfo("twin.info", "Twin B"));
  std::vector<std::string> words = {a, b};
  std::string err;
  ASSERT_EQ(run(words, &err), 0) << err;
  ASSERT_EQ(words.size(), 2u);
  EXPECT_NE(words[0], words[1]);
  EXPECT_TRUE(isDatabase(words[0]));
  EXPECT_TRUE(isDatabase(words[1]));
  EXPECT_EQ(namesIn(cacheDir()).size(), 2u);
}

TEST_F(StartImportWords, TheInstalledGrepManual) {
  const std::string grep = "/usr/share/info/grep.info.gz";
  if (!fs::exists(grep)) GTEST_SKIP() << grep << " is not installed";
  // By its path, and by its name along the Info folders (INFOPATH holds
  // only the test's empty folder).
  std::vector<std::string> byPath = {grep};
  std::vector<std::string> byName = {"grep.info"};
  std::string err;
  ASSERT_EQ(run(byPath, &err), 0) << err;
  ASSERT_EQ(byPath.size(), 1u);
  EXPECT_TRUE(isDatabase(byPath[0]));
  const std::int64_t built = fileTime(byPath[0]);
  ASSERT_EQ(run(byName, &err), 0) << err;
  EXPECT_EQ(byName, byPath);
  EXPECT_EQ(fileTime(byPath[0]), built);  // the same database, not built again

  // An INFOPATH folder with a grep manual of its own comes first.
  scratch_.write("info/grep.info", smallInfo("grep.info", "Local grep"));
  byName = {"grep.info.gz"};
  ASSERT_EQ(run(byName, &err), 0) << err;
  ASSERT_EQ(byName.size(), 1u);
  EXPECT_NE(byName[0], byPath[0]);
  EXPECT_TRUE(isDatabase(byName[0]));
}

TEST_F(StartImportWords, AManPage) {
  if (!fs::exists("/usr/bin/man") && !fs::exists("/usr/bin/groff"))
    GTEST_SKIP() << "neither man nor groff is installed";
  if (startFindManFile("ls", "", [](const std::string& w) { return fs::is_regular_file(w); })
          .empty())
    GTEST_SKIP() << "the man page of ls is not installed";
  std::vector<std::string> words = {"--man", "ls", "/Q"};
  std::string err;
  ASSERT_EQ(run(words, &err), 0) << err;
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0].rfind(cacheDir() + "/man-ls-", 0), 0u) << words[0];
  EXPECT_TRUE(isDatabase(words[0]));
  EXPECT_EQ(words[1], "/Q");
  std::vector<std::string> again = {"--man=ls"};
  ASSERT_EQ(run(again, &err), 0) << err;
  EXPECT_EQ(again[0], words[0]);

  words = {"--man"};
  EXPECT_EQ(run(words, &err), startExitFail);
  EXPECT_NE(err.find("--man needs the name of a man page"), std::string::npos) << err;
  words = {"--man", "no-such-page-here"};
  EXPECT_EQ(run(words, &err), startExitFail);
  EXPECT_NE(err.find("no-such-page-here"), std::string::npos) << err;
  // A name that begins with '-' is looked up as a page, not taken for an
  // option of the compiler.
  words = {"--man", "-no-such-page"};
  EXPECT_EQ(run(words, &err), startExitFail);
  EXPECT_NE(err.find("no man page '-no-such-page'"), std::string::npos) << err;
}

// The longest text line of the pages of a database (its index page left
// out), in characters.
int longestLine(const std::string& name) {
  Kernel k;
  std::vector<std::uint8_t> heap(65280);
  if (dbOpen(k, name.c_str(), heap) != 0) return -1;
  DbInfo info{};
  dbGetInfo(k, &info);
  int index = -1;
  dbMapTopic(k, -7, &index);
  int longest = 0;
  for (int p = 0; p < info.pageCount; ++p) {
    if (p == index) continue;
    PageInfo page{};
    if (dbLoadPage(k, p) != 0 || dbGetPageInfo(k, &page) != 0) return -1;
    for (int i = 0; i < page.lineCount; ++i) {
      char line[300] = "";
      if (dbGetLine(k, i, sizeof line - 1, line) != 0) return -1;
      longest = std::max(longest, static_cast<int>(std::strlen(line)));
    }
  }
  dbClose(k);
  return longest;
}

// A man page is formatted for the width it is to be read at (the terminal's
// columns less the window frame); each width has a database of its own.
TEST_F(StartImportWords, AManPageAtTheTerminalsWidth) {
  if (!fs::exists("/usr/bin/man") && !fs::exists("/usr/bin/groff"))
    GTEST_SKIP() << "neither man nor groff is installed";
  if (startFindManFile("cp", "", [](const std::string& w) { return fs::is_regular_file(w); })
          .empty())
    GTEST_SKIP() << "the man page of cp is not installed";
  std::string err;
  std::vector<std::string> narrow = {"--man", "cp"};
  ASSERT_EQ(startImportWords(s_, narrow, 40), std::nullopt);
  std::vector<std::string> wide = {"--man", "cp"};
  ASSERT_EQ(run(wide, &err), 0) << err;
  ASSERT_EQ(narrow.size(), 1u);
  ASSERT_EQ(wide.size(), 1u);
  EXPECT_NE(narrow[0], wide[0]);
  const int narrowLongest = longestLine(narrow[0]);
  const int wideLongest = longestLine(wide[0]);
  EXPECT_GT(narrowLongest, 30) << narrow[0];
  EXPECT_LE(narrowLongest, 40) << narrow[0];
  EXPECT_GT(wideLongest, 60) << wide[0];
  EXPECT_LE(wideLongest, 78) << wide[0];
  // Each is found again for its own width.
  std::vector<std::string> again = {"--man", "cp"};
  ASSERT_EQ(startImportWords(s_, again, 40), std::nullopt);
  EXPECT_EQ(again, narrow);
  EXPECT_EQ(namesIn(cacheDir()).size(), 2u);
}

// An Info manual is fitted to the width it is read at as well: its long
// lines are wrapped for the page window beside the scroll bar, each width a
// database of its own.
TEST_F(StartImportWords, AnInfoManualAtTheTerminalsWidth) {
  std::string text = "This is wide.info.\n\n\037\nFile: wide.info,  Node: Top,  Up: (dir)\n\n";
  for (int i = 0; i < 3; ++i)
    text += "A line of the manual that is written long on purpose, so that no window of "
            "eighty or forty columns can show it on one row of the screen.\n\n";
  scratch_.write("info/wide.info", text);
  std::vector<std::string> narrow = {"wide.info"};
  ASSERT_EQ(startImportWords(s_, narrow, startManWidth(44), startInfoWidth(44)), std::nullopt);
  std::vector<std::string> wide = {"wide.info"};
  std::string err;
  ASSERT_EQ(run(wide, &err), 0) << err;
  ASSERT_EQ(narrow.size(), 1u);
  ASSERT_EQ(wide.size(), 1u);
  EXPECT_NE(narrow[0], wide[0]);
  EXPECT_GT(longestLine(narrow[0]), 30) << narrow[0];
  EXPECT_LE(longestLine(narrow[0]), 40) << narrow[0];
  EXPECT_GT(longestLine(wide[0]), 60) << wide[0];
  EXPECT_LE(longestLine(wide[0]), 76) << wide[0];
  EXPECT_EQ(namesIn(cacheDir()).size(), 2u);
}

TEST(StartInfoWidth, ThePageWindowBesideItsScrollBar) {
  const struct {
    int cols, width;
  } cases[] = {{80, 76}, {44, 40}, {100, 96}, {24, 20}, {10, 20}, {136, 132}, {300, 132}};
  for (const auto& c : cases) EXPECT_EQ(startInfoWidth(c.cols), c.width) << c.cols;
}

// With the cache on a shared folder, another user can make the cache
// directory first (or a link under its name) and plant a database under the
// name a manual's import gets, newer than the manual: such a directory is
// not used, and nothing in it is opened.
TEST_F(StartImportWords, ACacheDirectoryThatIsNotOursAloneIsNotUsed) {
  const std::string source = scratch_.write("info/small.info", smallInfo("small.info", "Small one"));
  std::vector<std::string> words = {"small.info"};
  std::string err;
  ASSERT_EQ(run(words, &err), 0) << err;
  const std::string name = fs::path(words[0]).filename().string();
  fs::rename(cacheDir(), scratch_.file("made"));
  const bool root = geteuid() == 0;
  const struct {
    const char* name;
    unsigned mode;
    int owner;         // -1: ours
    bool link;         // cache/tambo is a link to the folder "elsewhere" of ours
    const char* why;   // "" when it is used
  } cases[] = {
      {"open to everyone", 0777, -1, false, "can be written by other users"},
      {"open to the group", 0770, -1, false, "can be written by other users"},
      {"another user's", 0755, 65534, false, "belongs to another user"},
      {"a link to a folder of ours", 0700, -1, true, "is a link"},
      {"ours, readable by others", 0755, -1, false, ""},
      {"ours alone", 0700, -1, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.owner >= 0 && !root) {
      std::printf("[  SKIPPED ] %s: only the super-user can make another user's folder\n", c.name);
      continue;
    }
    fs::remove_all(cacheDir());
    fs::remove_all(scratch_.file("elsewhere"));
    const std::string dir = c.link ? scratch_.file("elsewhere") : cacheDir();
    fs::copy(scratch_.file("made"), dir, fs::copy_options::recursive);
    if (c.link) fs::create_directory_symlink(dir, cacheDir());
    // Planted: a database under the manual's name, newer than the manual.
    const std::string planted = dir + "/" + name;
    shiftTime(planted, 3600);
    ASSERT_EQ(chmod(dir.c_str(), c.mode), 0);
    if (c.owner >= 0) {
      ASSERT_EQ(chown(planted.c_str(), c.owner, c.owner), 0);
      ASSERT_EQ(chown(dir.c_str(), c.owner, c.owner), 0);
    }
    words = {"small.info"};
    const int rc = run(words, &err);
    if (c.why[0] == '\0') {
      EXPECT_EQ(rc, 0) << err;
      EXPECT_EQ(words, std::vector<std::string>({cacheDir() + "/" + name}));
      EXPECT_EQ(err, "");
    } else {
      EXPECT_EQ(rc, startExitFail);
      EXPECT_EQ(words, std::vector<std::string>({"small.info"}));
      EXPECT_EQ(err, "tambo: cannot import '" + source + "': the cache directory '" + cacheDir() +
                         "/' " + c.why + "\n");
    }
  }
}

// A FIFO named as the man page is refused at once: the formatter would wait
// on it for a writer.
TEST_F(StartImportWords, AFifoIsNoManPage) {
  const std::string pipe = scratch_.file("pipe.1");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::vector<std::string> words = {"--man", pipe};
  std::string err;
  EXPECT_EQ(run(words, &err), startExitFail);
  EXPECT_EQ(err, "tambo: cannot import the man page '" + pipe + "': it is not a regular file\n");
  EXPECT_FALSE(fs::exists(cacheDir()));
}

// The failure comes before the terminal is taken: the program's message
// about the terminal never shows.
TEST_F(StartImportWords, TheMainRoutineEndsBeforeTheTerminal) {
  const std::string bad = scratch_.write("info/bad.info", "not an Info manual\n");
  StartEnv env;
  env.words = {bad};
  env.terminal = true;
  ::testing::internal::CaptureStderr();
  const int rc = startMain(env);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(rc, startExitFail);
  EXPECT_NE(err.find("cannot import the Info manual"), std::string::npos) << err;
  EXPECT_EQ(err.find("terminal"), std::string::npos) << err;
}

}  // namespace
